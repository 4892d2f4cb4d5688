/*
 * Runs the opener plugin with PROSELANE_TEST_OPENER_LOG set, so that each target ends up as a line
 * in a log file in a temporary folder. The tests compare that log with the calls they made, and
 * check that refused or failing calls answer not ok.
 */
#include <cstdlib>

#include "testing/fake_app.h"
#include "plugins/plugins.h"

namespace plugin_tests {
namespace {

class Opener : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("PROSELANE_TEST_OPENER_LOG", log.c_str(), 1); }
  void TearDown() override { ::unsetenv("PROSELANE_TEST_OPENER_LOG"); }

  FakeApp app;
  std::unique_ptr<hostkit::Plugin> opener = hostkit::plugins::make_opener_plugin();
  TempDir dir;
  // Built from dir, so it must stay declared after it: members are initialised in declaration
  // order.
  std::string log = dir / "opened.log";
};

TEST_F(Opener, UrlOutsideTheScopeIsRefused) {
  auto scopes = std::make_shared<FakeScopes>();
  scopes->url_ok = [](const std::string& url) { return url.starts_with("https://") || url.starts_with("mailto:"); };
  auto a = call(*opener, app, "open_url", {{"url", "file:///etc/passwd"}}, scopes);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.value, "Not allowed to open url file:///etc/passwd");
  EXPECT_FALSE(std::filesystem::exists(log)) << "a refused url reaches nothing";

  EXPECT_TRUE(call(*opener, app, "open_url", {{"url", "https://proselane.com/help"}}, scopes).ok);
  EXPECT_TRUE(call(*opener, app, "open_url", {{"url", "mailto:help@proselane.com"}}, scopes).ok);
  EXPECT_EQ(read_file(log), "https://proselane.com/help\nmailto:help@proselane.com\n");
}

TEST_F(Opener, RevealAndOpenPathUseTheLog) {
  write_file(dir / "book.pdf", "%PDF");
  ASSERT_TRUE(call(*opener, app, "reveal_item_in_dir", {{"path", dir / "./book.pdf"}}).ok);
  ASSERT_TRUE(hostkit::plugins::open_path_with_default_app(dir / "Shortcuts.pdf").has_value());
  // The "./" of the first path is gone from the log. Shortcuts.pdf was never written, so with the
  // log set, opening a path does not need the file.
  EXPECT_EQ(read_file(log), (dir / "book.pdf") + "\n" + (dir / "Shortcuts.pdf") + "\n");

  auto missing = call(*opener, app, "reveal_item_in_dir", {{"path", dir / "gone.pdf"}});
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.value.get<std::string>().find("No such file or directory (os error 2)"), std::string::npos);
  // A bare relative name fails although book.pdf exists in dir.
  EXPECT_FALSE(call(*opener, app, "reveal_item_in_dir", {{"path", "book.pdf"}}).ok);
}

}  // namespace
}  // namespace plugin_tests
