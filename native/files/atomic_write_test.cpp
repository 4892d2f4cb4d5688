#include "files/atomic_write.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace proselane::files {
namespace {

namespace fs = std::filesystem;

class AtomicWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "atomic-write-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void put(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  static mode_t mode_of(const std::string& file) {
    struct stat st {};
    EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
    return st.st_mode & 07777;
  }

  fs::path dir_;
};

TEST_F(AtomicWrite, ReplacesThroughANumberedTemporarySibling) {
  const std::string target = path("001--dawn.md");
  put(target, "old text");
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir_.c_str(), IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO), 0);

  ASSERT_TRUE(write_file_atomic(target, "new text"));
  ASSERT_TRUE(write_file_atomic(target, std::string("\0bytes\xff", 7)));
  EXPECT_EQ(read(target), std::string("\0bytes\xff", 7));
  EXPECT_EQ(names(), std::vector<std::string>{"001--dawn.md"});

  // Each write: the temporary is created beside the target, then moved onto it.
  std::vector<std::string> events;
  alignas(inotify_event) char buf[4096];
  for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;) {
    for (char* p = buf; p < buf + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      const char* kind = e->mask & IN_CREATE ? "create " : e->mask & IN_MOVED_FROM ? "from " : "to ";
      events.push_back(kind + std::string(e->len ? e->name : ""));
      p += sizeof(inotify_event) + e->len;
    }
  }
  ::close(watch);
  ASSERT_EQ(events.size(), 6u) << testing::PrintToString(events);
  const std::regex temporary(R"(001--dawn\.md\.pl-tmp-(\d+)-[a-z0-9]{6})");
  std::vector<long> numbers;
  for (int write = 0; write < 2; ++write) {
    std::smatch m;
    const std::string created = events[3 * write].substr(7);
    ASSERT_TRUE(std::regex_match(created, m, temporary)) << created;
    numbers.push_back(std::stol(m[1]));
    EXPECT_EQ(events[3 * write + 1], "from " + created);
    EXPECT_EQ(events[3 * write + 2], "to 001--dawn.md");
  }
  EXPECT_LT(numbers[0], numbers[1]);
}

TEST_F(AtomicWrite, ModeOfTheNewFile) {
  const mode_t old_mask = ::umask(027);
  struct Case {
    const char* name;
    FileMode mode;
    mode_t expected;
  } cases[] = {
      {"default", {}, 0640},
      {"private", FileMode::masked(0600), 0600},
      {"executable", FileMode::exactly(0755), 0755},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(write_file_atomic(path(c.name), "x", c.mode)) << c.name;
    EXPECT_EQ(mode_of(path(c.name)), c.expected) << c.name;
  }
  ::umask(old_mask);
}

TEST_F(AtomicWrite, MakesMissingFoldersOnlyWhenAsked) {
  const std::string nested = path("content/body/arrival/001--dawn.md");
  auto refused = write_file_atomic(nested, "x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().step, WriteStep::Create);
  EXPECT_EQ(refused.error().code, ENOENT);

  ASSERT_TRUE(write_file_atomic(nested, "x", {}, Folders::Make));
  EXPECT_EQ(read(nested), "x");
}

TEST_F(AtomicWrite, FailuresLeaveTheTargetAndNoTemporary) {
  put(path("file"), "a file");
  fs::create_directories(dir_ / "occupied" / "inner");
  struct Case {
    std::string target;
    Folders folders;
    WriteStep step;
    std::string failed_path;
    int code;
  } cases[] = {
      {path("no/such/folder/x"), Folders::MustExist, WriteStep::Create, "", ENOENT},
      {path("file/x"), Folders::Make, WriteStep::MakeFolders, path("file"), 0},
      {path("occupied"), Folders::MustExist, WriteStep::Replace, path("occupied"), 0},
  };
  for (const auto& c : cases) {
    auto written = write_file_atomic(c.target, "new", {}, c.folders);
    ASSERT_FALSE(written) << c.target;
    EXPECT_EQ(written.error().step, c.step) << c.target;
    if (!c.failed_path.empty()) {
      EXPECT_EQ(written.error().path, c.failed_path) << c.target;
    }
    if (c.code) {
      EXPECT_EQ(written.error().code, c.code) << c.target;
    }
    EXPECT_NE(written.error().code, 0) << c.target;
  }
  EXPECT_EQ(read(path("file")), "a file");
  EXPECT_TRUE(fs::is_directory(dir_ / "occupied" / "inner"));
  EXPECT_EQ(names(), (std::vector<std::string>{"file", "occupied"}));
}

TEST_F(AtomicWrite, InAnOpenFolderALinkIsReplacedNeverWrittenThrough) {
  fs::create_directories(dir_ / "outside");
  fs::create_directories(dir_ / "project");
  put(path("outside/notes.md"), "the author's notes");
  fs::create_symlink(dir_ / "outside/notes.md", dir_ / "project/001--dawn.md");
  const int folder = ::open(path("project").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  ASSERT_TRUE(write_file_atomic_at(folder, "001--dawn.md", "new scene"));
  auto refused = write_file_atomic_at(folder, "missing/x.md", "x");
  ::close(folder);
  EXPECT_EQ(read(path("outside/notes.md")), "the author's notes");
  EXPECT_FALSE(fs::is_symlink(dir_ / "project/001--dawn.md"));
  EXPECT_EQ(read(path("project/001--dawn.md")), "new scene");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().step, WriteStep::Create);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "project"), fs::directory_iterator()), 1);
}

TEST_F(AtomicWrite, ConcurrentWritersLeaveOneWholeFile) {
  const std::string target = path("project.json");
  std::vector<std::string> texts;
  for (char c = 'a'; c < 'e'; ++c) texts.push_back(std::string(64 * 1024, c));
  std::vector<std::thread> writers;
  for (const auto& text : texts)
    writers.emplace_back([&] {
      for (int i = 0; i < 20; ++i) ASSERT_TRUE(write_file_atomic(target, text));
    });
  for (auto& w : writers) w.join();
  EXPECT_NE(std::find(texts.begin(), texts.end(), read(target)), texts.end());
  EXPECT_EQ(names(), std::vector<std::string>{"project.json"});
}

}  // namespace
}  // namespace proselane::files
