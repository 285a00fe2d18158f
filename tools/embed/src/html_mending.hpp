#pragma once
// What the corrections put into the input and the conversion of the final
// tree takes out again.
#include <gumbo.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kestrel::embed::html {

// Code points gumbo's input reader turns into U+FFFD though the standard
// keeps them.
bool gumbo_replaces(char32_t c);

// Private-use code points the document does not contain, handed out once.
class StandIns {
 public:
  explicit StandIns(std::string_view text);
  std::optional<char32_t> take();
  // A stand-in kept as `mark` (UTF-8) unless one is there already; false
  // when none is left.
  bool take_mark(std::string& mark);

 private:
  std::set<char32_t> used_;
  char32_t next_ = 0xF0000;
};

// How the tokenizer read the text a stand-in for a numeric reference stands
// in: as written (comments, raw text), with references decoded (other text,
// attribute values), or as a name (ASCII lower-cased).
enum class ReadAs : std::uint8_t { raw, decoded, name };

struct Mending {
  std::map<char32_t, std::string> chars;    // stand-in -> original text
  std::map<char32_t, std::string> refs;     // stand-in -> numeric reference beyond U+10FFFF
  std::string noscript_mark;                // attribute name on a renamed <noscript>
  std::string hr_mark;                      // attribute name on an <option> that is an <hr>
  std::map<GumboTag, std::string> renamed;  // stand-in element -> original name
  std::string form_mark;                    // data of the comments put before </form>
  std::string drop_mark;                    // attribute name on elements to drop

  // The text with every stand-in swapped back; one for a reference beyond
  // U+10FFFF is U+FFFD where references are decoded.
  [[nodiscard]] std::string restore(std::string_view s, ReadAs read = ReadAs::raw) const;
};

}  // namespace kestrel::embed::html
