// The web view group: one web view per window, labelled like its window.
#include <array>
#include <vector>

#include "gtk/command_table.hpp"

namespace weft::gtk {

namespace {

// The allocation is in the widget's logical units; callers multiply by scale_of to report device
// pixels.
GtkAllocation allocation_of(const WindowHandle& w) {
  GtkAllocation a;
  gtk_widget_get_allocation(GTK_WIDGET(w.webview), &a);
  return a;
}

// Windows are listed in app.windows() order, and one string value fills both label and
// windowLabel.
Result<JsValue> get_all_webviews(const Call& c) {
  std::vector<JsValue> views;
  for (const auto& w : c.app.windows()) {
    const auto label = js_string(c.js, w.label);
    views.push_back(js_object(c.js, {{"label", label.get()}, {"windowLabel", label.get()}}));
  }
  return js_array(c.js, views);
}

// This is scaled like webview_size: a logical position of 10,20 at scale 2 reports 20,40.
Result<JsValue> webview_position(const Call& c, const WindowHandle& w) {
  const GtkAllocation a = allocation_of(w);
  const int s = scale_of(w);
  return js_point(c.js, a.x * s, a.y * s);
}

constexpr std::array kCommands = {
    Command{"get_all_webviews", get_all_webviews},
    Command{"webview_position", on_window<webview_position>},
    Command{"webview_size", on_window<webview_size>},
};
static_assert(sorted_by_name(kCommands));
static_assert(names_are(kCommands, carried_out::kWebview));

}  // namespace

// It lives outside the anonymous namespace because the window group reuses it as inner_size.
Result<JsValue> webview_size(const Call& c, const WindowHandle& w) {
  const GtkAllocation a = allocation_of(w);
  const int s = scale_of(w);
  return js_size(c.js, a.width * s, a.height * s);
}

std::span<const Command> webview_commands() { return kCommands; }

}  // namespace weft::gtk
