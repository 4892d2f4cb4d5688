/*
 * Runs the open, read and create calls against a temporary tree that holds links, a FIFO and a
 * folder outside the root. The tests check the reason given for refusals and that the outside
 * files stay as they were. Each test builds its own Tree and opens its root first, so no state
 * passes between tests.
 */
#include "utils/beneath.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace setmark::beneath;

namespace {

struct Tree {
  fs::path base, root, outside;
  Tree() {
    // mkdtemp writes the generated name over the X's, so the template must be a writable array.
    char tmpl[] = "/tmp/beneath-XXXXXX";
    base = ::mkdtemp(tmpl);
    root = base / "root";
    outside = base / "outside";
    fs::create_directories(root / "sub");
    fs::create_directories(outside);
    // The temporary stream is flushed and closed at the end of the statement, before a test reads
    // the file.
    std::ofstream(root / "sub" / "a.txt") << "inside";
    std::ofstream(outside / "secret.txt") << "outside";
    fs::create_symlink(outside, root / "linked-folder");
    fs::create_symlink(outside / "secret.txt", root / "linked-file");
    fs::create_symlink("/dev/zero", root / "zero");
    ::mkfifo((root / "fifo").c_str(), 0600);
  }
  // remove_all deletes links themselves without following them.
  ~Tree() { fs::remove_all(base); }
};

}  // namespace

TEST(Beneath, RefusesWhatLeavesOrIsNotAFile) {
  Tree t;
  auto root = open_root(t.root.string());
  ASSERT_TRUE(root);
  struct Case {
    const char* path;
    Want want;
    Refusal why;
  };
  // For "sub/a.txt/x" the walk fails at a.txt, which stands where a folder is needed, so the
  // reason is NotFolder although a file was asked for.
  const Case cases[] = {
      {"../outside/secret.txt", Want::File, Refusal::BadPath},
      {"/etc/passwd", Want::File, Refusal::BadPath},
      {"sub/./a.txt", Want::File, Refusal::BadPath},
      {"", Want::File, Refusal::BadPath},
      {"linked-folder/secret.txt", Want::File, Refusal::Link},
      {"linked-folder", Want::Folder, Refusal::Link},
      {"linked-file", Want::File, Refusal::Link},
      {"zero", Want::File, Refusal::Link},
      {"fifo", Want::File, Refusal::NotRegular},
      {"sub", Want::File, Refusal::NotRegular},
      {"sub/a.txt/x", Want::File, Refusal::NotFolder},
      {"sub/a.txt", Want::Folder, Refusal::NotFolder},
      {"sub/missing.txt", Want::File, Refusal::Missing},
  };
  for (const auto& c : cases) {
    auto r = open_beneath(root->get(), c.path, c.want, O_RDONLY);
    // Ends the test on an unexpected success, since error() may be called only on a failed result.
    ASSERT_FALSE(r) << c.path;
    EXPECT_EQ(r.error().why, c.why) << c.path << ": " << describe(r.error());
  }
}

TEST(Beneath, ReadsCreatesAndCapsInsideTheRoot) {
  Tree t;
  auto root = open_root(t.root.string());
  ASSERT_TRUE(root);
  auto text = read_beneath(root->get(), "sub//a.txt", 100);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "inside");
  // The file holds 6 bytes, above the cap of 3, so the size from fstat is enough to refuse it.
  auto capped = read_beneath(root->get(), "sub/a.txt", 3);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().why, Refusal::TooLarge);

  auto made = open_beneath(root->get(), "sub/new.txt", Want::File, O_WRONLY | O_CREAT | O_EXCL);
  ASSERT_TRUE(made);
  EXPECT_TRUE(fs::is_regular_file(t.root / "sub" / "new.txt"));
  // Creating through a link is refused and leaves the outside folder alone.
  auto through = open_beneath(root->get(), "linked-folder/new.txt", Want::File, O_WRONLY | O_CREAT);
  ASSERT_FALSE(through);
  EXPECT_FALSE(fs::exists(t.outside / "new.txt"));
  auto over = open_beneath(root->get(), "linked-file", Want::File, O_WRONLY | O_TRUNC);
  ASSERT_FALSE(over);
  // "outside" is 7 bytes; had the link been followed, O_TRUNC would have left 0.
  EXPECT_EQ(fs::file_size(t.outside / "secret.txt"), 7u);

  auto parent = open_parent(root->get(), "sub/a.txt");
  ASSERT_TRUE(parent);
  EXPECT_EQ(parent->name, "a.txt");
  // Here the link is a folder on the way, which the walk must open, so it is refused.
  EXPECT_FALSE(open_parent(root->get(), "linked-folder/secret.txt"));
}

TEST(Beneath, FifoOpenDoesNotBlock) {
  Tree t;
  auto root = open_root(t.root.string());
  ASSERT_TRUE(root);
  // Would block for ever without a writer if the open waited.
  auto r = read_beneath(root->get(), "fifo", 100);
  // The non-blocking open itself succeeds; the file type check then refuses the FIFO before any
  // read.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().why, Refusal::NotRegular);
}
