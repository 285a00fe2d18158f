// The start-up spine: each fatal path ends the process with 101 and its
// message, the happy path with 0, running out of memory with the standard
// abort; the context thread is what it says.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <new>

#include "host/app.hpp"
#include "host/host_settings.hpp"

namespace {

using host::StartUp;

// A start-up whose every piece is harmless; each test breaks one.
StartUp quiet_start() {
  // Starts from the production start-up so that thread creation and context building are the real
  // ones; only running the shell is replaced by a call that succeeds.
  StartUp start = StartUp::production();
  start.run_shell = [](weft::Builder, host::HostContext) -> weft::Result<void> { return {}; };
  return start;
}

// With nothing broken, program_entry returns 0 instead of exiting, so no death test is needed.
TEST(StartUp, ReturnsZeroWhenTheShellReturns) { EXPECT_EQ(host::program_entry(quiet_start()), 0); }

TEST(StartUpDeathTest, ThreadThatCannotStartEndsWith101) {
  StartUp start = quiet_start();
  // The replacement thread starter fails without ever running the body, so the context is never
  // built.
  start.run_thread = [](std::string_view, std::size_t, StartUp::Body) -> weft::Result<void> {
    return weft::fail("Resource temporarily unavailable (os error 11)");
  };
  // EXPECT_EXIT runs the statement in a child process; wrapping the call in std::exit turns
  // program_entry's return value into the child's exit code. The parentheses in the expected text
  // are escaped because the pattern is a regular expression.
  EXPECT_EXIT(std::exit(host::program_entry(start)), testing::ExitedWithCode(101),
              "thread 'main' failed fatally: unable to create thread with 8MiB stack: "
              "Resource temporarily unavailable \\(os error 11\\)");
}

TEST(StartUpDeathTest, FailingContextBuilderEndsAtOnceWithoutRunningTheShell) {
  StartUp start = quiet_start();
  start.build_context = [](host::EmbeddedWebFiles) -> host::HostContext {
    // A FatalError thrown on the context thread is reported under that thread's name, followed by
    // a second line about the context.
    throw host::FatalError("manifest table broken");
  };
  start.run_shell = [](weft::Builder, host::HostContext) -> weft::Result<void> {
    // The trailing $ in the pattern below means nothing may follow the two report lines, so a
    // "shell ran" line written after them fails the test.
    std::fputs("shell ran\n", stderr);
    return {};
  };
  EXPECT_EXIT(std::exit(host::program_entry(start)), testing::ExitedWithCode(101),
              "thread 'make weft generated context' failed fatally: manifest table broken\n"
              "the weft generated context failed fatally while being created\n$");
}

TEST(StartUpDeathTest, ShellRunErrorEndsWith101) {
  StartUp start = quiet_start();
  start.run_shell = [](weft::Builder, host::HostContext) -> weft::Result<void> {
    // An error returned by the shell is reported on the main thread, prefixed with "error while
    // running weft application: ".
    return weft::fail("cannot open display");
  };
  EXPECT_EXIT(std::exit(host::program_entry(start)), testing::ExitedWithCode(101),
              "thread 'main' failed fatally: error while running weft application: cannot open "
              "display");
}

TEST(StartUpDeathTest, WithoutStandardErrorTheExitCodeStays) {
  StartUp start = quiet_start();
  start.build_context = [](host::EmbeddedWebFiles) -> host::HostContext {
    throw host::FatalError("broken");
  };
  EXPECT_EXIT(
      {
        ::close(STDERR_FILENO);
        std::exit(host::program_entry(start));
      },
      testing::ExitedWithCode(101), "");
}

// Not a start failure: no exit code, no fatal-error report, no context line;
// the whole of standard error is the standard report of the abort.
TEST(StartUpDeathTest, RunningOutOfMemoryAbortsOnEitherThread) {
  // Each start is built in an immediately invoked lambda, so it can be const and differ from
  // quiet_start in one member only.
  const StartUp on_context_thread = [] {
    StartUp start = quiet_start();
    start.build_context = [](host::EmbeddedWebFiles) -> host::HostContext {
      // bad_alloc is not turned into a FatalError; the expectation below shows it reaching
      // std::terminate, which aborts.
      throw std::bad_alloc();
    };
    return start;
  }();
  const StartUp on_main_thread = [] {
    StartUp start = quiet_start();
    start.run_shell = [](weft::Builder, host::HostContext) -> weft::Result<void> {
      throw std::bad_alloc();
    };
    return start;
  }();
  for (const StartUp* start : {&on_context_thread, &on_main_thread}) {
    // The ^ and $ anchors require the standard terminate report to be the whole of standard error.
    // The streamed label is evaluated only when the check fails and names which thread was tested.
    EXPECT_EXIT(std::exit(host::program_entry(*start)), testing::KilledBySignal(SIGABRT),
                "^terminate called after throwing an instance of 'std::bad_alloc'\n"
                "  what\\(\\):  std::bad_alloc\n$")
        << (start == &on_context_thread ? "context thread" : "main thread");
  }
}

TEST(StartUp, ContextThreadHasItsNameAndAnEightMebibyteStack) {
  StartUp start = quiet_start();
  std::size_t stack = 0;
  // Thread names on this platform hold at most 15 characters plus the terminating null, hence 16
  // bytes here and substr(0, 15) below.
  char name[16] = {};
  // The real builder is kept so the probe can hand on to it and the start still succeeds.
  const auto build = start.build_context;
  // This lambda runs on the context thread, so pthread_self() below describes that thread; the
  // results reach the test through the captured references.
  start.build_context = [&](host::EmbeddedWebFiles files) {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), name, sizeof name);
    return build(std::move(files));
  };
  // ASSERT stops here on failure, so stack and name are only checked once the probe has actually
  // run.
  ASSERT_EQ(host::program_entry(start), 0);
  EXPECT_GE(stack, 8u * 1024 * 1024);
  // The upper bound allows the reported size to be rounded up by less than 1 MiB above the 8 MiB
  // requested.
  EXPECT_LT(stack, 9u * 1024 * 1024);
  EXPECT_EQ(std::string(name), std::string(host::kContextThreadName.substr(0, 15)));
}

}  // namespace
