#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "files/fingerprint.h"
#include "files/project_lock.h"
#include "hostkit/acl/granted_paths.h"
#include "plugins/plugins.h"
#include "plugins/support.h"
#include "testing/fake_app.h"

namespace plugin_tests {
namespace {

class Fs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(grants->grant_folder(dir.path()));
    app.manage(grants);
  }
  FakeApp app;
  std::shared_ptr<hostkit::acl::GrantedPaths> grants = std::make_shared<hostkit::acl::GrantedPaths>();
  std::unique_ptr<hostkit::Plugin> fs = hostkit::plugins::make_fs_plugin();
  TempDir dir;
  Answer run(const std::string& command, Json args) { return call(*fs, app, command, std::move(args)); }
};

TEST_F(Fs, TextRoundTripAndAppend) {
  std::string file = dir / "notes.md";
  const std::string text = "Chapter één — “quotes”\n";
  ASSERT_TRUE(run("write_text_file", {{"path", file}, {"contents", text}}).ok);
  ASSERT_TRUE(run("write_text_file", {{"path", file}, {"contents", "more"}, {"append", true}}).ok);
  auto read = run("read_text_file", {{"path", file}});
  ASSERT_TRUE(read.ok) << read.value;
  EXPECT_EQ(read.value, text + "more");
  auto lines = run("read_text_file_lines", {{"path", file}});
  EXPECT_EQ(lines.value, Json::array({"Chapter één — “quotes”", "more"}));
  EXPECT_EQ(run("exists", {{"path", file}}).value, true);
  EXPECT_EQ(run("exists", {{"path", dir / "nothing"}}).value, false);
}

TEST_F(Fs, BytesRoundTripThroughBase64) {
  std::string file = dir / "cover.bin";
  std::string bytes("\x00\xff\xfe\x80PNG\r\n\x1a\n", 11);
  bytes += "é";  // multi-byte text inside binary data
  // base64 of the bytes above, computed independently.
  const std::string encoded = "AP/+gFBORw0KGgrDqQ==";
  ASSERT_TRUE(run("write_file", {{"path", file}, {"data", encoded}}).ok);
  EXPECT_EQ(read_file(file), bytes);
  auto read = run("read_file", {{"path", file}});
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.value, encoded);

  auto bad = run("write_file", {{"path", file}, {"data", "not base64!"}});
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(read_file(file), bytes) << "a refused write must not touch the file";
}

TEST_F(Fs, ARangedReadGivesAStretchOfTheBytesWithTheFilesSizeAndVersion) {
  std::string file = dir / "scene.bin";
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>((i * 7919) & 0xff);
  write_file(file, bytes);
  write_file(dir / "empty.bin", "");
  struct Case {
    const char* file;
    Json range;
    std::string expect;
  } cases[] = {
      {"scene.bin", {{"offset", 0}, {"length", 300}}, bytes.substr(0, 300)},
      {"scene.bin", {{"offset", 300}, {"length", 300}}, bytes.substr(300, 300)},
      {"scene.bin", {{"offset", 900}, {"length", 300}}, bytes.substr(900)},  // up to the end
      {"scene.bin", {{"offset", 1000}, {"length", 300}}, ""},               // at the end
      {"scene.bin", {{"offset", 5000}, {"length", 300}}, ""},               // past it
      {"scene.bin", {{"offset", 10}, {"length", 0}}, ""},
      {"scene.bin", {{"offset", 990}}, bytes.substr(990)},                  // the rest
      {"scene.bin", {{"length", 5}}, bytes.substr(0, 5)},
      {"empty.bin", {{"offset", 0}, {"length", 300}}, ""},
  };
  for (const auto& c : cases) {
    Json args = c.range;
    args["path"] = dir / c.file;
    auto a = run("read_file", args);
    ASSERT_TRUE(a.ok) << args << " → " << a.value;
    EXPECT_EQ(a.value["data"], hostkit::plugins::base64_encode(c.expect)) << args;
    EXPECT_EQ(a.value["size"], std::string(c.file) == "empty.bin" ? 0 : 1000) << args;
    EXPECT_TRUE(a.value["version"].is_string()) << args;
  }
  for (const char* key : {"offset", "length"}) {
    auto a = run("read_file", {{"path", file}, {key, -1}});
    EXPECT_FALSE(a.ok) << key;
    EXPECT_NE(a.value.get<std::string>().find(std::string("invalid args `") + key), std::string::npos) << a.value;
  }
}

