// The built-in commands this shell carries out: application queries and
// read-only window, monitor and web view queries.
#include <functional>
#include <string>
#include <unordered_map>

#include "gtk/backend.hpp"
#include "gtk/commands.hpp"
#include "gtk/json.hpp"

namespace weft::gtk {

namespace {

std::string json_bool(bool b) { return b ? "true" : "false"; }
std::string json_num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}
std::string json_size(double w, double h) {
  return "{\"width\":" + json_num(w) + ",\"height\":" + json_num(h) + "}";
}
std::string json_point(double x, double y) {
  return "{\"x\":" + json_num(x) + ",\"y\":" + json_num(y) + "}";
}

struct Call {
  AppImpl& app;
  const WindowHandle& target;
  JsonNode* args;
};

const WindowSettings* settings_of(const AppImpl& app, const std::string& label) {
  for (const auto& s : app.context().configuration.windows)
    if (s.label == label) return &s;
  return nullptr;
}

GdkWindowState state_of(const WindowHandle& w) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window));
  return gdk ? gdk_window_get_state(gdk) : static_cast<GdkWindowState>(0);
}

int scale_of(const WindowHandle& w) { return gtk_widget_get_scale_factor(GTK_WIDGET(w.window)); }

GdkRectangle frame_of(const WindowHandle& w) {
  GdkRectangle rect{0, 0, 0, 0};
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.window)))
    gdk_window_get_frame_extents(gdk, &rect);
  return rect;
}

std::string monitor_json(GdkMonitor* monitor) {
  if (!monitor) return "null";
  GdkRectangle geo;
  gdk_monitor_get_geometry(monitor, &geo);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return "{\"name\":" + (model ? json_quote(model) : std::string("null")) +
         ",\"size\":" + json_size(geo.width * scale, geo.height * scale) +
         ",\"position\":" + json_point(geo.x * scale, geo.y * scale) +
         ",\"scaleFactor\":" + json_num(scale) + "}";
}

JsonNode* member(JsonNode* args, const char* name) {
  if (!args || !JSON_NODE_HOLDS_OBJECT(args)) return nullptr;
  return json_object_get_member(json_node_get_object(args), name);
}

double number_arg(JsonNode* args, const char* name, bool& ok) {
  JsonNode* v = member(args, name);
  const GType type = v && JSON_NODE_HOLDS_VALUE(v) ? json_node_get_value_type(v) : G_TYPE_INVALID;
  ok = type == G_TYPE_INT64 || type == G_TYPE_DOUBLE;
  return ok ? json_node_get_double(v) : 0;
}

using Handler = std::function<Result<std::string>(const Call&)>;

