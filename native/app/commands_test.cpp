/*
 * Drives dispatch_command through a fake app and checks the recorded answer and the state left
 * behind. Each test builds its own FakeApp, and those that need menu items register them with
 * menu_state first. The telemetry flag and the environment are process-wide, so the tests that
 * touch them set them explicitly and put them back to off or unset. The generate_pdf cases all
 * fail while arguments are read, so no book is typeset here.
 */
#include "commands.h"

#include <gtest/gtest.h>

#include "testing/fake_app.h"
#include "testing/fake_window.h"
#include "app/telemetry/crash_event_filter.h"

namespace proselane {
namespace {

using hostkit::Json;
using plugin_tests::FakeApp;
using plugin_tests::RecordedReply;

using FakeItem = plugin_tests::FakeMenuItem;

// `handled` is what dispatch_command returned, kept apart from the answer because a failed command
// is still a handled one.
struct Dispatched {
  bool handled;
  std::shared_ptr<RecordedReply> reply;
};

// The reply is shared between the invocation and the caller, so it can still be inspected after
// the invocation ends with this function. `bytes` marks the call as carrying a bytes payload
// instead of named arguments.
Dispatched dispatch(FakeApp& app, std::string name, Json args, bool bytes = false) {
  auto reply = std::make_shared<RecordedReply>();
  hostkit::Invocation inv(app, std::move(name), std::move(args), bytes, {"main", "main", true, ""}, reply);
  bool handled = dispatch_command(inv);
  return {handled, reply};
}

// The returned state is the very object the app manages, so a test can swap an item before
// dispatching and read the items afterwards.
std::shared_ptr<MenuState> menu_state(FakeApp& app) {
  auto s = std::make_shared<MenuState>();
  s->duplicate_project = std::make_shared<FakeItem>("duplicate_project");
  s->find = std::make_shared<FakeItem>("find");
  s->find_and_replace = std::make_shared<FakeItem>("find_and_replace");
  app.manage(s);
  return s;
}

TEST(Dispatch, NamesMatchExactly) {
  FakeApp app;
  menu_state(app);
  // Near misses of one real name: other case, trailing space, a prefix, a suffix, and the empty
  // name. The arguments are valid, so only the name can be the cause.
  for (const char* name : {"Set_find_enabled", "set_find_enabled ", "set_find", "set_find_enabled_x", ""}) {
    auto d = dispatch(app, name, {{"enabled", true}});
    EXPECT_FALSE(d.handled) << name;
    // An unknown name must get no answer at all; an error reply here would answer a command that
    // belongs to someone else.
    EXPECT_EQ(d.reply->count, 0) << name;
  }
}

TEST(Dispatch, ArgumentsAreNotCoerced) {
  FakeApp app;
  auto state = menu_state(app);
  const std::string prefix = "invalid args `enabled` for command `set_find_enabled`: ";
  struct Case {
    Json args;
    std::string cause;   // empty: only the prefix is checked
  };
  // The string "true", the number 1 and null are all refused as booleans. Keys are case-sensitive,
  // so "Enabled" counts as a missing `enabled`.
  std::vector<Case> cases = {
      {Json::object(), "command set_find_enabled missing required key enabled"},
      {{{"enabled", "true"}}, ""},
      {{{"enabled", 1}}, ""},
      {{{"enabled", nullptr}}, ""},
      {{{"Enabled", true}}, "command set_find_enabled missing required key enabled"},
  };
  for (const auto& c : cases) {
    auto d = dispatch(app, "set_find_enabled", c.args);
    ASSERT_TRUE(d.handled);
    ASSERT_EQ(d.reply->count, 1);
    EXPECT_FALSE(d.reply->ok) << c.args.dump();
    std::string text = d.reply->value.get<std::string>();
    EXPECT_EQ(text.rfind(prefix, 0), 0u) << text;
    if (!c.cause.empty()) {
      EXPECT_EQ(text, prefix + c.cause);
    }
    // The items start disabled, so a value wrongly read as true would show here.
    EXPECT_FALSE(state->find->is_enabled());
  }
  // The same empty object as in the first case, but the bytes payload gives a different cause than
  // a missing key.
  auto bytes = dispatch(app, "set_find_enabled", Json::object(), true);
  EXPECT_EQ(bytes.reply->value,
            prefix + "command set_find_enabled expected a value for key enabled but the IPC call used a bytes payload");
}

TEST(Dispatch, MenuCommandsSetOnlyTheirItems) {
  FakeApp app;
  auto state = menu_state(app);
  auto d = dispatch(app, "set_find_enabled", {{"enabled", true}});
  EXPECT_TRUE(d.reply->ok);
  EXPECT_EQ(d.reply->value, nullptr);
  EXPECT_TRUE(state->find->is_enabled());
  EXPECT_TRUE(state->find_and_replace->is_enabled());
  EXPECT_FALSE(state->duplicate_project->is_enabled());
  // Switching the groups in opposite directions shows that neither command touches the other's
  // items.
  dispatch(app, "set_duplicate_enabled", {{"enabled", true}});
  dispatch(app, "set_find_enabled", {{"enabled", false}});
  EXPECT_FALSE(state->find->is_enabled());
  EXPECT_FALSE(state->find_and_replace->is_enabled());
  EXPECT_TRUE(state->duplicate_project->is_enabled());
}

TEST(Dispatch, FailingItemStopsBeforeTheNext) {
  FakeApp app;
  auto state = menu_state(app);
  // The `true` makes this fake refuse the change. It stands second in the list of
  // set_find_enabled, so `find` is reached before it.
  state->find_and_replace = std::make_shared<FakeItem>("find_and_replace", true);
  auto d = dispatch(app, "set_find_enabled", {{"enabled", true}});
  EXPECT_FALSE(d.reply->ok);
  EXPECT_EQ(d.reply->value, "menu item refused");
  EXPECT_TRUE(state->find->is_enabled());   // changed before the failing one
}

TEST(Dispatch, MissingMenuStateIsReported) {
  // No menu_state call here, so the app has no MenuState to find; the argument is valid and cannot
  // be the cause.
  FakeApp app;
  auto d = dispatch(app, "set_duplicate_enabled", {{"enabled", true}});
  EXPECT_FALSE(d.reply->ok);
  EXPECT_EQ(d.reply->value.get<std::string>().rfind("state not managed for field", 0), 0u);
}

TEST(Dispatch, TelemetrySwitch) {
  FakeApp app;
  // The flag is global, so it is set to a known value first; the rejected call below must leave it
  // false.
  telemetry::native_telemetry_enabled.store(false);
  EXPECT_FALSE(dispatch(app, "set_native_telemetry_enabled", Json::object()).reply->ok);
  EXPECT_FALSE(telemetry::native_telemetry_enabled.load());
  EXPECT_TRUE(dispatch(app, "set_native_telemetry_enabled", {{"enabled", true}}).reply->ok);
  EXPECT_TRUE(telemetry::native_telemetry_enabled.load());
  dispatch(app, "set_native_telemetry_enabled", {{"enabled", false}});
  EXPECT_FALSE(telemetry::native_telemetry_enabled.load());
}

TEST(Dispatch, GeneratePdfReadsBookFirstThenOutputPath) {
  FakeApp app;
  // Both keys are missing, and the answer names only `book`, which shows that it is read first.
  auto none = dispatch(app, "generate_pdf", Json::object());
  EXPECT_EQ(none.reply->value,
            "invalid args `book` for command `generate_pdf`: command generate_pdf missing required key book");
  // A title with empty chapters and parts is enough for the book reader, so the error moves on to
  // the path.
  auto no_path =
      dispatch(app, "generate_pdf", {{"book", {{"title", "T"}, {"chapters", Json::array()}, {"parts", Json::array()}}}});
  EXPECT_EQ(no_path.reply->value, "invalid args `outputPath` for command `generate_pdf`: command generate_pdf "
                                  "missing required key outputPath");
  // Here the key is present but its content is bad: the error comes from the book reader, under
  // the same prefix.
  auto no_title = dispatch(app, "generate_pdf", {{"book", Json::object()}, {"outputPath", "/tmp/x.pdf"}});
  EXPECT_EQ(no_title.reply->value, "invalid args `book` for command `generate_pdf`: missing field `title`");
}

TEST(Dispatch, WrongTypesOfEveryCommandAreOneErrorAnswer) {
  FakeApp app;
  menu_state(app);
  const Json book = {{"title", "T"}, {"chapters", Json::array()}, {"parts", Json::array()}};
  struct Case {
    std::string name;
    Json args;
    bool bytes;
    std::string error;  // ends with "…" when only the start is fixed
  };
  // One generate_pdf row has both a wrong book and a wrong path; the book's error must win. The
  // null `chapterDirname` shows that a required string does not accept null as absent.
  const std::vector<Case> cases = {
      {"read_chapter_bundle", {{"projectPath", 5}, {"chapterDirname", "c"}}, false,
       "invalid args `projectPath` for command `read_chapter_bundle`: invalid type: integer `5`, expected a string"},
      {"read_chapter_bundle", {{"projectPath", "/p"}, {"chapterDirname", nullptr}}, false,
       "invalid args `chapterDirname` for command `read_chapter_bundle`: invalid type: null, expected a string"},
      {"read_chapter_bundle", Json::object(), true,
       "invalid args `projectPath` for command `read_chapter_bundle`: command read_chapter_bundle expected a value "
       "for key projectPath but the IPC call used a bytes payload"},
      {"generate_pdf", Json::object(), true,
       "invalid args `book` for command `generate_pdf`: command generate_pdf expected a value for key book but the "
       "IPC call used a bytes payload"},
      {"generate_pdf", {{"book", book}, {"outputPath", 7}}, false,
       "invalid args `outputPath` for command `generate_pdf`: invalid type: integer `7`, expected a string"},
      {"generate_pdf", {{"book", "x"}, {"outputPath", 7}}, false, "invalid args `book` for command `generate_pdf`: …"},
      {"generate_pdf", {{"book", Json::array({1})}}, false, "invalid args `book` for command `generate_pdf`: …"},
      {"set_native_telemetry_enabled", {{"enabled", "yes"}}, false,
       "invalid args `enabled` for command `set_native_telemetry_enabled`: invalid type: string \"yes\", expected a "
       "boolean"},
      {"set_duplicate_enabled", {{"enabled", Json::array({true})}}, false,
       "invalid args `enabled` for command `set_duplicate_enabled`: invalid type: sequence, expected a boolean"},
  };
  for (const auto& c : cases) {
    auto d = dispatch(app, c.name, c.args, c.bytes);
    ASSERT_TRUE(d.handled) << c.name;
    EXPECT_EQ(d.reply->count, 1) << c.name << " " << c.args.dump();
    EXPECT_FALSE(d.reply->ok) << c.name << " " << c.args.dump();
    // These failures are plain strings, unlike a failed chapter read, which answers with an
    // object.
    ASSERT_TRUE(d.reply->value.is_string()) << d.reply->value;
    std::string text = d.reply->value.get<std::string>();
    // The ellipsis takes three bytes in UTF-8, so cutting three from the end leaves just the fixed
    // start.
    if (c.error.ends_with("…"))
      EXPECT_TRUE(text.starts_with(c.error.substr(0, c.error.size() - 3))) << text;
    else
      EXPECT_EQ(text, c.error) << c.args.dump();
  }
}

TEST(Dispatch, ChapterBundleFailureIsAnObject) {
  FakeApp app;
  // Both arguments are proper strings, so the failure comes from reading the bundle, not from the
  // argument check. The dumped text is compared, so key order matters too.
  auto d = dispatch(app, "read_chapter_bundle", {{"projectPath", "/tmp"}, {"chapterDirname", "../x"}});
  ASSERT_TRUE(d.handled);
  EXPECT_FALSE(d.reply->ok);
  EXPECT_EQ(d.reply->value.dump(),
            R"({"detail":"chapter_dirname contains path separators or traversal: ../x","kind":"invalid_path"})");
}

TEST(Dispatch, KeyboardShortcutsNeedTheReferenceFile) {
  plugin_tests::TempDir dir;
  FakeApp app;
  app.dirs["resource"] = dir.path();
  // The resource folder exists but is still empty. The unknown key `extra` is ignored: the answer
  // is about the file, not the arguments.
  auto missing = dispatch(app, "open_keyboard_shortcuts", {{"extra", 1}});
  EXPECT_FALSE(missing.reply->ok);
  EXPECT_NE(missing.reply->value.get<std::string>().find("No such file or directory"), std::string::npos);

  std::filesystem::create_directories(dir / "resources");
  // The command checks only that the path exists, so a bare header line will do as content.
  plugin_tests::write_file(dir / "resources/Proselane Keyboard Shortcuts.pdf", "%PDF-1.4\n");
  plugin_tests::TempDir log_dir;
  std::string log = log_dir / "opened.txt";
  // Set only around this dispatch, so later tests do not inherit it. The log then shows which path
  // was handed to the opener.
  setenv("PROSELANE_TEST_OPENER_LOG", log.c_str(), 1);
  auto opened = dispatch(app, "open_keyboard_shortcuts", Json::object());
  unsetenv("PROSELANE_TEST_OPENER_LOG");
  EXPECT_TRUE(opened.reply->ok) << opened.reply->value;
  EXPECT_NE(plugin_tests::read_file(log).find("Proselane Keyboard Shortcuts.pdf"), std::string::npos);
}

}  // namespace
}  // namespace proselane
