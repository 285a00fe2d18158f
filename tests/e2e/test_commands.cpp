// Every command the shell carries out, called once from the application's
// own page in a real window, and what each answer must look like.
#include <gtest/gtest.h>
#include <json-glib/json-glib.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <set>

#include "handles.hpp"
#include "harness.hpp"
#include "report.hpp"
#include "weft/bridge.hpp"

namespace {

using namespace e2e;

// Loopback port of the ReportServer that serves /calls to the page and collects its /results.
constexpr int kPort = 47812;
// Used both as the X window title to close and as the expected app name and window title.
constexpr const char* kTitle = "Tiller Production";

// Whether an answer, as parsed JSON, looks as it must.
using Check = std::function<bool(JsonNode*)>;

// True only for a present scalar of exactly this GType, so a JSON null or an absent member fails.
bool holds(JsonNode* n, GType type) {
  return n && JSON_NODE_HOLDS_VALUE(n) && json_node_get_value_type(n) == type;
}

Check text(std::string want) {
  return [want](JsonNode* n) { return holds(n, G_TYPE_STRING) && json_node_get_string(n) == want; };
}
Check text_in(std::set<std::string> allowed) {
  return [allowed](JsonNode* n) {
    return holds(n, G_TYPE_STRING) && allowed.contains(json_node_get_string(n));
  };
}
Check any_text() {
  return [](JsonNode* n) { return holds(n, G_TYPE_STRING); };
}
Check flag(bool want) {
  return [want](JsonNode* n) {
    return holds(n, G_TYPE_BOOLEAN) && static_cast<bool>(json_node_get_boolean(n)) == want;
  };
}
Check any_flag() {
  return [](JsonNode* n) { return holds(n, G_TYPE_BOOLEAN); };
}
Check null() {
  return [](JsonNode* n) { return n && JSON_NODE_HOLDS_NULL(n); };
}
// JSON numbers arrive as integers or doubles, as the page's parser made them.
Check number(double low, double high) {
  // exactly(1200) therefore passes for both 1200 and 1200.0. Strings, booleans and nulls return
  // false before the range test.
  return [low, high](JsonNode* n) {
    if (!n || !JSON_NODE_HOLDS_VALUE(n)) return false;
    double v = 0;
    if (json_node_get_value_type(n) == G_TYPE_INT64)
      v = static_cast<double>(json_node_get_int(n));
    else if (json_node_get_value_type(n) == G_TYPE_DOUBLE)
      v = json_node_get_double(n);
    else
      return false;
    return v >= low && v <= high;
  };
}
Check exactly(double v) { return number(v, v); }
Check any_number() { return number(-1e9, 1e9); }
Check either(Check a, Check b) {
  return [a, b](JsonNode* n) { return a(n) || b(n); };
}
// An object with at least these members, each as checked.
Check object(std::initializer_list<std::pair<const char*, Check>> members) {
  // Copied out of the initializer_list, whose backing array ends with this call, so the lambda can
  // keep it.
  std::vector<std::pair<std::string, Check>> all(members.begin(), members.end());
  return [all](JsonNode* n) {
    if (!n || !JSON_NODE_HOLDS_OBJECT(n)) return false;
    JsonObject* o = json_node_get_object(n);
    // Members that are not listed are ignored. A listed member that is missing fails the whole
    // object.
    for (const auto& [name, check] : all) {
      if (!json_object_has_member(o, name.c_str()) ||
          !check(json_object_get_member(o, name.c_str())))
        return false;
    }
    return true;
  };
}
// An array of `count` elements at least, each as checked.
Check list(std::size_t count, Check each) {
  return [count, each](JsonNode* n) {
    if (!n || !JSON_NODE_HOLDS_ARRAY(n)) return false;
    JsonArray* a = json_node_get_array(n);
    const guint length = json_array_get_length(a);
    // An empty array fails whenever count is 1 or more. Every element, not just the first count,
    // must pass.
    if (length < count) return false;
    for (guint i = 0; i < length; ++i)
      if (!each(json_array_get_element(a, i))) return false;
    return true;
  };
}

Check size(Check width, Check height) { return object({{"width", width}, {"height", height}}); }
Check point() { return object({{"x", any_number()}, {"y", any_number()}}); }
// The configured window's inside: 1200 × 800 at scale 1 (Xvfb).
Check inner() { return size(exactly(1200), exactly(800)); }
// The one screen of the harness's Xvfb, 1600 × 1000.
Check monitor() {
  // The name may be null or text. Size, origin and scale are fixed by the harness's single Xvfb
  // screen.
  return object({{"name", either(null(), any_text())},
                 {"size", size(exactly(1600), exactly(1000))},
                 {"position", object({{"x", exactly(0)}, {"y", exactly(0)}})},
                 {"scaleFactor", exactly(1)}});
}

// One command to call: key is sent as written, args is pasted into calls_json as raw JSON text,
// and check judges the answer's value.
struct Call {
  const char* key;
  const char* args;  // JSON text
  Check check;
};

// In calling order: the maximise toggle comes after every query of the
// window's state.
const std::vector<Call>& calls() {
  // Built once and shared by calls_json and both tests, so the calls the page makes and the keys
  // checked come from the same list.
  static const std::vector<Call> table{
      {"plugin:app|bundle_type", "null", null()},
      {"plugin:app|identifier", "null", text("com.kestrel.open")},
      {"plugin:app|name", "null", text(kTitle)},
      {"plugin:app|supports_multiple_windows", "null", flag(true)},
      {"plugin:app|version", "null", text("1.0.0")},
      {"plugin:app|weft_version", "null", text("0.1.0")},
      {"plugin:webview|get_all_webviews", "null",
       list(1, object({{"label", text("main")}, {"windowLabel", text("main")}}))},
      {"plugin:webview|webview_position", "null", object({{"x", exactly(0)}, {"y", exactly(0)}})},
      {"plugin:webview|webview_size", "null", inner()},
      {"plugin:window|activity_name", "null", null()},
      {"plugin:window|available_monitors", "null", list(1, monitor())},
      {"plugin:window|current_monitor", "null", monitor()},
      {"plugin:window|cursor_position", "null", point()},
      {"plugin:window|get_all_windows", "null", list(1, text("main"))},
      {"plugin:window|inner_position", "null", point()},
      {"plugin:window|inner_size", R"({"label":"main"})", inner()},
      {"plugin:window|is_always_on_top", "null", flag(false)},
      {"plugin:window|is_closable", "null", flag(true)},
      {"plugin:window|is_decorated", "null", flag(true)},
      {"plugin:window|is_enabled", "null", flag(true)},
      {"plugin:window|is_focused", "null", any_flag()},
      {"plugin:window|is_fullscreen", "null", flag(false)},
      {"plugin:window|is_maximizable", "null", flag(true)},
      {"plugin:window|is_maximized", "null", flag(false)},
      {"plugin:window|is_minimizable", "null", flag(true)},
      {"plugin:window|is_minimized", "null", flag(false)},
      {"plugin:window|is_resizable", "null", flag(true)},
      {"plugin:window|is_visible", "null", flag(true)},
      {"plugin:window|monitor_from_point", R"({"x":1,"y":1})", monitor()},
      {"plugin:window|outer_position", "null", point()},
      {"plugin:window|outer_size", "null", size(number(1200, 1e6), number(800, 1e6))},
      {"plugin:window|primary_monitor", "null", either(null(), monitor())},
      {"plugin:window|scale_factor", "null", exactly(1)},
      {"plugin:window|scene_identifier", "null", null()},
      {"plugin:window|theme", "null", text_in({"light", "dark"})},
      {"plugin:window|title", "null", text(kTitle)},
      {"plugin:window|internal_toggle_maximize", "null", null()},
  };
  return table;
}

// Produces e.g. [{"key":"plugin:app|bundle_type","args":null},...]. A comma goes before every
// entry but the first, because only after the first entry is json longer than "[".
std::string calls_json() {
  std::string json = "[";
  for (const Call& c : calls()) {
    if (json.size() > 1) json += ",";
    // args is neither escaped nor checked, so it must already be valid JSON text.
    json += std::string(R"({"key":")") + c.key + R"(","args":)" + c.args + "}";
  }
  return json + "]";
}

struct ProgramRun {
  std::string results;
  int exit_code = -1;
  std::string stderr_text;
};

class Commands : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The display, server and X connection are locals that last for this one run. All tests of the
    // suite share that run.
    const VirtualDisplay display;
    ReportServer server(kPort, {{"/calls", calls_json()}});
    Child child = spawn(KESTREL_OPEN_COMMANDS, child_env(display.name(), make_temp_dir()));
    run_ = std::make_unique<ProgramRun>();
    // Waits for the page's results before closing the window. On timeout results stays empty and
    // no Report is built.
    run_->results = server.wait_for("/results", 90s).value_or("");
    X11 x(display.name());
    // The WM_DELETE_WINDOW close is what should end the program. If no window shows within 10s,
    // the wait below times out and kills the child.
    if (auto window = x.find_window(kTitle, 10s)) x.close(*window);
    run_->exit_code = wait_exit(child, 30s).value_or(-1);
    run_->stderr_text = child.stderr_text;
    // results_ stays null when results is empty, so EachAnswersAsItMust fails with the child's
    // stderr instead of parsing nothing.
    if (!run_->results.empty()) results_ = std::make_unique<Report>(run_->results);
  }
  static void TearDownTestSuite() {
    results_.reset();
    run_.reset();
  }

