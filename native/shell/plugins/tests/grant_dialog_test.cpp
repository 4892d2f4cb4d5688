// What the user picks in a dialog becomes reachable by the file-system plug-in, and a picked
// folder stays reachable after a restart (a new grant store over the same file).
#include <stdlib.h>

#include <filesystem>

#include "hostkit/acl/granted_paths.h"
#include "plugins/plugins.h"
#include "testing/fake_app.h"

namespace plugin_tests {
namespace {

class GrantDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("PROSELANE_TEST_DIALOGS", answers.c_str(), 1);
    std::filesystem::create_directories(books + "/night-train");
    write_file(books + "/night-train/project.json", "{}");
    write_file(dir / "elsewhere.md", "not chosen");
    write_file(dir / "manuscript.md", "chosen");
  }
  void TearDown() override { ::unsetenv("PROSELANE_TEST_DIALOGS"); }

  // A fresh start of the program: a new store over the same file.
  void start(FakeApp& app) { app.manage(std::make_shared<hostkit::acl::GrantedPaths>(store)); }

  TempDir dir;
  std::string answers = dir / "dialogs.txt";
  std::string store = dir / "config/granted-folders.json";
  std::string books = dir / "books";
  std::unique_ptr<hostkit::Plugin> fs = hostkit::plugins::make_fs_plugin();
  std::unique_ptr<hostkit::Plugin> dialog = hostkit::plugins::make_dialog_plugin();
};

TEST_F(GrantDialog, APickedFolderIsReachableNowAndAfterARestart) {
  const std::string scene = books + "/night-train/project.json";
  {
    FakeApp app;
    start(app);
    EXPECT_EQ(call(*fs, app, "read_text_file", {{"path", scene}}).value, "forbidden path: " + scene);
    write_file(answers, books + "\n");
    auto picked = call(*dialog, app, "open", {{"directory", true}, {"title", "Select Project Location"}});
    ASSERT_EQ(picked.value, books);
    EXPECT_EQ(call(*fs, app, "read_text_file", {{"path", scene}}).value, "{}");
    EXPECT_TRUE(call(*fs, app, "write_text_file_atomic", {{"path", books + "/night-train/content/body/a/001.md"},
                                                          {"contents", "Snow."}}).ok);
  }
  FakeApp restarted;
  start(restarted);
  EXPECT_EQ(call(*fs, restarted, "read_text_file", {{"path", scene}}).value, "{}");
  EXPECT_EQ(call(*fs, restarted, "read_text_file", {{"path", dir / "elsewhere.md"}}).value,
            "forbidden path: " + (dir / "elsewhere.md"));
}

TEST_F(GrantDialog, APickedOrSavedFileIsThatFileOnlyAndACancelGrantsNothing) {
  FakeApp app;
  start(app);
  write_file(answers, "cancel\n" + (dir / "manuscript.md") + "\n" + (dir / "book.epub") + "\n");
  EXPECT_EQ(call(*dialog, app, "open", {{"directory", true}}).value, nullptr);
  EXPECT_EQ(call(*dialog, app, "open", {{"multiple", true}}).value, Json::array({dir / "manuscript.md"}));
  EXPECT_EQ(call(*dialog, app, "save", {{"defaultPath", "book.epub"}}).value, dir / "book.epub");
  EXPECT_EQ(call(*fs, app, "read_text_file", {{"path", dir / "manuscript.md"}}).value, "chosen");
  EXPECT_TRUE(call(*fs, app, "write_file_atomic", {{"path", dir / "book.epub"}, {"data", "UEs="}}).ok);
  EXPECT_EQ(read_file(dir / "book.epub"), "PK");
  EXPECT_EQ(call(*fs, app, "read_text_file", {{"path", dir / "elsewhere.md"}}).value,
            "forbidden path: " + (dir / "elsewhere.md"));
  EXPECT_EQ(call(*fs, app, "read_dir", {{"path", dir.path()}}).value, "forbidden path: " + dir.path());

  FakeApp restarted;
  start(restarted);
  EXPECT_EQ(call(*fs, restarted, "read_text_file", {{"path", dir / "manuscript.md"}}).value,
            "forbidden path: " + (dir / "manuscript.md"))
      << "a file grant is for the run it was made in";
}

}  // namespace
}  // namespace plugin_tests
