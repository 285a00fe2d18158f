#pragma once
// Finding every file of a front end's build output.
#include <filesystem>
#include <string>
#include <vector>

#include "weft/error.hpp"

namespace kestrel::embed {

struct SourceFile {
  std::string key;             // "/" + relative path, "/" between segments
  std::filesystem::path path;  // where to read it
};

// Every regular file under `dir` (links to files and directories inside it
// are followed), in ascending byte order of the key. Fails on a missing
// directory, a missing top-level "index.html", a name that is not UTF-8,
// anything that is neither a file nor a directory, a link whose target,
// resolved, is missing or outside `dir`, and link loops.
weft::Result<std::vector<SourceFile>> walk_frontend(const std::filesystem::path& dir);

// The whole file; fails with a message that names the path.
weft::Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace kestrel::embed
