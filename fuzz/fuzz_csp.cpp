// Merging hash sources into an arbitrary policy: the result is a well-formed
// list of directives, every source lands in its directive, and 'self' is
// added only where the first script-src/style-src lacks it.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "weft/embedded.hpp"
#include "weft/serving.hpp"

namespace {

using weft::HashKind;
using weft::HashSource;

using fuzz::require;

constexpr HashSource kPool[] = {
    {HashKind::script, "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"},
    {HashKind::script, "'sha256-RFWPLDbv2BY+rCkDzsE+0fr8ylGr2R2faWMhq4lfEQc='"},
    {HashKind::style, "'sha256-Tz2cJ4VwOGRkKLpTVYqHEPVbnrnIgz6pIkbHgsvwT5M='"},
    {HashKind::script, "'sha256-9vBXJ2yzJ9nwPuZ4bF5y6jjHgC/3qcEvsiCxLBcn3Y8='"},
    {HashKind::style, "'sha256-pt4Nn2KoEc1vrT0nzHIqQLhOYjaw5BIkI9nh1VAPvrc='"},
};

constexpr bool is_ascii_whitespace(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + separator.size());
  }
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_ascii_whitespace(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !is_ascii_whitespace(text[j])) ++j;
    if (j > i) out.push_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

// The words of the first directive of that name (name first), read the way
// a browser reads a policy.
std::optional<std::vector<std::string_view>> first_directive(std::string_view policy,
                                                             std::string_view separator,
                                                             std::string_view name) {
  for (const auto part : split(policy, separator)) {
    auto w = words(part);
    if (!w.empty() && iequals(w.front(), name)) return w;
  }
  return std::nullopt;
}

std::size_t count_self(const std::vector<std::string_view>& directive) {
  return static_cast<std::size_t>(
      std::ranges::count_if(directive, [](std::string_view w) { return iequals(w, "'self'"); }));
}

void check_directive(std::string_view policy, std::string_view merged, std::string_view name,
                     HashKind kind, const weft::HashSources& sources) {
  std::size_t wanted = 0;
  sources.for_each([&](const HashSource& h) { wanted += h.kind == kind ? 1 : 0; });
  const auto before = first_directive(policy, ";", name);
  const auto after = first_directive(merged, "; ", name);
  if (wanted == 0) {
    require(before.has_value() == after.has_value());
    if (after) require(*before == *after);
    return;
  }
  require(after.has_value());
  sources.for_each([&](const HashSource& h) {
    if (h.kind == kind) require(std::ranges::find(*after, h.text) != after->end());
  });
  const std::size_t self_before = before ? count_self(*before) : 0;
  require(count_self(*after) == std::max<std::size_t>(self_before, 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  // Which sources of the pool go into the file list and the page list.
  const auto scripts_mask = input.ConsumeIntegral<std::uint8_t>();
  const auto page_mask = input.ConsumeIntegral<std::uint8_t>();
  const std::string policy = input.ConsumeRemainingBytesAsString();

  std::vector<HashSource> scripts, page;
  for (std::size_t i = 0; i < std::size(kPool); ++i) {
    if (scripts_mask >> i & 1U) scripts.push_back(kPool[i]);
    if (page_mask >> i & 1U) page.push_back(kPool[i]);
  }
  const weft::HashSources sources{scripts, page};

  const std::string merged = weft::merge_csp(policy, sources);

  // "; "-joined directives, each a name and its sources one space apart.
  if (!merged.empty()) {
    for (const auto directive : split(merged, "; ")) {
      require(!directive.empty() && directive.front() != ' ' && directive.back() != ' ');
      require(directive.find(';') == std::string_view::npos);
      require(directive.find("  ") == std::string_view::npos);
      require(std::ranges::none_of(directive,
                                   [](char c) { return c != ' ' && is_ascii_whitespace(c); }));
    }
  }
  // Nothing of the policy is lost; besides the sources, at most a directive
  // name and 'self' are added for each of script-src and style-src.
  std::size_t policy_words = 0;
  for (const auto part : split(policy, ";")) policy_words += words(part).size();
  std::size_t merged_words = 0;
  for (const auto part : split(merged, "; ")) merged_words += words(part).size();
  require(merged_words >= policy_words + sources.size() &&
          merged_words <= policy_words + sources.size() + 4);

  check_directive(policy, merged, "script-src", HashKind::script, sources);
  check_directive(policy, merged, "style-src", HashKind::style, sources);
  return 0;
}
