// What the engine asks the program to allow: printing, and permission
// requests of pages. The application's own pages get what the web
// application uses (location, notifications, the clipboard); nothing else
// is granted, and nothing at all to a page of any other origin.
#include "gtk/backend.hpp"

namespace weft::gtk {

namespace {

bool used_by_the_application(WebKitPermissionRequest* request) {
  return WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request) ||
         WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) ||
         WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request);
}

gboolean on_permission_request(WebKitWebView* webview, WebKitPermissionRequest* request, gpointer) {
  if (shows_own_document(webview) && used_by_the_application(request))
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  return TRUE;
}

// TRUE stops the engine's print dialog.
gboolean on_print(WebKitWebView* webview, WebKitPrintOperation*, gpointer) {
  return shows_own_document(webview) ? FALSE : TRUE;
}

}  // namespace

void grant_own_pages(WebKitWebView* webview) {
  g_signal_connect(webview, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(webview, "print", G_CALLBACK(on_print), nullptr);
}

}  // namespace weft::gtk
