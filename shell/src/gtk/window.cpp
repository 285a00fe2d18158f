// One top-level window holding one web view, made from WindowSettings.
#include <gdk/gdkkeysyms.h>

#include <cmath>
#include <cstring>

#include "gtk/backend.hpp"
#include "weft/origin.hpp"

namespace weft::gtk {

namespace {

#ifdef NDEBUG
// Developer tools default to this when a window's settings leave devtools unset, so they are on in
// builds without NDEBUG.
constexpr bool kDebugBuild = false;
#else
constexpr bool kDebugBuild = true;
#endif

int to_px(double logical) { return static_cast<int>(std::lround(logical)); }

// Channels come as 0 to 255 and GDK wants 0 to 1: a red of 255 with an alpha of 128 gives 1.0 and
// about 0.502.
GdkRGBA to_rgba(const Color& c) {
  return GdkRGBA{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
}

void apply_size(GtkWindow* window, const WindowSettings& s) {
  int width = to_px(s.width);
  int height = to_px(s.height);
  if (s.prevent_overflow) {
    // Keep the window inside the work area of its monitor, less a margin.
    GdkDisplay* display = gdk_display_get_default();
    // Uses the primary monitor, else the first one; with no display or monitor the configured size
    // stands unclamped.
    GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
    if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
    if (monitor) {
      GdkRectangle area;
      gdk_monitor_get_workarea(monitor, &area);
      int mw = 0;
      int mh = 0;
      if (const auto* margin = std::get_if<Margin>(&*s.prevent_overflow)) {
        mw = to_px(margin->width);
        mh = to_px(margin->height);
      }
      // A margin or a plain true clamps the size and false turns clamping off. With a 1920x1040
      // work area, a 40x40 margin and a 2000x900 window, the result is 1880x900.
      if (std::get_if<bool>(&*s.prevent_overflow) == nullptr ||
          std::get<bool>(*s.prevent_overflow)) {
        width = std::min(width, area.width - mw);
        height = std::min(height, area.height - mh);
      }
    }
  }
  gtk_window_set_default_size(window, width, height);

  GdkGeometry geometry{};
  int hints = 0;
  if (s.min_width || s.min_height) {
    geometry.min_width = s.min_width ? to_px(*s.min_width) : 0;
    geometry.min_height = s.min_height ? to_px(*s.min_height) : 0;
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (s.max_width || s.max_height) {
    // A missing maximum becomes G_MAXSHORT, so giving only max_width leaves the height practically
    // unbounded under the single max-size hint.
    geometry.max_width = s.max_width ? to_px(*s.max_width) : G_MAXSHORT;
    geometry.max_height = s.max_height ? to_px(*s.max_height) : G_MAXSHORT;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints)
    gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));

  // Centring wins over a position, and a position needs both x and y; otherwise the window manager
  // places the window.
  if (s.center) {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  } else if (s.x && s.y) {
    gtk_window_move(window, to_px(*s.x), to_px(*s.y));
  }
}

// GTK 3 has no switch for the maximise and minimise buttons; ask the
// window manager through the window's functions once it exists.
void on_realize_functions(GtkWidget* widget, gpointer data) {
  // With GDK_FUNC_ALL set, GDK reads the other bits as functions to take away, so the bits passed
  // in remove the maximise and minimise buttons.
  const auto removed = static_cast<GdkWMFunction>(GPOINTER_TO_INT(data));
  if (GdkWindow* gdk = gtk_widget_get_window(widget))
    gdk_window_set_functions(gdk, static_cast<GdkWMFunction>(GDK_FUNC_ALL | removed));
}

gboolean on_zoom_keys(GtkWidget*, GdkEventKey* event, gpointer data) {
  if (!(event->state & GDK_CONTROL_MASK)) return FALSE;
  auto* webview = WEBKIT_WEB_VIEW(data);
  double zoom = webkit_web_view_get_zoom_level(webview);
  // Moves in steps of 0.1 within 0.2 to 5.0, and Ctrl+0 resets: at 4.95 Ctrl+plus gives 5.0. Equal
  // counts as plus, so the unshifted key works too.
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      zoom = std::min(zoom + 0.1, 5.0);
      break;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      zoom = std::max(zoom - 0.1, 0.2);
      break;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      zoom = 1.0;
      break;
    default:
      return FALSE;
  }
  webkit_web_view_set_zoom_level(webview, zoom);
  return TRUE;
}

void apply_icon(GtkWindow* window, const HostContext& context) {
  // Uses the application's icon if set, else the default one; an empty image, or one with fewer
  // bytes than width × height × 4, leaves the window without an icon.
  const Image& icon = context.app_icon ? *context.app_icon : context.default_window_icon;
  if (icon.width == 0 || icon.height == 0 ||
      icon.rgba.size() < static_cast<std::size_t>(icon.width) * icon.height * 4)
    return;
  // Refers to the constant pixels; the pixbuf neither copies nor frees them.
  const auto pixbuf = Ref<GdkPixbuf>::adopt(gdk_pixbuf_new_from_data(
      icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr));
  gtk_window_set_icon(window, pixbuf.get());
}

Ref<WebKitSettings> make_settings(const WindowSettings& s) {
  auto settings = Ref<WebKitSettings>::adopt(webkit_settings_new());
  webkit_settings_set_enable_javascript(settings.get(), !s.javascript_disabled);
  webkit_settings_set_enable_developer_extras(settings.get(), s.devtools.value_or(kDebugBuild));
  // Only the application's own pages are ever shown (navigation.cpp), and
  // a desktop program trusts its own pages: clipboard, and windows opened
  // after an await (a print page opened once its data has arrived).
  webkit_settings_set_javascript_can_access_clipboard(settings.get(), TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), TRUE);
  if (s.user_agent) webkit_settings_set_user_agent(settings.get(), s.user_agent->c_str());
  return settings;
}

