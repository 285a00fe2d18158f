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

namespace weft::gtk {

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
  [[nodiscard]] const ServeOptions& serve_options() const { return serve_options_; }

  // The web context all windows share, made on first use.
  WebKitWebContext* web_context(bool incognito, const std::optional<std::string>& data_dir);

  std::vector<WindowHandle>& windows() { return windows_; }
  const WindowHandle* find_webview(const WebKitWebView* webview) const;

 private:
  HostContext context_;
  ServeOptions serve_options_;
  Ref<WebKitWebContext> shared_context_;
  Ref<WebKitWebContext> ephemeral_context_;
  std::vector<WindowHandle> windows_;
};

// Answers every request to the private scheme from the embedded files.
void register_private_scheme(WebKitWebContext* context, AppImpl& app);

// Creates one window with its web view and starts loading its page.
Result<WindowHandle> create_window(AppImpl& app, const WindowSettings& settings);

// Exposes window.__shell.invoke to the pages of one web view.
void install_bridge(AppImpl& app, WebKitWebView* webview);

// Where a page address comes from: the private origin or elsewhere.
bool is_private_origin(std::string_view uri);

}  // namespace weft::gtk
