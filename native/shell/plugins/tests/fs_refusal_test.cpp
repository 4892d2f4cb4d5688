// A project changed by hand to reach outside itself: a chapter folder that is a link to an
// outside folder, scene files that are links to an outside file and to /dev/zero, a FIFO scene
// and a scene over its size cap. Every command on them is refused or safe, and the outside
// folder keeps every byte.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "hostkit/acl/granted_paths.h"
#include "plugins/plugins.h"
#include "testing/fake_app.h"

namespace plugin_tests {
namespace {

namespace fs = std::filesystem;

// Every entry below a folder, without following links: relative name → kind and bytes.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    std::string name = fs::relative(e.path(), folder).string();
    if (e.is_symlink()) out[name] = "link:" + fs::read_symlink(e.path()).string();
    else if (e.is_directory()) out[name] = "folder";
    else out[name] = "file:" + read_file(e.path().string());
  }
  return out;
}

class FsRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(outside);
    write_file(outside + "/notes-a.md", "The author's own notes, part one.\n");
    write_file(outside + "/notes-b.md", "Part two: never to be deleted.\n");
    fs::create_directories(body + "/real");
    fs::create_directory_symlink(outside, body + "/linked");
    write_file(body + "/real/000--plain.md", "---\ntitle: Plain\n---\nA plain scene.\n");
    fs::create_symlink(outside + "/notes-a.md", body + "/real/001--link.md");
    fs::create_symlink("/dev/zero", body + "/real/002--zero.md");
    ASSERT_EQ(::mkfifo((body + "/real/003--fifo.md").c_str(), 0600), 0);
    // Sparse: the size says 65 MB, the disk holds nothing.
    int fd = ::open((body + "/real/004--huge.md").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 65 * 1024 * 1024), 0);
    ::close(fd);
    fs::create_symlink(outside + "/notes-b.md", body + "/real/_meta.yaml");
    before = snapshot(outside);

    ASSERT_TRUE(grants->grant_folder(project));
    app.manage(grants);
  }

  Answer run(const std::string& command, Json args) { return call(*fs_plugin, app, command, std::move(args)); }

  TempDir dir;
  std::string project = dir / "project";
  std::string body = project + "/content/body";
  std::string outside = dir / "outside";
  std::map<std::string, std::string> before;
  FakeApp app;
  std::shared_ptr<hostkit::acl::GrantedPaths> grants = std::make_shared<hostkit::acl::GrantedPaths>();
  std::unique_ptr<hostkit::Plugin> fs_plugin = hostkit::plugins::make_fs_plugin();
};

struct Case {
  const char* command;
  Json args;        // "@" in a path stands for the project folder, "!" for the outside folder
  bool ok;
  std::string says;  // part of the error text when refused
};

