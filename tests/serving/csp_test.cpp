/*
 * Tests merge_csp, which rewrites a policy with normalised spacing and adds hash sources to
 * script-src and style-src, and pins the host's configured policy text. Each source goes to the
 * directive its kind names. 'self' is added where it is missing. A directive that is absent but
 * needed is created at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_tables.hpp"
#include "weft/embedded.hpp"
#include "weft/serving.hpp"

namespace {

using weft::HashKind;
using weft::HashSource;

// kPage mixes a style hash and a script hash, so each source is routed by its kind, not by which
// span holds it.
constexpr HashSource kScripts[] = {{HashKind::script, "'sha256-s1'"},
                                   {HashKind::script, "'sha256-s2'"}};
constexpr HashSource kPage[] = {{HashKind::style, "'sha256-c1'"},
                                {HashKind::script, "'sha256-s3'"}};

TEST(MergeCsp, Cases) {
  // A HashSources holds the list span, then the page span. scripts has an empty page span, and
  // none has neither, so with none the policy is only rewritten.
  const weft::HashSources scripts{kScripts, {}};
  const weft::HashSources both{kScripts, kPage};
  const weft::HashSources none{};
  struct Case {
    const char* what;
    std::string policy;
    weft::HashSources sources;
    std::string merged;
  };
  // Hashes go after existing sources, list before page. When both directives are missing,
  // script-src is created before style-src.
  const std::vector<Case> cases{
      {"self present stays once", "default-src 'self'; script-src 'self'", scripts,
       "default-src 'self'; script-src 'self' 'sha256-s1' 'sha256-s2'"},
      {"self added when missing", "script-src https://cdn.example", scripts,
       "script-src https://cdn.example 'self' 'sha256-s1' 'sha256-s2'"},
      {"self in another case counts", "script-src 'SELF'", scripts,
       "script-src 'SELF' 'sha256-s1' 'sha256-s2'"},
      {"missing script-src created at the end", "default-src 'none'; img-src data:", scripts,
       "default-src 'none'; img-src data:; script-src 'self' 'sha256-s1' 'sha256-s2'"},
      {"empty policy", "", scripts, "script-src 'self' 'sha256-s1' 'sha256-s2'"},
      {"style sources join style-src, page scripts after list scripts",
       "style-src 'unsafe-inline'; script-src 'self'", both,
       "style-src 'unsafe-inline' 'self' 'sha256-c1'; "
       "script-src 'self' 'sha256-s1' 'sha256-s2' 'sha256-s3'"},
      {"missing style-src created", "script-src 'self'", both,
       "script-src 'self' 'sha256-s1' 'sha256-s2' 'sha256-s3'; style-src 'self' 'sha256-c1'"},
      {"no sources: rewritten only", "  default-src   'self' ;;script-src\t'self'  ", none,
       "default-src 'self'; script-src 'self'"},
      {"no sources: nothing created", "default-src 'self'", none, "default-src 'self'"},
      {"whitespace oddities", "\t default-src\n'self'\f;  ; script-src  'self'\r\n 'x' ;", scripts,
       "default-src 'self'; script-src 'self' 'x' 'sha256-s1' 'sha256-s2'"},
      {"directive without sources", "script-src", scripts,
       "script-src 'self' 'sha256-s1' 'sha256-s2'"},
      {"directive name ignores case", "Script-Src 'self'", scripts,
       "Script-Src 'self' 'sha256-s1' 'sha256-s2'"},
      {"only the first directive of a name takes sources", "script-src a; script-src b", scripts,
       "script-src a 'self' 'sha256-s1' 'sha256-s2'; script-src b"},
      {"script-src-elem is another directive", "script-src-elem 'self'", scripts,
       "script-src-elem 'self'; script-src 'self' 'sha256-s1' 'sha256-s2'"},
  };
  for (const auto& c : cases) EXPECT_EQ(weft::merge_csp(c.policy, c.sources), c.merged) << c.what;
}

// The one place the tests write the policy out: every other test reads it
// from the host's settings.
TEST(HostPolicy, IsTheConfiguredText) {
  EXPECT_EQ(serving_test::host_policy(),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline' "
            "https://fonts.googleapis.com; font-src 'self' https://fonts.gstatic.com; img-src "
            "'self' data: blob: https:; connect-src 'self' http: https: data: blob: ws: wss:; "
            "frame-ancestors 'none'; base-uri 'self'; form-action 'self'");
}

}  // namespace
