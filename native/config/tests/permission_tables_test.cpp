/*
 * Checks the tables that permission_tables returns against literal expectations: who each grant is
 * for, how many commands each plug-in has, which fs commands carry scope numbers and what the
 * scopes allow. Each test builds its own tables, so none depends on another. The counts and lists
 * repeat facts from the implementation on purpose, so adding or removing a command makes a test
 * fail until its expectation is changed as well.
 */
#include "proselane/permission_tables.h"

#include <gtest/gtest.h>

#include <map>

namespace proselane {
namespace {

// Takes the text between the prefix and the bar. "plugin:" is 7 characters long, so for
// "plugin:fs|read", with the bar at 9, it copies 9 - 7 = 2 characters and gives "fs". The key must
// have both the prefix and the bar.
std::string plugin_of(const std::string& key) {
  return key.substr(7, key.find('|') - 7);
}

TEST(PermissionTables, EveryGrantIsTheMainWindowsOwnPage) {
  auto tables = permission_tables();
  ASSERT_FALSE(tables.grants.empty());
  for (const auto& [key, grants] : tables.grants) {
    // An assertion, because the lines below read grants[0].
    ASSERT_EQ(grants.size(), 1u) << key;
    EXPECT_EQ(grants[0].windowPatterns, std::vector<std::string>{"main"}) << key;
    EXPECT_TRUE(grants[0].webviewPatterns.empty()) << key;
    EXPECT_TRUE(grants[0].origin.local) << key;
  }
  // Nothing is refused by an explicit entry; a command outside the list is simply without a grant.
  EXPECT_TRUE(tables.refusals.empty());
  EXPECT_FALSE(tables.appCommandsChecked);
}

TEST(PermissionTables, GrantedCommandsPerPlugin) {
  std::map<std::string, int> count;
  // The loop refers to a member of the temporary tables, which keeps the whole temporary alive
  // until the loop ends.
  for (const auto& [key, grants] : permission_tables().grants) ++count[plugin_of(key)];
  // Comparing whole maps also catches a plug-in that was added or dropped, not just a changed
  // count.
  EXPECT_EQ(count, (std::map<std::string, int>{
                       {"app", 7},     {"credentials", 3}, {"deep-link", 1}, {"dialog", 5},
                       {"event", 4},   {"fs", 19},         {"image", 5},     {"menu", 22},
                       {"opener", 2},  {"os", 7},          {"path", 8},      {"process", 2},
                       {"resources", 1}, {"store", 14},    {"tray", 11},     {"updater", 4},
                       {"webview", 4}, {"window", 31}}));
}

TEST(PermissionTables, OnlyTheListedFsCommandsCarryScopeNumbers) {
  std::map<std::string, std::uint64_t> numbered;
  for (const auto& [key, grants] : permission_tables().grants) {
    // Commands without a number are left out, so the comparison fails if a number is missing,
    // wrong or given to an extra command.
    if (grants[0].scopeNumber) numbered[key] = *grants[0].scopeNumber;
  }
  EXPECT_EQ(numbered, (std::map<std::string, std::uint64_t>{
                          {"plugin:fs|mkdir", 1},
                          {"plugin:fs|exists", 2},
                          {"plugin:fs|read_dir", 2},
                          {"plugin:fs|read_file", 2},
                          {"plugin:fs|read_text_file", 2},
                          {"plugin:fs|read_text_file_lines", 2},
                          {"plugin:fs|read_text_file_lines_next", 2},
                          {"plugin:fs|read", 3},
                          {"plugin:fs|write", 4},
                      }));
}

TEST(PermissionTables, RefusedCommandsHaveNoGrant) {
  auto tables = permission_tables();
  // The last two cases differ in form: "Fs" shows that keys are case-sensitive, and "generate_pdf"
  // has no plug-in prefix.
  for (const char* key :
       {"plugin:fs|copy_file", "plugin:fs|stat", "plugin:fs|watch", "plugin:os|hostname",
        "plugin:opener|open_path", "plugin:deep-link|register", "plugin:app|app_hide",
        "plugin:webview|create_webview", "plugin:window|create", "plugin:window|set_title",
        "plugin:Fs|read_file", "generate_pdf"}) {
    EXPECT_FALSE(tables.grants.contains(key)) << key;
  }
  for (const char* key : {"plugin:credentials|get", "plugin:credentials|set",
                          "plugin:credentials|delete", "plugin:menu|append",
                          "plugin:window|show", "plugin:fs|write_file_atomic",
                          "plugin:fs|write_text_file_atomic", "plugin:fs|lock_project",
                          "plugin:fs|unlock_project"}) {
    EXPECT_TRUE(tables.grants.contains(key)) << key;
  }
}

TEST(PermissionTables, ScopesAllowGrantedPathsOnlyAndFourUrlKinds) {
  auto tables = permission_tables();
  // The inner braces form the object {"path": "$GRANTED"} and the outer ones the list that holds
  // it.
  const std::vector<nlohmann::json> paths{{{"path", "$GRANTED"}}};
  ASSERT_EQ(tables.numberedScopes.size(), 4u);
  for (std::uint64_t n = 1; n <= 4; ++n) {
    // at() throws if a number has no scope, so a gap between 1 and 4 fails the test too.
    EXPECT_EQ(tables.numberedScopes.at(n).allow, paths) << n;
    EXPECT_TRUE(tables.numberedScopes.at(n).deny.empty()) << n;
  }
  ASSERT_EQ(tables.pluginScopes.size(), 2u);
  EXPECT_EQ(tables.pluginScopes.at("fs").allow, paths);
  // The comparison is ordered, so rearranging the patterns in opener_rules fails here as well.
  EXPECT_EQ(tables.pluginScopes.at("opener").allow,
            (std::vector<nlohmann::json>{{{"url", "mailto:*"}},
                                         {{"url", "tel:*"}},
                                         {{"url", "http://*"}},
                                         {{"url", "https://*"}}}));
  EXPECT_TRUE(tables.pluginScopes.at("opener").deny.empty());
}

}  // namespace
}  // namespace proselane
