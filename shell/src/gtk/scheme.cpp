// The private origin: every request to it is resolved against the
// embedded files on a worker thread and finished on the main loop.
#include <libsoup/soup.h>

#include <exception>

#include "gtk/backend.hpp"

namespace weft::gtk {

namespace {

struct Job {
  const EmbeddedFiles* files;
  const ServeOptions* options;
  std::string path;  // after the origin
  std::optional<Response> response;
  std::string error;
};

void job_free(gpointer data) { delete static_cast<Job*>(data); }

std::string_view after_origin(std::string_view uri) {
  // "weft://localhost/x" → "/x"; the engine hands us absolute addresses.
  const std::string_view scheme_sep = "://";
  const auto start = uri.find(scheme_sep);
  if (start == std::string_view::npos) return uri;
  const auto path = uri.find_first_of("/?#", start + scheme_sep.size());
  return path == std::string_view::npos ? std::string_view{} : uri.substr(path);
}

void serve_in_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<Job*>(data);
  try {
    job->response = serve(*job->files, job->path, *job->options);
    if (!job->response) job->error = "the embedded files hold no entry document";
  } catch (const std::exception& e) {
    job->error = e.what();
  } catch (...) {
    job->error = "unknown failure while serving";
  }
  g_task_return_boolean(task, TRUE);
}

void finish_on_main(GObject*, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<WebKitURISchemeRequest*>(data);
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));

  if (!job->response) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND,
                                        job->error.empty() ? "not found" : job->error.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    g_object_unref(request);
    return;
  }

  Response& response = *job->response;
  const gsize size = response.body.size();
  // Hand the buffer to GBytes without copying it.
  auto* body = new std::vector<std::uint8_t>(std::move(response.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), size, [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); },
      body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);

  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(answer, 200, "OK");
  webkit_uri_scheme_response_set_content_type(answer, response.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", response.content_type.c_str());
  for (const auto& [name, value] : response.headers)
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(request);
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<AppImpl*>(data);
  if (!app->context().embedded_files) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no embedded files");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* job = new Job{app->context().embedded_files.get(),
                      &app->serve_options(),
                      std::string(after_origin(webkit_uri_scheme_request_get_uri(request))),
                      std::nullopt,
                      {}};
  GTask* task = g_task_new(nullptr, nullptr, finish_on_main, g_object_ref(request));
  g_task_set_task_data(task, job, job_free);
  g_task_run_in_thread(task, serve_in_worker);
  g_object_unref(task);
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

namespace {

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

void keep_private_pages_out_of_frames(WebKitWebView* webview) {
  g_signal_connect(webview, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace weft::gtk
