/*
 * Turns a suggested download name into a single file name, and numbers repeats of a name so that
 * each can be told apart.
 */
#include "weft/downloads.hpp"

namespace weft {

std::string download_file_name(std::string_view suggested) {
  const auto slash = suggested.find_last_of("/\\");
  const std::string_view last =
      slash == std::string_view::npos ? suggested : suggested.substr(slash + 1);
  std::string name;
  name.reserve(last.size());
  for (const char c : last) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes below 0x20 and DEL are dropped, which also strips newlines and tabs.
    if (byte >= 0x20 && byte != 0x7f) name += c;
  }
  // A file system takes at most 255 bytes a name; keep the end, where the type is.
  constexpr std::size_t kMaxBytes = 200;
  if (name.size() > kMaxBytes) {
    std::size_t cut = name.size() - kMaxBytes;
    while (cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) ++cut;
    name.erase(0, cut);
  }
  // Leading dots and spaces go, so ". x" becomes "x", and ".." leaves nothing and becomes
  // "download".
  const auto first = name.find_first_not_of(". ");
  name.erase(0, first == std::string::npos ? name.size() : first);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name.empty() ? std::string("download") : name;
}

std::string numbered_file_name(std::string_view name, int n) {
  if (n == 0) return std::string(name);
  const auto dot = name.rfind('.');
  // A dot at position 0 is not a type: ".bashrc" with n 1 gives ".bashrc (1)", while "a.tar.gz"
  // with n 2 gives "a.tar (2).gz".
  const bool has_type = dot != std::string_view::npos && dot > 0;
  const std::string_view stem = has_type ? name.substr(0, dot) : name;
  const std::string_view type = has_type ? name.substr(dot) : std::string_view{};
  return std::string(stem) + " (" + std::to_string(n) + ")" + std::string(type);
}

}  // namespace weft
