// The pieces of a benchmark that runs the real program; see harness.hpp.
#include "harness.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace bench {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using weft::fail;
using weft::Result;

namespace {

// kXvfbStart bounds the wait for Xvfb to report its display, and kRequestTimeout bounds the read
// of one connection. kExitTimeout is used three times in end_program: as the grace period after
// SIGTERM, then as the time left orphans get to exit before SIGKILL, then as the time after which
// the rest are given up.
constexpr auto kXvfbStart = 10s;
constexpr auto kRequestTimeout = 2s;
constexpr auto kExitTimeout = 10s;

// Text for error messages: the exit code for a normal exit, the signal's name when the process was
// killed, and otherwise the raw status number.
std::string describe_status(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// The whole request, headers and body, or nothing when it does not
// arrive in time.
std::optional<std::string> read_request(int client) {
  std::string request;
  std::size_t body_at = std::string::npos;
  std::size_t length = 0;
  const auto deadline = Clock::now() + kRequestTimeout;
  char buf[4096];
  // Polling in 50 ms slices rechecks the deadline even when the client sends nothing. A read of 0
  // (peer closed) or an error gives nothing, even if part of a request has arrived.
  while (Clock::now() < deadline) {
    pollfd p{client, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = read(client, buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    request.append(buf, static_cast<std::size_t>(n));
    // The header end is searched for only until it is found. Until then the `continue` above skips
    // the completeness check, so body_at is never npos there.
    if (body_at == std::string::npos) {
      const auto end = request.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      body_at = end + 4;
      // Only the header part is lowered, so the match ignores case. The leading "\r\n" in the
      // pattern means only a header line can match, never the request line.
      std::string lower = request.substr(0, body_at);
      std::ranges::transform(lower, lower.begin(),
                             [](unsigned char ch) { return std::tolower(ch); });
      if (const auto h = lower.find("\r\ncontent-length:"); h != std::string::npos) {
        // 17 is the length of "\r\ncontent-length:". When no digits follow, from_chars leaves
        // length at 0, so the request counts as complete at the header end.
        std::size_t at = h + 17;
        while (at < lower.size() && lower[at] == ' ') ++at;
        std::from_chars(lower.data() + at, lower.data() + lower.size(), length);
      }
    }
    // For example, headers ending at offset 100 give body_at 104. With Content-Length 5, the
    // request is returned once 109 bytes have arrived; any extra bytes stay in it.
    if (request.size() >= body_at + length) return request;
  }
  return std::nullopt;
}

// Children of this process other than `except`: the engine's helper
// processes, orphaned by the program and handed to us as subreaper.
std::vector<pid_t> own_children(pid_t except) {
  std::vector<pid_t> out;
  const pid_t self = getpid();
  std::error_code ec;
  // With the error_code form, an unreadable /proc gives an empty list instead of throwing. Entries
  // whose names are not numbers are skipped by the from_chars check below.
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename();
    pid_t pid = 0;
    if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc{}) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    std::getline(stat, text);
    // The command name sits in parentheses and may itself hold spaces or ')', so the last ')' is
    // used. The +2 skips ") " to reach the state and parent-pid fields. A process that vanished
    // gives an empty line and is skipped.
    const auto paren = text.rfind(')');
    if (paren == std::string::npos) continue;
    std::istringstream fields(text.substr(paren + 2));
    char state = 0;
    pid_t ppid = 0;
    fields >> state >> ppid;
    // `except` is the Xvfb process, also our child, which must survive every run.
    if (ppid == self && pid != except) out.push_back(pid);
  }
  return out;
}

// Ends the program (SIGTERM, SIGKILL after a time-out) unless it has been
// waited for already, then waits for the engine processes it leaves
// behind, so that the next run starts on a quiet machine. Returns the
// program's ru_maxrss in MiB.
double end_program(pid_t pid, pid_t xvfb) {
  rusage usage{};
  int status = 0;
  // wait4 with WNOHANG returns 0 only while the child still runs. A pid that was already reaped
  // returns -1, so it is not signalled, and `usage` stays zero.
  if (wait4(pid, &status, WNOHANG, &usage) == 0) kill(pid, SIGTERM);
  const auto deadline = Clock::now() + kExitTimeout;
  // The program is checked every 5 ms. After kExitTimeout it gets SIGKILL and a blocking wait,
  // which fills `usage` from the reaped child.
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  // Bounded too: whatever outlives SIGKILL by another time-out is left.
  const auto kill_at = Clock::now() + kExitTimeout;
  const auto give_up_at = kill_at + kExitTimeout;
  for (auto left = own_children(xvfb); !left.empty() && Clock::now() < give_up_at;
       left = own_children(xvfb)) {
    for (const pid_t child : left) {
      if (Clock::now() > kill_at) kill(child, SIGKILL);
      // Reaping those that have exited is needed: a zombie still lists us as its parent, so
      // without this the loop would run until give_up_at.
      waitpid(child, nullptr, WNOHANG);
    }
    std::this_thread::sleep_for(5ms);
  }
  // ru_maxrss is in kB on Linux, so 204800 gives 200.0 MiB. If the program had been reaped
  // elsewhere, this is 0.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB
}

// Reads the whole file and keeps the last `lines` lines, each indented four spaces. For example,
// 30 lines with lines = 20 start at index 10. A missing file gives an empty string.
std::string tail(const fs::path& file, std::size_t lines) {
  std::ifstream in(file);
  std::vector<std::string> all;
  for (std::string line; std::getline(in, line);) all.push_back(line);
  std::string out;
  for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
    out += "    " + all[i] + "\n";
  return out;
}

}  // namespace

// errno must still hold the failing call's error, so this is called straight after that call.
std::string errno_text(std::string_view what) {
  return std::string(what) + ": " + std::strerror(errno);
}

Result<Xvfb> Xvfb::start() {
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of Xvfb and out of later children. Xvfb gets only the
  // duplicate made below.
  if (pipe2(fds, O_CLOEXEC) != 0) return fail(errno_text("pipe"));
  const pid_t pid = fork();
  if (pid < 0) return fail(errno_text("fork"));
  if (pid == 0) {
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    // dup drops close-on-exec, so Xvfb inherits this descriptor and writes its display number to
    // it through -displayfd.
    const int out = dup(fds[1]);  // without close-on-exec
    const std::string fd = std::to_string(out);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    // When exec fails, the child exits and its pipe end closes. The parent then reads EOF and
    // reports failure instead of waiting out the deadline.
    _exit(127);
  }
  // Closing the parent's write end is what lets a dead Xvfb show up as EOF.
  close(fds[1]);
  // The object exists before the wait, so its destructor stops Xvfb on every failure return below.
  Xvfb server(pid);
  std::string number;
  const auto deadline = Clock::now() + kXvfbStart;
  char c = 0;
  while (Clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The poll time-out is the time left, at least 1 ms, so a deadline that is almost reached does
    // not spin with a zero time-out.
    if (poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 1))) <= 0) continue;
    // The number is read one byte at a time up to the newline; "99\n" gives ":99". EOF or an error
    // breaks with c not a newline, which fails the check below.
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty() || c != '\n') return fail("Xvfb did not report a display in time");
  server.display_ = ":" + number;
  return server;
}

