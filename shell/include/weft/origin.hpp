#pragma once
// Addresses of the private origin, as the engine reports and requests them.
#include <string>
#include <string_view>

#include "weft/settings.hpp"

namespace weft {

// Whether an address is a page or file of the private origin: the origin
// itself, or the origin followed by "/", "?" or "#".
bool is_private_origin(std::string_view uri);

// The part of an absolute address after its scheme and host, starting at
// "/", "?" or "#": "weft://localhost/x?y" gives "/x?y"; empty when there is none.
std::string_view path_after_origin(std::string_view uri);

// The address a window loads: a path names a page of the private origin,
// and a folder's index page is shown at the folder's address.
std::string page_address(const WindowUrl& url);

}  // namespace weft
