#pragma once
// What the embed step keeps of an HTML page: the document as the parser
// serializes it again, and the hash sources of its inline code.
#include <cstdint>
#include <string>
#include <vector>

#include "html_dom.hpp"
#include "stack_worker.hpp"
#include "weft/error.hpp"

namespace kestrel::embed {

enum class InlineKind : std::uint8_t { script, style };

struct InlineHash {
  InlineKind kind;
  std::string source;  // "'sha256-...'"
};

struct ProcessedPage {
  std::string html;                // the serialized document, UTF-8
  std::vector<InlineHash> hashes;  // in document order
};

// Hash sources of every inline <script> (no src; empty ones too) and every
// <style>, template contents included, in document order.
std::vector<InlineHash> inline_hashes(const Node& document);

// The thread the HTML step parses on: one, with a stack deep enough for any
// nesting, kept for the life of the process.
StackWorker& deep_stack();

// Parsed, serialized and hashed on deep_stack(). Fails rather than give a
// document that is not valid UTF-8.
weft::Result<ProcessedPage> process_html(std::string_view bytes);

}  // namespace kestrel::embed
