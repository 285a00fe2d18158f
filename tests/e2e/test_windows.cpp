// The window around the application, in a real web view: moves to other
// addresses go to the desktop's handler and never show, pages of the
// application open related windows of their own, downloads land as plain
// files in the download folder, the clipboard serves the application's page,
// and documents of the private origin run no inline script.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "harness.hpp"
#include "report.hpp"

namespace {

using namespace e2e;
namespace fs = std::filesystem;

constexpr int kPort = 47813;
const std::string kReport = "http://127.0.0.1:47813";

// What a page of another origin would run if it were ever shown.
const char* kShownPage = R"(<!doctype html><script>
fetch('/shown-ran', { method: 'POST', body: location.href });
</script>)";

void write_file(const fs::path& path, const std::string& text, fs::perms perms = fs::perms{}) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
  if (perms != fs::perms{}) fs::permissions(path, perms);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A desktop of the test's own: a handler for web and mail addresses that
// writes down what it is given, and a download folder.
void prepare_desktop(const std::string& home) {
  write_file(home + "/handler.sh",
             "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + home + "/opened.txt'\n",
             fs::perms::owner_all);
  write_file(home + "/data/applications/e2e-handler.desktop",
             "[Desktop Entry]\nType=Application\nName=e2e handler\nNoDisplay=true\nExec=" + home +
                 "/handler.sh %u\nMimeType=x-scheme-handler/http;x-scheme-handler/"
                 "https;x-scheme-handler/mailto;\n");
  write_file(home + "/config/mimeapps.list",
             "[Default Applications]\nx-scheme-handler/http=e2e-handler.desktop\n"
             "x-scheme-handler/https=e2e-handler.desktop\n"
             "x-scheme-handler/mailto=e2e-handler.desktop\n");
  write_file(home + "/config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/dl\"\n");
}

// The X clipboard through xclip, which keeps owning it until another client takes it.
void own_clipboard(const std::string& display, const std::string& text) {
  FILE* in = popen(("DISPLAY=" + display + " xclip -selection clipboard -i").c_str(), "w");
  ASSERT_NE(in, nullptr);
  std::fputs(text.c_str(), in);
  pclose(in);
}
std::string read_clipboard(const std::string& display) {
  FILE* out =
      popen(("DISPLAY=" + display + " xclip -selection clipboard -o 2>/dev/null").c_str(), "r");
  if (!out) return "<no xclip>";
  std::string text;
  char buf[256];
  while (std::fgets(buf, sizeof buf, out)) text += buf;
  pclose(out);
  return text;
}

struct WindowsRun {
  std::string home;
  std::string report;
  std::string opened_report;
  bool opened_window_shown = false;
  bool opened_window_gone = false;
  bool print_dialog_shown = false;
  bool printable_dialog_shown = false;  // from an empty window its opener wrote
  std::vector<std::string> requested;
  bool shown_ran = false;
  std::string document_ran;
  std::string clipboard_after;
  int exit_code = -1;
  std::string stderr_text;
};

class Windows : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    display_ = std::make_unique<VirtualDisplay>();
    run_ = std::make_unique<WindowsRun>();
    run_->home = make_temp_dir();
    prepare_desktop(run_->home);
    own_clipboard(display_->name(), "from-the-test");

    ReportServer server(kPort, {{"/shown", kShownPage}},
                        {{"/redirect",
                          "HTTP/1.1 302 Found\r\nLocation: /shown?by=redirect\r\nContent-Length: "
                          "0\r\nConnection: close\r\n\r\n"}});
    Child child = spawn(KESTREL_OPEN_WINDOWS, child_env(display_->name(), run_->home));
    X11 x(display_->name());
    run_->opened_report = server.wait_for("/opened-report", 90s).value_or("");
    if (!run_->opened_report.empty()) {
      run_->opened_window_shown = x.find_window("Opened page", 4s).has_value();
      if (auto dialog = x.find_window("Print", 20s)) {
        run_->print_dialog_shown = true;
        x.close(*dialog);
      }
      // It closes itself after a few seconds.
      for (int i = 0; i < 100 && !run_->opened_window_gone; ++i) {
        run_->opened_window_gone = !x.find_window("Opened page", 0ms).has_value();
        std::this_thread::sleep_for(100ms);
      }
    }
    if (auto dialog = x.find_window("Print", 30s)) {
      run_->printable_dialog_shown = true;
      x.close(*dialog);
    }
    run_->report = server.wait_for("/report", 90s).value_or("");
    run_->clipboard_after = read_clipboard(display_->name());
    run_->shown_ran = server.wait_for("/shown-ran", 0ms).has_value();
    for (const char* type : {"svg", "xml", "xhtml", "txt"})
      if (server.wait_for(std::string("/document-ran-") + type, 0ms)) run_->document_ran += type;
    run_->requested = server.requested();
    if (auto window = x.find_window("Tiller Production", 10s)) x.close(*window);
    run_->exit_code = wait_exit(child, 30s).value_or(-1);
    run_->stderr_text = child.stderr_text;
  }
  static void TearDownTestSuite() {
    run_.reset();
    display_.reset();
  }

  static inline std::unique_ptr<VirtualDisplay> display_;
  static inline std::unique_ptr<WindowsRun> run_;
};

