// window.__shell.invoke(key, args): a promise answered by the shell after
// the permission authority has admitted the call.
//
// What keeps other pages out: the message handler exists only in the
// shell's own script world, and the only script in that world is injected
// into the top frame of the private origin's pages. No page script of any
// origin, and no frame, can post to the shell; the private scheme is
// display-isolated, so other origins can neither frame nor open its pages.
#include <exception>
#include <string>

#include "gtk/backend.hpp"
#include "gtk/bridge_scripts.hpp"
#include "gtk/commands.hpp"
#include "gtk/js_values.hpp"
#include "weft/origin.hpp"

namespace weft::gtk {

namespace {

constexpr const char* kHandlerName = "__weft";
constexpr const char* kWorldName = "weft-bridge";
constexpr const char* kStateKey = "weft-bridge";

struct Bridge {
  AppImpl* app;
  WebKitWebView* webview;
};

std::string replaced(std::string text, std::string_view name, std::string_view value) {
  for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
    text.replace(at, name.size(), value);
  return text;
}

// Into the top frame of the private origin's pages only; `world` null for
// the page's own world.
void add_script(WebKitUserContentManager* content, const std::string& source, const char* world) {
  static const std::string pattern = std::string(kPrivateOrigin) + "/*";
  const gchar* const own_pages[] = {pattern.c_str(), nullptr};
  constexpr auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  constexpr auto start = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  const Owned<WebKitUserScript> script(
      world ? webkit_user_script_new_for_world(source.c_str(), frames, start, world, own_pages,
                                               nullptr)
            : webkit_user_script_new(source.c_str(), frames, start, own_pages, nullptr));
  webkit_user_content_manager_add_script(content, script.get());
}

Result<std::string> handle(Bridge& bridge, JSCValue* message) {
  if (!jsc_value_is_string(message)) return fail("malformed call: expected the bridge's text");
  const std::string text = text_of(message);
  if (auto checked = check_message_text(text); !checked) return std::unexpected(checked.error());

  // Parsed once, in the command layer's own context, which reads the arguments.
  const auto call = parse_json(command_context(), text);
  if (!call || !jsc_value_is_object(call->get())) return fail("malformed call: expected an object");
  const auto key = string_member(call->get(), "key");
  if (!key || !*key) return fail("malformed call: the command key must be a string");
  const auto args = JsValue::adopt(jsc_value_object_get_property(call->get(), "args"));

  const WindowHandle* caller = bridge.app->find_webview(bridge.webview);
  if (!caller) return fail("call refused: the calling window is closing");
  const gchar* uri = webkit_web_view_get_uri(bridge.webview);
  // One web view per window, labelled like it.
  const CallSource source{caller->label, caller->label, uri ? uri : ""};
  const auto admitted = admit_call(bridge.app->context().permission_authority, **key, source);
  if (!admitted) return std::unexpected(admitted.error());
  return run_command(*bridge.app, *caller, *admitted, args.get());
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer webview) {
  auto* bridge = static_cast<Bridge*>(g_object_get_data(G_OBJECT(webview), kStateKey));
  Result<std::string> result = fail("internal error");
  try {
    if (bridge) result = handle(*bridge, message);
  } catch (const std::exception& e) {
    result = fail(std::string("internal error: ") + e.what());
  } catch (...) {
    result = fail("internal error");
  }
  if (!result) {
    webkit_script_message_reply_return_error_message(reply, result.error().message.c_str());
    return TRUE;
  }
  // The page's side parses the JSON text itself.
  const auto value = js_string(jsc_value_get_context(message), *result);
  webkit_script_message_reply_return_value(reply, value.get());
  return TRUE;
}

}  // namespace

void install_bridge(AppImpl& app, WebKitWebView* webview) {
  g_object_set_data_full(G_OBJECT(webview), kStateKey, new Bridge{&app, webview},
                         [](gpointer data) { delete static_cast<Bridge*>(data); });
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(webview);
  const std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
  // Disconnected when the view goes.
  g_signal_connect_object(content, signal.c_str(), G_CALLBACK(on_message), webview,
                          G_CONNECT_DEFAULT);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName,
                                                                         kWorldName);
  add_script(content, kBridgePageScript, nullptr);
  add_script(content,
             replaced(replaced(kBridgeChannelScript, "WEFT_MAX_MESSAGE_BYTES",
                               std::to_string(kMaxMessageBytes)),
                      "WEFT_HANDLER_NAME", kHandlerName),
             kWorldName);
}

}  // namespace weft::gtk
