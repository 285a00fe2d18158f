// The window group: read-only window, monitor and pointer queries, and the
// maximise toggle of the window's own title bar.
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "gtk/command_table.hpp"

namespace weft::gtk {

namespace {

// Returns the first configured entry with this label. Null means the window is not configured, and
// callers then allow the action.
const WindowSettings* settings_of(const AppImpl& app, const std::string& label) {
  for (const auto& s : app.context().configuration.windows)
    if (s.label == label) return &s;
  return nullptr;
}

// Null until the window is realized; the helpers below fall back to defaults in that case.
GdkWindow* gdk_of(const WindowHandle& w) { return gtk_widget_get_window(GTK_WIDGET(w.window)); }

// A window without a GdkWindow reports no flag, so the state queries built on this read false.
bool in_state(const WindowHandle& w, GdkWindowState flag) {
  GdkWindow* gdk = gdk_of(w);
  return gdk && (gdk_window_get_state(gdk) & flag) != 0;
}

// The frame extents include the window manager's decorations, in logical units. An unrealized
// window keeps the all-zero rectangle.
GdkRectangle frame_of(const WindowHandle& w) {
  GdkRectangle rect{0, 0, 0, 0};
  if (GdkWindow* gdk = gdk_of(w)) gdk_window_get_frame_extents(gdk, &rect);
  return rect;
}

// A listed window must be resizable and have its maximizable setting on. An unlisted window need
// only be resizable.
bool can_maximize(const AppImpl& app, const WindowHandle& w) {
  const auto* s = settings_of(app, w.label);
  return gtk_window_get_resizable(w.window) && (!s || s->maximizable);
}

// GDK geometry is in logical units and is multiplied by the monitor's own scale: 1920x1080 at
// scale 2 reports 3840x2160. A null model gives a null name, and a null monitor gives null instead
// of the whole object.
JsValue monitor_value(JSCContext* js, GdkMonitor* monitor) {
  if (!monitor) return js_null(js);
  GdkRectangle geo;
  gdk_monitor_get_geometry(monitor, &geo);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return js_object(js, {{"name", (model ? js_string(js, model) : js_null(js)).get()},
                        {"size", js_size(js, geo.width * scale, geo.height * scale).get()},
                        {"position", js_point(js, geo.x * scale, geo.y * scale).get()},
                        {"scaleFactor", js_number(js, scale).get()}});
}

// The arguments of monitor_from_point.
struct PointArgs {
  int x = 0;
  int y = 0;
};

// A screen coordinate: a number that fits a screen position, cut to an integer.
Result<int> coordinate(JSCValue* args, const char* name) {
  // An absent or null member arrives as an empty optional and is rejected below along with
  // non-finite numbers.
  auto value = number_member(args, name);
  if (!value) return std::unexpected(value.error());
  // INT_MAX as a double bounds the magnitude, so both signs fit an int after the cast.
  constexpr double kLimit = std::numeric_limits<int>::max();
  if (!*value || !std::isfinite(**value) || std::abs(**value) > kLimit)
    return fail(std::string("monitor_from_point needs a numeric ") + name +
                " within the screen's range");
  // The cast truncates toward zero: 12.9 becomes 12 and -0.5 becomes 0.
  return static_cast<int>(**value);
}

// x is checked before y, so when both are bad the error names x.
Result<PointArgs> point_args(JSCValue* args) {
  const auto x = coordinate(args, "x");
  if (!x) return std::unexpected(x.error());
  const auto y = coordinate(args, "y");
  if (!y) return std::unexpected(y.error());
  return PointArgs{*x, *y};
}

// --- the window a call acts on

Result<JsValue> title(const Call& c, const WindowHandle& w) {
  // A window with no title answers an empty string, not null.
  const gchar* text = gtk_window_get_title(w.window);
  return js_string(c.js, text ? text : "");
}

Result<JsValue> scale_factor(const Call& c, const WindowHandle& w) {
  return js_number(c.js, scale_of(w));
}

// This is the outer size with decorations, while inner_size uses the web view's allocation.
Result<JsValue> outer_size(const Call& c, const WindowHandle& w) {
  const GdkRectangle r = frame_of(w);
  const int s = scale_of(w);
  return js_size(c.js, r.width * s, r.height * s);
}

// The origin of the window's client area on screen, times the window's scale; 0,0 while
// unrealized.
Result<JsValue> inner_position(const Call& c, const WindowHandle& w) {
  int x = 0;
  int y = 0;
  if (GdkWindow* gdk = gdk_of(w)) gdk_window_get_origin(gdk, &x, &y);
  const int s = scale_of(w);
  return js_point(c.js, x * s, y * s);
}

// The frame's top-left corner, which lies above and left of inner_position by the decorations.
Result<JsValue> outer_position(const Call& c, const WindowHandle& w) {
  const GdkRectangle r = frame_of(w);
  const int s = scale_of(w);
  return js_point(c.js, r.x * s, r.y * s);
}

Result<JsValue> is_fullscreen(const Call& c, const WindowHandle& w) {
  return js_bool(c.js, in_state(w, GDK_WINDOW_STATE_FULLSCREEN));
}

Result<JsValue> is_minimized(const Call& c, const WindowHandle& w) {
  return js_bool(c.js, in_state(w, GDK_WINDOW_STATE_ICONIFIED));
}

Result<JsValue> is_always_on_top(const Call& c, const WindowHandle& w) {
  return js_bool(c.js, in_state(w, GDK_WINDOW_STATE_ABOVE));
}

Result<JsValue> is_maximized(const Call& c, const WindowHandle& w) {
  return js_bool(c.js, gtk_window_is_maximized(w.window));
}

Result<JsValue> is_focused(const Call& c, const WindowHandle& w) {
  return js_bool(c.js, gtk_window_is_active(w.window));
}

Result<JsValue> is_decorated(const Call& c, const WindowHandle& w) {
  return js_bool(c.js, gtk_window_get_decorated(w.window));
}

Result<JsValue> is_resizable(const Call& c, const WindowHandle& w) {
  return js_bool(c.js, gtk_window_get_resizable(w.window));
}

Result<JsValue> is_maximizable(const Call& c, const WindowHandle& w) {
  return js_bool(c.js, can_maximize(c.app, w));
}

// Only the configuration decides here; an unlisted window counts as minimizable.
Result<JsValue> is_minimizable(const Call& c, const WindowHandle& w) {
  const auto* s = settings_of(c.app, w.label);
  return js_bool(c.js, !s || s->minimizable);
}

Result<JsValue> is_closable(const Call& c, const WindowHandle& w) {
  return js_bool(c.js, gtk_window_get_deletable(w.window));
}

Result<JsValue> is_visible(const Call& c, const WindowHandle& w) {
  return js_bool(c.js, gtk_widget_is_visible(GTK_WIDGET(w.window)));
}

Result<JsValue> is_enabled(const Call& c, const WindowHandle& w) {
  return js_bool(c.js, gtk_widget_get_sensitive(GTK_WIDGET(w.window)));
}

// GDK picks the monitor the window overlaps most. With no GdkWindow or display, the null becomes a
// JSON null.
Result<JsValue> current_monitor(const Call& c, const WindowHandle& w) {
  GdkWindow* gdk = gdk_of(w);
  GdkDisplay* display = gdk_display_get_default();
  return monitor_value(c.js,
                       gdk && display ? gdk_display_get_monitor_at_window(display, gdk) : nullptr);
}

// Does nothing when can_maximize is false; otherwise it flips the current state. It answers null
// either way.
Result<JsValue> internal_toggle_maximize(const Call& c, const WindowHandle& w) {
  if (can_maximize(c.app, w)) {
    if (gtk_window_is_maximized(w.window))
      gtk_window_unmaximize(w.window);
    else
      gtk_window_maximize(w.window);
  }
  return js_null(c.js);
}

// --- the whole display

Result<JsValue> get_all_windows(const Call& c) {
  // Labels come in app.windows() order.
  std::vector<JsValue> labels;
  for (const auto& w : c.app.windows()) labels.push_back(js_string(c.js, w.label));
  return js_array(c.js, labels);
}

// Reads GTK's gtk-application-prefer-dark-theme setting; FALSE reads as light.
Result<JsValue> theme(const Call& c) {
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return js_string(c.js, dark ? "dark" : "light");
}

// Null when there is no default display or GDK names no primary monitor.
Result<JsValue> primary_monitor(const Call& c) {
  GdkDisplay* display = gdk_display_get_default();
  return monitor_value(c.js, display ? gdk_display_get_primary_monitor(display) : nullptr);
}

// With no display, n is 0 and the answer is an empty array.
Result<JsValue> available_monitors(const Call& c) {
  GdkDisplay* display = gdk_display_get_default();
  std::vector<JsValue> monitors;
  const int n = display ? gdk_display_get_n_monitors(display) : 0;
  for (int i = 0; i < n; ++i)
    monitors.push_back(monitor_value(c.js, gdk_display_get_monitor(display, i)));
  return js_array(c.js, monitors);
}

// Argument errors return before the display is queried. x and y go to GDK as given.
Result<JsValue> monitor_from_point(const Call& c) {
  const auto point = point_args(c.args);
  if (!point) return std::unexpected(point.error());
  GdkDisplay* display = gdk_display_get_default();
  return monitor_value(
      c.js, display ? gdk_display_get_monitor_at_point(display, point->x, point->y) : nullptr);
}

// The pointer position is reported without any scale factor, unlike the window queries. It is 0,0
// when the display, seat or pointer is missing.
Result<JsValue> cursor_position(const Call& c) {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  int x = 0;
  int y = 0;
  if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
  return js_point(c.js, x, y);
}

// Mobile-only notions; there is none on this desktop.
Result<JsValue> no_such_notion(const Call& c) { return js_null(c.js); }

// Sorted for find_by_name's binary search. Entries wrapped in on_window resolve their target
// window from the arguments before running.
constexpr std::array kCommands = {
    Command{"activity_name", no_such_notion},
    Command{"available_monitors", available_monitors},
    Command{"current_monitor", on_window<current_monitor>},
    Command{"cursor_position", cursor_position},
    Command{"get_all_windows", get_all_windows},
    Command{"inner_position", on_window<inner_position>},
    // The web view fills the window's inside.
    Command{"inner_size", on_window<webview_size>},
    Command{"internal_toggle_maximize", on_window<internal_toggle_maximize>},
    Command{"is_always_on_top", on_window<is_always_on_top>},
    Command{"is_closable", on_window<is_closable>},
    Command{"is_decorated", on_window<is_decorated>},
    Command{"is_enabled", on_window<is_enabled>},
    Command{"is_focused", on_window<is_focused>},
    Command{"is_fullscreen", on_window<is_fullscreen>},
    Command{"is_maximizable", on_window<is_maximizable>},
    Command{"is_maximized", on_window<is_maximized>},
    Command{"is_minimizable", on_window<is_minimizable>},
    Command{"is_minimized", on_window<is_minimized>},
    Command{"is_resizable", on_window<is_resizable>},
    Command{"is_visible", on_window<is_visible>},
    Command{"monitor_from_point", monitor_from_point},
    Command{"outer_position", on_window<outer_position>},
    Command{"outer_size", on_window<outer_size>},
    Command{"primary_monitor", primary_monitor},
    Command{"scale_factor", on_window<scale_factor>},
    Command{"scene_identifier", no_such_notion},
    Command{"theme", theme},
    Command{"title", on_window<title>},
};
// Both checks run at compile time, so a misordered or repeated name, or a set differing from
// carried_out::kWindow, stops the build.
static_assert(sorted_by_name(kCommands));
static_assert(names_are(kCommands, carried_out::kWindow));

}  // namespace

// The span views a static constant array, so it stays valid for the whole process.
std::span<const Command> window_commands() { return kCommands; }

}  // namespace weft::gtk
