// window.__shell.invoke(key, args): a promise answered by the shell after
// the permission authority has admitted the call.
#include <cstring>
#include <exception>
#include <string>

#include "gtk/backend.hpp"
#include "gtk/commands.hpp"

namespace weft::gtk {

namespace {

constexpr const char* kHandlerName = "__weft";

// Per web view: the token that the current document's bridge carries. A
// frame of another origin cannot read it, and it changes with every load,
// so only the top document of the current load can use the channel.
struct BridgeState {
  AppImpl* app;
  WebKitWebView* webview;
  std::string token;
};

std::string new_token() {
  gchar* uuid = g_uuid_string_random();
  std::string out(uuid);
  g_free(uuid);
  return out;
}

std::string bridge_script(const std::string& token) {
  return "(() => {\n"
         "  const channel = window.webkit && window.webkit.messageHandlers &&\n"
         "      window.webkit.messageHandlers." +
         std::string(kHandlerName) +
         ";\n"
         "  if (!channel) return;\n"
         "  const token = " +
         json_quote(token) +
         ";\n"
         "  const invoke = (key, args) => {\n"
         "    if (typeof key !== 'string') return Promise.reject(new Error('command key must be a "
         "string'));\n"
         "    let payload = null;\n"
         "    try { payload = args === undefined ? null : JSON.parse(JSON.stringify(args)); }\n"
         "    catch (e) { return Promise.reject(new Error('arguments must be JSON: ' + "
         "e.message)); }\n"
         "    return channel.postMessage({ token, key, args: payload })\n"
         "        .catch((e) => { throw new Error(typeof e === 'string' ? e : (e && e.message) || "
         "String(e)); });\n"
         "  };\n"
         "  Object.defineProperty(window, '__shell', { value: Object.freeze({ invoke }),\n"
         "                                              writable: false, configurable: false });\n"
         "})();\n";
}

void install_script(BridgeState& state) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(state.webview);
  webkit_user_content_manager_remove_all_scripts(content);
  state.token = new_token();
  const std::string source = bridge_script(state.token);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_STARTED) install_script(*static_cast<BridgeState*>(data));
}

std::string string_property(JSCValue* object, const char* name, bool& ok) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  ok = value && jsc_value_is_string(value);
  std::string out;
  if (ok) {
    gchar* text = jsc_value_to_string(value);
    out = text;
    g_free(text);
  }
  if (value) g_object_unref(value);
  return out;
}

Result<std::string> handle(BridgeState& state, JSCValue* message) {
  if (!jsc_value_is_object(message)) return fail("malformed call: expected an object");
  bool ok = false;
  const std::string token = string_property(message, "token", ok);
  if (!ok || token != state.token) return fail("call refused: not from the current page's bridge");
  const std::string key = string_property(message, "key", ok);
  if (!ok) return fail("malformed call: the command key must be a string");
  auto parsed = parse_command_key(key);
  if (!parsed) return std::unexpected(parsed.error());

  const auto args = Ref<JSCValue>::adopt(jsc_value_object_get_property(message, "args"));
  Owned<gchar> args_json;
  if (args && !jsc_value_is_null(args.get()) && !jsc_value_is_undefined(args.get())) {
    args_json = own(jsc_value_to_json(args.get(), 0));
    if (args_json && std::strlen(args_json.get()) > kMaxArgsBytes)
      return fail("arguments too large for " + key);
  }

  const WindowHandle* caller = state.app->find_webview(state.webview);
  if (!caller) return fail("call refused: the calling window is closing");
  const gchar* uri = webkit_web_view_get_uri(state.webview);
  const std::string page = uri ? uri : "";
  AccessRequest request{key, caller->label, caller->label,
                        CallOrigin{is_private_origin(page), page}};
  if (auto allowed = state.app->context().permission_authority.check(request); !allowed)
    return std::unexpected(allowed.error());
  return run_command(*state.app, *caller, *parsed, args_json ? args_json.get() : "null");
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto& state = *static_cast<BridgeState*>(data);
  Result<std::string> result = fail("internal error");
  try {
    result = handle(state, message);
  } catch (const std::exception& e) {
    result = fail(std::string("internal error: ") + e.what());
  } catch (...) {
    result = fail("internal error");
  }
  if (!result) {
    webkit_script_message_reply_return_error_message(reply, result.error().message.c_str());
    return TRUE;
  }
  JSCValue* value = jsc_value_new_from_json(jsc_value_get_context(message), result->c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

}  // namespace

void install_bridge(AppImpl& app, WebKitWebView* webview) {
  auto* state = new BridgeState{&app, webview, {}};
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(webview);
  const std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
  g_signal_connect_data(content, signal.c_str(), G_CALLBACK(on_message), state, nullptr,
                        G_CONNECT_DEFAULT);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName,
                                                                         nullptr);
  // The state lives as long as the view; freed with the load handler.
  g_signal_connect_data(
      webview, "load-changed", G_CALLBACK(on_load_changed), state,
      [](gpointer data, GClosure*) { delete static_cast<BridgeState*>(data); }, G_CONNECT_DEFAULT);
  install_script(*state);
}

}  // namespace weft::gtk
