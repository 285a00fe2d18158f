// Windows that the application's pages open (window.open, target=_blank):
// a window of the program whose web view is related to its opener, so that
// storage, window.opener, print() and close() work as in a browser. Its
// label is never one of the configuration's, so the grant of a configured
// window does not reach it.
#include "gtk/backend.hpp"

namespace weft::gtk {

namespace {

struct Opened {
  AppImpl* app;
  GtkWindow* window;
  std::string fallback_title;  // until the page has a title of its own
};

Opened* opened_of(WebKitWebView* webview) {
  return static_cast<Opened*>(g_object_get_data(G_OBJECT(webview), "weft-opened"));
}

void on_title(WebKitWebView* webview, GParamSpec*, gpointer) {
  const Opened* opened = opened_of(webview);
  const gchar* title = webkit_web_view_get_title(webview);
  gtk_window_set_title(opened->window, title && *title ? title : opened->fallback_title.c_str());
}

// The size the page asked for in window.open's features, else the opener's.
void on_ready_to_show(WebKitWebView* webview, gpointer) {
  const Opened* opened = opened_of(webview);
  GdkRectangle asked{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(webview), &asked);
  if (asked.width > 0 && asked.height > 0)
    gtk_window_set_default_size(opened->window, asked.width, asked.height);
  gtk_widget_show_all(GTK_WIDGET(opened->window));
}

void on_close(WebKitWebView* webview, gpointer) {
  gtk_widget_destroy(GTK_WIDGET(opened_of(webview)->window));
}

GtkWidget* on_create(WebKitWebView* opener, WebKitNavigationAction*, gpointer data) {
  auto& app = *static_cast<AppImpl*>(data);
  const WindowHandle* parent = app.find_webview(opener);
  if (!parent || !shows_own_document(opener)) return nullptr;

  // Shares its opener's settings and content manager, and so the bridge;
  // the name that attach_view gives it tells its calls from its opener's.
  auto* webview = WEBKIT_WEB_VIEW(webkit_web_view_new_with_related_view(opener));
  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  int width = 0;
  int height = 0;
  gtk_window_get_size(parent->window, &width, &height);
  gtk_window_set_default_size(window, width, height);
  gtk_window_set_icon(window, gtk_window_get_icon(parent->window));
  const char* parent_title = gtk_window_get_title(parent->window);
  gtk_window_set_title(window, parent_title ? parent_title : "");
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(webview));

  g_object_set_data_full(G_OBJECT(webview), "weft-opened",
                         new Opened{&app, window, parent_title ? parent_title : ""},
                         [](gpointer p) { delete static_cast<Opened*>(p); });
  g_signal_connect(webview, "notify::title", G_CALLBACK(on_title), nullptr);
  g_signal_connect(webview, "ready-to-show", G_CALLBACK(on_ready_to_show), nullptr);
  g_signal_connect(webview, "close", G_CALLBACK(on_close), nullptr);
  app.add_window(WindowHandle{app.next_opened_label(), window, webview, true});
  attach_view(app, webview);
  return GTK_WIDGET(webview);
}

}  // namespace

void open_windows_for(AppImpl& app, WebKitWebView* webview) {
  g_signal_connect(webview, "create", G_CALLBACK(on_create), &app);
}

}  // namespace weft::gtk