TEST_F(Fs, ARangedReadsVersionChangesWhenTheFileIsReplacedOrChanged) {
  std::string file = dir / "scene.md";
  ASSERT_TRUE(run("write_text_file_atomic", {{"path", file}, {"contents", "Snow fell."}}).ok);
  auto version = [&] { return run("read_file", {{"path", file}, {"offset", 0}, {"length", 4}}).value["version"]; };
  auto first = version();
  EXPECT_EQ(version(), first) << "an unchanged file keeps its version";
  // Replaced by a save of the same length: another file in its place.
  ASSERT_TRUE(run("write_text_file_atomic", {{"path", file}, {"contents", "Rain fell."}}).ok);
  auto replaced = version();
  EXPECT_NE(replaced, first);
  ASSERT_TRUE(run("write_text_file", {{"path", file}, {"contents", " More."}, {"append", true}}).ok);
  EXPECT_NE(version(), replaced) << "a file grown in place";
}

TEST_F(Fs, InvalidUtf8IsAnError) {
  std::string file = dir / "latin1.txt";
  write_file(file, "caf\xe9");
  auto read = run("read_text_file", {{"path", file}});
  EXPECT_FALSE(read.ok);
  EXPECT_NE(read.value.get<std::string>().find("valid UTF-8"), std::string::npos) << read.value;
}

TEST_F(Fs, TextWithNulBytesIsStillText) {
  std::string file = dir / "nul.txt";
  write_file(file, std::string("a\0b", 3));
  auto read = run("read_text_file", {{"path", file}});
  ASSERT_TRUE(read.ok) << read.value;
  EXPECT_EQ(read.value, std::string("a\0b", 3));
}

TEST_F(Fs, AtomicWritesReplaceTheWholeFileAndMakeItsFolders) {
  std::string file = dir / "content/body/one/001--dawn.md";
  ASSERT_TRUE(run("write_text_file_atomic", {{"path", file}, {"contents", "Snow fell."}}).ok);
  EXPECT_EQ(read_file(file), "Snow fell.");
  ASSERT_TRUE(run("write_text_file_atomic", {{"path", file}, {"contents", "Chapter één"}}).ok);
  EXPECT_EQ(read_file(file), "Chapter één");

  std::string cover = dir / "assets/cover.bin";
  ASSERT_TRUE(run("write_file_atomic", {{"path", cover}, {"data", "AP/+gFBORw0KGgrDqQ=="}}).ok);
  EXPECT_EQ(read_file(cover), std::string("\x00\xff\xfe\x80PNG\r\n\x1a\n\xc3\xa9", 13));
  auto bad = run("write_file_atomic", {{"path", cover}, {"data", "not base64!"}});
  EXPECT_EQ(bad.value, "invalid args `data` for command `write_file_atomic`: invalid base64 data");
  EXPECT_EQ(read_file(cover).size(), 13u) << "a refused write must not touch the file";

  std::vector<std::string> left;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
    if (e.is_regular_file()) left.push_back(std::filesystem::relative(e.path(), dir.path()).string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"assets/cover.bin", "content/body/one/001--dawn.md"}))
      << "no temporary is left behind";
}

TEST_F(Fs, AtomicWriteFailuresNameThePath) {
  write_file(dir / "file", "x");
  std::filesystem::create_directories(dir / "occupied/inner");
  struct Case {
    std::string path;
    std::string prefix;
  } cases[] = {
      {dir / "file/child.md", "failed to create directory at path: " + (dir / "file")},
      {dir / "occupied", "failed to write file at path: " + (dir / "occupied")},
  };
  for (const auto& c : cases) {
    auto a = run("write_text_file_atomic", {{"path", c.path}, {"contents", "new"}});
    ASSERT_FALSE(a.ok) << c.path;
    EXPECT_TRUE(a.value.get<std::string>().starts_with(c.prefix + " with error: ")) << a.value;
  }
  EXPECT_EQ(read_file(dir / "file"), "x");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "occupied/inner"));
}

