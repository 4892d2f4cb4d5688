#include <cstdlib>

#include "testing/fake_app.h"
#include "plugins/plugins.h"

namespace plugin_tests {
namespace {

// Every test gets its own answer file, named in PROSELANE_TEST_DIALOGS.
class Dialog : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("PROSELANE_TEST_DIALOGS", answers.c_str(), 1); }
  void TearDown() override { ::unsetenv("PROSELANE_TEST_DIALOGS"); }
  void append(const std::string& line) {
    std::ofstream out(answers, std::ios::app);
    out << line << "\n";
  }
  Answer run(const std::string& command, Json args) { return call(*dialog, app, command, std::move(args)); }

  FakeApp app;
  std::unique_ptr<hostkit::Plugin> dialog = hostkit::plugins::make_dialog_plugin();
  TempDir dir;
  std::string answers = dir / "answers.txt";
};

TEST_F(Dialog, FileDialogsTakeTheNextLine) {
  append("/home/writer/Novel");
  append("/home/writer/a.md|/home/writer/b.md");
  append("cancel");
  append("/home/writer/out.pdf");
  Json filters = Json::array({{{"name", "Markdown"}, {"extensions", {"md", "txt"}}}});
  EXPECT_EQ(run("open", {{"directory", true}, {"title", "Choose"}}).value, "/home/writer/Novel");
  EXPECT_EQ(run("open", {{"multiple", true}, {"filters", filters}}).value,
            Json::array({"/home/writer/a.md", "/home/writer/b.md"}));
  auto cancelled = run("save", {{"defaultPath", "/home/writer/book.pdf"}});
  EXPECT_TRUE(cancelled.ok);
  EXPECT_TRUE(cancelled.value.is_null());
  EXPECT_EQ(run("save", Json::object()).value, "/home/writer/out.pdf");
  // No line left: cancelled.
  EXPECT_TRUE(run("open", Json::object()).value.is_null());
}

TEST_F(Dialog, LinesAppendedWhileRunningAreSeen) {
  append("/first");
  EXPECT_EQ(run("open", Json::object()).value, "/first");
  EXPECT_TRUE(run("open", Json::object()).value.is_null());
  append("/second");
  EXPECT_EQ(run("open", Json::object()).value, "/second");
}

TEST_F(Dialog, MultipleWithOnePathIsStillAList) {
  append("/only.md");
  EXPECT_EQ(run("open", {{"multiple", true}}).value, Json::array({"/only.md"}));
}

TEST_F(Dialog, MessageBoxesAnswerWithButtonLabels) {
  struct Case {
    const char* command;
    Json args;
    const char* line;
    Json expected;
  } cases[] = {
      {"ask", {{"message", "Discard?"}}, "Yes", true},
      {"ask", {{"message", "Discard?"}}, "No", false},
      {"ask", {{"message", "Discard?"}, {"okLabel", "Discard"}, {"cancelLabel", "Keep"}}, "Discard", true},
      {"ask", {{"message", "Discard?"}, {"okLabel", "Discard"}, {"cancelLabel", "Keep"}}, "Keep", false},
      {"confirm", {{"message", "Overwrite?"}, {"kind", "warning"}}, "Ok", true},
      {"confirm", {{"message", "Overwrite?"}}, "cancel", false},
      {"message", {{"message", "Saved"}, {"kind", "info"}}, "Ok", nullptr},
  };
  for (const auto& c : cases) append(c.line);
  for (const auto& c : cases) {
    auto a = run(c.command, c.args);
    EXPECT_TRUE(a.ok) << c.command << " " << c.line;
    EXPECT_EQ(a.value, c.expected) << c.command << " " << c.line;
  }
  // Nothing left: a question is answered "no".
  EXPECT_EQ(run("ask", {{"message", "Again?"}}).value, false);
}

TEST_F(Dialog, BadArgumentsConsumeNoAnswer) {
  append("Yes");
  EXPECT_FALSE(run("ask", {{"title", "no message"}}).ok);
  EXPECT_FALSE(run("open", {{"multiple", "yes"}}).ok);
  EXPECT_EQ(run("ask", {{"message", "Still there?"}}).value, true);
}

}  // namespace
}  // namespace plugin_tests
