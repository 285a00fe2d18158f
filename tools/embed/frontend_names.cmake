# kestrel_check_frontend_names(<dir> <files>)
#
# Stops the configure, naming them, when files of the front end in <dir>
# (the absolute paths that <files>, a variable name, holds as a glob gave
# them) cannot be build dependencies. CMake splits lists at ";" and treats
# "[" and "]" as brackets that hide it, turns "\" into "/" in dependencies,
# and ninja cannot write a line break in a path; such a file would fail the
# build with ninja's "missing and no known rule". Balanced brackets, as in
# "[id].js", are fine.
function(kestrel_check_frontend_names dir files)
  set(raw "${${files}}")
  # Every file starts with "<dir>/", so a separator is ";<dir>/"; the rest
  # of the text is the names themselves.
  set(sep ";${dir}/")
  string(REPLACE "${sep}" "" names_only "${raw}")
  set(suspect FALSE)
  foreach(char ";" "[" "]" "\\" "\n" "\r")
    string(FIND "${names_only}" "${char}" at)
    if(NOT at EQUAL -1)
      set(suspect TRUE)
    endif()
  endforeach()
  if(NOT suspect)
    return()
  endif()

  # Read the names one by one from the text, never as a list.
  set(bad "")
  set(rest "${raw}")
  string(LENGTH "${dir}/" prefix_length)
  while(NOT rest STREQUAL "")
    string(FIND "${rest}" "${sep}" at)
    if(at EQUAL -1)
      set(name "${rest}")
      set(rest "")
    else()
      string(SUBSTRING "${rest}" 0 ${at} name)
      math(EXPR next "${at} + 1")
      string(SUBSTRING "${rest}" ${next} -1 rest)
    endif()
    string(SUBSTRING "${name}" ${prefix_length} -1 name)
    string(REGEX REPLACE "[^[]" "" opening "${name}")
    string(REGEX REPLACE "[^]]" "" closing "${name}")
    string(LENGTH "${opening}" opening)
    string(LENGTH "${closing}" closing)
    string(REGEX MATCH "[;\\\n\r]" odd "${name}")
    if(NOT odd STREQUAL "" OR NOT opening EQUAL closing)
      string(REPLACE "\n" "\\n" name "${name}")
      string(REPLACE "\r" "\\r" name "${name}")
      string(APPEND bad "\n  ${name}")
    endif()
  endwhile()
  if(NOT bad STREQUAL "")
    message(FATAL_ERROR
      "embed_frontend: these files of the front end in ${dir} cannot be build dependencies "
      "(a name holding \";\", \"\\\", a line break, or an unbalanced \"[\" or \"]\"); "
      "rename them:${bad}")
  endif()
endfunction()
