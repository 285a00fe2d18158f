// Inside a real web view served by the shell: the serving rules, the
// policy, storage that outlives the process, the command bridge and its
// permission check, and many requests at once.
#include <gtest/gtest.h>
#include <json-glib/json-glib.h>

#include <algorithm>
#include <atomic>

#include "harness.hpp"

namespace {

using namespace e2e;

constexpr int kPort = 47811;

// A hostile page on another origin, shown in the top frame after the
// checks: it tries the bridge, the engine's message channel, framing the
// application, and moving the top frame into it; then it goes back.
const char* kRemotePage = R"(<!doctype html><title>Tiller Production</title><script>
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
(async () => {
  let out;
  try { out = { ok: true, value: await window.__shell.invoke('plugin:window|title') }; }
  catch (e) { out = { ok: false, error: String(e && e.message || e) }; }
  out.bridgePresent = typeof window.__shell === 'object';
  out.channelPresent = typeof window.webkit === 'object';
  const frame = document.createElement('iframe');
  frame.src = 'weft://localhost/';
  document.documentElement.appendChild(frame);
  // Large posts: the engine converts each into the shell's process before
  // any check of the shell runs. One at a time, for at most 15 s.
  out.posted = 0;
  const start = Date.now();
  while (Date.now() - start < 15000 && out.posted < 200) {
    try {
      await window.webkit.messageHandlers.__weft.postMessage(new Uint8Array(1 << 20)).catch(() => {});
      out.posted++;
    } catch (e) {
      break;
    }
  }
  await sleep(3000);
  await fetch('/remote-report', { method: 'POST', body: JSON.stringify(out) });
  // A file of no known type, as a page of the private origin.
  try { location.href = 'weft://localhost/notes.md'; } catch (e) {}
  await sleep(3000);
  // The same through a redirect of this page's own server.
  location.href = '/to-notes';
  await sleep(3000);
  await fetch('/still-here', { method: 'POST', body: location.href });
  history.back();
})();
</script>)";

// Shown in a frame of the application's page, if the policy let it load.
const char* kForeignFramePage = R"(<!doctype html><script>
fetch('/foreign-frame-ran', { method: 'POST', body: JSON.stringify({
  bridge: typeof window.__shell, channel: typeof window.webkit }) });
</script>)";

// Answers that are not pages: no content, and a file to save.
const std::map<std::string, std::string> kRawAnswers{
    {"/no-content", "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"},
    {"/to-notes",
     "HTTP/1.1 302 Found\r\nLocation: weft://localhost/notes.md\r\nContent-Length: "
     "0\r\nConnection: close\r\n\r\n"},
    {"/download",
     "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Disposition: "
     "attachment; filename=\"saved.bin\"\r\nContent-Length: 4\r\nConnection: close\r\n\r\ndata"},
};

class Report {
 public:
  explicit Report(const std::string& json) : parser_(json_parser_new()) {
    GError* error = nullptr;
    if (!json_parser_load_from_data(parser_, json.c_str(), -1, &error)) {
      ADD_FAILURE() << "bad report: " << error->message;
      g_error_free(error);
    }
  }
  ~Report() { g_object_unref(parser_); }

  // "serving.root.type" → the node there, or null.
  JsonNode* at(const std::string& path) const {
    JsonNode* node = json_parser_get_root(parser_);
    std::size_t start = 0;
    while (node && start <= path.size()) {
      const auto dot = path.find('.', start);
      const std::string part = path.substr(start, dot - start);
      if (!JSON_NODE_HOLDS_OBJECT(node)) return nullptr;
      JsonObject* object = json_node_get_object(node);
      node = json_object_has_member(object, part.c_str())
                 ? json_object_get_member(object, part.c_str())
                 : nullptr;
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    return node;
  }
  std::string text(const std::string& path) const {
    JsonNode* node = at(path);
    if (!node || !JSON_NODE_HOLDS_VALUE(node)) return "<none>";
    if (json_node_get_value_type(node) == G_TYPE_STRING) return json_node_get_string(node);
    if (json_node_get_value_type(node) == G_TYPE_BOOLEAN)
      return json_node_get_boolean(node) ? "true" : "false";
    return std::to_string(json_node_get_int(node));
  }
  bool has(const std::string& path) const {
    JsonNode* node = at(path);
    return node && !JSON_NODE_HOLDS_NULL(node);
  }

 private:
  JsonParser* parser_;
};

struct ProgramRun {
  std::string report;
  std::string remote;
  std::string back;
  bool framed = false;         // a page of the application ran inside a frame
  bool notes_ran = false;      // the inline handler of an embedded non-page ran
  bool stayed = false;         // the hostile page was not replaced by a private one
  std::string foreign_framed;  // what a page of another origin saw inside the application's
  long rss_kib_at_report = 0;
  long rss_kib_peak = 0;  // after the hostile page's posts
  int exit_code = -1;
  std::string stderr_text;
};

// Samples the resident size of a process until stopped.
class MemoryWatch {
 public:
  explicit MemoryWatch(pid_t pid)
      : thread_([this, pid](std::stop_token stop) {
          while (!stop.stop_requested()) {
            peak_ = std::max(peak_.load(), resident_kib(pid));
            std::this_thread::sleep_for(200ms);
          }
        }) {}
  long peak() const { return peak_; }

