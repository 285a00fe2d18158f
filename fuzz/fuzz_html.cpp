// The embed step's HTML round trip: any bytes parse, serialize to UTF-8,
// and the serialized document parses and serializes to itself again.
//
// The last holds only where a browser's own serializer round-trips; the
// documents it does not hold for by the standard's algorithms are left out:
// - a <pre>, <textarea> or <listing> whose text starts with a newline (the
//   parser drops the first one, the serializer adds none back);
// - a <plaintext> element (its end tag is text to the parser);
// - a <script> whose text leaves the tokenizer "double escaped" (after
//   "<!--<script"): its end tag is then script text;
// - a carriage return in text or an attribute (from "&#13;": written raw,
//   read back as a line feed);
// - comment text a comment cannot hold ("-->", a leading ">", ...);
// - an element inside one that its start tag would have closed or refused
//   (a <div> in an open <p>, an <li> in an <li>, a <form> in a <form>, an
//   <h2> right inside an <h1>, ...): the first parse got there because a
//   <table> stood between them on the stack of open elements, an early
//   </form> left the form's children open, or the adoption agency moved a
//   heading that had been opened inside a <b>; serialized, the two are
//   plainly nested and parse apart;
// - a <table> in an open <p> under a doctype named html: the serializer
//   drops the public and system identifiers that made the first parse
//   quirky, and only in quirks mode does a table stay inside a paragraph.
//
// Nor is it checked where the parse cannot mend gumbo's reading of unknown
// element names: it has a fixed pool of known elements to stand in for
// them (see too_many_unknown_names).
#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "html_dom.hpp"
#include "html_page.hpp"
#include "html_parse.hpp"
#include "html_serialize.hpp"

namespace {

using fuzz::require;
using kestrel::embed::Namespace;
using kestrel::embed::Node;
using kestrel::embed::NodeType;

template <typename Names>
bool named(const Node& e, Namespace ns, const Names& names) {
  return e.type == NodeType::element && e.ns == ns &&
         std::ranges::find(names, std::string_view(e.name)) != std::end(names);
}

// The elements that bound "has an element in scope".
bool bounds_scope(const Node& e) {
  constexpr std::string_view kHtml[] = {"applet", "caption",  "html", "marquee", "object",
                                        "table",  "template", "td",   "th"};
  constexpr std::string_view kSvg[] = {"desc", "foreignObject", "title"};
  constexpr std::string_view kMathMl[] = {"annotation-xml", "mi", "mn", "mo", "ms", "mtext"};
  return named(e, Namespace::html, kHtml) || named(e, Namespace::svg, kSvg) ||
         named(e, Namespace::mathml, kMathMl);
}

using Stack = std::vector<const Node*>;

template <typename Names>
bool in_scope(const Stack& open, const Names& targets, std::string_view extra_bound = {}) {
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (named(**it, Namespace::html, targets)) return true;
    if (bounds_scope(**it) || (*it)->is_html(extra_bound)) return false;
  }
  return false;
}

// The "special" category, as far as the li/dd/dt walk needs it.
bool is_special(const Node& e) {
  constexpr std::string_view kHtml[] = {
      "address", "applet",     "area",     "article",    "aside",     "base",     "basefont",
      "bgsound", "blockquote", "body",     "br",         "button",    "caption",  "center",
      "col",     "colgroup",   "dd",       "details",    "dir",       "div",      "dl",
      "dt",      "embed",      "fieldset", "figcaption", "figure",    "footer",   "form",
      "frame",   "frameset",   "h1",       "h2",         "h3",        "h4",       "h5",
      "h6",      "head",       "header",   "hgroup",     "hr",        "html",     "iframe",
      "img",     "input",      "keygen",   "li",         "link",      "listing",  "main",
      "marquee", "menu",       "meta",     "nav",        "noembed",   "noframes", "noscript",
      "object",  "ol",         "p",        "param",      "plaintext", "pre",      "script",
      "search",  "section",    "select",   "source",     "style",     "summary",  "table",
      "tbody",   "td",         "template", "textarea",   "tfoot",     "th",       "thead",
      "title",   "tr",         "track",    "ul",         "wbr",       "xmp"};
  return named(e, Namespace::html, kHtml) || bounds_scope(e);
}

// Whether the list-item walk of an <li> (or <dd>/<dt>) start tag would
// close an open one.
template <typename Names>
bool closes_list_item(const Stack& open, const Names& items) {
  constexpr std::string_view kPassable[] = {"address", "div", "p"};
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (named(**it, Namespace::html, items)) return true;
    if (is_special(**it) && !named(**it, Namespace::html, kPassable)) return false;
  }
  return false;
}

