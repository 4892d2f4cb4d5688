#include "recovery.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "commands.h"
#include "core/channel_message.h"
#include "files/fingerprint.h"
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

// An entry the page could not apply goes out of the journal whole before anything can clear or
// replace it: later typing in that scene and the save after it leave it where it was kept.
TEST(EditJournal, AnEntrySetAsideOutlivesLaterWritesAndClears) {
  TempDir dir;
  FakeApp app;
  app.dirs["appData"] = dir.path.string();
  ASSERT_TRUE(call(app, "journal_write", {{"project", "/p"}, {"scene", "scene:a"}, {"html", "<p>lost words</p>"}, {"seq", 7}})->ok);
  ASSERT_TRUE(call(app, "journal_write", {{"project", "/p"}, {"scene", "scene:b"}, {"html", "<p>b</p>"}, {"seq", 8}})->ok);
  auto kept = call(app, "journal_set_aside", {{"project", "/p"}, {"scenes", Json::array({"scene:a", "scene:gone"})}});
  ASSERT_TRUE(kept->ok) << kept->value.dump();
  const std::string file = kept->value["file"].get<std::string>();
  // The next session types in that scene and saves everything.
  ASSERT_TRUE(call(app, "journal_write", {{"project", "/p"}, {"scene", "scene:a"}, {"html", "<p>new</p>"}, {"seq", 20}})->ok);
  ASSERT_TRUE(call(app, "journal_clear", {{"project", "/p"}, {"upTo", 20}})->ok);
  EXPECT_TRUE(call(app, "journal_read", {{"project", "/p"}})->value["scenes"].empty());

  std::ifstream in(file);
  std::vector<Json> records;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) records.push_back(Json::parse(line));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["project"], "/p");
  EXPECT_EQ(records[1]["scene"], "scene:a");
  EXPECT_EQ(records[1]["html"], "<p>lost words</p>");
  EXPECT_EQ(records[1]["seq"], 7);

  // A second set-aside appends; an entry held as its scene file keeps the file's copy.
  const std::filesystem::path scene = dir.path / "book" / "s.md";
  std::filesystem::create_directories(scene.parent_path());
  std::ofstream(scene) << "Once.";
  const std::string project = (dir.path / "book").string();
  ASSERT_TRUE(call(app, "journal_write", {{"project", project}, {"scene", "scene:s"}, {"seq", 30}, {"file", scene.string()},
                                          {"expect", files::content_fingerprint("Once.")}, {"fingerprint", "f"}, {"length", 9}})->ok);
  auto second = call(app, "journal_set_aside", {{"project", project}, {"scenes", Json::array({"scene:s"})}});
  ASSERT_TRUE(second->ok);
  EXPECT_NE(second->value["file"], kept->value["file"]);
  std::ifstream again(second->value["file"].get<std::string>());
  std::string all((std::istreambuf_iterator<char>(again)), {});
  EXPECT_NE(all.find("Once."), std::string::npos);
  EXPECT_TRUE(call(app, "journal_read", {{"project", project}})->value["scenes"].empty());

  EXPECT_FALSE(call(app, "journal_set_aside", {{"project", "/p"}, {"scenes", "scene:a"}})->ok);
  EXPECT_FALSE(call(app, "journal_set_aside", {{"project", "/p"}, {"scenes", Json::array({1})}})->ok);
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


// A change as the page sends it: `removed` UTF-16 units at `at` replaced by `text`.
JournalChange edit(std::int64_t seq, std::int64_t base, std::size_t at, std::size_t removed, std::string text, std::size_t length) {
  return JournalChange{seq, base, at, removed, std::move(text), length};
}

