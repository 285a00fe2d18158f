/*
 * Supports end-to-end tests of a windowed program: it starts an Xvfb display, builds an isolated
 * environment, spawns the program with its stderr captured and waits for it with a deadline. X11
 * connects to the same display to find windows by title, read their attributes and hints, and ask
 * them to close. ReportServer answers HTTP on loopback from a background thread, serving fixed
 * pages and raw answers, and records each requested path and each POST body. wait_for lets a test
 * block until a given path has been posted.
 */
#include "harness.hpp"

#include <X11/Xatom.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

extern char** environ;

namespace e2e {

// With -displayfd Xvfb writes the display number it picked and a newline to the given descriptor;
// the parent reads it byte by byte, waiting up to 10 s each time, so "99\n" gives ":99".
VirtualDisplay::VirtualDisplay() {
  int pipefd[2];
  if (pipe(pipefd) != 0) throw std::runtime_error("pipe failed");
  pid_ = fork();
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test program that dies takes its server along
    close(pipefd[0]);
    const std::string fd = std::to_string(pipefd[1]);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    // If Xvfb cannot be started the child exits, the pipe closes with nothing read and the
    // constructor throws.
    _exit(127);
  }
  close(pipefd[1]);
  std::string number;
  char c;
  pollfd p{pipefd[0], POLLIN, 0};
  while (poll(&p, 1, 10000) > 0 && read(pipefd[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipefd[0]);
  if (number.empty()) throw std::runtime_error("Xvfb did not start");
  name_ = ":" + number;
}

// SIGTERM, then waitpid reaps the server so no zombie is left.
VirtualDisplay::~VirtualDisplay() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

// mkdtemp replaces the XXXXXX in place, which is why the template is a writable array.
std::string make_temp_dir() {
  char templ[] = "/tmp/kestrel-e2e-XXXXXX";
  const char* dir = mkdtemp(templ);
  if (!dir) throw std::runtime_error("mkdtemp failed");
  return dir;
}

// Reads the "VmRSS:" line, in kB: "VmRSS:   123456 kB" gives 123456, since strtol skips the
// spaces. A missing file or line gives 0.
long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

// A nullopt value means the variable is removed in the child. Every XDG directory points under
// home, so the program keeps no state outside it.
std::map<std::string, std::optional<std::string>> child_env(const std::string& display,
                                                            const std::string& home) {
  std::map<std::string, std::optional<std::string>> env{
      {"DISPLAY", display},
      {"HOME", home},  // downloads land here
      {"WAYLAND_DISPLAY", std::nullopt},
      {"XDG_DATA_HOME", home + "/data"},
      {"XDG_CACHE_HOME", home + "/cache"},
      {"XDG_CONFIG_HOME", home + "/config"},
      {"XDG_RUNTIME_DIR", home + "/runtime"},
      {"GDK_BACKEND", "x11"},
      {"NO_AT_BRIDGE", "1"},
  };
  // WebKit's sandbox cannot run as root; only then is it switched off.
  if (geteuid() == 0) env["WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS"] = "1";
  // Only the runtime directory is created here, with mode 0700.
  mkdir((home + "/runtime").c_str(), 0700);
  return env;
}

// The child's stderr goes into a pipe and env is applied on top of the inherited environment
// before exec; the program gets no arguments. Exec failure ends the child with 127.
Child spawn(const std::string& exe, const std::map<std::string, std::optional<std::string>>& env) {
  int errpipe[2];
  if (pipe(errpipe) != 0) throw std::runtime_error("pipe failed");
  Child child;
  child.pid = fork();
  if (child.pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(errpipe[0]);
    dup2(errpipe[1], STDERR_FILENO);
    close(errpipe[1]);
    for (const auto& [name, value] : env) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(errpipe[1]);
  // Non-blocking, so drain can empty the pipe without waiting for more output.
  fcntl(errpipe[0], F_SETFL, O_NONBLOCK);
  child.stderr_fd = errpipe[0];
  return child;
}

namespace {
// Reads until the pipe is empty (read fails with would-block) or closed (read returns 0).
void drain(Child& child) {
  char buf[4096];
  ssize_t n;
  while ((n = read(child.stderr_fd, buf, sizeof buf)) > 0) child.stderr_text.append(buf, n);
}
}  // namespace

// Checks every 20 ms and drains stderr each time so a full pipe cannot stall the child. On timeout
// the child is killed and nullopt returned; a death by signal gives 128 plus its number, so
// SIGKILL gives 137.
std::optional<int> wait_exit(Child& child, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (true) {
    drain(child);
    const pid_t done = waitpid(child.pid, &status, WNOHANG);
    if (done == child.pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      drain(child);
      return std::nullopt;
    }
    std::this_thread::sleep_for(20ms);
  }
  drain(child);
  close(child.stderr_fd);
  child.stderr_fd = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

namespace {
// Windows come and go while the tree is walked (the web engine makes and drops
// its own); a query on one that has just gone must not end the test program.
XErrorHandler next_handler = nullptr;
// Ignores BadWindow and passes every other error to the handler that was installed before.
int skip_vanished_windows(Display* dpy, XErrorEvent* error) {
  if (error->error_code == BadWindow) return 0;
  return next_handler ? next_handler(dpy, error) : 0;
}
}  // namespace

X11::X11(const std::string& display) {
  // next_handler is set once per process, so later X11 objects do not chain the handler onto
  // itself.
  if (!next_handler) next_handler = XSetErrorHandler(skip_vanished_windows);
  dpy_ = XOpenDisplay(display.c_str());
  if (!dpy_) throw std::runtime_error("cannot open " + display);
}

X11::~X11() {
  if (dpy_) XCloseDisplay(dpy_);
}

namespace {
// Reads _NET_WM_NAME as UTF8_STRING, at most 1024 32-bit units; a window without it gives "".
std::string title_of(Display* dpy, ::Window w) {
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count;
  unsigned long after;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(dpy, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    out.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return out;
}

// Depth-first from w, stopping at the first window whose title matches; a window whose tree cannot
// be queried ends that branch.
std::optional<::Window> search(Display* dpy, ::Window w, const std::string& title) {
  if (title_of(dpy, w) == title) return w;
  ::Window root;
  ::Window parent;
  ::Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return std::nullopt;
  std::optional<::Window> found;
  for (unsigned int i = 0; i < n && !found; ++i) found = search(dpy, children[i], title);
  if (children) XFree(children);
  return found;
}
}  // namespace

// Polls every 50 ms until the deadline and returns only a match that is viewable, so a window that
// exists but is not yet mapped is tried again.
std::optional<::Window> X11::find_window(const std::string& title,
                                         std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto w = search(dpy_, DefaultRootWindow(dpy_), title)) {
      XWindowAttributes a;
      if (XGetWindowAttributes(dpy_, *w, &a) && a.map_state == IsViewable) return w;
    }
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

// Zero-initialised, so a failed query returns all zeros.
XWindowAttributes X11::attributes(::Window w) const {
  XWindowAttributes a{};
  XGetWindowAttributes(dpy_, w, &a);
  return a;
}

std::optional<XSizeHints> X11::size_hints(::Window w) const {
  XSizeHints hints{};
  long supplied = 0;
  if (!XGetWMNormalHints(dpy_, w, &hints, &supplied)) return std::nullopt;
  return hints;
}

// Xlib hands back format-32 data as an array of long, so count elements of unsigned long are
// copied, up to 1 << 20 units.
std::vector<unsigned long> X11::cardinal_property(::Window w, const char* name) const {
  Atom atom = XInternAtom(dpy_, name, False);
  Atom type;
  int format;
  unsigned long count;
  unsigned long after;
  unsigned char* data = nullptr;
  std::vector<unsigned long> out;
  if (XGetWindowProperty(dpy_, w, atom, 0, 1 << 20, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    const auto* values = reinterpret_cast<unsigned long*>(data);  // format 32 → long
    out.assign(values, values + count);
    XFree(data);
  }
  return out;
}

// Sends WM_DELETE_WINDOW the way a window manager would, and flushes so it leaves at once.
void X11::close(::Window w) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy_, w, False, NoEventMask, &event);
  XFlush(dpy_);
}

ReportServer::ReportServer(int port, std::map<std::string, std::string> pages,
                           std::map<std::string, std::string> raw_answers)
    : pages_(std::move(pages)), raw_answers_(std::move(raw_answers)) {
  // Not inherited: a program under test that outlives the server must not keep the port.
  fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The pages name the port, so suites of other builds on this machine take turns.
  const auto deadline = std::chrono::steady_clock::now() + 3min;
  while (bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EADDRINUSE || std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    std::this_thread::sleep_for(500ms);
  }
  if (listen(fd_, 64) != 0)
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
  thread_ = std::thread([this] { serve(); });
}

// stop_ is set under the lock before the socket is shut down; serve sees it at its next 200 ms
// poll timeout or failed accept.
ReportServer::~ReportServer() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  shutdown(fd_, SHUT_RDWR);
  close(fd_);
  thread_.join();
}

// Returns at once if the path was posted earlier, since bodies are kept; a later POST to the same
// path replaces the stored body.
std::optional<std::string> ReportServer::wait_for(const std::string& path,
                                                  std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!cv_.wait_for(lock, timeout, [&] { return posts_.count(path) > 0; })) return std::nullopt;
  return posts_[path];
}

// Returns a copy so the caller needs no lock.
std::vector<std::string> ReportServer::requested() {
  std::lock_guard lock(mutex_);
  return requested_;
}

// Handles one connection at a time. A request is read until its headers and Content-Length bytes
// of body have arrived or 5 s pass without data: with "Content-Length: 11", body_at points past
// the blank line and reading stops once 11 body bytes are in.
void ReportServer::serve() {
  while (true) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) {
      std::lock_guard lock(mutex_);
      if (stop_) return;
      continue;
    }
    const int client = accept(fd_, nullptr, nullptr);
    if (client < 0) {
      std::lock_guard lock(mutex_);
      if (stop_) return;
      continue;
    }
    std::string request;
    char buf[8192];
    std::size_t body_at = std::string::npos;
    std::size_t length = 0;
    pollfd cp{client, POLLIN, 0};
    while (poll(&cp, 1, 5000) > 0) {
      const ssize_t n = read(client, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, n);
      if (body_at == std::string::npos) {
        body_at = request.find("\r\n\r\n");
        if (body_at == std::string::npos) continue;
        body_at += 4;
        // Only these two spellings of the header are recognised; without it length stays 0.
        for (const char* h : {"Content-Length:", "content-length:"}) {
          const auto at = request.find(h);
          if (at != std::string::npos && at < body_at)
            length = std::strtoul(request.c_str() + at + std::strlen(h), nullptr, 10);
        }
      }
      if (request.size() >= body_at + length) break;
    }
    // "POST /report?x HTTP/1.1" gives method "POST" and path "/report?x".
    const auto sp1 = request.find(' ');
    const auto sp2 = request.find(' ', sp1 + 1);
    const std::string method = request.substr(0, sp1);
    const std::string path = sp1 == std::string::npos ? "" : request.substr(sp1 + 1, sp2 - sp1 - 1);
    {
      std::lock_guard lock(mutex_);
      requested_.push_back(path);
    }
    // Pages are found without their query.
    const std::string page = path.substr(0, path.find('?'));
    // Raw answers are matched on the full path, query included, and written unchanged with no
    // status line added.
    if (const auto raw = raw_answers_.find(path); raw != raw_answers_.end()) {
      (void)!write(client, raw->second.data(), raw->second.size());
      close(client);
      continue;
    }
    std::string body = "ok";
    std::string type = "text/plain";
    // A GET of a known page gets it as HTML; every other request gets "ok". A POST body is stored
    // only when the end of the headers was seen, keyed by the full path.
    if (method == "GET" && pages_.count(page)) {
      body = pages_[page];
      type = "text/html; charset=utf-8";
    } else if (method == "POST" && body_at != std::string::npos) {
      std::lock_guard lock(mutex_);
      posts_[path] = request.substr(body_at, length);
      cv_.notify_all();
    }
    const std::string answer =
        "HTTP/1.1 200 OK\r\nContent-Type: " + type +
        "\r\nAccess-Control-Allow-Origin: *\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    (void)!write(client, answer.data(), answer.size());
    close(client);
  }
}

}  // namespace e2e
