/*
 * Checks the os and path plugins through their commands, against fixed strings and what uname
 * reports. The os tests change LANG for the whole process, so their fixture saves it before each
 * test and puts it back after. The path tests need no files on disk, and only the directory lookup
 * sets up state in the fake app.
 */
#include <sys/utsname.h>

#include <cstdlib>

#include "testing/fake_app.h"
#include "plugins/plugins.h"

namespace plugin_tests {
namespace {

class Os : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied because a later setenv may invalidate the pointer from getenv. An unset
    // LANG leaves saved_lang without a value, which TearDown keeps apart from a LANG set to "".
    if (const char* l = std::getenv("LANG")) saved_lang = l;
  }
  void TearDown() override {
    if (saved_lang) ::setenv("LANG", saved_lang->c_str(), 1);
    else ::unsetenv("LANG");
  }
  FakeApp app;
  std::unique_ptr<hostkit::Plugin> os = hostkit::plugins::make_os_plugin();
  std::optional<std::string> saved_lang;
};

TEST_F(Os, InitScriptAndCommandsAgree) {
  ::setenv("LANG", "de_DE.UTF-8", 1);
  std::string script = os->init_script(app);
  const std::string head = "window.__HOSTKIT_OS__ = ";
  ASSERT_TRUE(script.starts_with(head)) << script;
  ASSERT_EQ(script.back(), ';');
  // Cutting the assignment in front and the one ";" at the end leaves bare JSON.
  Json facts = Json::parse(script.substr(head.size(), script.size() - head.size() - 1));
  struct utsname u {};
  ASSERT_EQ(::uname(&u), 0);
  // The whole object is compared, so an extra key fails too. arch is compared with itself, and
  // only the x86_64 build pins its value below.
  EXPECT_EQ(facts, Json({{"platform", "linux"},
                         {"family", "unix"},
                         {"osType", "linux"},
                         {"version", u.release},
                         {"arch", facts["arch"]},
                         {"exeExtension", ""},
                         {"locale", "de-DE"}}));
#if defined(__x86_64__)
  EXPECT_EQ(facts["arch"], "x86_64");
#endif
  std::pair<const char*, const char*> commands[] = {{"platform", "platform"}, {"family", "family"},
                                                    {"os_type", "osType"},     {"version", "version"},
                                                    {"arch", "arch"},          {"exe_extension", "exeExtension"},
                                                    {"locale", "locale"}};
  for (auto [command, key] : commands) EXPECT_EQ(call(*os, app, command, Json::object()).value, facts[key]) << command;
  EXPECT_FALSE(call(*os, app, "hostname", Json::object()).ok);
}

TEST_F(Os, LocaleFromLang) {
  // The encoding after "." and the modifier after "@" are dropped and "_" becomes "-". C, POSIX
  // and an empty value fall back to en-US, as does an unset LANG below.
  std::pair<const char*, const char*> cases[] = {
      {"en_GB.UTF-8", "en-GB"}, {"pt_BR", "pt-BR"}, {"de_AT@euro", "de-AT"}, {"C", "en-US"}, {"C.UTF-8", "en-US"},
      {"POSIX", "en-US"},       {"", "en-US"},      {"fr", "fr"}};
  for (auto [lang, expected] : cases) {
    ::setenv("LANG", lang, 1);
    EXPECT_EQ(call(*os, app, "locale", Json::object()).value, expected) << lang;
  }
  ::unsetenv("LANG");
  EXPECT_EQ(call(*os, app, "locale", Json::object()).value, "en-US");
}

class Path : public ::testing::Test {
 protected:
  FakeApp app;
  std::unique_ptr<hostkit::Plugin> path = hostkit::plugins::make_path_plugin();
  Answer run(const std::string& command, Json args) { return call(*path, app, command, std::move(args)); }
};

TEST_F(Path, JoinAndNormalize) {
  // An absolute part discards what came before it, and ".." takes away one level: "/home/w" with
  // "../x" gives "/home/x". Empty parts add nothing.
  std::pair<Json, const char*> joins[] = {
      {{"/home/w/Documents", "Proselane Backups"}, "/home/w/Documents/Proselane Backups"},
      {{"/home/w/", "a", "", "b/"}, "/home/w/a/b"},
      {{"/home/w", "../x", "./y"}, "/home/x/y"},
      {{"/ignored", "/abs", "c"}, "/abs/c"},
      {{"a", "b"}, "a/b"},
  };
  for (const auto& [parts, expected] : joins) EXPECT_EQ(run("join", {{"paths", parts}}).value, expected) << parts;

  // Going up from the root stays at the root: "/a/b/../../.." has one ".." more than it has names.
  // A relative path with nothing left is ".".
  std::pair<const char*, const char*> normals[] = {
      {"/a//b/./c/", "/a/b/c"}, {"/a/b/../../..", "/"}, {"a/../b", "b"}, {"./", "."}, {"/", "/"}};
  for (auto [in, expected] : normals) EXPECT_EQ(run("normalize", {{"path", in}}).value, expected) << in;
}

TEST_F(Path, PiecesOfAPath) {
  EXPECT_EQ(run("dirname", {{"path", "/home/w/book.tar.gz"}}).value, "/home/w");
  // The trailing slash does not count as an empty last piece, so the last name is still "w".
  EXPECT_EQ(run("dirname", {{"path", "/home/w/"}}).value, "/home");
  EXPECT_EQ(run("basename", {{"path", "/home/w/book.tar.gz"}}).value, "book.tar.gz");
  EXPECT_EQ(run("basename", {{"path", "/home/w/"}}).value, "w");
  EXPECT_EQ(run("extname", {{"path", "/home/w/book.tar.gz"}}).value, "gz");
  // A leading dot starts a hidden name, not an extension.
  EXPECT_EQ(run("extname", {{"path", "/home/w/.bashrc"}}).value, "");
  EXPECT_EQ(run("is_absolute", {{"path", "/x"}}).value, true);
  EXPECT_EQ(run("is_absolute", {{"path", "x"}}).value, false);
}

TEST_F(Path, ResolveDirectory) {
  app.dirs["document"] = "/home/w/Documents";
  EXPECT_EQ(run("resolve_directory", {{"directory", "document"}}).value, "/home/w/Documents");
  // Nothing was entered for "picture" in app.dirs, so the lookup must fail.
  auto unknown = run("resolve_directory", {{"directory", "picture"}});
  EXPECT_FALSE(unknown.ok);
  EXPECT_FALSE(run("resolve_directory", {{"directory", 6}}).ok) << "no numeric kinds";
}

}  // namespace
}  // namespace plugin_tests
