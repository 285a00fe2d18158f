/*
 * Converts between JSON text and JavaScriptCore values in one shared context, and builds the
 * values that command handlers return. Argument text goes through parse_json. Handlers read it
 * with string_member or number_member, which both go through member, and run_command turns each
 * returned value back into text with to_json. A failed parse or serialization leaves an exception
 * on the context, and take_exception clears it so that later calls on the same context are not
 * affected. Each builder returns a JsValue adopted from the new value the engine hands back.
 */
#include "gtk/js_values.hpp"

#include <string>

namespace weft::gtk {

namespace {

// A failed parse leaves an exception on the context; it is taken off so the
// next call starts clean.
Error take_exception(JSCContext* context, std::string what) {
  // Retained before the clear so that the exception's message can still be read afterwards.
  const auto exception = Ref<JSCException>::retain(jsc_context_get_exception(context));
  jsc_context_clear_exception(context);
  if (exception) what.append(": ").append(jsc_exception_get_message(exception.get()));
  return Error{std::move(what)};
}

// A member the object lacks reads as undefined and counts as absent, just like JSON null.
bool is_absent(JSCValue* value) {
  return jsc_value_is_null(value) || jsc_value_is_undefined(value);
}

// Null or undefined arguments act as an object with no members, so every name reads as absent.
// Arrays are rejected even though they are objects.
Result<JsValue> member(JSCValue* object, const char* name) {
  if (is_absent(object)) return js_null(jsc_value_get_context(object));
  if (!jsc_value_is_object(object) || jsc_value_is_array(object))
    return fail("arguments must be an object");
  return JsValue::adopt(jsc_value_object_get_property(object, name));
}

}  // namespace

JSCContext* command_context() {
  // Made on first use and kept for the life of the process, like the
  // windows whose answers it carries.
  static JSCContext* const context = jsc_context_new();
  return context;
}

// Reading through GBytes with its size keeps any bytes after an embedded NUL. A null data pointer
// gives empty text.
std::string text_of(JSCValue* string) {
  const auto bytes = own(jsc_value_to_string_as_bytes(string));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return std::string(data ? data : "", size);
}

Result<JsValue> parse_json(JSCContext* context, std::string_view text) {
  if (text.empty()) return js_null(context);
  // The engine reads C strings; a NUL would cut the text short unseen.
  if (text.find('\0') != std::string_view::npos) return fail("arguments hold a NUL byte");
  const std::string terminated(text);
  auto value = JsValue::adopt(jsc_value_new_from_json(context, terminated.c_str()));
  // Both a null result and a pending exception count as failure, and the engine's message is added
  // when one was left.
  if (!value || jsc_context_get_exception(context))
    return std::unexpected(take_exception(context, "arguments are not JSON"));
  return value;
}

Result<std::string> to_json(JSCValue* value) {
  const auto text = own(jsc_value_to_json(value, 0));
  // With indent 0 the text is compact. A null text is reported with whatever exception the value's
  // context holds.
  if (!text) return std::unexpected(take_exception(jsc_value_get_context(value), "no JSON form"));
  return std::string(text.get());
}

JsValue js_null(JSCContext* context) { return JsValue::adopt(jsc_value_new_null(context)); }

JsValue js_bool(JSCContext* context, bool value) {
  return JsValue::adopt(jsc_value_new_boolean(context, value));
}

JsValue js_number(JSCContext* context, double value) {
  return JsValue::adopt(jsc_value_new_number(context, value));
}

JsValue js_string(JSCContext* context, std::string_view text) {
  // Built from bytes and the view's size, so the text need not be NUL-terminated and an embedded
  // NUL is kept.
  const auto bytes = own(g_bytes_new(text.data(), text.size()));
  return JsValue::adopt(jsc_value_new_string_from_bytes(context, bytes.get()));
}

JsValue js_object(JSCContext* context,
                  std::initializer_list<std::pair<const char*, JSCValue*>> members) {
  auto object = JsValue::adopt(jsc_value_new_object(context, nullptr, nullptr));
  for (const auto& [name, value] : members)
    jsc_value_object_set_property(object.get(), name, value);
  return object;
}

JsValue js_array(JSCContext* context, std::span<const JsValue> items) {
  // Each item is set at its span index, so the array keeps the span's order.
  auto array = JsValue::adopt(jsc_value_new_array(context, G_TYPE_NONE));
  for (guint i = 0; i < items.size(); ++i)
    jsc_value_object_set_property_at_index(array.get(), i, items[i].get());
  return array;
}

Result<std::optional<std::string>> string_member(JSCValue* object, const char* name) {
  auto value = member(object, name);
  if (!value) return std::unexpected(value.error());
  if (is_absent(value->get())) return std::nullopt;
  if (!jsc_value_is_string(value->get())) return fail(std::string(name) + " must be a string");
  // With its length: a NUL inside stays in and the text matches nothing.
  return text_of(value->get());
}

Result<std::optional<double>> number_member(JSCValue* object, const char* name) {
  auto value = member(object, name);
  if (!value) return std::unexpected(value.error());
  if (is_absent(value->get())) return std::nullopt;
  if (!jsc_value_is_number(value->get())) return fail(std::string(name) + " must be a number");
  // Any JSON number is accepted, fractions included. Range checks are left to callers such as
  // coordinate.
  return jsc_value_to_double(value->get());
}

}  // namespace weft::gtk