 private:
  std::atomic<long> peak_{0};
  std::jthread thread_;
};

// One life of the program: load the checks page, let it report, follow it
// to the hostile page and back, then close the window. `full` runs wait for
// every step and watch the memory of the shell's process meanwhile.
ProgramRun run_once(const VirtualDisplay& display, const std::string& home, bool full) {
  ReportServer server(kPort,
                      {{"/remote.html", kRemotePage}, {"/foreign-frame.html", kForeignFramePage}},
                      kRawAnswers);
  Child child = spawn(KESTREL_OPEN_E2E, child_env(display.name(), home));
  ProgramRun run;
  auto report = server.wait_for("/report", 90s);
  run.report = report.value_or("");
  if (report && full) {
    run.rss_kib_at_report = resident_kib(child.pid);
    {
      const MemoryWatch watch(child.pid);
      run.remote = server.wait_for("/remote-report", 60s).value_or("");
      run.rss_kib_peak = watch.peak();
    }
    run.back = server.wait_for("/back-report", 30s).value_or("");
    run.framed = server.wait_for("/framed", 0ms).has_value();
    run.notes_ran = server.wait_for("/notes-ran", 0ms).has_value();
    run.stayed = server.wait_for("/still-here", 0ms).has_value();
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
    display_ = new VirtualDisplay();
    const std::string home = make_temp_dir();
    first_ = new ProgramRun(run_once(*display_, home, true));
    second_ = new ProgramRun(run_once(*display_, home, false));
  }
  static void TearDownTestSuite() {
    delete first_;
    delete second_;
    delete display_;
  }
  static Report first() { return Report(first_->report); }

  static VirtualDisplay* display_;
  static ProgramRun* first_;
  static ProgramRun* second_;
};
VirtualDisplay* Page::display_ = nullptr;
ProgramRun* Page::first_ = nullptr;
ProgramRun* Page::second_ = nullptr;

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

TEST_F(Page, RemotePageIsRefusedEvenForAGrantedCommand) {
  ASSERT_FALSE(first_->remote.empty()) << first_->stderr_text;
  const Report remote(first_->remote);
  EXPECT_EQ(remote.text("ok"), "false");
  EXPECT_EQ(remote.text("bridgePresent"), "false");
}

TEST_F(Page, RemotePageHasNoChannelToPostTo) {
  ASSERT_FALSE(first_->remote.empty());
  const Report remote(first_->remote);
  EXPECT_EQ(remote.text("channelPresent"), "false");
  EXPECT_EQ(remote.text("posted"), "0");
  // Where the posts reach the shell, this process grows by hundreds of MiB within seconds.
  const long growth_mib = (first_->rss_kib_peak - first_->rss_kib_at_report) / 1024;
  EXPECT_LT(growth_mib, 200) << "from " << first_->rss_kib_at_report / 1024 << " MiB";
}

TEST_F(Page, ApplicationPagesAreNeverShownInAFrame) {
  // Neither inside the hostile page nor inside one of the application's own.
  EXPECT_FALSE(first_->framed);
}

TEST_F(Page, ForeignPagesNeverRunInsideTheApplicationsPages) {
  EXPECT_EQ(first_->foreign_framed, "");
}

TEST_F(Page, HostilePageCannotOpenAnEmbeddedFileAsAPage) {
  // Neither by moving the top frame nor through a redirect.
  EXPECT_TRUE(first_->stayed);
  EXPECT_FALSE(first_->notes_ran);
  const Report r = first();
  EXPECT_EQ(r.text("serving.notes.type"), "text/html");
  EXPECT_TRUE(r.has("serving.notes.csp"));
}

TEST_F(Page, BridgeOutlivesNavigationsThatLeaveThePageShown) {
  const Report r = first();
  for (const char* step : {"afterNoContent", "afterDownload"})
    EXPECT_EQ(r.text(std::string(step) + ".value"), "Tiller Production")
        << step << ": " << r.text(std::string(step) + ".error");
  ASSERT_FALSE(first_->back.empty()) << "no report after going back";
  const Report back(first_->back);
  EXPECT_EQ(back.text("title.value"), "Tiller Production") << back.text("title.error");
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
