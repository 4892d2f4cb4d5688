/*
 * Exercises GrantedPaths against a real temporary directory: which paths a grant covers, what is
 * written to the store and what a second object reads back from it. Tests that build a second
 * GrantedPaths on the same store path stand for a new start of the program. Paths such as
 * /home/u/Books need not exist on disk, because the tests that use them compare text only. The
 * last test connects the grants to the "$GRANTED" pattern through a lookup function.
 */
#include "hostkit/acl/granted_paths.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "hostkit/acl/path_scope.h"

namespace hostkit::acl {
namespace {

namespace fs = std::filesystem;

class Granted : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the template has to be a writable string, and
    // the same string holds the real name afterwards.
    std::string pattern = (fs::temp_directory_path() / "granted-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // Grants resolve symbolic links, and the tests compare the resulting folders as text. Without
    // canonical here, a temporary directory reached through a link would make those comparisons
    // fail.
    dir_ = fs::canonical(pattern).string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const std::string& rel) const { return dir_ + "/" + rel; }
  std::string store() const { return at("config/granted-folders.json"); }
  std::string dir_;
};

// Nested grants are resolved to the longest match: a file under night-train has night-train as its
// root although Books covers it too. A path is normalised first, so "night-train/../other//x.md"
// belongs to Books as "other/x.md". A file grant reports its parent as the folder with single_file
// set, yet covers neither that parent nor a neighbouring file.
TEST_F(Granted, TheLongestGrantedFolderHoldingThePathIsItsRoot) {
  GrantedPaths grants;
  grants.add_own_folder("/home/u/.local/share/com.proselane.app");
  ASSERT_TRUE(grants.grant_folder("/home/u/Books"));
  // The trailing slash is deliberate input: the expected root below has none.
  ASSERT_TRUE(grants.grant_folder("/home/u/Books/night-train/"));
  grants.grant_file("/srv/in/novel.docx");
  struct Case {
    std::string path;
    std::optional<GrantedRoot> root;
  } cases[] = {
      {"/home/u/Books/night-train/content/body/one/001.md",
       GrantedRoot{"/home/u/Books/night-train", "content/body/one/001.md", false}},
      {"/home/u/Books/night-train", GrantedRoot{"/home/u/Books/night-train", "", false}},
      {"/home/u/Books/other/x.md", GrantedRoot{"/home/u/Books", "other/x.md", false}},
      {"/home/u/Books/night-train/../other//x.md", GrantedRoot{"/home/u/Books", "other/x.md", false}},
      {"/home/u/.local/share/com.proselane.app/ornaments/a.svg",
       GrantedRoot{"/home/u/.local/share/com.proselane.app", "ornaments/a.svg", false}},
      {"/srv/in/novel.docx", GrantedRoot{"/srv/in", "novel.docx", true}},
      {"/home/u/Books2/x", std::nullopt},
      {"/home/u/Books/../.ssh/id_rsa", std::nullopt},
      {"/home/u", std::nullopt},
      {"/srv/in/other.docx", std::nullopt},
      {"/srv/in", std::nullopt},
      {"relative/x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto root = grants.root_of(c.path);
    ASSERT_EQ(root.has_value(), c.root.has_value()) << c.path;
    if (!root) continue;
    EXPECT_EQ(root->folder, c.root->folder) << c.path;
    EXPECT_EQ(root->relative, c.root->relative) << c.path;
    EXPECT_EQ(root->single_file, c.root->single_file) << c.path;
  }
}

// Of the three kinds of grant, the folders passed to grant_folder are the ones a second object
// finds in the store, in the order they were granted.
TEST_F(Granted, ChosenFoldersAreRememberedAcrossStartsOwnFoldersAndFilesAreNot) {
  {
    GrantedPaths grants(store());
    grants.add_own_folder(at("appdata"));
    ASSERT_TRUE(grants.grant_folder(at("books")));
    ASSERT_TRUE(grants.grant_folder(at("imports")));
    grants.grant_file(at("export.epub"));
    EXPECT_TRUE(grants.covers(at("export.epub")));
  }
  GrantedPaths again(store());
  EXPECT_TRUE(again.covers(at("books/night-train/project.json")));
  EXPECT_TRUE(again.covers(at("imports/a.md")));
  EXPECT_FALSE(again.covers(at("appdata/x"))) << "own folders are added at every start";
  EXPECT_FALSE(again.covers(at("export.epub"))) << "a file grant is for this run";
  EXPECT_EQ(again.granted_folders(), (std::vector<std::string>{at("books"), at("imports")}));
  EXPECT_FALSE(fs::exists(store() + ".pl-tmp-1")) << "the store is written atomically";
}

// Granting the parent of the config folder must not open the folder that holds the store, since a
// page able to write there could grant itself more. The last path reaches it through "..", which
// shows that the exclusion applies after normalising.
TEST_F(Granted, TheStoresOwnFolderIsNeverCovered) {
  GrantedPaths grants(store());
  ASSERT_TRUE(grants.grant_folder(dir_));
  EXPECT_TRUE(grants.covers(at("books/a.md")));
  for (const std::string& path : {store(), at("config"), at("config/other.json"), at("books/../config/x")})
    EXPECT_FALSE(grants.covers(path)) << path;
}

// The three texts are broken JSON, JSON of the wrong shape, and a folder list with two unusable
// entries beside a good one. Construction succeeds with each, and the next grant writes a store
// that can be read again.
TEST_F(Granted, ABrokenStoreGrantsNothingAndIsReplacedByTheNextGrant) {
  for (const char* text : {"{not json", "[\"/x\"]", "{\"folders\": [5, \"relative\", \"/ok\"]}"}) {
    fs::create_directories(at("config"));
    std::ofstream(store()) << text;
    GrantedPaths grants(store());
    EXPECT_FALSE(grants.covers("/x/a")) << text;
    EXPECT_FALSE(grants.covers(at("relative"))) << text;
    ASSERT_TRUE(grants.grant_folder(at("books"))) << text;
    EXPECT_TRUE(GrantedPaths(store()).covers(at("books/a"))) << text;
  }
  // This looks at the store left by the last round: "/ok" was kept despite its unusable neighbours
  // and written back together with the books folder.
  EXPECT_TRUE(GrantedPaths(store()).covers("/ok/a"));
}

TEST_F(Granted, TheOldestRememberedFolderGoesFirst) {
  GrantedPaths grants(store());
  // The loop includes its upper bound, so it grants one folder more than the store remembers,
  // which pushes out "/b/0".
  for (std::size_t i = 0; i <= GrantedPaths::kMaxRemembered; ++i)
    ASSERT_TRUE(grants.grant_folder("/b/" + std::to_string(i)));
  // Granting a remembered folder again moves it to the end without a second entry, so the size
  // stays at the limit and nothing else is dropped.
  ASSERT_TRUE(grants.grant_folder("/b/1"));  // chosen again: now the newest
  GrantedPaths again(store());
  EXPECT_EQ(again.granted_folders().size(), GrantedPaths::kMaxRemembered);
  EXPECT_FALSE(again.covers("/b/0/x"));
  EXPECT_TRUE(again.covers("/b/1/x"));
  EXPECT_EQ(again.granted_folders().back(), "/b/1");
}

TEST_F(Granted, AChosenLinkToAFileIsResolvedOnceAndANewFileByItsFolder) {
  fs::create_directories(at("real"));
  std::ofstream(at("real/novel.md")) << "text";
  fs::create_symlink(at("real"), at("shortcut"));
  fs::create_symlink(at("real/novel.md"), at("novel-link.md"));
  GrantedPaths grants;
  grants.grant_file(at("novel-link.md"));
  // This file doesn't exist yet, so there is nothing to resolve but its folder: "shortcut" leads
  // to "real", and the grant becomes "real/new.pdf".
  grants.grant_file(at("shortcut/new.pdf"));
  auto link = grants.root_of(at("novel-link.md"));
  ASSERT_TRUE(link);
  EXPECT_EQ(link->folder, at("real"));
  EXPECT_EQ(link->relative, "novel.md");
  auto fresh = grants.root_of(at("shortcut/new.pdf"));
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->folder, at("real"));
  EXPECT_EQ(fresh->relative, "new.pdf");
  EXPECT_TRUE(fresh->single_file);
}

// grant_dropped looks at what is on disk, so the folder and the files must be created first. The
// dropped folder is remembered in the store, the dropped file is not.
TEST_F(Granted, ADroppedFolderIsGrantedWithItsContentADroppedFileByItself) {
  fs::create_directories(at("dropped/inner"));
  std::ofstream(at("picture.png")) << "png";
  std::ofstream(at("beside.png")) << "png";
  GrantedPaths grants(store());
  grants.grant_dropped(at("dropped"));
  grants.grant_dropped(at("picture.png"));
  EXPECT_TRUE(grants.covers(at("dropped/inner/x.md")));
  EXPECT_TRUE(grants.covers(at("picture.png")));
  EXPECT_FALSE(grants.covers(at("beside.png")));
  EXPECT_EQ(GrantedPaths(store()).granted_folders(), std::vector<std::string>{at("dropped")});
}

TEST_F(Granted, TheFirstStartTakesTheRecentProjectsOfAnEarlierVersion) {
  const std::string settings = R"({"theme": "dark", "recentProjects": [
      {"path": "/home/u/Books/night-train", "lastOpened": 1},
      {"path": "relative/x"}, {"path": 5}, "bare", {"lastOpened": 2},
      {"path": "/home/u/Books/harbour", "title": "Harbour"}]})";
  // Entries without an absolute text path are skipped one by one; the two good ones survive in
  // their order.
  EXPECT_EQ(recent_project_folders(settings),
            (std::vector<std::string>{"/home/u/Books/night-train", "/home/u/Books/harbour"}));
  for (const char* odd : {"", "{", "[]", R"({"recentProjects": {}})"})
    EXPECT_TRUE(recent_project_folders(odd).empty()) << odd;

  GrantedPaths first(store());
  EXPECT_TRUE(first.first_start());
  // An empty list still creates the store, and its existence is what makes first_start false for
  // the next object.
  ASSERT_TRUE(first.grant_folders({}));
  EXPECT_TRUE(fs::exists(store())) << "written even with nothing in it, so this happens once";
  EXPECT_FALSE(GrantedPaths(store()).first_start());
  ASSERT_TRUE(first.grant_folders(recent_project_folders(settings)));
  EXPECT_TRUE(GrantedPaths(store()).covers("/home/u/Books/harbour/project.json"));
}

TEST(GrantedPattern, TheGrantedPatternAsksTheLookup) {
  GrantedPaths grants;
  ASSERT_TRUE(grants.grant_folder("/home/u/Books"));
  // The lambda refers to grants, which therefore has to outlive the lookup.
  GrantLookup lookup = [&](std::string_view p) { return grants.covers(p); };
  EXPECT_TRUE(path_pattern_match("$GRANTED", "/home/u/Books/a/b.md", {}, lookup));
  EXPECT_FALSE(path_pattern_match("$GRANTED", "/home/u/Books/../secret", {}, lookup));
  EXPECT_FALSE(path_pattern_match("$GRANTED", "/etc/passwd", {}, lookup));
  EXPECT_FALSE(path_pattern_match("$GRANTED", "/home/u/Books/a", {}, {})) << "no lookup, no grant";
}

}  // namespace
}  // namespace hostkit::acl
