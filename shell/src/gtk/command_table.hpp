#pragma once
// The command layer's tables: per group, its commands sorted by name, each a
// plain function from a call to its result value.
#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "gtk/backend.hpp"
#include "gtk/js_values.hpp"

namespace weft::gtk {

struct Call {
  AppImpl& app;
  const WindowHandle& caller;
  JSCValue* args;  // never null; JSON null when the page sent none
  JSCContext* js;  // where results are made
};

using Handler = Result<JsValue> (*)(const Call&);
// A command that acts on one window: the caller's, or the one that the
// arguments name by { label }.
using WindowHandler = Result<JsValue> (*)(const Call&, const WindowHandle&);

struct Command {
  std::string_view name;
  Handler run;
};

// The window a call acts on.
Result<const WindowHandle*> target_window(const Call& call);

template <WindowHandler F>
Result<JsValue> on_window(const Call& call) {
  auto target = target_window(call);
  if (!target) return std::unexpected(target.error());
  return F(call, **target);
}

// Tables are looked up by binary search, so each must be sorted by name
// with no name twice; checked where each table is defined.
template <typename Entry, std::size_t N>
constexpr bool sorted_by_name(const std::array<Entry, N>& table) {
  return std::ranges::adjacent_find(table, [](const Entry& a, const Entry& b) {
           return !(a.name < b.name);
         }) == table.end();
}

// A table carries out exactly the commands that the core lists for its
// group, so what the grant and the documentation are checked against is
// what runs.
template <typename Entry, std::size_t N>
constexpr bool names_are(const std::array<Entry, N>& table,
                         std::span<const std::string_view> names) {
  return std::ranges::equal(table, names, {}, &Entry::name);
}

template <typename Entry>
const Entry* find_by_name(std::span<const Entry> table, std::string_view name) {
  const auto found = std::ranges::lower_bound(table, name, {}, &Entry::name);
  return found != table.end() && found->name == name ? &*found : nullptr;
}

std::span<const Command> app_commands();
std::span<const Command> webview_commands();
std::span<const Command> window_commands();

// The web view's size in device pixels; also the window's inner size.
Result<JsValue> webview_size(const Call& call, const WindowHandle& window);

// Shared by the window and web view queries: the window's device scale.
inline int scale_of(const WindowHandle& w) {
  return gtk_widget_get_scale_factor(GTK_WIDGET(w.window));
}
inline JsValue js_size(JSCContext* js, int width, int height) {
  return js_object(
      js, {{"width", js_number(js, width).get()}, {"height", js_number(js, height).get()}});
}
inline JsValue js_point(JSCContext* js, int x, int y) {
  return js_object(js, {{"x", js_number(js, x).get()}, {"y", js_number(js, y).get()}});
}

}  // namespace weft::gtk