TEST_F(Fs, FilesWrittenBeforeAWriteComeFirstAndItsFileOnlyWhenAllAreWritten) {
  std::string manifest = dir / "project.json";
  write_file(manifest, "old manifest");
  Json before = Json::array({{{"path", dir / "content/body/one/001--dawn.md"}, {"contents", "Snow fell."}},
                             {{"path", dir / "content/body/two/_meta.yaml"}, {"contents", "title: Two"}}});
  auto a = run("write_text_file_atomic", {{"path", manifest}, {"contents", "new manifest"}, {"before", before}});
  ASSERT_TRUE(a.ok) << a.value;
  EXPECT_TRUE(a.value.is_null()) << a.value;
  EXPECT_EQ(read_file(dir / "content/body/one/001--dawn.md"), "Snow fell.");
  EXPECT_EQ(read_file(dir / "content/body/two/_meta.yaml"), "title: Two");
  EXPECT_EQ(read_file(manifest), "new manifest");

  // The second file cannot be written (a folder holds its name): the others are, the last is
  // not, and the answer names the one that failed.
  std::filesystem::create_directories(dir / "content/body/one/002--dusk.md");
  before = Json::array({{{"path", dir / "content/body/one/001--dawn.md"}, {"contents", "Rain fell."}},
                        {{"path", dir / "content/body/one/002--dusk.md"}, {"contents", "Dusk."}},
                        {{"path", dir / "content/body/one/003--night.md"}, {"contents", "Night."}}});
  a = run("write_text_file_atomic", {{"path", manifest}, {"contents", "newer manifest"}, {"before", before}});
  ASSERT_TRUE(a.ok) << a.value;
  ASSERT_EQ(a.value["failed"].size(), 1u) << a.value;
  EXPECT_EQ(a.value["failed"][0]["index"], 1);
  EXPECT_TRUE(a.value["failed"][0]["error"].get<std::string>().starts_with(
      "failed to write file at path: " + (dir / "content/body/one/002--dusk.md")))
      << a.value;
  EXPECT_EQ(read_file(dir / "content/body/one/001--dawn.md"), "Rain fell.");
  EXPECT_EQ(read_file(dir / "content/body/one/003--night.md"), "Night.");
  EXPECT_EQ(read_file(manifest), "new manifest");

  // A path outside the granted folder, or a malformed entry, is refused before anything is written.
  before = Json::array({{{"path", dir / "content/body/one/001--dawn.md"}, {"contents", "Hail."}},
                        {{"path", "/etc/elsewhere.md"}, {"contents", "x"}}});
  a = run("write_text_file_atomic", {{"path", manifest}, {"contents", "x"}, {"before", before}});
  ASSERT_FALSE(a.ok);
  EXPECT_EQ(a.value, "forbidden path: /etc/elsewhere.md");
  before = Json::array({{{"path", dir / "content/body/one/001--dawn.md"}, {"contents", "Hail."}}, {{"path", dir / "x.md"}}});
  a = run("write_text_file_atomic", {{"path", manifest}, {"contents", "x"}, {"before", before}});
  ASSERT_FALSE(a.ok);
  EXPECT_EQ(a.value, "invalid args `before` for command `write_text_file_atomic`: each file needs a path and contents as strings");
  EXPECT_EQ(read_file(dir / "content/body/one/001--dawn.md"), "Rain fell.");
  EXPECT_EQ(read_file(manifest), "new manifest");
}