// Setting the source's pid to -1 leaves only one object that will signal the server.
Xvfb::Xvfb(Xvfb&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), display_(std::move(other.display_)) {}

// The destructor sends SIGTERM and then waits without a time-out.
Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

Result<LoadListener> LoadListener::open(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(errno_text("socket"));
  // The socket is owned from here on, so the failure return below closes it.
  LoadListener listener(fd);
  const int one = 1;
  // SO_REUSEADDR lets the port be bound again while connections from earlier runs linger in
  // TIME_WAIT. The bind is to loopback only.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0)
    return fail(errno_text("cannot listen on 127.0.0.1:" + std::to_string(port)) +
                " (configure another with -DKESTREL_STARTUP_PROBE_PORT=<port>)");
  return listener;
}

LoadListener::LoadListener(LoadListener&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LoadListener::~LoadListener() {
  if (fd_ >= 0) close(fd_);
}

Result<LoadListener::Arrival> LoadListener::wait(pid_t program, Clock::time_point deadline,
                                                 std::string_view path,
                                                 std::string_view reply) const {
  // Every connection is answered, whatever its method or path, with a permissive CORS header. Only
  // a complete POST to `path` ends the wait. The program is checked only when a 20 ms poll finds
  // no connection.
  while (Clock::now() < deadline) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      auto request = read_request(client);
      // The arrival is stamped after the request is read and before the reply is written.
      const Clock::time_point at = Clock::now();
      const std::string answer =
          reply.empty() ? "HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Origin: *\r\n"
                          "Connection: close\r\n\r\n"
                        : "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\n"
                          "Content-Type: text/plain\r\nContent-Length: " +
                              std::to_string(reply.size()) + "\r\nConnection: close\r\n\r\n" +
                              std::string(reply);
      (void)!write(client, answer.data(), answer.size());
      // Writing to a client that has gone away gives an error rather than ending the process,
      // because Stage::set_up ignores SIGPIPE.
      close(client);
      // The trailing space makes "/ready" match only exactly, not "/ready2". The body is
      // everything after the header end.
      if (request && request->starts_with("POST " + std::string(path) + " ")) {
        const auto body_at = request->find("\r\n\r\n");
        return Arrival{at, request->substr(body_at + 4)};
      }
      continue;
    }
    int status = 0;
    // This reaps the program, so a later end() on it finds nothing to wait for and reports 0 MiB.
    if (waitpid(program, &status, WNOHANG) == program)
      return fail("the program ended before it reported to " + std::string(path) + " (" +
                  describe_status(status) + ")");
  }
  return fail("no report to " + std::string(path) + " in time");
}

