#pragma once
// JSON text in and out of the command layer, read and built as values of
// one JavaScriptCore context of its own: strict JSON, strings with their
// length, numbers as doubles, and one serializer for every result.
#include <jsc/jsc.h>

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "handles.hpp"

namespace weft::gtk {

using JsValue = Ref<JSCValue>;

// The context the command layer's values live in; main thread only.
JSCContext* command_context();

// A string value's text, read with its length: a NUL inside stays in.
std::string text_of(JSCValue* string);
// The value that JSON text holds; empty text is null.
Result<JsValue> parse_json(JSCContext* context, std::string_view text);
// The value as JSON text; a non-finite number becomes null, as in JSON.stringify.
Result<std::string> to_json(JSCValue* value);

JsValue js_null(JSCContext* context);
JsValue js_bool(JSCContext* context, bool value);
JsValue js_number(JSCContext* context, double value);
JsValue js_string(JSCContext* context, std::string_view text);
// An object of the given members, in order; the values are copied in.
JsValue js_object(JSCContext* context,
                  std::initializer_list<std::pair<const char*, JSCValue*>> members);
JsValue js_array(JSCContext* context, std::span<const JsValue> items);

// Members of an argument object, each read as one JSON type. Absent and
// null members read as nullopt; any other type is an error naming `name`.
Result<std::optional<std::string>> string_member(JSCValue* object, const char* name);
Result<std::optional<double>> number_member(JSCValue* object, const char* name);

}  // namespace weft::gtk
