// Quirks mode keeps a <p> open around a <table>. gumbo takes a doctype's
// public and system identifiers for quirky only when they equal an entry of
// the standard's lists exactly; the standard compares without regard to
// case and matches most public identifiers as prefixes. Where the standard
// reads quirks mode and gumbo does not, the doctype keeps its name and gets
// the public identifier "HTML", which gumbo knows. The stored doctype holds
// only the name, so nothing else shows.
#include <array>
#include <optional>
#include <span>

#include "html_fixes.hpp"
#include "html_input.hpp"

namespace kestrel::embed::html {

namespace {

// Public identifiers that start quirks mode, lower-cased: as prefixes.
constexpr std::array<std::string_view, 55> kQuirkyPrefixes = {
    "+//silmaril//dtd html pro v0r11 19970101//",
    "-//as//dtd html 3.0 aswedit + extensions//",
    "-//advasoft ltd//dtd html 3.0 aswedit + extensions//",
    "-//ietf//dtd html 2.0 level 1//",
    "-//ietf//dtd html 2.0 level 2//",
    "-//ietf//dtd html 2.0 strict level 1//",
    "-//ietf//dtd html 2.0 strict level 2//",
    "-//ietf//dtd html 2.0 strict//",
    "-//ietf//dtd html 2.0//",
    "-//ietf//dtd html 2.1e//",
    "-//ietf//dtd html 3.0//",
    "-//ietf//dtd html 3.2 final//",
    "-//ietf//dtd html 3.2//",
    "-//ietf//dtd html 3//",
    "-//ietf//dtd html level 0//",
    "-//ietf//dtd html level 1//",
    "-//ietf//dtd html level 2//",
    "-//ietf//dtd html level 3//",
    "-//ietf//dtd html strict level 0//",
    "-//ietf//dtd html strict level 1//",
    "-//ietf//dtd html strict level 2//",
    "-//ietf//dtd html strict level 3//",
    "-//ietf//dtd html strict//",
    "-//ietf//dtd html//",
    "-//metrius//dtd metrius presentational//",
    "-//microsoft//dtd internet explorer 2.0 html strict//",
    "-//microsoft//dtd internet explorer 2.0 html//",
    "-//microsoft//dtd internet explorer 2.0 tables//",
    "-//microsoft//dtd internet explorer 3.0 html strict//",
    "-//microsoft//dtd internet explorer 3.0 html//",
    "-//microsoft//dtd internet explorer 3.0 tables//",
    "-//netscape comm. corp.//dtd html//",
    "-//netscape comm. corp.//dtd strict html//",
    "-//o'reilly and associates//dtd html 2.0//",
    "-//o'reilly and associates//dtd html extended 1.0//",
    "-//o'reilly and associates//dtd html extended relaxed 1.0//",
    "-//sq//dtd html 2.0 hotmetal + extensions//",
    "-//softquad software//dtd hotmetal pro 6.0::19990601::extensions to html 4.0//",
    "-//softquad//dtd hotmetal pro 4.0::19971010::extensions to html 4.0//",
    "-//spyglass//dtd html 2.0 extended//",
    "-//sun microsystems corp.//dtd hotjava html//",
    "-//sun microsystems corp.//dtd hotjava strict html//",
    "-//w3c//dtd html 3 1995-03-24//",
    "-//w3c//dtd html 3.2 draft//",
    "-//w3c//dtd html 3.2 final//",
    "-//w3c//dtd html 3.2//",
    "-//w3c//dtd html 3.2s draft//",
    "-//w3c//dtd html 4.0 frameset//",
    "-//w3c//dtd html 4.0 transitional//",
    "-//w3c//dtd html experimental 19960712//",
    "-//w3c//dtd html experimental 970421//",
    "-//w3c//dtd w3 html//",
    "-//w3o//dtd w3 html 3.0//",
    "-//webtechs//dtd mozilla html 2.0//",
    "-//webtechs//dtd mozilla html//",
};
// Quirky as prefixes only when the system identifier is missing.
constexpr std::array<std::string_view, 2> kQuirkyWithoutSystem = {
    "-//w3c//dtd html 4.01 frameset//", "-//w3c//dtd html 4.01 transitional//"};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool starts_with_any(std::string_view id, std::span<const std::string_view> prefixes) {
  for (const auto prefix : prefixes) {
    if (id.starts_with(prefix)) return true;
  }
  return false;
}

bool space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == ' '; }

struct DoctypeText {
  std::size_t name_end;  // where the name ends in the source
  std::size_t end;       // at the ">" that ends the doctype
  bool system_missing;
};

// The doctype token that the initial insertion mode reads: after nothing
// but whitespace and comments.
std::optional<DoctypeText> find_doctype(std::string_view s) {
  std::size_t i = 0;
  while (true) {
    while (i < s.size() && space(s[i])) ++i;
    if (!s.substr(i).starts_with("<!--")) break;
    const std::size_t close = s.find("-->", i + 4);
    if (close == std::string_view::npos) return std::nullopt;
    i = close + 3;
  }
  if (!ascii_ieq(s.substr(i, 9), "<!doctype")) return std::nullopt;
  const std::size_t end = s.find('>', i + 9);
  if (end == std::string_view::npos) return std::nullopt;
  std::size_t name = i + 9;
  while (name < end && space(s[name])) ++name;
  std::size_t name_end = name;
  while (name_end < end && !space(s[name_end])) ++name_end;
  if (name_end == name) return std::nullopt;
  // The public identifier is the first quoted string; a quote after it
  // starts the system identifier.
  const std::size_t open = s.find_first_of("\"'", name_end);
  bool system_missing = true;
  if (open < end) {
    const std::size_t close = s.find(s[open], open + 1);
    system_missing = !(close < end && s.find_first_of("\"'", close + 1) < end);
  }
  return DoctypeText{name_end, end, system_missing};
}

}  // namespace

std::optional<Edit> mend_quirks_doctype(const Parsed& p) {
  const GumboDocument& doc = p.tree->document->v.document;
  if (!doc.has_doctype || doc.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS ||
      std::string_view(doc.name) != "html") {
    return std::nullopt;
  }
  const std::string public_id = lower(doc.public_identifier);
  const std::string system_id = lower(doc.system_identifier);
  const auto text = find_doctype(*p.buffer);
  if (!text) return std::nullopt;
  const bool quirks = public_id == "-//w3o//dtd w3 html strict 3.0//en//" ||
                      public_id == "-/w3c/dtd html 4.0 transitional/en" || public_id == "html" ||
                      system_id == "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd" ||
                      starts_with_any(public_id, kQuirkyPrefixes) ||
                      (text->system_missing && starts_with_any(public_id, kQuirkyWithoutSystem));
  if (!quirks) return std::nullopt;
  return Edit{text->name_end, text->end - text->name_end, " PUBLIC \"HTML\""};
}

}  // namespace kestrel::embed::html