TEST_F(Fs, AFileChangedOnDiskSinceItWasReadIsNotWritten) {
  std::string manifest = dir / "project.json";
  std::string scene = dir / "content/body/one/001--dawn.md";
  write_file(manifest, "manifest as read");
  std::filesystem::create_directories(dir / "content/body/one");
  write_file(scene, "Snow fell.");
  const std::string read_scene = proselane::files::content_fingerprint("Snow fell.");
  const std::string read_manifest = proselane::files::content_fingerprint("manifest as read");

  // Unchanged since read: written.
  auto a = run("write_text_file_atomic", {{"path", scene}, {"contents", "Snow fell all night."}, {"expect", read_scene}});
  ASSERT_TRUE(a.ok) << a.value;
  EXPECT_TRUE(a.value.is_null()) << a.value;
  EXPECT_EQ(read_file(scene), "Snow fell all night.");

  // Another program wrote the scene: neither it nor the manifest after it is written.
  write_file(scene, "Rain, says the other program.");
  Json before = Json::array({{{"path", scene}, {"contents", "Mine."}, {"expect", proselane::files::content_fingerprint("Snow fell all night.")}},
                             {{"path", dir / "content/body/one/002--dusk.md"}, {"contents", "Dusk."}, {"expect", "0:811c9dc5"}}});
  a = run("write_text_file_atomic", {{"path", manifest}, {"contents", "new manifest"}, {"expect", read_manifest}, {"before", before}});
  ASSERT_TRUE(a.ok) << a.value;
  ASSERT_EQ(a.value["failed"].size(), 1u) << a.value;
  EXPECT_EQ(a.value["failed"][0]["index"], 0);
  EXPECT_EQ(a.value["failed"][0]["changed"], true);
  EXPECT_EQ(read_file(scene), "Rain, says the other program.");
  EXPECT_EQ(read_file(dir / "content/body/one/002--dusk.md"), "Dusk.") << "a missing file matches any fingerprint";
  EXPECT_EQ(read_file(manifest), "manifest as read");

  // The manifest changed on disk: the answer says so and the file stays.
  write_file(manifest, "manifest of another program");
  a = run("write_text_file_atomic", {{"path", manifest}, {"contents", "new manifest"}, {"expect", read_manifest}});
  ASSERT_TRUE(a.ok) << a.value;
  EXPECT_EQ(a.value, Json({{"lastChanged", true}}));
  EXPECT_EQ(read_file(manifest), "manifest of another program");
  // Without a fingerprint the write is as before.
  ASSERT_TRUE(run("write_text_file_atomic", {{"path", manifest}, {"contents", "new manifest"}}).ok);
  EXPECT_EQ(read_file(manifest), "new manifest");
}

TEST_F(Fs, AProjectIsLockedForOneProgramAtATime) {
  std::string project = dir / "winter";
  std::filesystem::create_directories(project);
  auto a = run("lock_project", {{"path", project}});
  ASSERT_TRUE(a.ok) << a.value;
  EXPECT_EQ(a.value, Json::object());
  auto owner = proselane::files::parse_lock_text(read_file(project + "/proselane-lock.json"));
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->pid, ::getpid());
  // Again from this program: still ours.
  EXPECT_EQ(run("lock_project", {{"path", project}}).value, Json::object());

  // Another live program of this host holds it.
  proselane::files::LockOwner other{owner->host, static_cast<long>(::getppid()), "", "2026-12-28T10:00:00.000Z"};
  write_file(project + "/proselane-lock.json", proselane::files::lock_text(other));
  a = run("lock_project", {{"path", project}});
  ASSERT_TRUE(a.ok) << a.value;
  EXPECT_EQ(a.value["heldBy"]["pid"], ::getppid());
  EXPECT_EQ(a.value["heldBy"]["thisHost"], true);
  EXPECT_EQ(a.value["heldBy"]["since"], "2026-12-28T10:00:00.000Z");
  // Unlocking leaves another program's lock alone.
  ASSERT_TRUE(run("unlock_project", {{"path", project}}).ok);
  EXPECT_EQ(read_file(project + "/proselane-lock.json"), proselane::files::lock_text(other));

  std::filesystem::remove(project + "/proselane-lock.json");
  ASSERT_EQ(run("lock_project", {{"path", project}}).value, Json::object());
  ASSERT_TRUE(run("unlock_project", {{"path", project}}).ok);
  EXPECT_FALSE(std::filesystem::exists(project + "/proselane-lock.json"));
  EXPECT_EQ(run("lock_project", {{"path", "/etc"}}).value, "forbidden path: /etc");
}