TEST_F(FsRefusal, EveryCommandOnALinkFifoOrOversizedFileIsRefusedOrSafe) {
  const std::string link = " is a symbolic link";
  const std::string irregular = " is not a regular file";
  const std::string cap = "is larger than the 64 MB a text file may have";
  const Case cases[] = {
      // Through the linked chapter folder.
      {"read_text_file", {{"path", "@/content/body/linked/notes-a.md"}}, false, "@/content/body/linked" + link},
      {"read_file", {{"path", "@/content/body/linked/notes-a.md"}}, false, "@/content/body/linked" + link},
      {"read_dir", {{"path", "@/content/body/linked"}}, false, "@/content/body/linked" + link},
      {"exists", {{"path", "@/content/body/linked/notes-a.md"}}, false, link},
      {"write_text_file_atomic", {{"path", "@/content/body/linked/001--untitled.md"}, {"contents", "x"}}, false, link},
      {"write_file_atomic", {{"path", "@/content/body/linked/notes-a.md"}, {"data", "eA=="}}, false, link},
      {"write_text_file", {{"path", "@/content/body/linked/notes-a.md"}, {"contents", "x"}}, false, link},
      {"write_text_file", {{"path", "@/content/body/linked/notes-a.md"}, {"contents", "x"}, {"append", true}}, false, link},
      {"mkdir", {{"path", "@/content/body/linked/sub"}, {"recursive", true}}, false, link},
      {"mkdir", {{"path", "@/content/body/linked/sub"}}, false, link},
      {"rename", {{"oldPath", "@/content/body/linked/notes-a.md"}, {"newPath", "@/taken.md"}}, false, link},
      {"rename", {{"oldPath", "@/content/body/real/000--plain.md"}, {"newPath", "@/content/body/linked/x.md"}}, false, link},
      {"remove", {{"path", "@/content/body/linked/notes-a.md"}}, false, link},
      {"remove", {{"path", "@/content/body/linked/notes-b.md"}, {"recursive", true}}, false, link},
      // Scene files that are links, a FIFO, a file over its cap.
      {"read_text_file", {{"path", "@/content/body/real/001--link.md"}}, false, "@/content/body/real/001--link.md" + link},
      {"read_text_file", {{"path", "@/content/body/real/_meta.yaml"}}, false, link},
      {"read_text_file", {{"path", "@/content/body/real/002--zero.md"}}, false, link},
      {"read_file", {{"path", "@/content/body/real/002--zero.md"}}, false, link},
      {"read_text_file_lines", {{"path", "@/content/body/real/002--zero.md"}}, false, link},
      {"read_text_file", {{"path", "@/content/body/real/003--fifo.md"}}, false, "@/content/body/real/003--fifo.md" + irregular},
      {"read_file", {{"path", "@/content/body/real/003--fifo.md"}}, false, irregular},
      {"read_text_file", {{"path", "@/content/body/real/004--huge.md"}}, false, "@/content/body/real/004--huge.md " + cap},
      {"read_file", {{"path", "@/content/body/real/004--huge.md"}}, false, cap},
      // A stretch of a file is read by the same rules.
      {"read_file", {{"path", "@/content/body/linked/notes-a.md"}, {"offset", 0}, {"length", 8}}, false, "@/content/body/linked" + link},
      {"read_file", {{"path", "@/content/body/real/001--link.md"}, {"offset", 0}, {"length", 8}}, false, link},
      {"read_file", {{"path", "@/content/body/real/002--zero.md"}, {"length", 8}}, false, link},
      {"read_file", {{"path", "@/content/body/real/003--fifo.md"}, {"offset", 0}, {"length", 8}}, false, irregular},
      {"read_file", {{"path", "@/content/body/real/004--huge.md"}, {"offset", 0}, {"length", 8}}, false, cap},
      {"read_file", {{"path", "@/content/body/real/000--plain.md"}, {"offset", 4}, {"length", 8}}, true, ""},
      {"write_text_file_atomic", {{"path", "@/content/body/real/001--link.md"}, {"contents", "x"}}, false, link},
      {"write_text_file", {{"path", "@/content/body/real/002--zero.md"}, {"contents", "x"}}, false, link},
      {"write_text_file", {{"path", "@/content/body/real/002--zero.md"}, {"contents", "x"}, {"append", true}}, false, link},
      {"write_text_file_atomic", {{"path", "@/content/body/real/003--fifo.md"}, {"contents", "x"}}, false, irregular},
      {"write_text_file", {{"path", "@/content/body/real/003--fifo.md"}, {"contents", "x"}, {"append", true}}, false, irregular},
      {"rename", {{"oldPath", "@/content/body/real/000--plain.md"}, {"newPath", "@/content/body/real/001--link.md"}}, false, link},
      // The plain scene still reads; the listing shows the links as links.
      {"read_text_file", {{"path", "@/content/body/real/000--plain.md"}}, true, ""},
      // Outside every grant.
      {"read_text_file", {{"path", "!/notes-a.md"}}, false, "forbidden path: !/notes-a.md"},
      {"write_text_file_atomic", {{"path", "!/notes-c.md"}, {"contents", "x"}}, false, "forbidden path: !/notes-c.md"},
      {"read_dir", {{"path", "!"}}, false, "forbidden path: !"},
      {"remove", {{"path", "!/notes-a.md"}}, false, "forbidden path: !/notes-a.md"},
      {"rename", {{"oldPath", "!/notes-a.md"}, {"newPath", "@/stolen.md"}}, false, "forbidden path: !/notes-a.md"},
      {"read_file", {{"path", "/dev/zero"}}, false, "forbidden path: /dev/zero"},
      {"read_file", {{"path", "!/notes-a.md"}, {"offset", 0}, {"length", 8}}, false, "forbidden path: !/notes-a.md"},
      {"read_file", {{"path", "/dev/zero"}, {"offset", 0}, {"length", 8}}, false, "forbidden path: /dev/zero"},
      {"read_text_file", {{"path", "@/../outside/notes-a.md"}}, false, "forbidden path: !/notes-a.md"},
      // Removing links removes the links only; a recursive remove never descends through one.
      {"rename", {{"oldPath", "@/content/body/real/001--link.md"}, {"newPath", "@/content/body/real/005--moved.md"}}, true, ""},
      {"remove", {{"path", "@/content/body/real/005--moved.md"}}, true, ""},
      {"remove", {{"path", "@/content/body/linked"}, {"recursive", true}}, true, ""},
      {"remove", {{"path", "@/content"}, {"recursive", true}}, true, ""},
  };
  auto expand = [&](std::string text) {
    for (auto [mark, with] : {std::pair{'@', project}, std::pair{'!', outside}})
      for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 1, with);
    return text;
  };
  for (const auto& c : cases) {
    Json args = c.args;
    for (auto& [key, value] : args.items())
      if (value.is_string()) value = expand(value.get<std::string>());
    std::string label = std::string(c.command) + " " + args.dump();
    auto a = run(c.command, args);
    EXPECT_EQ(a.ok, c.ok) << label << " → " << a.value;
    if (!c.ok) {
      ASSERT_TRUE(a.value.is_string()) << label;
      EXPECT_NE(a.value.get<std::string>().find(expand(c.says)), std::string::npos) << label << " → " << a.value;
    }
    EXPECT_EQ(snapshot(outside), before) << "after " << label;
  }
  EXPECT_FALSE(fs::exists(project + "/content"));
  EXPECT_EQ(snapshot(outside), before);
}

