/*
 * Tests reading files through a host interface, using a fake host with an in-memory file map. A
 * table of relative paths is resolved against /main.smk and read, and each row states both the
 * outcome and whether the host was consulted at all. The last test covers the cases with no host,
 * where reads fail with a message and the date is absent.
 */
#include "library/foundations/world_access.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "library/foundations/context.hpp"
#include "syntax/file.hpp"

namespace setmark {
namespace {

// Files by rooted path; records every question.
struct FakeWorld final : WorldAccess {
  std::map<std::string, std::string> files;
  // Mutable because the overrides are const yet must log each path they are asked for.
  mutable std::vector<std::string> asked;
  // Reads through file_bytes, so a request for source text is logged and fails in the same way as
  // one for bytes.
  std::expected<Source, FileError> source_file(FileId id) const override {
    auto b = file_bytes(id);
    if (!b) return std::unexpected(b.error());
    return source_new(id, std::string(b->view()));
  }
  std::expected<Bytes, FileError> file_bytes(FileId id) const override {
    std::string path = file_id_rooted_path(id).as_str();
    asked.push_back(path);
    if (path == "/folder") return std::unexpected(FileError{FileError::Kind::IsDirectory, {}, {}, {}});
    auto it = files.find(path);
    // The path travels inside the error, which is how the message can say where the file was
    // searched for.
    if (it == files.end()) return std::unexpected(FileError{FileError::Kind::NotFound, path, {}, {}});
    return Bytes(it->second);
  }
  std::optional<Datetime> current_date(std::optional<std::int64_t>) const override { return std::nullopt; }
};

FileId file(std::string_view path) { return file_id_new(std::nullopt, rooted_path_new(path)); }

struct Case {
  const char* path;  // as resolved from /main.smk
  const char* expected;  // the text, or "error: " and the message
  // False for paths that must be refused before the host sees them.
  bool asks_host;
};

class WorldFileBytesTest : public ::testing::TestWithParam<Case> {};

// Joins the row's path to /main.smk, reads it, and reduces the outcome to text. An empty log
// afterwards proves that the refusal came from the path alone.
TEST_P(WorldFileBytesTest, AnswersWithTheFileOrTheErrorText) {
  FakeWorld world;
  world.files["/a.txt"] = "A";
  world.files["/sub/b.txt"] = "B";
  FileId id = file_id_join(file("/main.smk"), GetParam().path);
  auto r = world_file_bytes(&world, id);
  std::string got = r ? std::string(r->view()) : "error: " + r.error().str();
  EXPECT_EQ(got, GetParam().expected) << GetParam().path;
  EXPECT_EQ(!world.asked.empty(), GetParam().asks_host) << GetParam().path;
}

// ".." is allowed as long as the path stays under the root: "sub/../a.txt" resolves to /a.txt,
// while "sub/../../a.txt" climbs one level too far and is denied.
const Case kCases[] = {
    {"a.txt", "A", true},
    {"sub/./b.txt", "B", true},
    {"sub/../a.txt", "A", true},
    {"missing.txt", "error: file not found (searched at /missing.txt)", true},
    {"folder", "error: failed to load file (is a directory)", true},
    {"../a.txt", "error: failed to load file (access denied)", false},
    {"sub/../../a.txt", "error: failed to load file (access denied)", false},
};

INSTANTIATE_TEST_SUITE_P(Paths, WorldFileBytesTest, ::testing::ValuesIn(kCases));

TEST(WorldAccess, WithoutHostNothingCanBeRead) {
  auto r = world_file_bytes(static_cast<const WorldAccess*>(nullptr), file("/a.txt"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().str(), "cannot access file system from here");
  EngineContext engine;  // no environment
  EXPECT_EQ(engine_world(engine), nullptr);
  EXPECT_EQ(world_today(engine, std::nullopt), std::nullopt);
  // The engine has no host here, so the read fails with the same text as the direct call, this
  // time as a diagnostic list with no hints.
  auto d = world_read_path(engine, "a.txt", Span::from_number(file("/main.smk"), 5));
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().front().message.str(), "cannot access file system from here");
  EXPECT_TRUE(d.error().front().hints.empty());
}

}  // namespace
}  // namespace setmark