TEST(EditJournal, ABasePlusChangesRecoversTheTextAndATornLastRecordIsIgnored) {
  TempDir dir;
  const auto folder = (dir.path / "edit-journal").string();
  EditJournal journal(folder);
  // UTF-16 offsets over a text of one-, two-, three- and four-byte characters.
  ASSERT_FALSE(journal.write("/books/a", "s1", "<p>Ada — “late” 😀 end</p>", 10));
  ASSERT_FALSE(journal.change("/books/a", "s1", edit(11, 10, 3, 0, "Q", 27)));         // <p>QAda
  ASSERT_FALSE(journal.change("/books/a", "s1", edit(12, 11, 17, 2, "🐀!", 28)));       // the pictograph replaced
  ASSERT_FALSE(journal.change("/books/a", "s1", edit(13, 12, 21, 3, "", 25)));          // "end" deleted
  ASSERT_FALSE(journal.write("/books/a", "s2", "<p>x</p>", 14));
  const std::string expected = "<p>QAda — “late” 🐀! </p>";
  EXPECT_EQ(journal.read("/books/a")["s1"].html, expected);
  EXPECT_EQ(EditJournal(folder).read("/books/a")["s1"].html, expected);
  EXPECT_EQ(EditJournal(folder).read("/books/a")["s1"].seq, 13);

  // A change of another base, past the end or inside a pictograph is refused and changes nothing.
  for (auto bad : {edit(20, 12, 0, 0, "x", 26), edit(20, 13, 30, 0, "x", 26), edit(20, 13, 18, 1, "", 24),
                   edit(20, 13, 0, 0, "x", 99)})
    EXPECT_TRUE(journal.change("/books/a", "s1", bad));
  EXPECT_TRUE(journal.change("/books/a", "s9", edit(20, 0, 0, 0, "x", 1)));
  EXPECT_EQ(EditJournal(folder).read("/books/a")["s1"].html, expected);

  // The program killed in the middle of appending a change: every cut of the last record
  // recovers the text before it, never a mixture.
  ASSERT_FALSE(journal.change("/books/a", "s1", edit(21, 13, 3, 1, "Z", 25)));
  const std::string file = journal.file_of("/books/a");
  std::ifstream in(file, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t last = whole.rfind('\n', whole.size() - 2) + 1;
  for (std::size_t cut = last; cut < whole.size(); cut += 7) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
    auto torn = EditJournal(folder).read("/books/a");
    EXPECT_EQ(torn["s1"].html, expected) << "cut at " << cut;
    EXPECT_EQ(torn["s2"].html, "<p>x</p>");
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc) << whole;
  EXPECT_EQ(EditJournal(folder).read("/books/a")["s1"].html, "<p>ZAda — “late” 🐀! </p>");

  // After a torn record, the journal that reads it writes the file again before appending.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << whole.substr(0, last + 5);
  EditJournal after(folder);
  ASSERT_FALSE(after.change("/books/a", "s1", edit(30, 13, 0, 0, "A", 26)));
  EXPECT_EQ(EditJournal(folder).read("/books/a")["s1"].html, "A" + expected);
}

TEST(EditJournal, ASaveClearsTheFileButKeepsTheTextAsTheBaseOfLaterChanges) {
  TempDir dir;
  const auto folder = (dir.path / "edit-journal").string();
  EditJournal journal(folder);
  ASSERT_FALSE(journal.write("/books/a", "s1", "<p>one</p>", 10));
  ASSERT_FALSE(journal.clear("/books/a", 10));
  EXPECT_TRUE(journal.read("/books/a").empty());
  EXPECT_FALSE(std::filesystem::exists(journal.file_of("/books/a")));
  // The next change goes on from the saved text, and the file holds it whole.
  ASSERT_FALSE(journal.change("/books/a", "s1", edit(11, 10, 6, 0, " two", 14)));
  EXPECT_EQ(EditJournal(folder).read("/books/a")["s1"].html, "<p>one two</p>");
}

TEST(EditJournal, ALongLogIsWrittenAgainAsItsTexts) {
  TempDir dir;
  const auto folder = (dir.path / "edit-journal").string();
  EditJournal journal(folder);
  std::string text = "<p></p>";
  ASSERT_FALSE(journal.write("/books/a", "s1", text, 1));
  // Over a megabyte of changes to a short text: the file is written again as its text past a megabyte.
  const std::string word(1000, 'w');
  for (std::int64_t seq = 2; seq < 1300; ++seq) {
    ASSERT_FALSE(journal.change("/books/a", "s1", edit(seq, seq - 1, 3, text.size() - 7, word, 7 + word.size())));
    text = "<p>" + word + "</p>";
  }
  EXPECT_LT(std::filesystem::file_size(journal.file_of("/books/a")), (1u << 20) + 8192);
  EXPECT_EQ(EditJournal(folder).read("/books/a")["s1"].html, text);
  EXPECT_EQ(EditJournal(folder).read("/books/a")["s1"].seq, 1299);
}

