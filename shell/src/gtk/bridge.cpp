// window.__shell.invoke(key, args): a promise answered by the shell after
// the permission authority has admitted the call.
//
// What keeps other pages out: the message handler exists only in the
// shell's own script world, and the only script in that world is injected
// into the top frame of the private origin's pages. No page script of any
// origin, and no frame, can post to the shell; the private scheme is
// display-isolated, so other origins can neither frame nor open its pages.
#include <sys/random.h>

#include <array>
#include <exception>
#include <new>
#include <stdexcept>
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
constexpr const char* kNameKey = "weft-bridge-name";

// A web view that a page opens shares its opener's content manager, and so
// its handler: a message there may come from either view. Each view hands
// its pages' channel a random name of its own, into the shell's script
// world where no page script reaches, and every call carries it: the shell
// answers as the view that the name belongs to.
const char* name_of(WebKitWebView* webview) {
  return static_cast<const char*>(g_object_get_data(G_OBJECT(webview), kNameKey));
}

// 128 bits from the kernel, as hex: no page can guess another view's name.
std::string random_name() {
  std::array<unsigned char, 16> bytes{};
  if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
    g_error("weft: no random bytes to name a web view for the bridge");  // aborts
  std::string name;
  for (const unsigned char b : bytes) {
    name += "0123456789abcdef"[b >> 4];
    name += "0123456789abcdef"[b & 15];
  }
  return name;
}

const WindowHandle* sender_of(AppImpl& app, std::string_view name) {
  for (const auto& w : app.windows()) {
    const char* own = name_of(w.webview);
    if (own && own == name) return &w;
  }
  return nullptr;
}

void on_load_changed(WebKitWebView* webview, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const std::string script =
      std::string("globalThis.__weftView && __weftView('") + name_of(webview) + "')";
  webkit_web_view_evaluate_javascript(webview, script.c_str(), -1, kWorldName, nullptr, nullptr,
                                      nullptr, nullptr);
}

std::string replaced(std::string text, std::string_view name, std::string_view value) {
  for (auto at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
    text.replace(at, name.size(), value);
  return text;
}

// Into the top frame of the private origin's pages only; `world` null for
// the page's own world.
void add_script(WebKitUserContentManager* content, const std::string& source, const char* world) {
  static const std::string pattern(kPrivatePagePattern);
  const gchar* const own_pages[] = {pattern.c_str(), nullptr};
  constexpr auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  constexpr auto start = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  const Owned<WebKitUserScript> script(
      world ? webkit_user_script_new_for_world(source.c_str(), frames, start, world, own_pages,
                                               nullptr)
            : webkit_user_script_new(source.c_str(), frames, start, own_pages, nullptr));
  webkit_user_content_manager_add_script(content, script.get());
}

Result<std::string> handle(AppImpl& app, JSCValue* message) {
  if (!jsc_value_is_string(message)) return fail("malformed call: expected the bridge's text");
  const std::string whole = text_of(message);
  if (auto checked = check_message_text(whole); !checked) return std::unexpected(checked.error());
  // "<view's name>:<call>"
  const auto colon = whole.find(':');
  const WindowHandle* caller = colon == std::string::npos
                                   ? nullptr
                                   : sender_of(app, std::string_view(whole).substr(0, colon));
  if (!caller) return fail("call refused: the calling page is not known to the shell");
  const std::string text = whole.substr(colon + 1);

  // Parsed once, in the command layer's own context, which reads the arguments.
  const auto call = parse_json(command_context(), text);
  if (!call || !jsc_value_is_object(call->get())) return fail("malformed call: expected an object");
  const auto key = string_member(call->get(), "key");
  if (!key || !*key) return fail("malformed call: the command key must be a string");
  const auto args = JsValue::adopt(jsc_value_object_get_property(call->get(), "args"));

  const gchar* uri = webkit_web_view_get_uri(caller->webview);
  // One web view per window, labelled like it.
  const CallSource source{caller->label, caller->label, uri ? uri : ""};
  const auto admitted = admit_call(app.context().permission_authority, **key, source);
  if (!admitted) return std::unexpected(admitted.error());
  return run_command(app, *caller, *admitted, args.get());
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer app) {
  Result<std::string> result = fail("internal error");
  try {
    result = handle(*static_cast<AppImpl*>(app), message);
  } catch (const std::bad_alloc&) {
    std::terminate();  // out of memory ends the process, as everywhere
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

void install_bridge(AppImpl& app, WebKitUserContentManager* content) {
  const std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_message), &app);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName,
                                                                         kWorldName);
  add_script(content, kBridgePageScript, nullptr);
  add_script(content,
             replaced(replaced(kBridgeChannelScript, "WEFT_MAX_MESSAGE_BYTES",
                               std::to_string(kMaxMessageBytes)),
                      "WEFT_HANDLER_NAME", kHandlerName),
             kWorldName);
}

void name_for_bridge(WebKitWebView* webview) {
  g_object_set_data_full(G_OBJECT(webview), kNameKey, g_strdup(random_name().c_str()), g_free);
  g_signal_connect(webview, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace weft::gtk
