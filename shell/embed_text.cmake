# cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DNAME=<symbol> -DHEADER=<include> -DNAMESPACE=<ns> -P embed_text.cmake
# Writes the input's text as a C++ string constant declared in HEADER.
file(READ "${INPUT}" text)
string(FIND "${text}" ")weft_text\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string's end marker")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Made from ${INPUT} at build time; do not edit.\n"
  "#include \"${HEADER}\"\n"
  "namespace ${NAMESPACE} {\n"
  "const char ${NAME}[] = R\"weft_text(${text})weft_text\";\n"
  "}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
