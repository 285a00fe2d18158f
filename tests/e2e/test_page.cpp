// Inside a real web view served by the shell: the serving rules, the
// policy, storage that outlives the process, the command bridge and its
// permission check, and many requests at once.
#include <gtest/gtest.h>

#include <memory>

#include "harness.hpp"
#include "report.hpp"

namespace {

using namespace e2e;

constexpr int kPort = 47811;

// A page of another origin that the checks page tries to show at the end.
// It never loads: the window shows only the application's own pages.
const char* kRemotePage = R"(<!doctype html><script>
fetch('/remote-ran', { method: 'POST', body: location.href });
</script>)";

// Shown in a frame of the application's page, if the policy let it load.
const char* kForeignFramePage = R"(<!doctype html><script>
fetch('/foreign-frame-ran', { method: 'POST', body: JSON.stringify({
  bridge: typeof window.__shell, channel: typeof window.webkit }) });
</script>)";

// Answers that are not pages: no content, and a file to save.
const std::map<std::string, std::string> kRawAnswers{
    {"/no-content", "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"},
    {"/download",
     "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Disposition: "
     "attachment; filename=\"saved.bin\"\r\nContent-Length: 4\r\nConnection: close\r\n\r\ndata"},
};

struct ProgramRun {
  std::string report;
  std::string still_here;  // the address shown after trying to leave
  bool remote_requested = false;
  bool remote_ran = false;
  bool framed = false;         // a page of the application ran inside a frame
  std::string foreign_framed;  // what a page of another origin saw inside the application's
  int exit_code = -1;
  std::string stderr_text;
};

// One life of the program: load the checks page, let it report, then close
// the window. `full` runs wait for every step.
ProgramRun run_once(const VirtualDisplay& display, const std::string& home, bool full) {
  ReportServer server(kPort,
                      {{"/remote.html", kRemotePage}, {"/foreign-frame.html", kForeignFramePage}},
                      kRawAnswers);
  Child child = spawn(KESTREL_OPEN_E2E, child_env(display.name(), home));
  ProgramRun run;
  auto report = server.wait_for("/report", 90s);
  run.report = report.value_or("");
  if (report && full) {
    run.still_here = server.wait_for("/still-here", 30s).value_or("");
    run.remote_ran = server.wait_for("/remote-ran", 0ms).has_value();
    for (const auto& path : server.requested())
      run.remote_requested = run.remote_requested || path.starts_with("/remote.html") ||
                             path.starts_with("/no-content") || path.starts_with("/download");
    run.framed = server.wait_for("/framed", 0ms).has_value();
    run.foreign_framed = server.wait_for("/foreign-frame-ran", 0ms).value_or("");
  }
  X11 x(display.name());
  if (auto window = x.find_window("Tiller Production", 10s)) x.close(*window);
  run.exit_code = wait_exit(child, 30s).value_or(-1);
  run.stderr_text = child.stderr_text;
  return run;
}

class Page : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = std::make_unique<VirtualDisplay>();
    const std::string home = make_temp_dir();
    first_ = std::make_unique<ProgramRun>(run_once(*display_, home, true));
    second_ = std::make_unique<ProgramRun>(run_once(*display_, home, false));
  }
  static void TearDownTestSuite() {
    first_.reset();
    second_.reset();
    display_.reset();
  }
  static Report first() { return Report(first_->report); }

  static inline std::unique_ptr<VirtualDisplay> display_;
  static inline std::unique_ptr<ProgramRun> first_;
  static inline std::unique_ptr<ProgramRun> second_;
};

TEST_F(Page, ReportsAndClosesWithZero) {
  ASSERT_FALSE(first_->report.empty()) << "no report; stderr:\n" << first_->stderr_text;
  EXPECT_EQ(first_->exit_code, 0) << first_->stderr_text;
  EXPECT_EQ(second_->exit_code, 0) << second_->stderr_text;
  EXPECT_EQ(first().text("origin"), "weft://localhost");
}

