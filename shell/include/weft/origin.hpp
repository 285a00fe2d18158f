#pragma once
// Addresses of the private origin, as the engine reports and requests them.
#include <string>
#include <string_view>

#include "weft/settings.hpp"

namespace weft {

// Whether an address belongs to the private origin: scheme "weft", host
// exactly "localhost" (no user, no port), then nothing or "/", "?" or "#".
// Requests of the engine are answered only for such addresses.
bool is_private_origin(std::string_view uri);

// Whether an address is a page of the private origin as the shell shows it:
// "weft://localhost/" and what follows. The bridge's scripts are injected
// into exactly these pages (pattern kPrivatePagePattern), and only these
// may call commands or use what the engine grants the application.
bool is_private_page(std::string_view uri);
inline constexpr std::string_view kPrivatePagePattern = "weft://localhost/*";

// The page address for a private-origin address without its "/":
// "weft://localhost?q" gives "weft://localhost/?q". Others are unchanged.
std::string as_private_page(std::string_view uri);

// Whether a page may start a download of `uri`: the private origin itself,
// its blob: addresses, and data: addresses.
bool is_own_resource(std::string_view uri);

// Whether a window may show `uri`: a page of the private origin, one of its
// blob: documents, a data: document, or an empty document.
bool may_show_in_window(std::string_view uri);

// Where an address a page of the application asks to show goes instead of
// the window: the desktop's handler for it, or nowhere.
enum class ForeignAddress { desktop_handler, refused };
ForeignAddress foreign_address_route(std::string_view uri);

// The part of an absolute address after its scheme and host, starting at
// "/", "?" or "#": "weft://localhost/x?y" gives "/x?y"; empty when there is none.
std::string_view path_after_origin(std::string_view uri);

// The address a window loads: a path names a page of the private origin,
// and a folder's index page is shown at the folder's address.
std::string page_address(const WindowUrl& url);

}  // namespace weft
