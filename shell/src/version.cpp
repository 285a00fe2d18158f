// Semantic Versioning 2.0.0, parsed straight from the grammar at semver.org.
#include "weft/version.hpp"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace weft {
namespace {

// The two dotted parts after the core; only a pre-release takes part in
// ordering, so only its numeric identifiers have a canonical form.
enum class Identifiers : std::uint8_t { pre_release, build_metadata };

// Only the ASCII digits '0' to '9' count.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The set allowed in pre-release and build identifiers: [0-9A-Za-z-].
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

// Checked only on the first and last byte; whitespace inside is refused later by the digit and
// identifier checks.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool all_digits(std::string_view s) {
  for (char c : s) {
    if (!is_digit(c)) return false;
  }
  return true;
}

// Bytes outside printable ASCII are shown as \xNN so a message never
// carries control characters or broken UTF-8.
void append_escaped(std::string& out, std::string_view text) {
  // A quote or backslash gets a backslash before it, and byte 0x1B becomes "\x1B".
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  append_escaped(out, text);
  out += '"';
  return out;
}

std::string quoted_char(char c) {
  std::string out = "'";
  append_escaped(out, std::string_view(&c, 1));
  out += '\'';
  return out;
}

// Keeps empty pieces, so "1..2" gives "1", "", "2" and "" gives one empty piece; callers refuse
// those.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// Parsing stops at the first problem; the reason is a short phrase.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  Result<Version> run() {
    if (text_.empty()) return error("the text is empty");
    if (is_space(text_.front()) || is_space(text_.back())) {
      return error("surrounding whitespace is not allowed");
    }
    if (text_.front() == 'v' || text_.front() == 'V') {
      return error("a leading 'v' is not part of a version");
    }

    // Build metadata starts at the first '+'; the pre-release at the first
    // '-' before it. Neither may appear inside the numeric core.
    std::string_view rest = text_;
    std::string_view build;
    bool has_build = false;
    // '+' is split off first so a '-' inside build metadata stays there: "1.0.0+a-b" has build
    // "a-b" and no pre-release.
    if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
      build = rest.substr(plus + 1);
      rest = rest.substr(0, plus);
      has_build = true;
    }
    std::string_view pre;
    bool has_pre = false;
    // Only the first '-' starts the pre-release, so "1.0.0-x-y" gives the single identifier "x-y".
    if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
      pre = rest.substr(dash + 1);
      rest = rest.substr(0, dash);
      has_pre = true;
    }

    Version v;
    // Checks stop at the first failing part: core first, then pre-release, then build metadata.
    if (auto ok = parse_core(rest, v); !ok) return std::unexpected(std::move(ok.error()));
    if (has_pre) {
      if (auto ok = parse_identifiers(pre, Identifiers::pre_release, v.pre_release); !ok) {
        return std::unexpected(std::move(ok.error()));
      }
    }
    if (has_build) {
      if (auto ok = parse_identifiers(build, Identifiers::build_metadata, v.build_metadata); !ok) {
        return std::unexpected(std::move(ok.error()));
      }
    }
    return v;
  }

 private:
  std::unexpected<Error> error(std::string_view reason) const {
    std::string message = "invalid version ";
    message += quoted(text_);
    message += ": ";
    message += reason;
    return fail(std::move(message));
  }

  Result<void> parse_core(std::string_view core, Version& v) const {
    if (core.empty()) return error("expected MAJOR.MINOR.PATCH at the start");
    const std::vector<std::string_view> parts = split_dots(core);
    // "1.2" is refused with "found 2 dot-separated parts".
    if (parts.size() != 3) {
      return error("expected MAJOR.MINOR.PATCH, found " + std::to_string(parts.size()) +
                   (parts.size() == 1 ? " part" : " dot-separated parts"));
    }
    static constexpr const char* kNames[] = {"major", "minor", "patch"};
    std::uint64_t* const fields[] = {&v.major, &v.minor, &v.patch};
    for (std::size_t i = 0; i < 3; ++i) {
      const std::string_view part = parts[i];
      const std::string name = kNames[i];
      if (part.empty()) return error(name + " version is empty");
      for (char c : part) {
        if (!is_digit(c)) {
          return error(name + " version " + quoted(part) + " contains " + quoted_char(c) +
                       ", only digits are allowed");
        }
      }
      // "0" alone passes and "01" is refused; this runs before from_chars, which would accept
      // leading zeros.
      if (part.size() > 1 && part.front() == '0') {
        return error(name + " version " + quoted(part) + " has a leading zero");
      }
      // Writes straight into v.major, v.minor or v.patch through the fields pointers.
      const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), *fields[i]);
      // "18446744073709551616", one past the largest uint64_t, lands here.
      if (ec == std::errc::result_out_of_range) {
        return error(name + " version " + quoted(part) + " is larger than " +
                     std::to_string(std::numeric_limits<std::uint64_t>::max()));
      }
      if (ec != std::errc{} || end != part.data() + part.size()) {
        return error(name + " version " + quoted(part) + " is not a number");
      }
    }
    return {};
  }

  Result<void> parse_identifiers(std::string_view text, Identifiers kind,
                                 std::vector<std::string>& out) const {
    const bool pre_release = kind == Identifiers::pre_release;
    const std::string what = pre_release ? "pre-release" : "build metadata";
    // "1.0.0-" and "1.0.0+" both reach this with empty text.
    if (text.empty()) return error(what + " is empty");
    for (std::string_view id : split_dots(text)) {
      if (id.empty()) return error(what + " has an empty identifier");
      for (char c : id) {
        if (!is_identifier_char(c)) {
          return error(what + " identifier " + quoted(id) + " contains " + quoted_char(c) +
                       ", only [0-9A-Za-z-] are allowed");
        }
      }
      // Leading zeros are refused only for all-digit pre-release identifiers: "01" fails, while
      // "0a1" and build metadata "001" pass.
      if (pre_release && id.size() > 1 && id.front() == '0' && all_digits(id)) {
        return error("numeric pre-release identifier " + quoted(id) + " has a leading zero");
      }
      // Identifiers are copied into owned strings, so the Version does not point into the parsed
      // text.
      out.emplace_back(id);
    }
    return {};
  }

  // A view of the caller's text, which must outlive the run; Version::parse builds and runs the
  // Parser in one expression.
  std::string_view text_;
};

void append_joined(std::string& out, const std::vector<std::string>& ids) {
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i != 0) out += '.';
    out += ids[i];
  }
}

}  // namespace

Result<Version> Version::parse(std::string_view text) { return Parser(text).run(); }

// Empty lists are left out; parse refuses an empty pre-release or build part, so a parsed version
// such as "1.0.0-rc.1+b.7" prints back unchanged.
std::string Version::to_string() const {
  std::string out = std::to_string(major);
  out += '.';
  out += std::to_string(minor);
  out += '.';
  out += std::to_string(patch);
  if (!pre_release.empty()) {
    out += '-';
    append_joined(out, pre_release);
  }
  if (!build_metadata.empty()) {
    out += '+';
    append_joined(out, build_metadata);
  }
  return out;
}

}  // namespace weft
