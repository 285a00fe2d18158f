// Controls and noncharacters: the standard keeps them, gumbo's input
// reader makes them U+FFFD. Each is swapped for a private-use code point
// the document does not use, and back by the conversion.
#include <map>
#include <set>

#include "html_fixes.hpp"
#include "html_input.hpp"

namespace kestrel::embed::html {

std::string swap_controls(std::string text, StandIns& stand_ins, Mending& mending) {
  std::set<char32_t> spoiled;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = next_code_point(text, i);
    if (gumbo_replaces(cp)) spoiled.insert(cp);
  }
  if (spoiled.empty()) return text;
  std::map<char32_t, std::string> swap;
  for (const char32_t cp : spoiled) {
    const auto stand_in = stand_ins.take();
    if (!stand_in) break;  // no private-use code point left: gumbo's way
    swap[cp] = utf8_of(*stand_in);
    mending.chars[*stand_in] = utf8_of(cp);
  }
  std::string out;
  out.reserve(text.size() + spoiled.size() * 4);
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t cp = next_code_point(text, i);
    if (auto it = swap.find(cp); it != swap.end()) {
      out += it->second;
    } else {
      out.append(text, start, i - start);
    }
  }
  return out;
}

}  // namespace kestrel::embed::html