TEST_F(Windows, ReportsAndClosesWithZero) {
  ASSERT_FALSE(run_->report.empty()) << "no report; stderr:\n" << run_->stderr_text;
  EXPECT_EQ(run_->exit_code, 0) << run_->stderr_text;
}

TEST_F(Windows, ForeignAddressesNeverShowAndGoToTheDesktopsHandler) {
  const Report r(run_->report);
  for (const char* move :
       {"link", "location", "form", "redirect", "blank", "open", "mailto", "otherHost", "file"})
    EXPECT_EQ(r.text(std::string("stayed.") + move), "true") << move;
  EXPECT_FALSE(run_->shown_ran);
  // Stopped before a request left: the server saw none of the moves. (The
  // form never gets as far: the policy's form-action keeps it to 'self'.)
  for (const auto& path : run_->requested)
    EXPECT_FALSE(path.starts_with("/shown") || path.starts_with("/redirect")) << path;

  std::multiset<std::string> handed;
  std::istringstream lines(read_file(run_->home + "/opened.txt"));
  for (std::string line; std::getline(lines, line);) handed.insert(line);
  const std::multiset<std::string> expected{
      kReport + "/shown?by=link",  kReport + "/shown?by=location", kReport + "/redirect",
      kReport + "/shown?by=blank", kReport + "/shown?by=open",     "mailto:crew@example.org",
  };
  EXPECT_EQ(handed, expected) << run_->stderr_text;
}

TEST_F(Windows, OwnPageOpensARelatedWindowThatMayCallNoCommand) {
  const Report r(run_->report);
  EXPECT_EQ(r.text("openedOwn"), "true");
  EXPECT_EQ(r.text("readyFrom"), "weft://localhost");
  ASSERT_FALSE(run_->opened_report.empty()) << run_->stderr_text;
  const Report opened(run_->opened_report);
  EXPECT_EQ(opened.text("storage"), "from-the-opener");
  EXPECT_EQ(opened.text("hasOpener"), "true");
  EXPECT_EQ(opened.text("openerOrigin"), "weft://localhost");
  EXPECT_EQ(opened.text("title.ok"), "false");
  EXPECT_NE(opened.text("title.error").find("plugin:window|title"), std::string::npos)
      << opened.text("title.error");
  EXPECT_TRUE(run_->opened_window_shown);
  EXPECT_TRUE(run_->print_dialog_shown);
  // window.close() from the page closes its window.
  EXPECT_TRUE(run_->opened_window_gone);
  EXPECT_EQ(r.text("openedClosed"), "true");
}

TEST_F(Windows, AnEmptyWindowWrittenByItsOpenerPrints) {
  EXPECT_TRUE(run_->printable_dialog_shown);
}

TEST_F(Windows, DocumentsOfThePrivateOriginRunNoInlineScript) {
  ASSERT_FALSE(run_->report.empty());
  EXPECT_EQ(run_->document_ran, "");
}

TEST_F(Windows, DownloadsLandInTheDownloadFolderUnderPlainNames) {
  ASSERT_FALSE(run_->report.empty());
  std::map<std::string, std::string> files;
  const fs::path folder = run_->home + "/dl";
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored))
    files[entry.path().filename().string()] = read_file(entry.path());
  ASSERT_EQ(files.size(), 3u) << run_->stderr_text;
  ASSERT_TRUE(files.count("report.csv") && files.count("report (1).csv") && files.count("x.csv"))
      << files.begin()->first;
  EXPECT_EQ((std::set<std::string>{files["report.csv"], files["report (1).csv"]}),
            (std::set<std::string>{"first", "second"}));
  // The engine gives the name a type from the blob's; the folder part and the dot are gone.
  EXPECT_EQ(files["x.csv"], "hidden");
  EXPECT_FALSE(fs::exists(run_->home + "/.x"));
}

TEST_F(Windows, ClipboardServesTheApplicationsPage) {
  const Report r(run_->report);
  EXPECT_EQ(r.text("pasted"), "from-the-test");
  EXPECT_EQ(r.text("clipboardWritten"), "true") << r.text("clipboardError");
  EXPECT_EQ(run_->clipboard_after, "from-the-app");
}

}  // namespace
