#pragma once
// The tables the embed step generates from the front end's output.
// Defined in generated code; all of it is static read-only data.
#include <cstddef>
#include <span>
#include <string_view>

#include "weft/embedded.hpp"

namespace host::generated {

// Every file, in ascending byte order of its key.
std::span<const weft::FileEntry> files() noexcept;
// Exact lookup; constant time, no allocation. nullptr when absent.
const weft::FileEntry* find_file(std::string_view key) noexcept;

// One script hash per ".js" file, ordered by key without regard to case.
std::span<const weft::HashSource> script_hashes() noexcept;

// Inline script/style hashes of each HTML document. nullptr when the key
// is not an HTML document of the table; an empty span when it holds none.
const std::span<const weft::HashSource>* find_page_hashes(std::string_view key) noexcept;

}  // namespace host::generated
