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

// What answering a request needs, shared by the app and every request in flight.
struct Serving {
  std::shared_ptr<const EmbeddedFiles> files;
  ServeOptions options;
};

struct WindowHandle {
  std::string label;
  GtkWindow* window = nullptr;       // owned by GTK
  WebKitWebView* webview = nullptr;  // child of window
};

class AppImpl final : public App {
 public:
  explicit AppImpl(HostContext context);
  ~AppImpl() override;

  [[nodiscard]] const HostContext& context() const override { return context_; }
  [[nodiscard]] const std::shared_ptr<const Serving>& serving() const { return serving_; }

  // The web context all windows share, made on first use.
  WebKitWebContext* web_context(bool incognito, const std::optional<std::string>& data_dir);

  std::vector<WindowHandle>& windows() { return windows_; }
  const WindowHandle* find_webview(const WebKitWebView* webview) const;

 private:
  HostContext context_;
  std::shared_ptr<const Serving> serving_;
  Ref<WebKitWebContext> shared_context_;
  Ref<WebKitWebContext> ephemeral_context_;
  std::vector<WindowHandle> windows_;
};

// Answers every request to the private scheme from the embedded files.
void register_private_scheme(WebKitWebContext* context, AppImpl& app);

// Shows the private origin's pages only as the top document of `webview`.
void keep_private_pages_out_of_frames(WebKitWebView* webview);

// Creates one window with its web view and starts loading its page.
Result<WindowHandle> create_window(AppImpl& app, const WindowSettings& settings);

// Exposes window.__shell.invoke to the pages of one web view.
void install_bridge(AppImpl& app, WebKitWebView* webview);

}  // namespace weft::gtk
