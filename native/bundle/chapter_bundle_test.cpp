/*
 * Runs read_chapter_bundle against real folders, links and pipes on disk, and compares many of the
 * results as exact JSON text. Each test gets a fresh project tree, fills it, then reads a chapter
 * from content/body. The cases fall into two groups: failures that end the whole call (a bad path,
 * a link out of the project, an unusable "_meta.yaml"), and failures of single scene files, which
 * land in the bundle's errors while the other scenes are still returned.
 */
#include "bundle/chapter_bundle.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace proselane::bundle {
namespace {
namespace fs = std::filesystem;

// Gives each test its own temporary root_. The project sits one level below it, so a test can
// place files beside the project, outside its boundary, and still have them removed with the rest.
class ChapterBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "bundle-test-XXXXXX").string();
    // mkdtemp replaces the X's inside the string itself, so pattern names the created folder
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // Resolved up front because the bundle reports resolved paths: if the temporary folder were
    // reached through a link, the expected paths would not match.
    root_ = fs::canonical(pattern);
    project_ = root_ / "novel";
    body_ = project_ / "content" / "body";
    fs::create_directories(body_);
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  // Turns either outcome into one string, so a test compares key order and escaping as well as
  // values, and an unexpected error shows up in full in the failure message.
  std::string read_json(std::string_view project, std::string_view chapter) {
    auto result = read_chapter_bundle(project, chapter);
    return result ? chapter_bundle_to_json(*result).dump() : chapter_bundle_error_to_json(result.error()).dump();
  }
  std::string read_json(std::string_view chapter) { return read_json(project_.string(), chapter); }

  fs::path root_, project_, body_;
};

TEST_F(ChapterBundleTest, ReadsMetaAndScenesInOrder) {
  write(body_ / "chapter-one" / "_meta.yaml", "title: One\n");
  write(body_ / "chapter-one" / "002--arrival.md", "They arrived.");
  write(body_ / "chapter-one" / "001--opening.md", "It began.");
  EXPECT_EQ(read_json("chapter-one"),
            R"({"meta_yaml":"title: One\n","scenes":[{"filename":"001--opening.md","content":"It began."},)"
            R"({"filename":"002--arrival.md","content":"They arrived."}],"errors":[]})");
}

// The check is on the text of the name, before the disk is touched: two adjacent dots are refused
// anywhere, even in "a..b", which climbs nowhere.
TEST_F(ChapterBundleTest, RefusesBadChapterNames) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"../x",
       R"({"detail":"chapter_dirname contains path separators or traversal: ../x","kind":"invalid_path"})"},
      {"a/b", R"({"detail":"chapter_dirname contains path separators or traversal: a/b","kind":"invalid_path"})"},
      {"a\\b",
       R"({"detail":"chapter_dirname contains path separators or traversal: a\\b","kind":"invalid_path"})"},
      {"a..b",
       R"({"detail":"chapter_dirname contains path separators or traversal: a..b","kind":"invalid_path"})"},
      {"/etc", R"({"detail":"chapter_dirname contains path separators or traversal: /etc","kind":"invalid_path"})"},
      {"", R"({"detail":"chapter_dirname is empty","kind":"invalid_path"})"},
  };
  for (const auto& [name, expected] : cases) {
    fs::create_directories(body_ / "a..b");  // an existing folder is refused all the same
    EXPECT_EQ(read_json(name), expected) << name;
  }
}

TEST_F(ChapterBundleTest, ProjectPathWithParentComponentIsRefusedButDotsInsideANameAreNot) {
  write(body_ / "ch" / "a.md", "A");
  // Climbs from content to the project and on to root_, then comes back down to the project. The
  // path is refused although it names the right folder, because a ".." component alone is enough.
  const std::string climbing = (project_ / "content" / ".." / "..").string() + "/novel";
  EXPECT_EQ(read_json(climbing, "ch"),
            R"({"detail":"project_path contains parent-dir traversal","kind":"invalid_path"})");

  // Here the dots are only part of a component. The project path is checked component by
  // component, unlike the chapter name.
  const fs::path dotted = root_ / "a..b";
  write(dotted / "content" / "body" / "ch" / "a.md", "A");
  EXPECT_EQ(read_json(dotted.string(), "ch"),
            R"({"meta_yaml":null,"scenes":[{"filename":"a.md","content":"A"}],"errors":[]})");
}

