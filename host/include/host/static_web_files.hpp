#pragma once
// The front end this program was built with, over the generated tables.
// Inline, so that only code which serves those tables needs them linked:
// the toolkit-free host library names none of their symbols.
#include "host/embedded_tables.hpp"
#include "host/embedded_web_files.hpp"

namespace host {

inline EmbeddedWebFiles static_web_files() noexcept {
  return EmbeddedWebFiles(EmbeddedFileTable{&generated::files, &generated::find_file},
                          ScriptHashList{&generated::script_hashes},
                          PageHashMap{&generated::find_page_hashes});
}

}  // namespace host
