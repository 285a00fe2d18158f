#pragma once
// Names of the files that pages of the application download.
#include <string>
#include <string_view>

namespace weft {

// The name a download is saved under: the last component of the name the
// page or server suggests (split at "/" and "\"), without leading dots (no
// hidden files) and control characters; "download" when nothing is left.
std::string download_file_name(std::string_view suggested);

// "report.csv" with n = 2 gives "report (2).csv"; n = 0 gives the name itself.
std::string numbered_file_name(std::string_view name, int n);

}  // namespace weft