// The web view with its own content manager; owned by the window it joins.
WebKitWebView* make_webview(AppImpl& app, const WindowSettings& s) {
  // Each configured window gets its own content manager, with the bridge installed before the view
  // is created.
  const auto content = Ref<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  install_bridge(app, content.get());
  // Windows with the same incognito choice share one web context, and the first call fixes its
  // data directory.
  auto* webview = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context(s.incognito, s.data_directory),
      "user-content-manager", content.get(), "settings", make_settings(s).get(), nullptr));
  // Transparency wins over a background colour; with neither, the engine's default background
  // stays.
  if (s.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(webview, &clear);
  } else if (s.background_color) {
    const GdkRGBA color = to_rgba(*s.background_color);
    webkit_web_view_set_background_color(webview, &color);
  }
  if (!s.drag_drop_enabled) gtk_drag_dest_unset(GTK_WIDGET(webview));
  // Hooks up navigation policy, grants and window.open handling before any page is loaded.
  attach_view(app, webview);
  return webview;
}

// What the window manager is asked for: title, decorations, focus, stacking.
void apply_hints(GtkWindow* window, const WindowSettings& s) {
  gtk_window_set_title(window, s.title.c_str());
  gtk_widget_set_name(GTK_WIDGET(window), s.label.c_str());
  gtk_window_set_resizable(window, s.resizable);
  gtk_window_set_deletable(window, s.closable);
  gtk_window_set_decorated(window, s.decorations);
  gtk_window_set_focus_on_map(window, s.focus);
  gtk_window_set_accept_focus(window, s.focusable);
  gtk_window_set_keep_above(window, s.always_on_top);
  // Above wins when both are asked for.
  gtk_window_set_keep_below(window, s.always_on_bottom && !s.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, s.skip_taskbar);
  gtk_window_set_skip_pager_hint(window, s.skip_taskbar);
  if (s.visible_on_all_workspaces) gtk_window_stick(window);
  if (s.maximized) gtk_window_maximize(window);
  if (s.fullscreen) gtk_window_fullscreen(window);
  // The GdkWindow does not exist yet, so the buttons to remove are collected as bits and applied
  // at realize; with none to remove, no handler is connected.
  int removed = 0;
  if (!s.maximizable) removed |= GDK_FUNC_MAXIMIZE;
  if (!s.minimizable) removed |= GDK_FUNC_MINIMIZE;
  if (removed)
    g_signal_connect(window, "realize", G_CALLBACK(on_realize_functions), GINT_TO_POINTER(removed));
  // Needs an RGBA visual, when the screen offers one, and a window that paints its own background.
  if (s.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen))
      gtk_widget_set_visual(GTK_WIDGET(window), visual);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  }
}

}  // namespace

// Every view gets the same four hooks, whether it comes from the configuration or was opened by a
// page.
void attach_view(AppImpl& app, WebKitWebView* webview) {
  name_for_bridge(webview);
  keep_foreign_pages_out(webview);
  grant_own_pages(webview);
  open_windows_for(app, webview);
}

// The view comes first so its hooks are in place, hints come before size, and the page loads last.
// The handle is only returned; the caller adds it to the app's windows.
Result<WindowHandle> create_window(AppImpl& app, const WindowSettings& s) {
  WebKitWebView* webview = make_webview(app, s);
  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  apply_hints(window, s);
  apply_size(window, s);
  // Looks for the parent only among windows already added, so it must come earlier in the
  // configuration. An unknown label leaves no parent, and if several windows match, the last one
  // applies.
  if (s.parent) {
    for (const auto& other : app.windows())
      if (other.label == *s.parent) gtk_window_set_transient_for(window, other.window);
  }
  apply_icon(window, app.context());
  if (s.zoom_hotkeys_enabled)
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_zoom_keys), webview);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(webview));

  webkit_web_view_load_uri(webview, page_address(s.url).c_str());
  return WindowHandle{s.label, window, webview};
}

}  // namespace weft::gtk
