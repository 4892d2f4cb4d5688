#include "recovery.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "commands.h"
#include "core/channel_message.h"
#include "testing/fake_app.h"

namespace proselane {
namespace {

using hostkit::Json;
using plugin_tests::FakeApp;
using plugin_tests::RecordedReply;

std::shared_ptr<RecordedReply> call(FakeApp& app, std::string name, Json args) {
  auto reply = std::make_shared<RecordedReply>();
  hostkit::Invocation inv(app, std::move(name), std::move(args), false, {"main", "main", true, ""}, reply);
  // A command deferred to the worker is run here, as the main loop's pump runs it.
  if (hostkit::start_program_command(dispatch_command, inv)) {
    auto out = hostkit::run_deferred_work(inv);
    if (out.ok)
      inv.resolve(std::move(out.value));
    else
      inv.reject(std::move(out.value));
  }
  EXPECT_EQ(reply->count, 1);
  return reply;
}

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    path = std::filesystem::temp_directory_path() / ("recovery-test-" + std::to_string(::getpid()) + "-" +
                                                     std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

TEST(PageSession, TheOpenProjectOutlivesThePage) {
  FakeApp app;
  EXPECT_EQ(call(app, "session_reopen", Json::object())->value, Json(nullptr));
  EXPECT_TRUE(call(app, "session_open_project", {{"path", "/books/orchard"}})->ok);
  // The page that follows asks for it.
  EXPECT_EQ(call(app, "session_reopen", Json::object())->value, Json("/books/orchard"));
  EXPECT_TRUE(call(app, "session_open_project", {{"path", nullptr}})->ok);
  EXPECT_EQ(call(app, "session_reopen", Json::object())->value, Json(nullptr));
  EXPECT_FALSE(call(app, "session_open_project", {{"path", 3}})->ok);
}

TEST(EditJournal, KeepsTheNewestTextOfEachSceneOnDisk) {
  TempDir dir;
  EditJournal journal((dir.path / "edit-journal").string());
  ASSERT_FALSE(journal.write("/books/a", "s1", "<p>one</p>", 10));
  ASSERT_FALSE(journal.write("/books/a", "s1", "<p>one two</p>", 20));
  // A late write of older text is ignored.
  ASSERT_FALSE(journal.write("/books/a", "s1", "<p>stale</p>", 15));
  ASSERT_FALSE(journal.write("/books/a", "s2", "<p>other</p>", 30));
  ASSERT_FALSE(journal.write("/books/b", "s1", "<p>b</p>", 5));

  // Another process (a program started after a crash) reads the file.
  EditJournal again((dir.path / "edit-journal").string());
  auto a = again.read("/books/a");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a["s1"].html, "<p>one two</p>");
  EXPECT_EQ(a["s2"].html, "<p>other</p>");
  EXPECT_EQ(again.read("/books/b").size(), 1u);
  EXPECT_TRUE(again.read("/books/c").empty());

  // A save that covered the writes up to 20 takes s1 away; the rest stays.
  ASSERT_FALSE(again.clear("/books/a", 20));
  EXPECT_EQ(EditJournal((dir.path / "edit-journal").string()).read("/books/a").size(), 1u);
  ASSERT_FALSE(again.clear("/books/a", 30));
  EXPECT_FALSE(std::filesystem::exists(again.file_of("/books/a")));
  EXPECT_TRUE(EditJournal((dir.path / "edit-journal").string()).read("/books/a").empty());
}

TEST(EditJournal, AFileOfAnotherProjectIsNotRead) {
  TempDir dir;
  EditJournal journal((dir.path / "j").string());
  std::filesystem::create_directories(dir.path / "j");
  std::ofstream(journal.file_of("/books/a")) << R"({"project":"/books/z","scenes":{"s1":{"html":"x","seq":1}}})";
  EXPECT_TRUE(journal.read("/books/a").empty());
}

TEST(EditJournal, CommandsWriteReadAndClear) {
  TempDir dir;
  FakeApp app;
  app.dirs["appData"] = dir.path.string();
  EXPECT_TRUE(call(app, "journal_write", {{"project", "/p"}, {"scene", "s"}, {"html", "<p>x</p>"}, {"seq", 7}})->ok);
  auto read = call(app, "journal_read", {{"project", "/p"}});
  ASSERT_TRUE(read->ok);
  EXPECT_EQ(read->value["scenes"]["s"]["html"], "<p>x</p>");
  EXPECT_FALSE(call(app, "journal_write", {{"project", "/p"}, {"scene", "s"}, {"html", 1}, {"seq", 8}})->ok);
  EXPECT_TRUE(call(app, "journal_clear", {{"project", "/p"}, {"upTo", 7}})->ok);
  EXPECT_TRUE(call(app, "journal_read", {{"project", "/p"}})->value["scenes"].empty());
}

TEST(EditJournal, WritesRunOnTheWorkerNotTheMainLoop) {
  TempDir dir;
  FakeApp app;
  app.dirs["appData"] = dir.path.string();
  auto reply = std::make_shared<RecordedReply>();
  hostkit::Invocation inv(app, "journal_write", {{"project", "/p"}, {"scene", "s"}, {"html", "<p>x</p>"}, {"seq", 1}},
                          false, {"main", "main", true, ""}, reply);
  ASSERT_TRUE(hostkit::start_program_command(dispatch_command, inv));
  EXPECT_EQ(reply->count, 0);
  EXPECT_TRUE(call(app, "journal_read", {{"project", "/p"}})->value["scenes"].empty());
  EXPECT_TRUE(hostkit::run_deferred_work(inv).ok);
  EXPECT_EQ(call(app, "journal_read", {{"project", "/p"}})->value["scenes"]["s"]["html"], "<p>x</p>");
}

}  // namespace
}  // namespace proselane
