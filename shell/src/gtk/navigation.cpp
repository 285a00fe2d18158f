// The application's windows show only the application's own pages. A move
// of a page to any other address (link, form, script, redirect, new window)
// is stopped before a request leaves; web addresses and mail go to the
// desktop's handler for them instead, everything else goes nowhere.
#include <gio/gio.h>

#include <cstdio>
#include <string>

#include "gtk/backend.hpp"
#include "weft/origin.hpp"

namespace weft::gtk {

namespace {

void hand_to_desktop(const std::string& uri) {
  if (foreign_address_route(uri) != ForeignAddress::desktop_handler) {
    std::fprintf(stderr, "weft: refused to open %s\n", uri.substr(0, 200).c_str());
    return;
  }
  g_app_info_launch_default_for_uri_async(
      uri.c_str(), nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<std::string> address(static_cast<std::string*>(data));
        ErrorOut error;
        if (!g_app_info_launch_default_for_uri_finish(result, error.out()))
          std::fprintf(stderr, "weft: no program opened %s: %s\n", address->substr(0, 200).c_str(),
                       from(error).message.c_str());
      },
      new std::string(uri));
}

const char* request_uri(WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(decision);
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

gboolean on_decide_policy(WebKitWebView* webview, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const gchar* uri =
        webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    const bool shown = webkit_response_policy_decision_is_main_frame_main_resource(response)
                           // Whatever got this far, the top document is one of the application's.
                           ? uri && may_show_in_window(uri)
                           // The engine does not apply frame-ancestors to answers of a custom
                           // scheme: the private origin's pages are never shown in a frame.
                           : !uri || !is_private_origin(uri);
    if (shown) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  const gchar* raw = request_uri(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = raw ? raw : "";
  if (may_show_in_window(uri)) return FALSE;
  webkit_policy_decision_ignore(decision);
  if (is_private_origin(uri)) {
    // The origin without its "/": shown as the page the address means, so
    // that the page and the bridge's scripts agree on what is private.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
      webkit_web_view_load_uri(webview, as_private_page(uri).c_str());
    return TRUE;
  }
  hand_to_desktop(uri);
  return TRUE;
}

}  // namespace

bool shows_own_document(WebKitWebView* webview) {
  // Nothing but what may_show_in_window admits is ever shown; of that, data:
  // documents have an origin of their own.
  const gchar* uri = webkit_web_view_get_uri(webview);
  return uri && may_show_in_window(uri) && !std::string_view(uri).starts_with("data:");
}

void keep_foreign_pages_out(WebKitWebView* webview) {
  g_signal_connect(webview, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace weft::gtk