  static inline std::unique_ptr<ProgramRun> run_;
  static inline std::unique_ptr<Report> results_;  // keyed by command key
};

TEST_F(Commands, TheTableHoldsEveryCommandCarriedOut) {
  // Needs no program run; it only compares the table with the shell's own list of carried-out
  // commands.
  std::set<std::string> carried;
  for (const auto& group : weft::kCarriedOutCommands) {
    for (const auto command : group.commands)
      carried.insert("plugin:" + std::string(group.name) + "|" + std::string(command));
  }
  std::set<std::string> called;
  // A key listed twice fails here. Set equality then demands each carried-out command exactly
  // once, with nothing extra.
  for (const Call& c : calls()) EXPECT_TRUE(called.insert(c.key).second) << c.key << " twice";
  EXPECT_EQ(called, carried);
}

TEST_F(Commands, EachAnswersAsItMust) {
  ASSERT_NE(results_, nullptr) << "no results; stderr:\n" << run_->stderr_text;
  for (const Call& c : calls()) {
    SCOPED_TRACE(c.key);
    // Command keys hold no dots, so this is one top-level member: an answer object with ok, error
    // and value.
    JsonNode* node = results_->at(c.key);
    if (!node || !JSON_NODE_HOLDS_OBJECT(node)) {
      ADD_FAILURE() << "not called";
      continue;
    }
    JsonObject* answer = json_node_get_object(node);
    // A missing ok counts as false, so a malformed answer is reported with its error text, or with
    // an empty one.
    if (!json_object_get_boolean_member_with_default(answer, "ok", false)) {
      ADD_FAILURE() << json_object_get_string_member_with_default(answer, "error", "");
      continue;
    }
    JsonNode* value = json_object_get_member(answer, "value");
    // Compact JSON of the value for the failure message, or "(absent)". An absent value reaches
    // check as null and fails every Check, null() included.
    const weft::Owned<gchar> shown(value ? json_to_string(value, false) : g_strdup("(absent)"));
    EXPECT_TRUE(c.check(value)) << shown.get();
  }
}

// A value of -1 means the child did not end within 30s and was killed.
TEST_F(Commands, ClosingTheWindowEndsWithZero) {
  EXPECT_EQ(run_->exit_code, 0) << run_->stderr_text;
}

}  // namespace