// A single dot passes the name check and resolves to content/body, still inside the project. The
// subfolder "ch" is neither entered nor reported, as its name lacks the ".md" ending.
TEST_F(ChapterBundleTest, DotReadsTheBodyFolderItself) {
  write(body_ / "loose.md", "L");
  fs::create_directories(body_ / "ch");
  EXPECT_EQ(read_json("."), R"({"meta_yaml":null,"scenes":[{"filename":"loose.md","content":"L"}],"errors":[]})");
}

TEST_F(ChapterBundleTest, LinksMayNotLeaveTheProject) {
  // A sibling whose name starts with the project's name: a textual prefix test would let it pass.
  write(root_ / "novel-other" / "a.md", "secret");
  fs::create_directory_symlink(root_ / "novel-other", body_ / "escape");
  EXPECT_EQ(read_json("escape"),
            R"json({"detail":"chapter dir resolves outside project root (symlink escape?)","kind":"invalid_path"})json");

  // The target lies outside content/body but within the project, and the project root is the
  // boundary that counts.
  write(project_ / "drafts" / "d.md", "D");
  fs::create_directory_symlink(project_ / "drafts", body_ / "linked");
  EXPECT_EQ(read_json("linked"), R"({"meta_yaml":null,"scenes":[{"filename":"d.md","content":"D"}],"errors":[]})");
}

TEST_F(ChapterBundleTest, UnresolvablePathsAreInvalid) {
  auto missing_chapter = read_chapter_bundle(project_.string(), "nope");
  ASSERT_FALSE(missing_chapter);
  EXPECT_EQ(missing_chapter.error().kind(), "invalid_path");
  EXPECT_TRUE(std::get<ChapterBundleError::InvalidPath>(missing_chapter.error().value)
                  .detail.starts_with("canonicalize chapter dir failed: "));

  for (std::string_view project : {std::string_view(""), std::string_view("/no/such/project")}) {
    auto missing_project = read_chapter_bundle(project, "ch");
    ASSERT_FALSE(missing_project);
    EXPECT_TRUE(std::get<ChapterBundleError::InvalidPath>(missing_project.error().value)
                    .detail.starts_with("canonicalize project_path failed: "))
        << project;
  }
}

// Opening the path succeeds for a file too; it is the later check of the file type that yields
// this error.
TEST_F(ChapterBundleTest, AFileIsNotADirectory) {
  write(body_ / "file.md", "x");
  EXPECT_EQ(read_json("file.md"), nlohmann::json({{"kind", "not_a_directory"}, {"path", (body_ / "file.md").string()}}).dump());
}

TEST_F(ChapterBundleTest, TakesExactlyLowerCaseMdSortedByBytes) {
  // The ending is matched case-sensitively and at the very end of the name, so "A.MD", "md" and
  // ".md.bak" drop out.
  const fs::path ch = body_ / "ch";
  for (const char* name : {"B.md", "a.md", "A.MD", "notes.txt", "z.md", "\xC3\xA9.md", "md", ".md.bak"})
    write(ch / name, name);
  write(ch / "_meta.yaml", "m");
  auto bundle = read_chapter_bundle(project_.string(), "ch");
  ASSERT_TRUE(bundle);
  std::vector<std::string> names;
  for (const auto& scene : bundle->scenes) names.push_back(scene.filename);
  // Byte order: upper case before lower case, and a multi-byte letter after every ASCII one.
  EXPECT_EQ(names, (std::vector<std::string>{"B.md", "a.md", "z.md", "\xC3\xA9.md"}));
  EXPECT_TRUE(bundle->errors.empty());
  EXPECT_EQ(bundle->meta_yaml, "m");
}

TEST_F(ChapterBundleTest, UnreadableScenesGoToErrorsAndTheRestIsRead) {
  const fs::path ch = body_ / "ch";
  write(ch / "1.md", "one");
  // The listing goes by name alone, so a folder called "2.md" is picked as a scene and fails only
  // when read.
  fs::create_directories(ch / "2.md");
  write(ch / "3.md", "bad \xFF\xFE bytes");
  ASSERT_EQ(::mkfifo((ch / "4.md").c_str(), 0600), 0);  // must not block the read
  write(ch / "5.md", "five");

  auto bundle = read_chapter_bundle(project_.string(), "ch");
  ASSERT_TRUE(bundle);
  EXPECT_FALSE(bundle->meta_yaml);
  ASSERT_EQ(bundle->scenes.size(), 2u);
  EXPECT_EQ(bundle->scenes[0].filename, "1.md");
  EXPECT_EQ(bundle->scenes[1].content, "five");
  ASSERT_EQ(bundle->errors.size(), 3u);
  EXPECT_EQ(bundle->errors[0].filename, "2.md");
  EXPECT_EQ(bundle->errors[1].filename, "3.md");
  EXPECT_EQ(bundle->errors[2].filename, "4.md");
  for (const auto& failure : bundle->errors) EXPECT_FALSE(failure.error.empty()) << failure.filename;
  // The messages are taken from the bundle itself, so this checks the layout and order of the
  // errors without fixing their wording.
  EXPECT_TRUE(chapter_bundle_to_json(*bundle).dump().ends_with(
      R"("errors":[{"filename":"2.md","error":")" + bundle->errors[0].error + R"("},{"filename":"3.md",)" +
      R"("error":")" + bundle->errors[1].error + R"("},{"filename":"4.md","error":")" + bundle->errors[2].error +
      R"("}]})"));
}

