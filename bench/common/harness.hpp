#pragma once
// What the benchmarks that run the real program need: a private X server,
// a loopback end the page reports to, and runs of a program with fresh XDG
// directories whose memory is read before they are ended.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "weft/error.hpp"

namespace bench {

using Clock = std::chrono::steady_clock;

std::string errno_text(std::string_view what);

// A private X server on a display number it picks itself.
class Xvfb {
 public:
  static weft::Result<Xvfb> start();
  Xvfb(Xvfb&& other) noexcept;
  Xvfb& operator=(Xvfb&&) = delete;
  ~Xvfb();
  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] const std::string& display() const { return display_; }

 private:
  explicit Xvfb(pid_t pid) : pid_(pid) {}
  pid_t pid_ = -1;
  std::string display_;
};

// The loopback end the page posts to. Single-threaded: the driver polls it
// while it waits, so an arrival is stamped as soon as it is read.
class LoadListener {
 public:
  static weft::Result<LoadListener> open(int port);
  LoadListener(LoadListener&& other) noexcept;
  LoadListener& operator=(LoadListener&&) = delete;
  ~LoadListener();

  struct Arrival {
    Clock::time_point at;
    std::string body;
  };

  // The next POST to `path`, answered with `reply` (no content when empty);
  // an error when `program` ends first or the time runs out.
  weft::Result<Arrival> wait(pid_t program, Clock::time_point deadline, std::string_view path,
                             std::string_view reply = {}) const;

 private:
  explicit LoadListener(int fd) : fd_(fd) {}
  int fd_ = -1;
};

struct Program {
  std::string name;
  std::string exe;
  std::vector<std::string> args;
};

// One run of a program on the private display, with fresh, empty XDG data,
// cache and config directories, so that no run profits from another's web
// caches or storage. The destructor ends it if it still runs.
class Run {
 public:
  static weft::Result<Run> start(const Program& program, const Xvfb& xvfb);
  Run(Run&& other) noexcept;
  Run& operator=(Run&&) = delete;
  ~Run();

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] Clock::time_point started() const { return started_; }
  // VmHWM, the peak resident size so far, in MiB.
  [[nodiscard]] std::optional<double> peak_mib() const;
  // The last lines the program wrote, to explain a failed run.
  [[nodiscard]] std::string output_tail(std::size_t lines) const;
  // Ends the program and the engine processes it leaves; its ru_maxrss in MiB.
  double end();

 private:
  Run(pid_t pid, pid_t xvfb, std::filesystem::path home, Clock::time_point started)
      : pid_(pid), xvfb_(xvfb), home_(std::move(home)), started_(started) {}
  pid_t pid_ = -1;
  pid_t xvfb_ = -1;
  std::filesystem::path home_;
  Clock::time_point started_;
};

// What every run takes place on: the listener on `port` and a private X
// server, with this process made the reaper of the engine processes that
// the programs leave behind.
struct Stage {
  LoadListener listener;
  Xvfb xvfb;
  static weft::Result<Stage> set_up(int port);
};

double median(std::vector<double> values);

}  // namespace bench
