#pragma once
// Real-window test harness: a private Xvfb, child processes of the real
// program, X11 queries as a window manager makes them, and a loopback HTTP
// server that pages report to.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

// One Xvfb server for the test process, on a display number it picks itself.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  [[nodiscard]] const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

struct Child {
  pid_t pid = -1;
  int stderr_fd = -1;
  std::string stderr_text;
};

// Starts `exe` with the current environment changed by `env`
// (a value of nullopt removes the variable).
Child spawn(const std::string& exe, const std::map<std::string, std::optional<std::string>>& env);
// The exit code, or nothing when the child did not end in time (it is
// then killed). Collects its standard error.
std::optional<int> wait_exit(Child& child, std::chrono::milliseconds timeout);

// The environment a test child needs: display, private data directories,
// and no web-process sandbox when the tests run as root.
std::map<std::string, std::optional<std::string>> child_env(const std::string& display,
                                                            const std::string& home);
std::string make_temp_dir();
// VmRSS of a process in KiB, 0 when it cannot be read.
long resident_kib(pid_t pid);

class X11 {
 public:
  explicit X11(const std::string& display);
  ~X11();
  X11(const X11&) = delete;
  X11& operator=(const X11&) = delete;

  std::optional<::Window> find_window(const std::string& title, std::chrono::milliseconds timeout);
  [[nodiscard]] XWindowAttributes attributes(::Window w) const;
  [[nodiscard]] std::optional<XSizeHints> size_hints(::Window w) const;
  [[nodiscard]] std::vector<unsigned long> cardinal_property(::Window w, const char* name) const;
  void close(::Window w);  // WM_DELETE_WINDOW, as a window manager sends it
  [[nodiscard]] Display* display() const { return dpy_; }

 private:
  Display* dpy_ = nullptr;
};

// Minimal HTTP/1.1 server on 127.0.0.1:<port>: serves fixed pages, sends
// raw answers (status line, headers and body) as given, and keeps the
// bodies POSTed to any other path.
class ReportServer {
 public:
  ReportServer(int port, std::map<std::string, std::string> pages,
               std::map<std::string, std::string> raw_answers = {});
  ~ReportServer();
  std::optional<std::string> wait_for(const std::string& path, std::chrono::milliseconds timeout);
  // Every address asked for so far (path and query), in order.
  std::vector<std::string> requested();

 private:
  void serve();
  int fd_ = -1;
  std::map<std::string, std::string> pages_;
  std::map<std::string, std::string> raw_answers_;
  std::map<std::string, std::string> posts_;
  std::vector<std::string> requested_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::thread thread_;
  bool stop_ = false;
};

}  // namespace e2e
