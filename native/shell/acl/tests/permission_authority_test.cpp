/*
 * Checks which commands a window may call and which scopes come with the permission. Some tests
 * use the program's real tables and so pin its actual permissions; another builds small tables to
 * reach cases the real ones don't have. A successful check yields the split command name, the
 * matching grants and the scopes, and a ScopeSet then answers path and URL questions from those
 * scopes.
 */
#include "hostkit/acl/permission_authority.h"

#include <gtest/gtest.h>

namespace hostkit::acl {
namespace {

using proselane::CommandGrant;
using proselane::GrantOrigin;
using proselane::PermissionTables;
using proselane::ScopeRules;

// A default PageOrigin counts as local; the remote one needs false and its URL.
const PageOrigin kLocal{};
const PageOrigin kRemote{false, "https://evil.test/page"};

struct CommandCheckCase {
  std::string_view command;
  std::string_view window;
  PageOrigin origin;
  bool allowed;
  std::size_t scopes = 0;  // when allowed
};

// Names are compared exactly: a capital letter or a trailing space is enough for a refusal, and
// window "main-2" doesn't pass for "main". Changing the program's tables may need a change to
// these rows.
TEST(PermissionAuthority, ChecksCallsAgainstTheProgramsTables) {
  PermissionAuthority authority(proselane::permission_tables());
  const CommandCheckCase cases[] = {
      {"plugin:fs|read_text_file", "main", kLocal, true, 2},  // scope 2 and the fs scope
      {"plugin:fs|read_file", "main", kLocal, true, 2},
      {"plugin:fs|mkdir", "main", kLocal, true, 2},
      {"plugin:fs|remove", "main", kLocal, true, 1},  // only the fs scope
      {"plugin:fs|read_text_file", "settings", kLocal, false},
      {"plugin:fs|read_text_file", "main-2", kLocal, false},
      {"plugin:fs|read_text_file", "main", kRemote, false},
      {"plugin:window|show", "main", kRemote, false},
      {"plugin:fs|Read_text_file", "main", kLocal, false},
      {"plugin:FS|read_text_file", "main", kLocal, false},
      {"plugin:fs|read_text_file ", "main", kLocal, false},
      {"plugin:fs|copy_file", "main", kLocal, false},
      {"plugin:os|hostname", "main", kLocal, false},
      {"plugin:opener|open_path", "main", kLocal, false},
      {"plugin:window|create", "main", kLocal, false},
      {"plugin:opener|open_url", "main", kLocal, true, 1},
      {"plugin:menu|append", "main", kLocal, true, 0},
      {"plugin:credentials|get", "main", kLocal, true, 0},
      {"plugin:credentials|set", "main", kLocal, true, 0},
      {"plugin:credentials|delete", "main", kLocal, true, 0},
      {"plugin:credentials|list", "main", kLocal, false},
      {"plugin:", "main", kLocal, false},
      {"plugin:fs", "main", kLocal, false},
  };
  for (const auto& c : cases) {
    // The window label is passed twice, as the window and as the webview, so a grant on either
    // would match here.
    auto got = authority.check(c.command, c.window, c.window, c.origin);
    if (!c.allowed) {
      ASSERT_FALSE(got.has_value()) << c.command << " from " << c.window;
      EXPECT_EQ(got.error(), "Command " + std::string(c.command) + " not allowed by ACL");
      continue;
    }
    ASSERT_TRUE(got.has_value()) << c.command << ": " << got.error();
    EXPECT_FALSE(got->app_command);
    EXPECT_EQ(got->grants.size(), 1u) << c.command;
    EXPECT_EQ(got->scopes.size(), c.scopes) << c.command;
  }
}

// Numbered scopes come before the plugin's own scope in the result.
TEST(PermissionAuthority, SplitsTheNameAndOrdersTheScopes) {
  auto tables = proselane::permission_tables();
  PermissionAuthority authority(tables);
  auto got = authority.check("plugin:fs|read_text_file", "main", "main", kLocal);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->plugin, "fs");
  EXPECT_EQ(got->command, "read_text_file");
  ASSERT_EQ(got->scopes.size(), 2u);
  EXPECT_EQ(got->scopes[0], tables.numberedScopes.at(2));
  EXPECT_EQ(got->scopes[1], tables.pluginScopes.at("fs"));
}

// Names that don't start with exactly "plugin:" count as application commands, so "plugin" and
// "Plugin:fs|copy_file" pass too. With these tables they are accepted from a remote page and an
// unlisted window, even when no such command exists, and carry no grants.
TEST(PermissionAuthority, ApplicationCommandsBypassTheTables) {
  PermissionAuthority authority(proselane::permission_tables());
  for (std::string_view name : {"generate_pdf", "set_find_enabled", "read_chapter_bundle", "x",
                                "plugin", "Plugin:fs|copy_file", "no_such_command"}) {
    auto got = authority.check(name, "other", "other", kRemote);
    ASSERT_TRUE(got.has_value()) << name;
    EXPECT_TRUE(got->app_command) << name;
    EXPECT_EQ(got->command, name);
    EXPECT_TRUE(got->grants.empty());
  }
}

// Tables beyond the program's own: webview patterns, remote grants, refusals,
// shared scope numbers and checked application commands.
TEST(PermissionAuthority, FollowsGrantPatternsOriginsAndRefusals) {
  PermissionTables tables;
  // The three grants differ in what they match on: a webview pattern, a window label, and a window
  // label with a remote address. The first two share scope number 7, to show that a shared scope
  // is not listed twice.
  tables.grants["plugin:demo|preview"] = {
      CommandGrant{{}, {"preview-*"}, GrantOrigin::local_page(), 7},
      CommandGrant{{"main"}, {}, GrantOrigin::local_page(), 7},
      CommandGrant{{"main"}, {}, GrantOrigin::remote_page("https://*.proselane.com/*"), 8},
  };
  tables.grants["plugin:demo|blocked"] = {CommandGrant{{"*"}, {}, GrantOrigin::local_page(), {}}};
  // The refusal repeats the grant above it exactly, so the refused call below shows that a refusal
  // outweighs a grant.
  tables.refusals["plugin:demo|blocked"] = {CommandGrant{{"*"}, {}, GrantOrigin::local_page(), {}}};
  ScopeRules seven, eight, plugin;
  seven.allow = {{{"path", "/seven/**"}}};
  eight.allow = {{{"path", "/eight/**"}}};
  plugin.allow = {{{"url", "https://*"}}};
  tables.numberedScopes = {{7, seven}, {8, eight}};
  tables.pluginScopes = {{"demo", plugin}};
  PermissionAuthority authority(tables);

  // The window "other" matches no grant; the webview label "preview-1" alone is enough.
  auto by_webview = authority.check("plugin:demo|preview", "other", "preview-1", kLocal);
  ASSERT_TRUE(by_webview.has_value());
  EXPECT_EQ(by_webview->grants.size(), 1u);

  // Window and webview each match one local grant, giving two grants. Both name scope 7, which
  // appears once, followed by the plugin's scope.
  auto by_window = authority.check("plugin:demo|preview", "main", "preview-2", kLocal);
  ASSERT_TRUE(by_window.has_value());
  EXPECT_EQ(by_window->grants.size(), 2u);
  EXPECT_EQ(by_window->scopes, (std::vector<ScopeRules>{seven, plugin}));  // 7 once

  // From a remote address the two local grants drop out, although the window is still "main", so
  // scope 8 replaces scope 7.
  auto remote = authority.check("plugin:demo|preview", "main", "main",
                                PageOrigin{false, "https://app.proselane.com/x"});
  ASSERT_TRUE(remote.has_value());
  EXPECT_EQ(remote->scopes, (std::vector<ScopeRules>{eight, plugin}));
  EXPECT_FALSE(authority.check("plugin:demo|preview", "main", "main",
                               PageOrigin{false, "https://evil.test/"}).has_value());
  EXPECT_FALSE(authority.check("plugin:demo|preview", "other", "other", kLocal).has_value());

  EXPECT_EQ(authority.check("plugin:demo|blocked", "main", "main", kLocal).error(),
            "Command plugin:demo|blocked not allowed by ACL");

  tables.appCommandsChecked = true;
  tables.grants["generate_pdf"] = {CommandGrant{{"main"}, {}, GrantOrigin::local_page(), {}}};
  // The changed tables need a new authority. With appCommandsChecked set, an application command
  // needs a grant like a plugin command does: "generate_pdf" passes from "main" alone, and a
  // command without a grant is refused.
  PermissionAuthority checked(tables);
  EXPECT_TRUE(checked.check("generate_pdf", "main", "main", kLocal).has_value());
  EXPECT_FALSE(checked.check("generate_pdf", "other", "other", kLocal).has_value());
  EXPECT_FALSE(checked.check("open_keyboard_shortcuts", "main", "main", kLocal).has_value());
}

TEST(PermissionAuthority, ScopeSetTestsPathsAndUrls) {
  PermissionAuthority authority(proselane::permission_tables());
  auto fs_call = authority.check("plugin:fs|read_file", "main", "main", kLocal);
  ASSERT_TRUE(fs_call.has_value());
  // Only granted paths pass; the base folders alone grant nothing.
  ScopeSet ungranted(fs_call->scopes, [](std::string_view) { return std::optional<std::string>("/home/u"); });
  // A base folder is known here but no grant lookup was given, so even "/home/u" itself is
  // refused.
  for (const char* path : {"/mnt/d/book.md", "/home/u/notes.md", "/home/u", "/tmp/x"})
    EXPECT_FALSE(ungranted.allows_path(path)) << path;
  // The second argument, the base folder lookup, is empty: the granted path passes without it. The
  // row with ".." would satisfy the prefix test as written, so its refusal depends on normalising
  // first.
  ScopeSet fs_scopes(fs_call->scopes, {}, [](std::string_view p) { return p.starts_with("/mnt/d/"); });
  EXPECT_TRUE(fs_scopes.allows_path("/mnt/d/book.md"));
  EXPECT_FALSE(fs_scopes.allows_path("/mnt/d/../e/book.md"));
  EXPECT_FALSE(fs_scopes.allows_path("/mnt/e/book.md"));

  auto open = authority.check("plugin:opener|open_url", "main", "main", kLocal);
  ASSERT_TRUE(open.has_value());
  ScopeSet opener(open->scopes, {});
  EXPECT_TRUE(opener.allows_url("https://proselane.com/docs"));
  EXPECT_TRUE(opener.allows_url("mailto:support@proselane.com"));
  EXPECT_FALSE(opener.allows_url("file:///home/u/secret.txt"));
}

}  // namespace
}  // namespace hostkit::acl
