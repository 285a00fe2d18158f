#pragma once
// The page-side command bridge: message checks that need no toolkit.
#include <cstddef>
#include <string>
#include <string_view>

#include "weft/error.hpp"

namespace weft {

// Largest argument payload a page may send with one call, as JSON text.
inline constexpr std::size_t kMaxArgsBytes = 1 << 20;
inline constexpr std::size_t kMaxKeyBytes = 256;
// Largest message text a page's bridge may post: the arguments, the key and
// the JSON around them, in UTF-8.
inline constexpr std::size_t kMaxMessageBytes = kMaxArgsBytes + kMaxKeyBytes + 64;

struct CommandKey {
  std::string_view group;    // "window"
  std::string_view command;  // "title"
};

// "plugin:<group>|<command>", both parts lower-case words joined by "_"
// (the group may carry "__" prefixes for the shell's own channel).
Result<CommandKey> parse_command_key(std::string_view key);

// The checks a message text from the bridge passes before it is parsed: at
// most kMaxMessageBytes, and no U+0000 anywhere, raw or escaped, since the
// engine and GLib read keys and labels up to the first one.
Result<void> check_message_text(std::string_view text);

}  // namespace weft
