/*
 * Checks three layers of path matching: normalising a path as text, matching one pattern, and
 * deciding over whole scopes with deny entries and grants. The folders function stands in for the
 * system's base folders, so results don't depend on the machine. Nothing here touches the disk, so
 * the paths need not exist.
 */
#include "hostkit/acl/path_scope.h"

#include <gtest/gtest.h>

#include <map>

namespace hostkit::acl {
namespace {

std::optional<std::string> folders(std::string_view name) {
  static const std::map<std::string, std::string, std::less<>> kFolders{
      {"DOCUMENT", "/home/u/Documents"},
      {"HOME", "/home/u"},
      {"DESKTOP", "/home/u/Desktop"},
      {"TEMP", "/tmp"},
  };
  auto it = kFolders.find(name);
  if (it == kFolders.end()) return std::nullopt;
  return it->second;
}

// A ".." at the root is dropped, so "/../x" becomes "/x", but a relative path keeps the ones it
// can't cancel: "a/../../b" becomes "../b". Empty input becomes ".".
TEST(PathScope, NormalisesLexically) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"/a/./b/../c", "/a/c"}, {"/../x", "/x"},      {"/a/..", "/"},   {"/", "/"},
      {"//a//b/", "/a/b"},     {"a/../../b", "../b"}, {"", "."},        {"./a/.", "a"},
      {"/a/b/../../..", "/"},  {"../..", "../.."},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_path(c.in), c.out) << c.in;
}

TEST(PathScope, PatternsMatchAfterNormalising) {
  const struct {
    std::string_view pattern, path;
    bool matches;
  } cases[] = {
      {"$HOME/**", "/home/u", true},
      {"$HOME/**", "/home/u/", true},
      {"$HOME/**", "/home/u/novel/ch1.md", true},
      {"$HOME/**", "/home/u2/a", false},
      {"$HOME/**", "/home/user/a", false},
      {"$HOME/**", "/home/u/../user2/a", false},
      {"$HOME/**", "/home/u/a/../../u2", false},
      {"$HOME/**", "/home/u/./a/../b", true},
      {"$DOCUMENT/**", "/home/u/Documents/../.ssh/id_rsa", false},
      {"$DOCUMENT/**", "/home/u/Documents/Backups/x.zip", true},
      {"$TEMP/**", "/tmp/x", true},
      {"$TEMP/**", "/tmpx", false},
      {"$UNKNOWN/**", "/x", false},
      {"$HOME/**", "home/u/a", false},
      {"**", "/mnt/other/file", true},
      {"**", "/", true},
      {"**", "relative/x", true},
      {"/data/*.md", "/data/a.md", true},
      {"/data/*.md", "/data/sub/a.md", false},
      {"/data/**/*.md", "/data/a/b/c.md", true},
      {"/data/**/*.md", "/data/c.md", true},
      {"/data/**/*.md", "/data/c.txt", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_pattern_match(c.pattern, c.path, folders), c.matches)
        << c.pattern << " ~ " << c.path;
  }
}

TEST(PathScope, ProgramScopesTakeGrantedPathsOnly) {
  auto tables = proselane::permission_tables();
  std::vector<proselane::ScopeRules> scopes{tables.numberedScopes.at(2), tables.pluginScopes.at("fs")};
  // A plain prefix test that would accept "novel/../other/project.json" as written. That row
  // expects a refusal, so the path has to be normalised before the lookup sees it.
  GrantLookup granted = [](std::string_view p) { return p.starts_with("/home/u/Documents/novel/"); };
  const struct {
    std::string_view path;
    bool allowed;
  } cases[] = {
      {"/home/u/Documents/novel/project.json", true},
      {"/home/u/Documents/novel/../other/project.json", false},
      {"/home/u/Documents/other.md", false},
      {"/mnt/other-drive/book.md", false},
      {"/home/u/../../etc/hosts", false},
      {"/tmp/x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(path_allowed(scopes, c.path, folders, granted), c.allowed) << c.path;
  EXPECT_FALSE(path_allowed(scopes, "/home/u/Documents/novel/project.json", folders))
      << "without the grants nothing passes";
  // No scopes means no allow entry, so the path is refused.
  EXPECT_FALSE(path_allowed({}, "/tmp/x", folders, granted));
}

// Paths are normalised before both lists are tried: "/home/u/novel/../.ssh/id_rsa" becomes
// "/home/u/.ssh/id_rsa", which the allow entry for the home folder matches too, and the deny entry
// decides.
TEST(PathScope, DenyWinsAndDotDotCannotEscape) {
  proselane::ScopeRules rules;
  rules.allow = {{{"path", "$HOME/**"}}, {{"path", "$TEMP/**"}}};
  rules.deny = {{{"path", "$HOME/.ssh/**"}}};
  std::vector<proselane::ScopeRules> scopes{rules};
  const struct {
    std::string_view path;
    bool allowed;
  } cases[] = {
      {"/home/u/novel.md", true},
      {"/home/u/.ssh/id_rsa", false},
      {"/home/u/novel/../.ssh/id_rsa", false},
      {"/home/u/.ssh", false},
      {"/etc/passwd", false},
      {"/tmp/../etc/passwd", false},
      {"/home/u/../../etc/passwd", false},
      {"/tmp/draft.md", true},
  };
  for (const auto& c : cases) EXPECT_EQ(path_allowed(scopes, c.path, folders), c.allowed) << c.path;
}

}  // namespace
}  // namespace hostkit::acl