TEST(EditJournal, AJournalOfTheEarlierFormIsRead) {
  TempDir dir;
  EditJournal journal((dir.path / "j").string());
  std::filesystem::create_directories(dir.path / "j");
  const std::string log = journal.file_of("/books/a");
  std::ofstream(log.substr(0, log.size() - 1)) << R"({"project":"/books/a","scenes":{"s1":{"html":"<p>kept</p>","seq":4}}})";
  EXPECT_EQ(journal.read("/books/a")["s1"].html, "<p>kept</p>");
  ASSERT_FALSE(journal.change("/books/a", "s1", edit(5, 4, 7, 0, "!", 12)));
  EXPECT_EQ(EditJournal((dir.path / "j").string()).read("/books/a")["s1"].html, "<p>kept!</p>");
}

TEST(EditJournal, TheChangeCommandAppliesOnTheWorker) {
  TempDir dir;
  FakeApp app;
  app.dirs["appData"] = dir.path.string();
  EXPECT_TRUE(call(app, "journal_write", {{"project", "/p"}, {"scene", "s"}, {"html", "<p>x</p>"}, {"seq", 7}})->ok);
  EXPECT_TRUE(call(app, "journal_change", {{"project", "/p"}, {"scene", "s"}, {"seq", 8}, {"base", 7}, {"at", 4}, {"removed", 0}, {"text", "y"}, {"length", 9}})->ok);
  EXPECT_EQ(call(app, "journal_read", {{"project", "/p"}})->value["scenes"]["s"]["html"], "<p>xy</p>");
  EXPECT_FALSE(call(app, "journal_change", {{"project", "/p"}, {"scene", "s"}, {"seq", 9}, {"base", 7}, {"at", 4}, {"removed", 0}, {"text", "y"}, {"length", 10}})->ok);
  EXPECT_FALSE(call(app, "journal_change", {{"project", "/p"}, {"scene", "s"}, {"seq", 9}, {"base", 8}, {"at", -1}, {"removed", 0}, {"text", "y"}, {"length", 10}})->ok);
}

// The page reads a scene file without its byte-order mark: the journal takes the file when the
// rest of it is what the page read, and keeps the mark in its copy; a mark alone is no match.
TEST(EditJournal, ASceneFileWithAByteOrderMarkIsTakenAsThePageReadIt) {
  TempDir dir;
  const auto book = (dir.path / "book").string();
  const auto scene_file = book + "/content/body/001--a.md";
  std::filesystem::create_directories(book + "/content/body");
  const std::string text = "---\nid: s1\n---\n\nAda.\n";
  std::ofstream(scene_file, std::ios::binary) << "\xEF\xBB\xBF" << text;
  EditJournal journal((dir.path / "j").string());
  const JournalSource base{"", "5:00000000", 5, 10, {}};
  EXPECT_TRUE(journal.write_from_file(book, "scene:s1", scene_file, files::content_fingerprint("\xEF\xBB\xBF"), base));
  ASSERT_FALSE(journal.write_from_file(book, "scene:s1", scene_file, files::content_fingerprint(text), base));
  EXPECT_EQ(EditJournal((dir.path / "j").string()).read(book)["scene:s1"].source->file, "\xEF\xBB\xBF" + text);
}

// A project folder with one scene file, and the journal's folder beside it.
struct SceneFileBook {
  TempDir dir;
  const std::string folder = (dir.path / "edit-journal").string();
  const std::string book = (dir.path / "book").string();
  const std::string scene_file = book + "/content/body/001--a.md";
  const std::string read = "---\nid: s1\n---\n\nAda — “late” 😀 end\n";
  SceneFileBook() {
    std::filesystem::create_directories(book + "/content/body");
    std::ofstream(scene_file, std::ios::binary) << read;
  }
};

