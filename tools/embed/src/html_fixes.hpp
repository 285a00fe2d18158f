#pragma once
// The corrections of gumbo's reading, one file each. Those that depend on
// what is open where a tag stands run in document order, in rounds over
// one parse each (html_rounds.cpp); the others run once.
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "html_gumbo.hpp"
#include "html_mending.hpp"
#include "html_scan.hpp"

namespace kestrel::embed::html {

// Controls and noncharacters gumbo would turn into U+FFFD become
// stand-ins, swapped back by the conversion.
std::string swap_controls(std::string text, StandIns& stand_ins, Mending& mending);

// Numeric references beyond U+10FFFF become stand-ins, swapped back by the
// conversion.
std::string swap_big_references(std::string text, StandIns& stand_ins, Mending& mending);

// Stand-in names for unknown elements (and for those gumbo gives old or no
// rules): known elements the document does not use.
class StandInNames {
 public:
  StandInNames(std::string_view source, Mending& mending);
  std::optional<GumboTag> for_name(const std::string& name);

 private:
  Mending& mending_;
  std::vector<GumboTag> ordinary_;
  std::vector<GumboTag> block_;
  std::map<std::string, GumboTag> assigned_;
};

// What the corrections of one round share: one parse of the input with
// every change before `from` made, and the edits found so far.
struct Round {
  const Parsed& parsed;
  StandIns& stand_ins;
  Mending& mending;
  StandInNames& names;
  std::string& noscript_hidden;  // stand-in hiding "</noframes" inside a <noscript>
  std::size_t sensitive;         // see last_sensitive_tag
  std::vector<Edit> edits;
  // Set where an edit changes how what follows is read: the round ends
  // there, and the next parses again from there.
  std::optional<std::size_t> reread;
  std::size_t raw_until = 0;                        // tags before this are raw text once edited
  std::optional<bool> has_frameset = std::nullopt;  // a <frameset> tag anywhere

  [[nodiscard]] std::string_view source() const { return *parsed.buffer; }
};

// Each takes the tag (`name` lower-cased) when it is the one to mend.
bool mend_noscript(Round& round, const Tag& tag, const std::string& name);
bool mend_foreign_end(Round& round, const Tag& tag, const std::string& name);
bool mend_unknown_name(Round& round, const Tag& tag, const std::string& name);
bool mend_select_hr(Round& round, const Tag& tag, const std::string& name);

// The doctype, when the standard reads it as quirks mode and gumbo does
// not: rewritten to a form gumbo reads as quirks, with the same name.
std::optional<Edit> mend_quirks_doctype(const Parsed& p);

// The <nobr> elements gumbo nested in another that the conversion moves
// out behind it, with what follows them.
std::set<const GumboNode*> nobr_to_unnest(const Parsed& p);

// A NUL in a tag's name or attributes made U+FFFD; the text to parse again,
// or nothing when there is none.
std::optional<std::string> mend_nul_in_tags(const Parsed& p);

// Comments put before </form> end tags that have text right before them;
// the parse of the marked text, or nothing when none is needed.
std::optional<Parsed> mend_form_ends(const Parsed& p, StandIns& stand_ins, Mending& mending);

}  // namespace kestrel::embed::html