// Whether script text leaves the tokenizer in one of the script data
// double escaped states, where "</script>" does not end the element.
bool ends_double_escaped(std::string_view text) {
  enum class State {
    data,
    lt,
    bang,
    bang_dash,
    escaped,
    escaped_dash,
    escaped_dash_dash,
    escaped_lt,
    double_start,
    doubled,
    doubled_dash,
    doubled_dash_dash,
    doubled_lt,
    double_end
  };
  const auto alpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  const auto ends_name = [](char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '/' || c == '>';
  };
  State state = State::data;
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (state) {
      case State::data:
        if (c == '<') state = State::lt;
        break;
      case State::lt:
        state = c == '!' ? State::bang : State::data;
        if (c == '<') state = State::lt;
        break;
      case State::bang:
        state = c == '-' ? State::bang_dash : c == '<' ? State::lt : State::data;
        break;
      case State::bang_dash:
        state = c == '-' ? State::escaped_dash_dash : c == '<' ? State::lt : State::data;
        break;
      case State::escaped:
      case State::escaped_dash:
      case State::escaped_dash_dash:
        if (c == '-') {
          state = state == State::escaped ? State::escaped_dash : State::escaped_dash_dash;
        } else if (c == '<') {
          state = State::escaped_lt;
        } else {
          state = c == '>' && state == State::escaped_dash_dash ? State::data : State::escaped;
        }
        break;
      case State::escaped_lt:
        if (alpha(c)) {
          name.assign(1, static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
          state = State::double_start;
        } else {
          // "</" + anything but "script" (which would have ended the
          // element) comes back to escaped; anything else is read again.
          state = State::escaped;
          if (c != '/') --i;
        }
        break;
      case State::double_start:
      case State::double_end:
        if (alpha(c)) {
          name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (ends_name(c)) {
          const bool script = name == "script";
          state = state == State::double_start ? (script ? State::doubled : State::escaped)
                                               : (script ? State::escaped : State::doubled);
        } else {
          state = state == State::double_start ? State::escaped : State::doubled;
          --i;  // read again
        }
        break;
      case State::doubled:
      case State::doubled_dash:
      case State::doubled_dash_dash:
        if (c == '-') {
          state = state == State::doubled ? State::doubled_dash : State::doubled_dash_dash;
        } else if (c == '<') {
          state = State::doubled_lt;
        } else {
          state = c == '>' && state == State::doubled_dash_dash ? State::data : State::doubled;
        }
        break;
      case State::doubled_lt:
        if (c == '/') {
          name.clear();
          state = State::double_end;
        } else {
          state = State::doubled;
          --i;
        }
        break;
    }
  }
  return state >= State::doubled;
}

// The authoring rule for comment text, which is what round-trips.
bool comment_can_hold(std::string_view text) {
  return !text.starts_with(">") && !text.starts_with("->") &&
         text.find("<!--") == std::string_view::npos &&
         text.find("-->") == std::string_view::npos &&
         text.find("--!>") == std::string_view::npos && !text.ends_with("<!-");
}

struct Quirks {
  bool doctype_html = false;
  bool table_in_p = false;
  bool other = false;
  Stack open;

  [[nodiscard]] bool any() const { return other || (doctype_html && table_in_p); }

  void element(const Node& e) {
    static constexpr std::string_view kP[] = {"p"};
    static constexpr std::string_view kClosesP[] = {
        "address", "article",   "aside",    "blockquote", "center",  "details", "dialog", "dir",
        "div",     "dl",        "fieldset", "figcaption", "figure",  "footer",  "form",   "h1",
        "h2",      "h3",        "h4",       "h5",         "h6",      "header",  "hgroup", "hr",
        "li",      "dd",        "dt",       "listing",    "main",    "menu",    "nav",    "ol",
        "p",       "plaintext", "pre",      "search",     "section", "summary", "ul",     "xmp"};
    static constexpr std::string_view kLi[] = {"li"};
    static constexpr std::string_view kDdDt[] = {"dd", "dt"};
    static constexpr std::string_view kHeadings[] = {"h1", "h2", "h3", "h4", "h5", "h6"};
    static constexpr std::string_view kNobr[] = {"nobr"};
    static constexpr std::string_view kButton[] = {"button"};
    static constexpr std::string_view kMarkers[] = {"applet", "caption", "marquee", "object",
                                                    "td",     "th",      "template"};
    static constexpr std::string_view kForm[] = {"form"};
    if (e.ns != Namespace::html) return;

    const bool p_open = in_scope(open, kP, "button");
    if (p_open && named(e, Namespace::html, kClosesP)) other = true;
    if (p_open && e.is_html("table")) table_in_p = true;
    if (e.is_html("li") && closes_list_item(open, kLi)) other = true;
    if ((e.is_html("dd") || e.is_html("dt")) && closes_list_item(open, kDdDt)) other = true;
    if (named(e, Namespace::html, kHeadings) && !open.empty() &&
        named(*open.back(), Namespace::html, kHeadings)) {
      other = true;
    }
    if (e.is_html("nobr") && in_scope(open, kNobr)) other = true;
    if (e.is_html("button") && in_scope(open, kButton)) other = true;
    if (e.is_html("a")) {
      for (auto it = open.rbegin(); it != open.rend() && !named(**it, Namespace::html, kMarkers);
           ++it) {
        if ((*it)->is_html("a")) other = true;
      }
    }
    if (e.is_html("form")) {
      for (auto it = open.rbegin(); it != open.rend() && !(*it)->is_html("template"); ++it) {
        if (named(**it, Namespace::html, kForm)) other = true;
      }
    }
    if (e.is_html("plaintext")) other = true;
    if (e.is_html("script") && ends_double_escaped(e.child_text())) other = true;
    if ((e.is_html("pre") || e.is_html("textarea") || e.is_html("listing")) &&
        !e.children.empty() && e.children.front().type == NodeType::text &&
        e.children.front().data.starts_with('\n')) {
      other = true;
    }
    for (const auto& a : e.attributes) other = other || a.value.find('\r') != std::string::npos;
  }

  void visit(const Node& node) {
    switch (node.type) {
      case NodeType::doctype:
        doctype_html = doctype_html || node.name == "html";
        return;
      case NodeType::comment:
        other = other || !comment_can_hold(node.data);
        return;
      case NodeType::text:
        other = other || node.data.find('\r') != std::string::npos;
        return;
      case NodeType::element:
        element(node);
        break;
      case NodeType::document:
        break;
    }
    open.push_back(&node);
    for (const auto& child : node.children) visit(child);
    open.pop_back();
  }
};

// The stand-in pools of the parse (kOrdinaryTags and kBlockTags in
// tools/embed/src/html_fix_unknown.cpp): known elements the document does not
// use stand in for unknown names, and for search, dialog and main.
constexpr std::string_view kOrdinaryPool[] = {
    "abbr",     "bdi",     "bdo",   "cite",  "data",  "dfn",    "kbd",    "mark",
    "q",        "samp",    "time",  "ins",   "del",   "canvas", "output", "meter",
    "progress", "acronym", "video", "audio", "label", "blink"};
constexpr std::string_view kBlockPool[] = {"aside",  "nav",    "section", "article", "header",
                                           "footer", "figure", "dir",     "hgroup"};

// Whether the document names more unknown elements than there are stand-ins
// for; every tag-like "<name" or "</name" counts.
bool too_many_unknown_names(std::string_view bytes) {
  std::set<std::string> unknown, block, ordinary_used, block_used;
  for (std::size_t i = bytes.find('<'); i != std::string_view::npos; i = bytes.find('<', i + 1)) {
    std::size_t begin = i + 1;
    if (begin < bytes.size() && bytes[begin] == '/') ++begin;
    if (begin >= bytes.size() || !std::isalpha(static_cast<unsigned char>(bytes[begin]))) continue;
    std::size_t end = begin;
    while (end < bytes.size() &&
           std::string_view("\t\n\f\r />").find(bytes[end]) == std::string_view::npos) {
      ++end;
    }
    std::string name(bytes.substr(begin, end - begin));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "search" || name == "dialog" || name == "main") {
      block.insert(name);
    } else if (name == "isindex" || name == "menuitem" ||
               gumbo_tagn_enum(name.data(), static_cast<unsigned>(name.size())) ==
                   GUMBO_TAG_UNKNOWN) {
      unknown.insert(name);
    } else if (std::ranges::find(kOrdinaryPool, name) != std::end(kOrdinaryPool)) {
      ordinary_used.insert(name);
    } else if (std::ranges::find(kBlockPool, name) != std::end(kBlockPool)) {
      block_used.insert(name);
    }
  }
  return unknown.size() + ordinary_used.size() > std::size(kOrdinaryPool) ||
         block.size() + block_used.size() > std::size(kBlockPool);
}

void check(std::string_view bytes, const std::string& processed) {
  const Node document = kestrel::embed::parse_html(bytes);
  const std::string html = kestrel::embed::serialize_html(document);
  require(fuzz::is_valid_utf8(html));
  require(processed == html);

  Quirks quirks;
  quirks.visit(document);
  if (quirks.any() || too_many_unknown_names(bytes)) return;
  const std::string again = kestrel::embed::serialize_html(kestrel::embed::parse_html(html));
  require(again == html);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto page = kestrel::embed::process_html(bytes);
  require(page.has_value());  // refused only when it would not be UTF-8
  const std::string& processed = page->html;
  // Parsing recurses once per level of nesting: the checks run on the HTML
  // step's one deep-stack thread, as the step's own parse does.
  require(kestrel::embed::deep_stack().run([&] { check(bytes, processed); }).has_value());
  return 0;
}