Result<Run> Run::start(const Program& program, const Xvfb& xvfb) {
  // mkdtemp makes a fresh directory for each run. It holds the log and the four XDG directories,
  // and the runtime directory is set to 0700 as the XDG base-directory rules require.
  char templ[] = "/tmp/kestrel-bench-XXXXXX";
  if (!mkdtemp(templ)) return fail(errno_text("mkdtemp"));
  const fs::path home = templ;
  const fs::path log = home / "output.log";
  for (const char* dir : {"data", "cache", "config", "runtime"}) fs::create_directory(home / dir);
  fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view var = *e;
    const auto name = var.substr(0, var.find('='));
    // DISPLAY, WAYLAND_DISPLAY and every XDG_ variable are dropped, so the program sees only the
    // private display and the fresh directories set next.
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name.starts_with("XDG_")) continue;
    env.emplace_back(var);
  }
  env.push_back("DISPLAY=" + xvfb.display());
  env.push_back("XDG_DATA_HOME=" + (home / "data").string());
  env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
  env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
  env.push_back("XDG_RUNTIME_DIR=" + (home / "runtime").string());
  env.push_back("GDK_BACKEND=x11");
  env.push_back("NO_AT_BRIDGE=1");
  // WebKit's sandbox cannot run as root; only then is it switched off.
  if (geteuid() == 0) env.push_back("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1");

  // argv and envp are built before fork, so the child only calls dup2 and execve. execve takes
  // non-const pointers but does not write through them.
  std::vector<char*> argv{const_cast<char*>(program.exe.c_str())};
  for (const auto& a : program.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // O_CLOEXEC on this descriptor means only the dup2 copies, stdout and stderr, survive exec.
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return fail(errno_text("open " + log.string()));

  // The start time is taken before fork, so deadlines counted from it include the launch.
  const Clock::time_point started = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    // When exec fails, the child exits with 127, which the listener's wait reports as the program
    // ending.
    _exit(127);
  }
  // The parent's copy of the log descriptor is closed whether or not fork succeeded.
  close(out);
  if (pid < 0) return fail(errno_text("fork"));

  // Keeping Xvfb's pid lets end_program leave the server out of the orphans it kills.
  return Run(pid, xvfb.pid(), home, started);
}

Run::Run(Run&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      xvfb_(other.xvfb_),
      home_(std::move(other.home_)),
      started_(other.started_) {}

// The program is ended only while this object still owns it. The temporary directory is then
// removed, and errors are ignored.
Run::~Run() {
  if (pid_ > 0) end();
  std::error_code ec;
  if (!home_.empty()) fs::remove_all(home_, ec);
}

std::optional<double> Run::peak_mib() const {
  // Must be read before end(): afterwards pid_ is -1 and the process is gone, so the file cannot
  // be opened and the result is nullopt.
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("VmHWM:")) continue;
    // strtod skips the spaces after "VmHWM:" and stops at " kB", so "VmHWM:   512000 kB" gives
    // 500.0.
    return std::strtod(line.c_str() + 6, nullptr) / 1024.0;  // kB
  }
  return std::nullopt;
}

std::string Run::output_tail(std::size_t lines) const { return tail(home_ / "output.log", lines); }

// Swapping in -1 keeps the destructor from ending the program a second time.
double Run::end() { return end_program(std::exchange(pid_, -1), xvfb_); }

Result<Stage> Stage::set_up(int port) {
  // Engine processes orphaned by a program become ours, to be waited for.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  // SIGPIPE is ignored so that a write to a closed client fails instead of killing the driver. The
  // subreaper flag above must be set before any program starts, or its orphans go elsewhere and
  // own_children misses them.
  signal(SIGPIPE, SIG_IGN);
  // The listener is opened first, so a busy port fails before any Xvfb is started.
  auto listener = LoadListener::open(port);
  if (!listener) return std::unexpected(listener.error());
  auto xvfb = Xvfb::start();
  if (!xvfb) return std::unexpected(xvfb.error());
  return Stage{std::move(*listener), std::move(*xvfb)};
}

double median(std::vector<double> values) {
  // Sorts its own copy. For example, {3, 1, 2} gives 2, and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
  std::ranges::sort(values);
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace bench
