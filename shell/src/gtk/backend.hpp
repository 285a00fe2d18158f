#pragma once
// The GTK 3 / WebKitGTK backend's internals. Only shell/src/gtk includes this.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "handles.hpp"
#include "weft/app.hpp"
#include "weft/bridge.hpp"
#include "weft/serving.hpp"

namespace weft::detail {
template <>
struct Free<WebKitUserScript> {
  void operator()(WebKitUserScript* p) const { webkit_user_script_unref(p); }
};
template <>
struct Free<WebKitNetworkProxySettings> {
  void operator()(WebKitNetworkProxySettings* p) const { webkit_network_proxy_settings_free(p); }
};
}  // namespace weft::detail

namespace weft::gtk {

struct WindowHandle {
  std::string label;
  GtkWindow* window = nullptr;       // owned by GTK
  WebKitWebView* webview = nullptr;  // child of window
  bool opened_by_page = false;       // made for window.open, not by the configuration
};

class AppImpl final : public App {
 public:
  explicit AppImpl(HostContext context);
  ~AppImpl() override;

  [[nodiscard]] const HostContext& context() const override { return context_; }
  // Shared by every request in flight; null when there are no embedded files.
  [[nodiscard]] const std::shared_ptr<const Server>& server() const { return server_; }

  // The web context all windows share, made on first use.
  WebKitWebContext* web_context(bool incognito, const std::optional<std::string>& data_dir);

  std::vector<WindowHandle>& windows() { return windows_; }
  const WindowHandle* find_webview(const WebKitWebView* webview) const;
  // Keeps a window in the list until GTK destroys it; the program ends when
  // no window of the configuration is left.
  void add_window(const WindowHandle& window);
  // A label for the next window a page opens: never one of the configuration's.
  std::string next_opened_label();

 private:
  HostContext context_;
  std::shared_ptr<const Server> server_;
  Ref<WebKitWebContext> shared_context_;
  Ref<WebKitWebContext> ephemeral_context_;
  std::vector<WindowHandle> windows_;
  unsigned opened_count_ = 0;
};

// Answers every request to the private scheme from the embedded files.
void register_private_scheme(WebKitWebContext* context, AppImpl& app);

// What every web view of the program gets: the bridge, the navigation
// rules, the engine's grants for the application's own pages, new windows.
void attach_view(AppImpl& app, WebKitWebView* webview);

// Only the application's own pages are shown; other addresses go to the
// desktop's handler for them, or nowhere.
void keep_foreign_pages_out(WebKitWebView* webview);

// Printing and the engine's permission requests: for the application's own
// pages only.
void grant_own_pages(WebKitWebView* webview);

// Downloads of the application's pages land in the user's download folder.
void manage_downloads(WebKitWebContext* context);

// window.open and target=_blank from the application's pages open a window
// of the program related to its opener.
void open_windows_for(AppImpl& app, WebKitWebView* webview);

// Whether a web view shows a document of the application now: one of its
// pages, one of its blob: documents, or an empty document that one of its
// pages opened (a printable page written by its opener).
bool shows_own_document(WebKitWebView* webview);

// Creates one window with its web view and starts loading its page.
Result<WindowHandle> create_window(AppImpl& app, const WindowSettings& settings);

// Exposes window.__shell.invoke to the pages of the web views that use
// `content`: a configured window's view, and the views its pages open.
void install_bridge(AppImpl& app, WebKitUserContentManager* content);
// Gives a web view's pages the name by which the bridge tells its calls
// from those of other views on the same content manager.
void name_for_bridge(WebKitWebView* webview);

}  // namespace weft::gtk
