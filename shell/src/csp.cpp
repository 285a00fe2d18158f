// Merges the hash sources of a document into the configured policy. One
// pass over the policy text, writing as it reads: no directive list is built.
#include <cstddef>
#include <string>
#include <string_view>

#include "weft/embedded.hpp"
#include "weft/serving.hpp"

namespace weft {
namespace {

constexpr std::string_view kSelf = "'self'";

constexpr bool is_ascii_whitespace(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Directive names and keywords ignore ASCII case.
constexpr bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 0x20);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 0x20);
    if (x != y) return false;
  }
  return true;
}

// Splits at runs of ASCII whitespace, skipping leading ones.
struct Words {
  std::string_view rest;
  std::string_view next() {
    std::size_t i = 0;
    while (i < rest.size() && is_ascii_whitespace(rest[i])) ++i;
    std::size_t j = i;
    while (j < rest.size() && !is_ascii_whitespace(rest[j])) ++j;
    auto word = rest.substr(i, j - i);
    rest.remove_prefix(j);
    return word;
  }
};

// For one target directive: how many hashes go there, their total text size with one space each,
// and whether the policy already held that directive.
struct Addition {
  std::string_view directive;
  HashKind kind;
  std::size_t count = 0;
  std::size_t text_size = 0;
  bool written = false;
};

void append_hashes(std::string& out, const HashSources& sources, HashKind kind) {
  sources.for_each([&](const HashSource& h) {
    if (h.kind != kind) return;
    out += ' ';
    out += h.text;
  });
}

}  // namespace

std::string merge_csp(std::string_view policy, const HashSources& sources) {
  Addition additions[] = {{"script-src", HashKind::script}, {"style-src", HashKind::style}};
  sources.for_each([&](const HashSource& h) {
    // Any kind other than script is counted toward style-src.
    auto& a = additions[h.kind == HashKind::script ? 0 : 1];
    ++a.count;
    a.text_size += h.text.size() + 1;
  });

  std::string out;
  // Reserves room for the policy, both hash lists and 64 more bytes for the added names and
  // 'self', so most merges append without regrowing.
  out.reserve(policy.size() + additions[0].text_size + additions[1].text_size + 64);

  std::string_view rest = policy;
  while (true) {
    const auto semi = rest.find(';');
    // When no ';' is left, npos makes substr take the whole remainder as the last directive.
    Words words{rest.substr(0, semi)};
    const auto name = words.next();
    // Empty or whitespace-only segments are dropped and words are rejoined with single spaces, so
    // "a;;  b" comes out as "a; b".
    if (!name.empty()) {
      if (!out.empty()) out += "; ";
      out += name;
      Addition* add = nullptr;
      // A directive with no hashes of its kind is copied unchanged.
      for (auto& a : additions) {
        // Only the first directive of a name counts, as in the browser.
        if (a.count > 0 && !a.written && iequals(name, a.directive)) add = &a;
      }
      bool has_self = false;
      for (auto word = words.next(); !word.empty(); word = words.next()) {
        has_self = has_self || iequals(word, kSelf);
        out += ' ';
        out += word;
      }
      if (add != nullptr) {
        // 'self' is added only when the directive lacks it, in any letter case.
        if (!has_self) (out += ' ') += kSelf;
        append_hashes(out, sources, add->kind);
        add->written = true;
      }
    }
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }

  // Targets the policy never named are appended. With the policy "default-src 'self'" and one
  // script hash h, the result is "default-src 'self'; script-src 'self' h".
  for (auto& a : additions) {
    if (a.count == 0 || a.written) continue;
    if (!out.empty()) out += "; ";
    (out += a.directive) += ' ';
    out += kSelf;
    append_hashes(out, sources, a.kind);
  }
  // An empty policy with no hashes gives an empty string.
  return out;
}

}  // namespace weft