TEST_F(Page, ServingRules) {
  const Report r = first();
  struct Case {
    const char* name;
    const char* type;
    const char* head;  // start of the body
    bool policy;
  };
  const Case cases[] = {
      {"root", "text/html", "<!DOCTYPE html><html lang=\"en\"><head>", true},
      {"bare", "text/html", "<!DOCTYPE html><html lang=\"en\"><head>", true},
      {"index", "text/html", "<!DOCTYPE html>", true},
      {"query", "text/javascript", "// Runs inside the real web view", true},
      {"fragment", "text/javascript", "// Runs inside the real web view", true},
      {"trailing", "text/plain", "User-agent: *", true},
      {"escaped", "text/html", "<!DOCTYPE html>", true},
      {"project", "text/html", "<!DOCTYPE html>", true},
      {"api", "text/html", "<!DOCTYPE html>", true},
      {"post", "text/html", "<!DOCTYPE html>", true},
      {"doubled", "text/javascript", "// Runs inside", true},
      {"backslash", "text/javascript", "// Runs inside", true},
      {"headers", "text/html", "/*", true},
      {"notes", "text/html", "<img", true},
      {"favicon", "image/vnd.microsoft.icon", "", true},
      {"svg", "image/svg+xml", "<svg", true},
      {"css", "text/css", "body", true},
      {"docs", "text/html", "<!DOCTYPE html><html><head><title>docs", true},
  };
  for (const Case& c : cases) {
    const std::string at = std::string("serving.") + c.name + ".";
    SCOPED_TRACE(c.name);
    EXPECT_EQ(r.text(at + "status"), "200") << r.text(at + "error");
    EXPECT_EQ(r.text(at + "type"), c.type);
    EXPECT_EQ(r.text(at + "acao"), "weft://localhost");
    EXPECT_TRUE(r.text(at + "head").starts_with(c.head)) << r.text(at + "head");
    EXPECT_EQ(r.has(at + "csp"), c.policy);
  }
}

TEST_F(Page, PolicyLetsListedScriptsRunAndStopsOthers) {
  const Report r = first();
  EXPECT_EQ(r.text("themeInit"), "true");
  EXPECT_EQ(r.text("inlineListed"), "true");
  EXPECT_EQ(r.text("inlineUnlisted"), "false");
  const std::string policy = r.text("serving.root.csp");
  const auto script_src = policy.find("script-src 'self' 'sha256-");
  EXPECT_NE(script_src, std::string::npos) << policy;
  EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
}

TEST_F(Page, StorageWorksAndOutlivesTheProcess) {
  EXPECT_EQ(first().text("storage"), "1");
  ASSERT_FALSE(second_->report.empty()) << second_->stderr_text;
  EXPECT_EQ(Report(second_->report).text("previousRun"), "1");
}

TEST_F(Page, BridgeAnswersGrantedQueriesAndRefusesTheRest) {
  const Report r = first();
  EXPECT_EQ(r.text("bridgePresent"), "true");
  // The shell's message handler lives in a script world of its own: not
  // even the application's scripts can post to it directly.
  EXPECT_EQ(r.text("channelPresent"), "false");
  EXPECT_EQ(r.text("bridge.plugin:app|version.value"), "1.0.0");
  EXPECT_EQ(r.text("bridge.plugin:app|name.value"), "Tiller Production");
  EXPECT_EQ(r.text("bridge.plugin:app|identifier.value"), "com.kestrel.open");
  EXPECT_EQ(r.text("bridge.plugin:window|title.value"), "Tiller Production");
  EXPECT_EQ(r.text("bridge.plugin:window|is_resizable.value"), "true");
  EXPECT_EQ(r.text("bridge.plugin:window|inner_size.value.width"), "1200");
  for (const char* refused : {"plugin:window|set_title", "plugin:log|log"}) {
    const std::string at = std::string("bridge.") + refused;
    EXPECT_EQ(r.text(at + ".ok"), "false") << refused;
    EXPECT_NE(r.text(at + ".error").find(refused), std::string::npos) << r.text(at + ".error");
  }
  // Granted but not carried out by this shell: a clear error, no hang.
  EXPECT_EQ(r.text("bridge.plugin:event|listen.ok"), "false");
  EXPECT_EQ(r.text("bridge.not a key.ok"), "false");
  EXPECT_EQ(r.text("bridge.plugin:window|TITLE.ok"), "false");
  EXPECT_EQ(r.text("bridge.bigArgs.ok"), "false");
}

