#include "walk.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "weft/utf8.hpp"

namespace kestrel::embed {

namespace fs = std::filesystem;

namespace {

std::string describe(const fs::path& path, std::string_view what) {
  return path.string() + ": " + std::string(what);
}

struct Walker {
  std::vector<SourceFile> files;
  // (device, inode) of the directories being walked, to stop link loops.
  std::set<std::pair<dev_t, ino_t>> open_dirs;

  weft::Result<void> walk(const fs::path& dir, const std::string& prefix) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
      return weft::fail(describe(dir, std::strerror(errno)));
    }
    const auto id = std::make_pair(st.st_dev, st.st_ino);
    if (!open_dirs.insert(id).second) {
      return weft::fail(describe(dir, "symbolic link loop"));
    }
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return weft::fail(describe(dir, ec.message()));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      const fs::path& path = it->path();
      const std::string name = path.filename().string();
      if (!weft::is_valid_utf8(name))
        return weft::fail(describe(path, "file name is not valid UTF-8"));
      const std::string key = prefix + "/" + name;
      struct stat target {};
      if (::stat(path.c_str(), &target) != 0) {
        return weft::fail(describe(path, std::strerror(errno)));
      }
      if (S_ISREG(target.st_mode)) {
        files.push_back({key, path});
      } else if (S_ISDIR(target.st_mode)) {
        if (auto r = walk(path, key); !r) return r;
      } else {
        return weft::fail(describe(path, "neither a regular file nor a directory"));
      }
    }
    if (ec) return weft::fail(describe(dir, ec.message()));
    open_dirs.erase(id);
    return {};
  }
};

}  // namespace

weft::Result<std::vector<SourceFile>> walk_frontend(const fs::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) {
    return weft::fail(describe(dir, errno == ENOENT ? "no such directory" : std::strerror(errno)));
  }
  if (!S_ISDIR(st.st_mode)) return weft::fail(describe(dir, "not a directory"));
  struct stat index {};
  if (::stat((dir / "index.html").c_str(), &index) != 0 || !S_ISREG(index.st_mode)) {
    return weft::fail(describe(dir, "no index.html at the top of the directory"));
  }
  Walker walker;
  if (auto r = walker.walk(dir, ""); !r) return weft::fail(r.error().message);
  std::sort(walker.files.begin(), walker.files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.key < b.key; });
  return std::move(walker.files);
}

weft::Result<std::string> read_file(const fs::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return weft::fail(describe(path, std::strerror(errno)));
  std::string bytes;
  char buffer[1 << 16];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  std::fclose(f);
  if (failed) return weft::fail(describe(path, std::strerror(error)));
  return bytes;
}

}  // namespace kestrel::embed
