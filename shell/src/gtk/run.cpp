// Application lifetime: GTK start-up, the shared web context, the event
// loop, and the end of the process when the last window has closed.
#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "gtk/backend.hpp"

namespace weft::gtk {

namespace {

// Made once: the policy most answers carry is merged here.
std::shared_ptr<const Server> server_for(const HostContext& context) {
  if (!context.embedded_files) return nullptr;
  ServeOptions options;
  options.origin = std::string(kPrivateOrigin);
  options.content_security_policy = context.configuration.security.content_security_policy;
  options.disable_csp_modification = context.configuration.security.disable_csp_modification;
  return std::make_shared<const Server>(context.embedded_files, std::move(options));
}

std::string in_user_dir(const char* base, const std::string& identifier) {
  return own(g_build_filename(base, identifier.c_str(), nullptr)).get();
}

}  // namespace

AppImpl::AppImpl(HostContext context)
    : context_(std::move(context)), server_(server_for(context_)) {}

AppImpl::~AppImpl() = default;

WebKitWebContext* AppImpl::web_context(bool incognito, const std::optional<std::string>& data_dir) {
  Ref<WebKitWebContext>& slot = incognito ? ephemeral_context_ : shared_context_;
  if (slot) return slot.get();

  const std::string& id = context_.configuration.identifier;
  Ref<WebKitWebsiteDataManager> manager;
  if (incognito) {
    manager = Ref<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
  } else {
    // Browser storage persists between runs, under the program's identifier.
    const std::string data = data_dir ? *data_dir : in_user_dir(g_get_user_data_dir(), id);
    const std::string cache = in_user_dir(g_get_user_cache_dir(), id);
    manager = Ref<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  }
  slot =
      Ref<WebKitWebContext>::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));

  // Must be set before the first web process starts. WebKit's own
  // environment switch still turns it off where it cannot work (root in CI).
  webkit_web_context_set_sandbox_enabled(slot.get(), TRUE);
  register_private_scheme(slot.get(), *this);
  manage_downloads(slot.get());
  return slot.get();
}

std::string AppImpl::next_opened_label() {
  // Configured labels are words; these cannot clash with a glob like "main".
  return "opened-" + std::to_string(++opened_count_);
}

const WindowHandle* AppImpl::find_webview(const WebKitWebView* webview) const {
  for (const auto& w : windows_)
    if (w.webview == webview) return &w;
  return nullptr;
}

namespace {

void apply_proxy(WebKitWebContext* context, const Url& proxy) {
  WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(context);
  const std::string address = proxy.to_string();
  const Owned<WebKitNetworkProxySettings> settings(
      webkit_network_proxy_settings_new(address.c_str(), nullptr));
  webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
                                                         settings.get());
}

// Settings of the whole program that the configuration gives per window:
// each web context takes the proxy of the first window using it that names
// one, and the first window naming a theme sets it for the toolkit.
void apply_program_settings(AppImpl& app) {
  std::vector<WebKitWebContext*> proxied;
  bool themed = false;
  for (const WindowSettings& s : app.context().configuration.windows) {
    if (!s.create) continue;
    WebKitWebContext* context = app.web_context(s.incognito, s.data_directory);
    if (s.proxy_url && std::ranges::find(proxied, context) == proxied.end()) {
      apply_proxy(context, *s.proxy_url);
      proxied.push_back(context);
    }
    if (s.theme && !themed) {
      g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                   *s.theme == Theme::dark, nullptr);
      themed = true;
    }
  }
}

}  // namespace

namespace {

// Windows that pages opened go with the program; they do not keep it running.
void on_window_destroy(GtkWidget* widget, gpointer data) {
  auto* app = static_cast<AppImpl*>(data);
  auto& windows = app->windows();
  std::erase_if(windows, [&](const WindowHandle& w) { return GTK_WIDGET(w.window) == widget; });
  if (std::ranges::none_of(windows, [](const WindowHandle& w) { return !w.opened_by_page; }))
    gtk_main_quit();
}

}  // namespace

void AppImpl::add_window(const WindowHandle& window) {
  windows_.push_back(window);
  g_signal_connect(window.window, "destroy", G_CALLBACK(on_window_destroy), this);
}

}  // namespace weft::gtk

namespace weft {

Result<void> run(Builder builder, HostContext context) {
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return fail(std::string("cannot open display") + (display ? std::string(": ") + display : ""));
  }

  auto app = std::make_unique<gtk::AppImpl>(std::move(context));
  if (app->context().embedded_files) app->context().embedded_files->on_start(*app);

  SetupHook setup = std::move(builder).take_setup();
  if (setup) {
    if (auto done = setup(*app); !done) return std::unexpected(done.error());
  }

  gtk::apply_program_settings(*app);
  for (const WindowSettings& settings : app->context().configuration.windows) {
    if (!settings.create) continue;
    auto window = gtk::create_window(*app, settings);
    if (!window) return std::unexpected(window.error());
    app->add_window(*window);
    if (settings.visible) gtk_widget_show_all(GTK_WIDGET(window->window));
  }
  if (app->windows().empty()) return fail("no window to show: the configuration creates none");

  gtk_main();

  // The last window has closed. Child processes of the engine end with us;
  // static destructors of the toolkit are not run on purpose.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(0);
}

}  // namespace weft
