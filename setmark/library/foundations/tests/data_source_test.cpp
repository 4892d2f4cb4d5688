/*
 * Checks how load_source_bytes turns a data source into bytes, using an in-memory reader that
 * records each path it is asked for. Raw bytes must bypass the reader, while a path is resolved
 * against the file of its span, and a reader failure becomes a diagnostic at that span. The
 * remaining tests cover the duplicate check in the warning log and the helpers that append hints
 * without changing shared lists.
 */
#include "library/foundations/data_source.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "syntax/file.hpp"

namespace setmark {
namespace {

// Files by virtual path; a path above the root is denied, a folder is a directory.
struct FakeReader : FileBytesReader {
  std::map<std::string, std::string> files;
  // Requests in order, including those that fail. An empty list proves that the reader was never
  // reached.
  std::vector<std::string> asked;
  std::expected<Bytes, Str> file_bytes(FileId id) override {
    std::string path = file_id_rooted_path(id).as_str();
    asked.push_back(path);
    // Runs before the map lookup, so a path that climbs above the root is reported as denied and
    // not as missing.
    if (path.starts_with("/..")) return std::unexpected(Str("failed to load file (access denied)"));
    if (path == "/folder") return std::unexpected(Str("failed to load file (is a directory)"));
    auto it = files.find(path);
    if (it == files.end()) return std::unexpected(Str("file not found (searched at " + path + ")"));
    return Bytes(it->second);
  }
};

// A span inside the given file, which is the file relative paths are resolved against.
Span span_in(std::string_view file) { return Span::from_number(file_id_new(std::nullopt, rooted_path_new(file)), 7); }

std::vector<std::string> hints_of(const SourceDiagnostic& d) {
  std::vector<std::string> out;
  for (const auto& h : d.hints) out.push_back(h.str());
  return out;
}

TEST(DataSource, BytesComeBackUnreadAndShared) {
  FakeReader reader;
  Bytes data(std::string("a,b\n1,2\n"));
  auto r = load_source_bytes(DataSource(data), Span::detached(), reader);
  ASSERT_TRUE(r);
  // The same underlying buffer comes back, so nothing was copied.
  EXPECT_EQ(r->src.get(), data.src.get());
  EXPECT_TRUE(reader.asked.empty());
}

TEST(DataSource, PathIsReadRelativeToTheFileOfItsSpan) {
  FakeReader reader;
  reader.files["/chapters/data.json"] = "{}";
  // The path has no leading slash, so it is taken from the folder of main.smk: /chapters plus
  // data.json.
  auto r = load_source_bytes(DataSource(DataPath{Str("data.json")}), span_in("/chapters/main.smk"), reader);
  ASSERT_TRUE(r) << r.error()[0].message.str();
  EXPECT_EQ(r->view(), "{}");
  EXPECT_EQ(reader.asked, std::vector<std::string>{"/chapters/data.json"});
}

TEST(DataSource, FailuresAreOneErrorAtThePathSpan) {
  struct Case {
    std::string path;
    std::string message;
    std::vector<std::string> hints;
  };
  // These hints belong to denied access alone. The two other failures must arrive without any.
  const std::vector<std::string> root_hints{"cannot read file outside of project root",
                                            "you can adjust the project root with the --root argument"};
  const Case cases[] = {
      {"../../secret.txt", "failed to load file (access denied)", root_hints},
      {"/folder", "failed to load file (is a directory)", {}},
      {"missing.csv", "file not found (searched at /missing.csv)", {}},
  };
  for (const Case& c : cases) {
    FakeReader reader;
    Span span = span_in("/main.smk");
    auto r = load_source_bytes(DataSource(DataPath{Str(c.path)}), span, reader);
    ASSERT_FALSE(r) << c.path;
    ASSERT_EQ(r.error().size(), 1u);
    const SourceDiagnostic& d = r.error()[0];
    EXPECT_EQ(d.severity, Severity::Error);
    // The error points at the place where the path was written, not into the file that could not
    // be read.
    EXPECT_EQ(d.span, span);
    EXPECT_EQ(d.message.str(), c.message);
    EXPECT_EQ(hints_of(d), c.hints) << c.path;
  }
}

TEST(DataSource, SpanWithoutFileCannotReachTheFileSystem) {
  FakeReader reader;
  // A detached span names no file, so there is nothing to resolve the path against, and loading
  // fails before the reader is asked.
  auto r = load_source_bytes(DataSource(DataPath{Str("data.json")}), Span::detached(), reader);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error()[0].message.str(), "cannot access file system from here");
  EXPECT_TRUE(r.error()[0].hints.empty());
  EXPECT_TRUE(reader.asked.empty());
}

TEST(DataSource, AccessDeniedTextIsMatchedExactly) {
  struct Case {
    std::string_view text;
    bool found;
  };
  // The text may stand anywhere in the message, but it must have both parentheses and the same
  // case. The root hints depend on this match, so a reader that words its denial differently would
  // lose them.
  const Case cases[] = {
      {"failed to load file (access denied)", true}, {"(access denied)", true},
      {"access denied", false},  {"(Access Denied)", false}, {"(access denied", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(contains_access_denied_text(c.text), c.found) << c.text;
}

TEST(Warnings, IdenticalWarningsAreKeptOnce) {
  WarningLog log;
  // The second span lies in the same file as the first and differs only in its number.
  Span a = span_in("/main.smk"), b = Span::from_number(a.id().value(), 9);
  emit_warning(log, a, "no text within stars");
  emit_warning(log, a, "no text within stars");
  emit_warning(log, b, "no text within stars");
  emit_warning(log, a, "no text within stars", {"using multiple consecutive stars has no additional effect"});
  // Four calls leave three entries. The second repeats the first exactly and is dropped, the third
  // differs in its span, and the fourth only in its hint, so hints count when warnings are
  // compared.
  ASSERT_EQ(log.warnings().size(), 3u);
  for (const auto& w : log.warnings()) {
    EXPECT_EQ(w.severity, Severity::Warning);
    EXPECT_TRUE(w.trace.empty());
  }
  EXPECT_EQ(log.warnings()[1].span, b);
  EXPECT_EQ(hints_of(log.warnings()[2]),
            std::vector<std::string>{"using multiple consecutive stars has no additional effect"});
}

TEST(MessageBuilders, ListPushCopiesASharedList) {
  CowVec<Str> first = str_list_push_text({}, "message");
  // Shares the list with first, so appending in place would make kept grow as well.
  CowVec<Str> kept = first;
  CowVec<Str> grown = str_list_push_text(first, "a hint");
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_EQ(grown.size(), 2u);
  EXPECT_EQ(grown[1].str(), "a hint");

  HintedMessage m = hinted_message_from_str(Str("expected integer"));
  EXPECT_EQ(m.message.str(), "expected integer");
  EXPECT_TRUE(m.hints.empty());

  SourceDiagnostic d = diagnostic_with_hint(SourceDiagnostic::error(Span::detached(), "x"), Str("h1"));
  // A later hint goes after the earlier ones, which is the order the reader sees.
  d = diagnostic_with_hint(std::move(d), Str("h2"));
  EXPECT_EQ(hints_of(d), (std::vector<std::string>{"h1", "h2"}));
}

}  // namespace
}  // namespace setmark