const std::unordered_map<std::string, Handler>& handlers() {
  static const std::unordered_map<std::string, Handler> table = {
      // application
      {"app|version",
       [](const Call& c) -> Result<std::string> {
         return json_quote(c.app.context().package_info.version.to_string());
       }},
      {"app|name",
       [](const Call& c) -> Result<std::string> {
         return json_quote(c.app.context().package_info.name);
       }},
      {"app|identifier",
       [](const Call& c) -> Result<std::string> {
         return json_quote(c.app.context().configuration.identifier);
       }},
      {"app|" + std::string(kShellVersionCommand),
       [](const Call&) -> Result<std::string> { return json_quote(kShellVersion); }},
      // Not installed from a package format this shell recognises.
      {"app|bundle_type", [](const Call&) -> Result<std::string> { return std::string("null"); }},
      {"app|supports_multiple_windows",
       [](const Call&) -> Result<std::string> { return std::string("true"); }},
      // windows
      {"window|title",
       [](const Call& c) -> Result<std::string> {
         const gchar* title = gtk_window_get_title(c.target.window);
         return json_quote(title ? title : "");
       }},
      {"window|get_all_windows",
       [](const Call& c) -> Result<std::string> {
         std::string out = "[";
         for (const auto& w : c.app.windows())
           out += (out.size() > 1 ? "," : "") + json_quote(w.label);
         return out + "]";
       }},
      {"window|scale_factor",
       [](const Call& c) -> Result<std::string> { return json_num(scale_of(c.target)); }},
      {"window|inner_size",
       [](const Call& c) -> Result<std::string> {
         GtkAllocation a;
         gtk_widget_get_allocation(GTK_WIDGET(c.target.webview), &a);
         const int s = scale_of(c.target);
         return json_size(a.width * s, a.height * s);
       }},
      {"window|outer_size",
       [](const Call& c) -> Result<std::string> {
         const GdkRectangle r = frame_of(c.target);
         const int s = scale_of(c.target);
         return json_size(r.width * s, r.height * s);
       }},
      {"window|inner_position",
       [](const Call& c) -> Result<std::string> {
         int x = 0;
         int y = 0;
         if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(c.target.window)))
           gdk_window_get_origin(gdk, &x, &y);
         const int s = scale_of(c.target);
         return json_point(x * s, y * s);
       }},
      {"window|outer_position",
       [](const Call& c) -> Result<std::string> {
         const GdkRectangle r = frame_of(c.target);
         const int s = scale_of(c.target);
         return json_point(r.x * s, r.y * s);
       }},
      {"window|is_fullscreen",
       [](const Call& c) -> Result<std::string> {
         return json_bool(state_of(c.target) & GDK_WINDOW_STATE_FULLSCREEN);
       }},
      {"window|is_minimized",
       [](const Call& c) -> Result<std::string> {
         return json_bool(state_of(c.target) & GDK_WINDOW_STATE_ICONIFIED);
       }},
      {"window|is_maximized",
       [](const Call& c) -> Result<std::string> {
         return json_bool(gtk_window_is_maximized(c.target.window));
       }},
      {"window|is_focused",
       [](const Call& c) -> Result<std::string> {
         return json_bool(gtk_window_is_active(c.target.window));
       }},
      {"window|is_decorated",
       [](const Call& c) -> Result<std::string> {
         return json_bool(gtk_window_get_decorated(c.target.window));
       }},
      {"window|is_resizable",
       [](const Call& c) -> Result<std::string> {
         return json_bool(gtk_window_get_resizable(c.target.window));
       }},
      {"window|is_maximizable",
       [](const Call& c) -> Result<std::string> {
         const auto* s = settings_of(c.app, c.target.label);
         return json_bool(gtk_window_get_resizable(c.target.window) && (!s || s->maximizable));
       }},
      {"window|is_minimizable",
       [](const Call& c) -> Result<std::string> {
         const auto* s = settings_of(c.app, c.target.label);
         return json_bool(!s || s->minimizable);
       }},
      {"window|is_closable",
       [](const Call& c) -> Result<std::string> {
         return json_bool(gtk_window_get_deletable(c.target.window));
       }},
      {"window|is_visible",
       [](const Call& c) -> Result<std::string> {
         return json_bool(gtk_widget_is_visible(GTK_WIDGET(c.target.window)));
       }},
      {"window|is_enabled",
       [](const Call& c) -> Result<std::string> {
         return json_bool(gtk_widget_get_sensitive(GTK_WIDGET(c.target.window)));
       }},
      {"window|is_always_on_top",
       [](const Call& c) -> Result<std::string> {
         return json_bool(state_of(c.target) & GDK_WINDOW_STATE_ABOVE);
       }},
      {"window|theme",
       [](const Call&) -> Result<std::string> {
         gboolean dark = FALSE;
         g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark,
                      nullptr);
         return json_quote(dark ? "dark" : "light");
       }},
      {"window|current_monitor",
       [](const Call& c) -> Result<std::string> {
         GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(c.target.window));
         GdkDisplay* display = gdk_display_get_default();
         return monitor_json(gdk && display ? gdk_display_get_monitor_at_window(display, gdk)
                                            : nullptr);
       }},
      {"window|primary_monitor",
       [](const Call&) -> Result<std::string> {
         GdkDisplay* display = gdk_display_get_default();
         return monitor_json(display ? gdk_display_get_primary_monitor(display) : nullptr);
       }},
      {"window|available_monitors",
       [](const Call&) -> Result<std::string> {
         GdkDisplay* display = gdk_display_get_default();
         std::string out = "[";
         const int n = display ? gdk_display_get_n_monitors(display) : 0;
         for (int i = 0; i < n; ++i)
           out += (i ? "," : "") + monitor_json(gdk_display_get_monitor(display, i));
         return out + "]";
       }},
      {"window|monitor_from_point",
       [](const Call& c) -> Result<std::string> {
         bool okx = false;
         bool oky = false;
         const double x = number_arg(c.args, "x", okx);
         const double y = number_arg(c.args, "y", oky);
         if (!okx || !oky) return fail("monitor_from_point needs numeric x and y");
         GdkDisplay* display = gdk_display_get_default();
         return monitor_json(display ? gdk_display_get_monitor_at_point(
                                           display, static_cast<int>(x), static_cast<int>(y))
                                     : nullptr);
       }},
      {"window|cursor_position",
       [](const Call&) -> Result<std::string> {
         GdkDisplay* display = gdk_display_get_default();
         GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
         GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
         int x = 0;
         int y = 0;
         if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
         return json_point(x, y);
       }},
      // Mobile-only notions; there is none on this desktop.
      {"window|activity_name",
       [](const Call&) -> Result<std::string> { return std::string("null"); }},
      {"window|scene_identifier",
       [](const Call&) -> Result<std::string> { return std::string("null"); }},
      {"window|internal_toggle_maximize",
       [](const Call& c) -> Result<std::string> {
         const auto* s = settings_of(c.app, c.target.label);
         if (gtk_window_get_resizable(c.target.window) && (!s || s->maximizable)) {
           if (gtk_window_is_maximized(c.target.window))
             gtk_window_unmaximize(c.target.window);
           else
             gtk_window_maximize(c.target.window);
         }
         return std::string("null");
       }},
      // web views: one per window, labelled like it
      {"webview|get_all_webviews",
       [](const Call& c) -> Result<std::string> {
         std::string out = "[";
         for (const auto& w : c.app.windows())
           out += (out.size() > 1 ? "," : "") + std::string("{\"label\":") + json_quote(w.label) +
                  ",\"windowLabel\":" + json_quote(w.label) + "}";
         return out + "]";
       }},
      {"webview|webview_position",
       [](const Call& c) -> Result<std::string> {
         GtkAllocation a;
         gtk_widget_get_allocation(GTK_WIDGET(c.target.webview), &a);
         const int s = scale_of(c.target);
         return json_point(a.x * s, a.y * s);
       }},
      {"webview|webview_size",
       [](const Call& c) -> Result<std::string> {
         GtkAllocation a;
         gtk_widget_get_allocation(GTK_WIDGET(c.target.webview), &a);
         const int s = scale_of(c.target);
         return json_size(a.width * s, a.height * s);
       }},
  };
  return table;
}

}  // namespace

Result<std::string> run_command(AppImpl& app, const WindowHandle& caller, const CommandKey& key,
                                std::string_view args_json) {
  auto args = parse_json(args_json);
  if (!args) return std::unexpected(args.error());
  std::string name;
  name.reserve(key.group.size() + 1 + key.command.size());
  name.append(key.group).append("|").append(key.command);
  const auto found = handlers().find(name);
  if (found == handlers().end())
    return fail("command plugin:" + name + " is not carried out by this shell");

  // Window queries may name another window by its label.
  const WindowHandle* target = &caller;
  JsonNode* label = member(args->get(), "label");
  if (label && JSON_NODE_HOLDS_VALUE(label) && json_node_get_value_type(label) == G_TYPE_STRING) {
    const std::string wanted = json_node_get_string(label);
    target = nullptr;
    for (const auto& w : app.windows())
      if (w.label == wanted) target = &w;
    if (!target) return fail("no window labelled \"" + wanted + "\"");
  }
  return found->second(Call{app, *target, args->get()});
}

}  // namespace weft::gtk