TEST_F(Fs, NoWriteRemakesAnOpenProjectsFolderThatMovedOrWasReplaced) {
  std::string project = dir / "winter";
  std::filesystem::create_directories(project + "/content/body/one");
  ASSERT_EQ(run("lock_project", {{"path", project}}).value, Json::object());
  ASSERT_TRUE(run("write_text_file_atomic", {{"path", project + "/content/body/one/a.md"}, {"contents", "a"}}).ok);
  // A chapter folder gone inside the project is made again.
  std::filesystem::remove_all(project + "/content/body/one");
  ASSERT_TRUE(run("write_text_file_atomic", {{"path", project + "/content/body/one/a.md"}, {"contents", "a"}}).ok);

  // Moved while open: no write, folder, append or rename makes anything at the old place.
  std::filesystem::rename(project, std::string(dir / "winter-moved"));
  struct Case {
    const char* command;
    Json args;
  };
  const std::vector<Case> cases = {
      {"write_text_file_atomic", {{"path", project + "/content/body/one/a.md"}, {"contents", "b"}}},
      {"write_text_file_atomic", {{"path", project + "/project.json"}, {"contents", "{}"}}},
      {"write_text_file", {{"path", project + "/project.json"}, {"contents", "{}"}}},
      {"write_text_file", {{"path", project + "/reference/log.txt"}, {"contents", "x"}, {"append", true}}},
      {"mkdir", {{"path", project + "/assets/ornaments"}, {"recursive", true}}},
      {"rename", {{"oldPath", std::string(dir / "winter-moved/content")}, {"newPath", project + "/content"}}},
  };
  for (const auto& c : cases) {
    auto answer = run(c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.command << " " << c.args.dump();
    EXPECT_NE(answer.value.get<std::string>().find("the project folder " + project + " is no longer there: it was moved, renamed or deleted while the project was open"), std::string::npos)
        << answer.value;
  }
  EXPECT_FALSE(std::filesystem::exists(project));
  // Another folder made at the old place is not the project that was opened.
  std::filesystem::create_directories(project);
  auto answer = run("write_text_file_atomic", {{"path", project + "/project.json"}, {"contents", "{}"}});
  ASSERT_FALSE(answer.ok);
  EXPECT_NE(answer.value.get<std::string>().find("is not the folder that was opened"), std::string::npos) << answer.value;
  EXPECT_FALSE(std::filesystem::exists(project + "/project.json"));
  // Closed, the place is an ordinary folder again.
  ASSERT_TRUE(run("unlock_project", {{"path", project}}).ok);
  EXPECT_TRUE(run("write_text_file_atomic", {{"path", project + "/project.json"}, {"contents", "{}"}}).ok);
}

TEST_F(Fs, ReadDirReportsKinds) {
  ASSERT_TRUE(run("mkdir", {{"path", dir / "a/b/c"}, {"recursive", true}}).ok);
  write_file(dir / "file.txt", "x");
  ASSERT_EQ(::symlink("file.txt", (dir / "link").c_str()), 0);
  auto listing = run("read_dir", {{"path", dir.path()}});
  ASSERT_TRUE(listing.ok) << listing.value;
  Json expected = Json::array({
      {{"name", "a"}, {"isDirectory", true}, {"isFile", false}, {"isSymlink", false}},
      {{"name", "file.txt"}, {"isDirectory", false}, {"isFile", true}, {"isSymlink", false}},
      {{"name", "link"}, {"isDirectory", false}, {"isFile", false}, {"isSymlink", true}},
  });
  EXPECT_EQ(listing.value, expected);
}

TEST_F(Fs, ReadDirNamesThatAreNotUtf8StillReachThePage) {
  write_file(dir / "caf\xe9.md", "x");
  auto listing = run("read_dir", {{"path", dir.path()}});
  ASSERT_TRUE(listing.ok);
  ASSERT_EQ(listing.value.size(), 1u);
  EXPECT_EQ(listing.value[0]["name"], "caf\uFFFD.md");
  EXPECT_NO_THROW(listing.value.dump()) << "the channel must be able to send the answer";
}

TEST_F(Fs, MkdirWithoutRecursiveNeedsTheParent) {
  auto made = run("mkdir", {{"path", dir / "x/y"}});
  EXPECT_FALSE(made.ok);
  EXPECT_EQ(made.value, "failed to create directory at path: " + (dir / "x/y") +
                            " with error: No such file or directory (os error 2)");
}

TEST_F(Fs, RenameAndRemoveRecursive) {
  write_file(dir / "draft.tmp", "body");
  ASSERT_TRUE(run("rename", {{"oldPath", dir / "draft.tmp"}, {"newPath", dir / "draft.md"}}).ok);
  EXPECT_FALSE(std::filesystem::exists(dir / "draft.tmp"));
  EXPECT_EQ(read_file(dir / "draft.md"), "body");

  ASSERT_TRUE(run("mkdir", {{"path", dir / "tree/inner"}, {"recursive", true}}).ok);
  write_file(dir / "tree/inner/f", "x");
  auto plain = run("remove", {{"path", dir / "tree"}});
  EXPECT_FALSE(plain.ok) << "a non-empty folder needs recursive";
  EXPECT_TRUE(std::filesystem::exists(dir / "tree/inner/f"));
  ASSERT_TRUE(run("remove", {{"path", dir / "tree"}, {"recursive", true}}).ok);
  EXPECT_FALSE(std::filesystem::exists(dir / "tree"));
  ASSERT_TRUE(run("remove", {{"path", dir / "draft.md"}}).ok);
  EXPECT_FALSE(std::filesystem::exists(dir / "draft.md"));
}

TEST_F(Fs, MissingFileGivesTheOsErrorText) {
  std::string missing = dir / "missing.txt";
  struct Case {
    const char* command;
    const char* prefix;
  } cases[] = {
      {"read_text_file", "failed to open file at path: "},
      {"read_file", "failed to open file at path: "},
      {"remove", "failed to remove at path: "},
      {"read_dir", "failed to read directory at path: "},
  };
  for (const auto& c : cases) {
    auto a = run(c.command, {{"path", missing}});
    EXPECT_FALSE(a.ok) << c.command;
    EXPECT_EQ(a.value, std::string(c.prefix) + missing + " with error: No such file or directory (os error 2)")
        << c.command;
  }
  auto renamed = run("rename", {{"oldPath", missing}, {"newPath", dir / "b"}});
  EXPECT_EQ(renamed.value, "failed to rename old path: " + missing + " to new path: " + (dir / "b") +
                               " with error: No such file or directory (os error 2)");
}

TEST_F(Fs, TheAssetSchemeServesOnlyWhatTheFileReadsReach) {
  TempDir outside;
  std::filesystem::create_directories(dir / "assets/images");
  write_file(dir / "assets/images/map.png", "\x89PNG map");
  write_file(outside / "secret.txt", "key");
  write_file(outside / "chosen.png", "\x89PNG chosen");
  ASSERT_EQ(::symlink((outside / "secret.txt").c_str(), (dir / "assets/images/link.png").c_str()), 0);
  grants->grant_file(outside / "chosen.png");
  struct Case {
    std::string path;
    std::string bytes;  // empty: refused
  } cases[] = {
      {dir / "assets/images/map.png", "\x89PNG map"},
      {dir / "assets/images/../images/map.png", "\x89PNG map"},
      {outside / "chosen.png", "\x89PNG chosen"},
      {outside / "secret.txt", ""},
      {dir / "assets/images/../../" + std::filesystem::path(outside.path()).filename().string() + "/secret.txt", ""},
      {dir / "assets/images/link.png", ""},
      {dir / "assets/images", ""},
      {"assets/images/map.png", ""},
      {"/etc/passwd", ""},
  };
  for (const auto& c : cases) {
    auto read = hostkit::plugins::read_granted_file(app, c.path);
    if (c.bytes.empty()) {
      EXPECT_FALSE(read.has_value()) << c.path;
    } else {
      ASSERT_TRUE(read.has_value()) << c.path << ": " << read.error();
      EXPECT_EQ(*read, c.bytes) << c.path;
    }
  }
}

TEST_F(Fs, PicturesAManuscriptNamesAreReadWhereverTheyLieAndNothingElseIs) {
  // The manuscript is a file chosen on its own: its folder is not granted.
  TempDir outside;
  std::filesystem::create_directories(outside / "book/images");
  const std::string manuscript = outside / "book/novel.md";
  write_file(manuscript, "![](images/map.png)");
  grants->grant_file(manuscript);
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16);
  write_file(outside / "book/images/map.png", png);
  write_file(outside / "cover.jpg", "\xFF\xD8\xFF\xE0");
  write_file(outside / "book/images/fake.png", "-----BEGIN OPENSSH PRIVATE KEY-----");
  write_file(outside / "book/id_rsa", "-----BEGIN OPENSSH PRIVATE KEY-----");
  ASSERT_EQ(::symlink((outside / "book/id_rsa").c_str(), (outside / "book/images/link.png").c_str()), 0);
  const std::string base64_png = "iVBORw0KGgoAAAANSUhEUg==";
  struct Case {
    std::string path;
    bool ok;
    std::string value;  // the base64 bytes, or the start of the refusal
  } cases[] = {
      {"images/map.png", true, base64_png},
      {"./images/../images/map.png", true, base64_png},
      {outside / "book/images/map.png", true, base64_png},
      {"../cover.jpg", true, "/9j/4A=="},
      {"images/none.png", false, "failed to open file at path: " + (outside / "book/images/none.png")},
      {"id_rsa", false, "not a picture: " + (outside / "book/id_rsa")},
      {"images/fake.png", false, "not a picture: " + (outside / "book/images/fake.png")},
      {"images/link.png", false, "failed to open file at path: " + (outside / "book/images/link.png")},
      {"images", false, "not a picture: "},
      {"", false, "forbidden path: "},
  };
  for (const auto& c : cases) {
    auto a = run("read_picture", {{"manuscript", manuscript}, {"path", c.path}});
    EXPECT_EQ(a.ok, c.ok) << c.path << ": " << a.value;
    if (c.ok) EXPECT_EQ(a.value, c.value) << c.path;
    else EXPECT_TRUE(a.value.get<std::string>().starts_with(c.value)) << c.path << ": " << a.value;
  }
  // Only for a manuscript the user chose.
  auto refused = run("read_picture", {{"manuscript", outside / "book/other.md"}, {"path", "images/map.png"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, "forbidden path: " + (outside / "book/other.md"));
}

TEST_F(Fs, RelativePathsAreRefused) {
  for (const char* path : {"notes.md", "./notes.md", "../etc/passwd", ""}) {
    auto a = run("read_text_file", {{"path", path}});
    EXPECT_FALSE(a.ok) << path;
    EXPECT_EQ(a.value, std::string("forbidden path: ") + path);
  }
}

TEST_F(Fs, ScopesSeeTheNormalisedPath) {
  auto scopes = std::make_shared<FakeScopes>();
  std::string allowed = dir / "allowed";
  std::vector<std::string> seen;
  scopes->path_ok = [&](const std::string& p) {
    seen.push_back(p);
    return p == allowed || p.starts_with(allowed + "/");
  };
  std::filesystem::create_directories(allowed);
  write_file(dir / "secret.txt", "hidden");
  // Climbs out of the allowed folder with "..": the check sees where it really points.
  std::string sneaky = allowed + "/../secret.txt";
  auto a = call(*fs, app, "read_text_file", {{"path", sneaky}}, scopes);
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.value, "forbidden path: " + (dir / "secret.txt"));
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), dir / "secret.txt");
  auto ranged = call(*fs, app, "read_file", {{"path", sneaky}, {"offset", 0}, {"length", 4}}, scopes);
  EXPECT_FALSE(ranged.ok);
  EXPECT_EQ(ranged.value, "forbidden path: " + (dir / "secret.txt"));

  // Both ends of a rename are checked.
  write_file(allowed + "/a", "x");
  auto r = call(*fs, app, "rename", {{"oldPath", allowed + "/a"}, {"newPath", dir / "out"}}, scopes);
  EXPECT_EQ(r.value, "forbidden path: " + (dir / "out"));
  EXPECT_TRUE(std::filesystem::exists(allowed + "/a"));

  auto w = call(*fs, app, "write_text_file", {{"path", allowed + "//b/./"}, {"contents", "ok"}}, scopes);
  EXPECT_TRUE(w.ok) << w.value;
  EXPECT_EQ(read_file(allowed + "/b"), "ok");

  // The atomic writes are bound the same way.
  for (const char* command : {"write_text_file_atomic", "write_file_atomic"}) {
    Json args = {{"path", allowed + "/../c"}, {"contents", "no"}, {"data", "bm8="}};
    EXPECT_EQ(call(*fs, app, command, args, scopes).value, "forbidden path: " + (dir / "c")) << command;
    args["path"] = allowed + "//c/./";
    EXPECT_TRUE(call(*fs, app, command, args, scopes).ok) << command;
    EXPECT_EQ(read_file(allowed + "/c"), "no") << command;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "c"));
}

TEST_F(Fs, ArgumentsAreNotCoerced) {
  auto a = run("exists", {{"path", 5}});
  EXPECT_EQ(a.value, "invalid args `path` for command `exists`: invalid type: integer `5`, expected a string");
  auto b = run("write_text_file", {{"path", dir / "f"}});
  EXPECT_EQ(b.value,
            "invalid args `contents` for command `write_text_file`: command write_text_file missing required key contents");
  EXPECT_FALSE(std::filesystem::exists(dir / "f"));
}

}  // namespace
}  // namespace plugin_tests
