// The private origin: every request to it is resolved against the
// embedded files on a worker thread and finished on the main loop.
#include <libsoup/soup.h>

#include <exception>

#include "gtk/backend.hpp"
#include "weft/origin.hpp"

namespace weft::gtk {

namespace {

// One request on its way. The job shares the serving state, so it stays
// valid whatever happens to the app while the worker runs.
struct Job {
  std::shared_ptr<const Serving> serving;
  std::string path;  // after the origin
  std::optional<Response> response;
  std::string error;
};

void serve_in_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<Job*>(data);
  try {
    job->response = serve(*job->serving->files, job->path, job->serving->options);
    if (!job->response) job->error = "the embedded files hold no entry document";
  } catch (const std::exception& e) {
    job->error = e.what();
  } catch (...) {
    job->error = "unknown failure while serving";
  }
  g_task_return_boolean(task, TRUE);
}

void finish_not_found(WebKitURISchemeRequest* request, const std::string& message) {
  const auto error = own(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND,
                                             message.empty() ? "not found" : message.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

// Hands the body to the engine without copying it.
Ref<GInputStream> stream_of(std::vector<std::uint8_t> body) {
  auto* owned = new std::vector<std::uint8_t>(std::move(body));
  const auto bytes = own(g_bytes_new_with_free_func(
      owned->data(), owned->size(),
      [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); }, owned));
  return Ref<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
}

void finish_on_main(GObject* source, GAsyncResult* result, gpointer) {
  auto* request = WEBKIT_URI_SCHEME_REQUEST(source);
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  if (!job->response) return finish_not_found(request, job->error);

  Response& response = *job->response;
  const auto size = static_cast<gint64>(response.body.size());
  const auto answer = Ref<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream_of(std::move(response.body)).get(), size));
  webkit_uri_scheme_response_set_status(answer.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(answer.get(), response.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", response.content_type.c_str());
  for (const auto& [name, value] : response.headers)
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto& serving = static_cast<AppImpl*>(data)->serving();
  if (!serving->files) return finish_not_found(request, "no embedded files");
  auto* job = new Job{serving,
                      std::string(path_after_origin(webkit_uri_scheme_request_get_uri(request))),
                      std::nullopt,
                      {}};
  // The task holds the request until it is finished on the main loop.
  const auto task = Ref<GTask>::adopt(g_task_new(request, nullptr, finish_on_main, nullptr));
  g_task_set_task_data(task.get(), job, [](gpointer p) { delete static_cast<Job*>(p); });
  g_task_run_in_thread(task.get(), serve_in_worker);
}

// The engine does not apply frame-ancestors to answers of a custom scheme:
// refuse every page of the private origin that is not the top document.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  if (webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
  const gchar* uri =
      webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
  if (!uri || !is_private_origin(uri)) return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void register_private_scheme(WebKitWebContext* context, AppImpl& app) {
  const std::string scheme(kPrivateScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_request, &app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // Pages of other schemes can neither frame these pages nor open or link
  // to them. Not "local": that would let the pages load file: addresses.
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, scheme.c_str());
}

void keep_private_pages_out_of_frames(WebKitWebView* webview) {
  g_signal_connect(webview, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace weft::gtk