TEST_F(ChapterBundleTest, SceneFilesThatAreLinksFifosOrTooLargeAreReportedNeverFollowed) {
  const fs::path ch = body_ / "ch";
  write(root_ / "outside" / "notes.md", "the author's own notes");
  write(ch / "1.md", "one");
  fs::create_symlink(root_ / "outside" / "notes.md", ch / "2--link.md");
  fs::create_symlink("/dev/zero", ch / "3--zero.md");
  ASSERT_EQ(::mkfifo((ch / "4--fifo.md").c_str(), 0600), 0);
  {
    std::ofstream huge(ch / "5--huge.md", std::ios::binary);
    // Writing one byte at an offset of 65 MB puts the file just past the 64 MB limit without
    // writing out the gap.
    huge.seekp(65 * 1024 * 1024);
    huge.put('x');
  }
  // Refused even though its target is inside the project: a link is followed for the chapter
  // folder, but not for the files in it.
  fs::create_symlink(project_ / "content" / "body" / "ch" / "1.md", ch / "6--inside-link.md");

  auto bundle = read_chapter_bundle(project_.string(), "ch");
  ASSERT_TRUE(bundle);
  ASSERT_EQ(bundle->scenes.size(), 1u);
  EXPECT_EQ(bundle->scenes[0].content, "one");
  std::vector<std::pair<std::string, std::string>> errors;
  for (const auto& e : bundle->errors) errors.emplace_back(e.filename, e.error);
  EXPECT_EQ(errors, (std::vector<std::pair<std::string, std::string>>{
                        {"2--link.md", "file is a symbolic link"},
                        {"3--zero.md", "file is a symbolic link"},
                        {"4--fifo.md", "file is not a regular file"},
                        {"5--huge.md", "file is larger than the 64 MB a text file may have"},
                        {"6--inside-link.md", "file is a symbolic link"},
                    }));
}

// Only a missing "_meta.yaml" is tolerated. Any other failure to read it ends the call before the
// scenes are read, so "a.md" does not appear in the answer.
TEST_F(ChapterBundleTest, AMetaFileThatIsALinkFailsTheCommandUnread) {
  write(root_ / "outside" / "secret.yaml", "title: secret");
  write(body_ / "ch" / "a.md", "A");
  fs::create_symlink(root_ / "outside" / "secret.yaml", body_ / "ch" / "_meta.yaml");
  EXPECT_EQ(read_json("ch"), nlohmann::json({{"error", "file is a symbolic link"},
                                             {"kind", "read_dir_failed"},
                                             {"path", (body_ / "ch" / "_meta.yaml").string()}})
                                 .dump());
}

TEST_F(ChapterBundleTest, NamesThatAreNotUtf8AreReplacementCharacters) {
  write(body_ / "ch" / "x\xFF.md", "x");
  auto bundle = read_chapter_bundle(project_.string(), "ch");
  ASSERT_TRUE(bundle);
  std::vector<std::string> names;
  for (const auto& s : bundle->scenes) names.push_back(s.filename);
  for (const auto& e : bundle->errors) names.push_back(e.filename);
  EXPECT_EQ(names, std::vector<std::string>{"x\xEF\xBF\xBD.md"});
  // dump() throws on a string that is not UTF-8, so a raw name that got through would fail here.
  EXPECT_NO_THROW(chapter_bundle_to_json(*bundle).dump());
}

TEST_F(ChapterBundleTest, MetaThatCannotBeReadFailsTheCommand) {
  write(body_ / "ch" / "_meta.yaml", "title: \xC0\xAF");  // overlong encoding
  write(body_ / "ch" / "a.md", "A");
  EXPECT_EQ(read_json("ch"), nlohmann::json({{"error", "file is not valid UTF-8 text"},
                                             {"kind", "read_dir_failed"},
                                             {"path", (body_ / "ch" / "_meta.yaml").string()}})
                                 .dump());
}

}  // namespace
}  // namespace proselane::bundle
