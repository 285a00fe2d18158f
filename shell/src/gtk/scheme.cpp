// The private origin: every request to it is resolved against the
// embedded files on a worker thread and finished on the main loop.
#include <libsoup/soup.h>

#include <exception>
#include <new>

#include "gtk/backend.hpp"
#include "gtk/body_stream.hpp"
#include "weft/origin.hpp"

namespace weft::gtk {

namespace {

// One request on its way. The job shares the server, so it stays valid
// whatever happens to the app while the worker runs.
struct Job {
  std::shared_ptr<const Server> server;
  std::string path;  // after the origin
  Result<Response> response = fail("not served");
};

void serve_in_worker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<Job*>(data);
  try {
    job->response = job->server->serve(job->path);
  } catch (const std::bad_alloc&) {
    std::terminate();  // out of memory ends the process, as everywhere
  } catch (const std::exception& e) {
    job->response = fail(e.what());
  } catch (...) {
    job->response = fail("unknown failure while serving");
  }
  g_task_return_boolean(task, TRUE);
}

void finish_with_error(WebKitURISchemeRequest* request, const std::string& message,
                       GIOErrorEnum code = G_IO_ERROR_NOT_FOUND) {
  const auto error = own(g_error_new_literal(G_IO_ERROR, code, message.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void finish_on_main(GObject* source, GAsyncResult* result, gpointer) {
  auto* request = WEBKIT_URI_SCHEME_REQUEST(source);
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  if (!job->response) return finish_with_error(request, job->response.error().message);

  Response& response = *job->response;
  // The length is known only once the file has been decoded to its end.
  const auto answer = Ref<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(body_stream(std::move(response.body)).get(), -1));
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
  const auto* server = static_cast<const std::shared_ptr<const Server>*>(data);
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  if (!is_private_origin(uri))
    return finish_with_error(request, "not an address of the private origin",
                             G_IO_ERROR_PERMISSION_DENIED);
  if (!*server) return finish_with_error(request, "no embedded files");
  auto* job = new Job{*server, std::string(path_after_origin(uri))};
  // The task holds the request until it is finished on the main loop.
  const auto task = Ref<GTask>::adopt(g_task_new(request, nullptr, finish_on_main, nullptr));
  g_task_set_task_data(task.get(), job, [](gpointer p) { delete static_cast<Job*>(p); });
  g_task_run_in_thread(task.get(), serve_in_worker);
}

}  // namespace

void register_private_scheme(WebKitWebContext* context, AppImpl& app) {
  const std::string scheme(kPrivateScheme);
  auto* server = new std::shared_ptr<const Server>(app.server());
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), on_request, server,
      [](gpointer p) { delete static_cast<std::shared_ptr<const Server>*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // Pages of other schemes can neither frame these pages nor open or link
  // to them. Not "local": that would let the pages load file: addresses.
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, scheme.c_str());
}

}  // namespace weft::gtk
