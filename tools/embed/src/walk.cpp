/*
 * Collects every regular file of a front end's output directory, keyed by its path relative to
 * that directory, and reads files whole. walk_frontend checks that the directory and its top-level
 * index.html exist, then resolves the root with realpath. It hands that resolved root to a
 * recursive Walker, which follows each entry through stat and rejects links that escape the root.
 * Keys are sorted bytewise only after the whole walk, so directory iteration order never shows in
 * the result.
 */
#include "walk.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "weft/utf8.hpp"

namespace kestrel::embed {

namespace fs = std::filesystem;

namespace {

std::string describe(const fs::path& path, std::string_view what) {
  return path.string() + ": " + std::string(what);
}

// The path with every link on the way followed; errno tells why not.
std::optional<std::string> resolve(const fs::path& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string out = resolved;
  std::free(resolved);
  return out;
}

// Fails, naming the link, when what it leads to is missing or outside
// `root` (resolved).
weft::Result<void> check_link(const fs::path& link, const std::string& root) {
  const auto target = resolve(link);
  if (!target) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      return weft::fail(describe(link, "dangling symbolic link (its target does not exist)"));
    }
    if (error == ELOOP) return weft::fail(describe(link, "symbolic link loop"));
    return weft::fail(describe(link, std::strerror(error)));
  }
  // With root "/" every resolved path is inside; the added "/" keeps root "/a/b" from accepting
  // "/a/bc".
  const bool inside = root == "/" || *target == root || target->starts_with(root + "/");
  if (!inside) {
    return weft::fail(
        describe(link, "symbolic link leads outside the front end's folder, to " + *target));
  }
  return {};
}

// open_dirs holds only the directories on the current recursion path, so a directory reached again
// through a sibling link is walked again rather than reported as a loop.
struct Walker {
  std::string root;  // resolved, so that links are compared with it
  std::vector<SourceFile> files;
  // (device, inode) of the directories being walked, to stop link loops.
  std::set<std::pair<dev_t, ino_t>> open_dirs;

  weft::Result<void> walk(const fs::path& dir, const std::string& prefix) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
      return weft::fail(describe(dir, std::strerror(errno)));
    }
    const auto id = std::make_pair(st.st_dev, st.st_ino);
    // The insert fails only when this directory is already an ancestor being walked, which is how
    // a link back up the tree is caught.
    if (!open_dirs.insert(id).second) {
      return weft::fail(describe(dir, "symbolic link loop"));
    }
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return weft::fail(describe(dir, ec.message()));
    // increment(ec) sets ec and ends the loop on a read error, which is why ec is checked again
    // after the loop.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      const fs::path& path = it->path();
      const std::string name = path.filename().string();
      if (!weft::is_valid_utf8(name))
        return weft::fail(describe(path, "file name is not valid UTF-8"));
      // With prefix "" and name "index.html" the key is "/index.html"; inside "assets" a file
      // "a.js" becomes "/assets/a.js".
      const std::string key = prefix + "/" + name;
      // Links inside the folder are followed; one that leaves it would
      // embed whatever it reaches.
      if (it->is_symlink(ec)) {
        if (auto r = check_link(path, root); !r) return r;
      }
      struct stat target {};
      // stat follows links, so a symbolic link is sorted as a file or directory by what it leads
      // to.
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
    // Error returns skip this erase, which leaves open_dirs stale, but the Walker is dropped on
    // any failure.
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
  const auto root = resolve(dir);
  // errno here comes from the failed realpath call inside resolve.
  if (!root) return weft::fail(describe(dir, std::strerror(errno)));
  walker.root = *root;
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
