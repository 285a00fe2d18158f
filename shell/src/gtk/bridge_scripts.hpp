#pragma once
// The scripts that the bridge injects, made at build time from
// bridge_page.js and bridge_channel.js beside this header.
namespace weft::gtk {

extern const char kBridgePageScript[];     // the page's own world
extern const char kBridgeChannelScript[];  // the shell's script world

}  // namespace weft::gtk