TEST_F(Page, CommandsReadTheirArgumentsAndAnswerJson) {
  const Report r = first();
  struct Case {
    const char* name;
    bool ok;
    const char* expected;  // a part of the value as JSON, or of the error
  };
  const Case cases[] = {
      {"labelled", true, "\"Tiller Production\""},
      {"unknownLabel", false, "no window labelled \"nope\""},
      {"labelNotText", false, "label must be a string"},
      {"labelWithNul", false, "U+0000"},
      {"argsNotObject", false, "arguments must be an object"},
      {"point", true, "{\"name\":"},
      {"pointMissingY", false, "numeric y"},
      {"pointHuge", false, "numeric x"},
      {"pointText", false, "x must be a number"},
      {"windows", true, "[\"main\"]"},
      {"webviews", true, "\"windowLabel\":\"main\""},
      {"shellVersion", true, "\"0.1.0\""},
      {"bundleType", true, "null"},
      {"notCarriedOut", false, "not carried out"},
  };
  for (const Case& c : cases) {
    const std::string at = std::string("commands.") + c.name + ".";
    SCOPED_TRACE(c.name);
    ASSERT_EQ(r.text(at + "ok"), c.ok ? "true" : "false") << r.text(at + "error");
    if (c.ok) {
      EXPECT_NE(r.text(at + "json").find(c.expected), std::string::npos) << r.text(at + "json");
    } else {
      EXPECT_NE(r.text(at + "error").find(c.expected), std::string::npos) << r.text(at + "error");
    }
  }
}

TEST_F(Page, PagesOfOtherOriginsAreNeverShown) {
  // Moves to a page, an answer with no content and a download of another
  // origin: none left the window, none reached the server, the page stayed.
  EXPECT_EQ(first_->still_here, "weft://localhost/") << first_->stderr_text;
  EXPECT_FALSE(first_->remote_requested);
  EXPECT_FALSE(first_->remote_ran);
}

TEST_F(Page, ApplicationPagesAreNeverShownInAFrame) {
  // Neither inside the hostile page nor inside one of the application's own.
  EXPECT_FALSE(first_->framed);
}

TEST_F(Page, ForeignPagesNeverRunInsideTheApplicationsPages) {
  EXPECT_EQ(first_->foreign_framed, "");
}

TEST_F(Page, BridgeOutlivesNavigationsThatLeaveThePageShown) {
  const Report r = first();
  for (const char* step : {"afterNoContent", "afterDownload"})
    EXPECT_EQ(r.text(std::string(step) + ".value"), "Tiller Production")
        << step << ": " << r.text(std::string(step) + ".error");
}

TEST_F(Page, NulInAKeyOrLabelIsRefused) {
  const Report r = first();
  EXPECT_EQ(r.text("bridge.label.value.width"), "1200");
  for (const char* call : {"nulKey", "nulLabel"})
    EXPECT_EQ(r.text(std::string("bridge.") + call + ".ok"), "false") << call;
}

TEST_F(Page, ManyRequestsAtOnceAllAnswerCorrectly) {
  const Report r = first();
  EXPECT_EQ(r.text("stress.requests"), "2700");
  EXPECT_EQ(r.text("stress.good"), "2700");
}

}  // namespace