TEST(EditJournal, ATextHeldAsItsSceneFileKeepsTheFileAsReadAndNeverAMixture) {
  SceneFileBook fixture;
  const auto& [dir, folder, book, scene_file, read] = fixture;
  const auto expect = files::content_fingerprint(read);
  const auto base = [](std::int64_t seq) { return JournalSource{"", "27:0badf00d", 27, seq, {}}; };

  EditJournal journal(folder);
  ASSERT_FALSE(journal.write_from_file(book, "scene:s1", scene_file, expect, base(10)));
  ASSERT_FALSE(journal.change(book, "scene:s1", edit(11, 10, 3, 0, "Q", 28)));
  ASSERT_FALSE(journal.change(book, "scene:s1", edit(12, 11, 17, 2, "🐀!", 29)));
  // Changes of another base or lengths that do not add up are refused and kept out.
  for (auto bad : {edit(20, 11, 0, 0, "x", 30), edit(20, 12, 29, 1, "", 28), edit(20, 12, 0, 0, "xy", 30)})
    EXPECT_TRUE(journal.change(book, "scene:s1", bad));

  // The save writes the scene file again: the journal holds the file as it was read.
  std::ofstream(scene_file, std::ios::binary | std::ios::trunc) << "---\nid: s1\n---\n\nQAda — “late” 🐀! end\n";
  const auto check = [&](const JournalEntry& entry, std::size_t changes, std::int64_t seq) {
    ASSERT_TRUE(entry.source);
    EXPECT_EQ(entry.html, "");
    EXPECT_EQ(entry.seq, seq);
    EXPECT_EQ(entry.source->file, read);
    EXPECT_EQ(entry.source->fingerprint, "27:0badf00d");
    EXPECT_EQ(entry.source->length, 27u);
    EXPECT_EQ(entry.source->seq, 10);
    ASSERT_EQ(entry.source->changes.size(), changes);
    const std::vector<std::string> typed = {"Q", "🐀!", "A", "B"};
    for (std::size_t i = 0; i < changes; ++i) EXPECT_EQ(entry.source->changes[i].text, typed[i]);
  };
  check(EditJournal(folder).read(book)["scene:s1"], 2, 12);

  // A file that changed since the page read it, a missing one, or one outside the project is
  // refused, and the journal keeps what it held.
  EXPECT_TRUE(journal.write_from_file(book, "scene:s1", scene_file, expect, base(13)));
  EXPECT_TRUE(journal.write_from_file(book, "scene:s1", book + "/content/body/gone.md", expect, base(13)));
  std::ofstream(dir.path / "outside.md", std::ios::binary) << read;
  EXPECT_TRUE(journal.write_from_file(book, "scene:s1", book + "/../outside.md", expect, base(13)));
  check(journal.read(book)["scene:s1"], 2, 12);
  check(EditJournal(folder).read(book)["scene:s1"], 2, 12);

  // Killed while appending a change: every cut of the last record gives the file and the changes before it.
  ASSERT_FALSE(journal.change(book, "scene:s1", edit(13, 12, 0, 0, "A", 30)));
  const std::string log = journal.file_of(book);
  std::ifstream in(log, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t last = whole.rfind('\n', whole.size() - 2) + 1;
  for (std::size_t cut = last; cut < whole.size(); cut += 7) {
    std::ofstream(log, std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
    check(EditJournal(folder).read(book)["scene:s1"], 2, 12);
  }
  // Cut inside the file's own record: nothing of the scene, never a part of it.
  const std::size_t first = whole.find('\n') + 1;
  std::ofstream(log, std::ios::binary | std::ios::trunc) << whole.substr(0, first + (last - first) / 3);
  EXPECT_TRUE(EditJournal(folder).read(book).empty());
  std::ofstream(log, std::ios::binary | std::ios::trunc) << whole;
  check(EditJournal(folder).read(book)["scene:s1"], 3, 13);

  // A save clears it; the next change puts the file and every change since the open in again.
  ASSERT_FALSE(journal.clear(book, 13));
  EXPECT_TRUE(EditJournal(folder).read(book).empty());
  ASSERT_FALSE(journal.change(book, "scene:s1", edit(14, 13, 0, 0, "B", 31)));
  check(EditJournal(folder).read(book)["scene:s1"], 4, 14);
  // A whole text written later takes its place.
  ASSERT_FALSE(journal.write(book, "scene:s1", "<p>new</p>", 15));
  EXPECT_FALSE(EditJournal(folder).read(book)["scene:s1"].source);
  EXPECT_EQ(EditJournal(folder).read(book)["scene:s1"].html, "<p>new</p>");
}

// The next program replays an entry, the page saves it and types on: its changes build on the
// entry's text at its seq, which the clear of that save keeps, for a source and a whole text alike.
TEST(EditJournal, AReplayedEntryTakesChangesAfterTheSaveThatClearedIt) {
  SceneFileBook fixture;
  const auto& [dir, folder, book, scene_file, read] = fixture;
  {
    EditJournal killed(folder);
    ASSERT_FALSE(killed.write_from_file(book, "scene:s1", scene_file, files::content_fingerprint(read), JournalSource{"", "27:0badf00d", 27, 10, {}}));
    ASSERT_FALSE(killed.change(book, "scene:s1", edit(11, 10, 3, 0, "Q", 28)));
    ASSERT_FALSE(killed.write(book, "scene:s2", "<p>Snow 😀</p>", 12));
  }
  EditJournal next(folder);
  auto entries = next.read(book);
  ASSERT_EQ(entries.size(), 2u);
  ASSERT_EQ(entries["scene:s1"].seq, 11);
  // The replay's save writes the scene file again and clears what it replayed.
  std::ofstream(scene_file, std::ios::binary | std::ios::trunc) << "---\nid: s1\n---\n\nQAda — “late” 😀 end\n";
  ASSERT_FALSE(next.clear(book, 12));
  EXPECT_TRUE(EditJournal(folder).read(book).empty());
  ASSERT_FALSE(next.change(book, "scene:s1", edit(20, 11, 0, 0, "B", 29)));
  ASSERT_FALSE(next.change(book, "scene:s2", edit(21, 12, 3, 0, "!", 15)));
  // A change of another base is refused, and the lengths are the replayed texts'.
  EXPECT_TRUE(next.change(book, "scene:s1", edit(22, 11, 0, 0, "C", 30)));
  EXPECT_TRUE(next.change(book, "scene:s2", edit(22, 21, 0, 0, "C", 17)));
  // Killed again: the file as first read, every change since, and the whole text changed.
  auto again = EditJournal(folder).read(book);
  ASSERT_TRUE(again["scene:s1"].source);
  EXPECT_EQ(again["scene:s1"].source->file, read);
  EXPECT_EQ(again["scene:s1"].seq, 20);
  ASSERT_EQ(again["scene:s1"].source->changes.size(), 2u);
  EXPECT_EQ(again["scene:s1"].source->changes[0].text, "Q");
  EXPECT_EQ(again["scene:s1"].source->changes[1].text, "B");
  EXPECT_FALSE(again["scene:s2"].source);
  EXPECT_EQ(again["scene:s2"].html, "<p>!Snow 😀</p>");
  EXPECT_EQ(again["scene:s2"].seq, 21);
}

TEST(EditJournal, TheWriteCommandTakesAScenesFileAndTheReadGivesItBack) {
  TempDir dir;
  FakeApp app;
  app.dirs["appData"] = dir.path.string();
  const auto book = (dir.path / "book").string();
  std::filesystem::create_directories(book);
  std::ofstream(book + "/a.md", std::ios::binary) << "Ada";
  const Json args = {{"project", book}, {"scene", "scene:s"}, {"seq", 7}, {"file", book + "/a.md"},
                     {"expect", files::content_fingerprint("Ada")}, {"fingerprint", "10:00000001"}, {"length", 10}};
  EXPECT_TRUE(call(app, "journal_write", args)->ok);
  EXPECT_TRUE(call(app, "journal_change", {{"project", book}, {"scene", "scene:s"}, {"seq", 8}, {"base", 7}, {"at", 3}, {"removed", 1}, {"text", "yz"}, {"length", 11}})->ok);
  EXPECT_EQ(call(app, "journal_read", {{"project", book}})->value["scenes"]["scene:s"],
            (Json{{"seq", 8},
                  {"source", {{"file", "Ada"}, {"fingerprint", "10:00000001"}, {"length", 10},
                              {"changes", Json::array({Json{{"at", 3}, {"removed", 1}, {"text", "yz"}}})}}}}));
  Json stale = args;
  stale["expect"] = "3:00000000";
  stale["seq"] = 9;
  EXPECT_FALSE(call(app, "journal_write", stale)->ok);
  stale.erase("fingerprint");
  EXPECT_FALSE(call(app, "journal_write", stale)->ok);
}

}  // namespace
}  // namespace proselane