TEST_F(FsRefusal, AListingShowsLinksAsLinksAndNothingReadsThroughThem) {
  auto listing = run("read_dir", {{"path", body}});
  ASSERT_TRUE(listing.ok) << listing.value;
  EXPECT_EQ(listing.value, Json::array({
                               {{"name", "linked"}, {"isDirectory", false}, {"isFile", false}, {"isSymlink", true}},
                               {{"name", "real"}, {"isDirectory", true}, {"isFile", false}, {"isSymlink", false}},
                           }));
  auto scenes = run("read_dir", {{"path", body + "/real"}});
  ASSERT_TRUE(scenes.ok) << scenes.value;
  std::map<std::string, std::string> kinds;
  for (const auto& e : scenes.value)
    kinds[e["name"]] = e["isSymlink"] ? "link" : e["isFile"] ? "file" : e["isDirectory"] ? "folder" : "other";
  EXPECT_EQ(kinds, (std::map<std::string, std::string>{{"000--plain.md", "file"},
                                                       {"001--link.md", "link"},
                                                       {"002--zero.md", "link"},
                                                       {"003--fifo.md", "other"},
                                                       {"004--huge.md", "file"},
                                                       {"_meta.yaml", "link"}}));
}

TEST_F(FsRefusal, AGrantedDeviceOrFifoIsStillNoRegularFile) {
  // Even a file the user chose by name is read only when it is a regular file.
  grants->grant_file("/dev/zero");
  grants->grant_file(body + "/real/003--fifo.md");
  for (const std::string& path : {std::string("/dev/zero"), body + "/real/003--fifo.md"}) {
    auto a = run("read_file", {{"path", path}});
    EXPECT_FALSE(a.ok) << path;
    EXPECT_NE(a.value.get<std::string>().find(" is not a regular file"), std::string::npos) << a.value;
  }
}

TEST_F(FsRefusal, AFileGrantCoversThatFileOnly) {
  write_file(outside + "/chosen.md", "picked for import");
  grants->grant_file(outside + "/chosen.md");
  grants->grant_file(outside + "/export.epub");  // a save dialog's new name
  auto read = run("read_text_file", {{"path", outside + "/chosen.md"}});
  EXPECT_TRUE(read.ok) << read.value;
  EXPECT_EQ(read.value, "picked for import");
  EXPECT_TRUE(run("write_file_atomic", {{"path", outside + "/export.epub"}, {"data", "UEs="}}).ok);
  EXPECT_EQ(read_file(outside + "/export.epub"), "PK");
  for (const char* command : {"read_text_file", "read_dir", "remove"}) {
    auto a = run(command, {{"path", outside + "/notes-a.md"}});
    EXPECT_EQ(a.value, "forbidden path: " + outside + "/notes-a.md") << command;
  }
  EXPECT_EQ(run("read_dir", {{"path", outside}}).value, "forbidden path: " + outside);
  EXPECT_FALSE(run("mkdir", {{"path", outside + "/chosen.md"}, {"recursive", true}}).ok);
}

TEST_F(FsRefusal, AChosenFolderMayItselfBeALinkAndRemovingItRemovesTheLinkOnly) {
  // The user chose the folder by a path that is a link: that link is theirs, so it is followed.
  fs::create_directory_symlink(project, dir / "shortcut");
  ASSERT_TRUE(grants->grant_folder(dir / "shortcut"));
  auto scene = run("read_text_file", {{"path", dir / "shortcut/content/body/real/000--plain.md"}});
  EXPECT_TRUE(scene.ok) << scene.value;
  EXPECT_TRUE(run("write_text_file_atomic", {{"path", dir / "shortcut/notes.md"}, {"contents", "n"}}).ok);
  EXPECT_EQ(read_file(project + "/notes.md"), "n");
  auto through = run("read_text_file", {{"path", dir / "shortcut/content/body/linked/notes-a.md"}});
  EXPECT_NE(through.value.get<std::string>().find(" is a symbolic link"), std::string::npos) << through.value;
  ASSERT_TRUE(run("remove", {{"path", dir / "shortcut"}, {"recursive", true}}).ok);
  EXPECT_FALSE(fs::exists(dir / "shortcut"));
  EXPECT_TRUE(fs::exists(project + "/content/body/real/000--plain.md"));
  EXPECT_EQ(snapshot(outside), before);
}

}  // namespace
}  // namespace plugin_tests
