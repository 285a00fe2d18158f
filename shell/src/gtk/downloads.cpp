// Downloads started by the application's pages are saved in the user's
// download folder under a plain name of their own: never over another
// file, never hidden, never outside the folder. Pages of other origins
// start none.
#include <fcntl.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "gtk/backend.hpp"
#include "weft/downloads.hpp"
#include "weft/origin.hpp"

namespace weft::gtk {

namespace {

constexpr const char* kReservedKey = "weft-download-path";

std::string download_folder() {
  if (const gchar* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return dir;
  return own(g_build_filename(g_get_home_dir(), "Downloads", nullptr)).get();
}

// Creates the file, so that two downloads of one name never pick the same
// path; the engine then writes over this empty file.
Result<std::string> reserve_file(const std::string& folder, const std::string& name) {
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    return fail("cannot create " + folder + ": " + g_strerror(errno));
  for (int n = 0; n < 10000; ++n) {
    const std::string path =
        own(g_build_filename(folder.c_str(), numbered_file_name(name, n).c_str(), nullptr)).get();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST) return fail("cannot create " + path + ": " + g_strerror(errno));
  }
  return fail("no free name for " + name + " in " + folder);
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer) {
  auto path = reserve_file(download_folder(), download_file_name(suggested ? suggested : ""));
  if (!path) {
    std::fprintf(stderr, "weft: download not saved: %s\n", path.error().message.c_str());
    webkit_download_cancel(download);
    return TRUE;
  }
  g_object_set_data_full(G_OBJECT(download), kReservedKey, g_strdup(path->c_str()), g_free);
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, path->c_str());
  return TRUE;
}

void on_failed(WebKitDownload* download, GError*, gpointer) {
  // What is left of a failed or cancelled download is of no use to anyone.
  if (const auto* path =
          static_cast<const gchar*>(g_object_get_data(G_OBJECT(download), kReservedKey)))
    g_unlink(path);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  WebKitWebView* webview = webkit_download_get_web_view(download);
  const gchar* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (!webview || !shows_own_document(webview) || !uri || !is_own_resource(uri)) {
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
}

}  // namespace

void manage_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace weft::gtk
