// The baseline of the start-up benchmark: the least a WebKitGTK program
// needs to show a front end from memory. One window, one web view, one URI
// scheme answering from a directory read whole at start; nothing else.
//
//   bare-webview <directory>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;

// Request path ("/assets/x.js") to the file's bytes.
std::map<std::string, GBytes*, std::less<>> files;

bool read_directory(const fs::path& root) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    gchar* bytes = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(it->path().c_str(), &bytes, &size, nullptr)) return false;
    files["/" + it->path().lexically_relative(root).generic_string()] =
        g_bytes_new_take(bytes, size);
  }
  return !ec && !files.empty();
}

const char* content_type(std::string_view path) {
  static constexpr std::pair<std::string_view, const char*> kTypes[] = {
      {".html", "text/html"},        {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},          {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},         {".jpg", "image/jpeg"},        {".webp", "image/webp"},
      {".ico", "image/x-icon"},      {".woff2", "font/woff2"},      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
  };
  for (const auto& [ext, type] : kTypes)
    if (path.ends_with(ext)) return type;
  return "application/octet-stream";
}

void on_request(WebKitURISchemeRequest* request, gpointer) {
  std::string_view path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  auto found = files.find(path);
  if (found == files.end()) {  // a route of the application: its entry page
    path = "/index.html";
    found = files.find(path);
  }
  if (found == files.end()) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GInputStream* stream = g_memory_input_stream_new_from_bytes(found->second);
  webkit_uri_scheme_request_finish(
      request, stream, static_cast<gint64>(g_bytes_get_size(found->second)), content_type(path));
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bare-webview <directory>\n");
    return 2;
  }
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "bare-webview: cannot open display\n");
    return 1;
  }
  if (!read_directory(argv[1])) {
    std::fprintf(stderr, "bare-webview: cannot read %s\n", argv[1]);
    return 1;
  }

  WebKitWebContext* context = webkit_web_context_get_default();
  // As the host does; the benchmark turns it off by WebKit's environment
  // switch when it runs as root.
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, "bare", on_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare-webview");
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);  // the host's main window
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
