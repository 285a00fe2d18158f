// The commands the shell carries out, against the grant and against what
// README.md says of them.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "host/permission_tables.hpp"
#include "weft/bridge.hpp"

namespace {

using Names = std::set<std::string>;

// Per group word, the commands the grant opens and those carried out.
struct Groups {
  std::map<std::string, Names> granted;
  std::map<std::string, Names> carried;
  std::size_t granted_count = 0;
  std::size_t carried_count = 0;
};

Groups groups() {
  Groups g;
  for (const auto& [key, entries] : host::build_main_window_grant().allowed) {
    const auto parsed = weft::parse_command_key(key).value();
    g.granted[std::string(parsed.group)].emplace(parsed.command);
    ++g.granted_count;
  }
  for (const weft::CarriedOutGroup& group : weft::kCarriedOutCommands) {
    for (const std::string_view command : group.commands) {
      g.carried[std::string(group.name)].emplace(command);
      ++g.carried_count;
    }
  }
  return g;
}

const Names& in(const std::map<std::string, Names>& groups, const std::string& group) {
  static const Names kNone;
  const auto found = groups.find(group);
  return found == groups.end() ? kNone : found->second;
}

TEST(CarriedOutCommands, AreAllGranted) {
  const Groups g = groups();
  for (const auto& [group, commands] : g.carried) {
    for (const std::string& command : commands) {
      EXPECT_TRUE(in(g.granted, group).contains(command))
          << "plugin:" << group << "|" << command << " is carried out but not granted";
    }
  }
}

// The README names groups in words of its own.
std::string group_of_word(std::string word) {
  static const std::map<std::string, std::string> kWords{{"application", "app"},
                                                         {"web-view", "webview"}};
  const auto found = kWords.find(word);
  return found == kWords.end() ? word : found->second;
}

template <typename F>
void for_each_match(const std::string& text, const std::regex& pattern, F f) {
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) f(*it);
}

Names quoted_names(const std::string& text) {
  static const std::regex kQuoted("`([a-z_]+)`");
  Names names;
  for_each_match(text, kQuoted, [&](const std::smatch& m) { names.insert(m[1]); });
  return names;
}

// The README's paragraph that holds `marker`, on one line.
std::string readme_paragraph(std::string_view marker) {
  std::ifstream file(KESTREL_README);
  std::stringstream text;
  text << file.rdbuf();
  const std::string all = text.str();
  const auto at = all.find(marker);
  if (at == std::string::npos) return {};
  const auto start = all.rfind("\n\n", at) + 2;
  std::string paragraph = all.substr(start, all.find("\n\n", at) - start);
  for (char& c : paragraph) {
    if (c == '\n') c = ' ';
  }
  return paragraph;
}

// "Of the <granted> built-in commands the grant opens, this shell carries out
// <carried>: <per group>. The other <rest> answer with an error saying they
// are not carried out: <per group>. ..."
TEST(CarriedOutCommands, ReadmeListsWhatTheTableHolds) {
  const Groups g = groups();
  const std::string paragraph = readme_paragraph(" built-in commands the grant opens, ");
  static const std::regex kShape(
      "Of the (\\d+) built-in commands the grant opens, this shell carries out (\\d+): (.*)\\. "
      "The other (\\d+) answer with an error saying they are not carried out: (.*?)\\. .*");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(paragraph, m, kShape)) << paragraph;
  EXPECT_EQ(std::stoul(m[1]), g.granted_count);
  EXPECT_EQ(std::stoul(m[2]), g.carried_count);
  EXPECT_EQ(std::stoul(m[4]), g.granted_count - g.carried_count);

  // Carried out: "the <group> queries `a`, `b` and `c`", or "all <n> <group> commands".
  std::map<std::string, Names> said_carried;
  const std::string carried = m[3];
  static const std::regex kQueries("the ([a-z-]+) queries ((?:`[a-z_]+`(?:, | and )?)+)");
  for_each_match(carried, kQueries, [&](const std::smatch& q) {
    said_carried[group_of_word(q[1])] = quoted_names(q[2]);
  });
  static const std::regex kAll("all (\\d+) ([a-z-]+) commands");
  for_each_match(carried, kAll, [&](const std::smatch& all) {
    const std::string group = group_of_word(all[2]);
    said_carried[group] = in(g.granted, group);
    EXPECT_EQ(std::stoul(all[1]), in(g.granted, group).size()) << group;
  });
  EXPECT_EQ(said_carried, g.carried);

  // The rest: "`a` and `b` of the <group> group", "every command of the <a>, <b> and <c> groups".
  std::map<std::string, Names> said_rest;
  const std::string rest = m[5];
  static const std::regex kSome("((?:`[a-z_]+`(?:, | and )?)+) of the ([a-z-]+) group\\b");
  for_each_match(rest, kSome, [&](const std::smatch& some) {
    said_rest[group_of_word(some[2])] = quoted_names(some[1]);
  });
  static const std::regex kEvery("every command of the (.*) groups");
  if (std::smatch every; std::regex_search(rest, every, kEvery)) {
    static const std::regex kWord("[a-z-]+");
    const std::string words = every[1];
    for_each_match(words, kWord, [&](const std::smatch& word) {
      const std::string group = group_of_word(word.str());
      if (group != "and") said_rest[group] = in(g.granted, group);
    });
  }
  std::map<std::string, Names> not_carried;
  for (const auto& [group, commands] : g.granted) {
    for (const std::string& command : commands) {
      if (!in(g.carried, group).contains(command)) not_carried[group].insert(command);
    }
  }
  EXPECT_EQ(said_rest, not_carried);
}

}  // namespace
