/*
 * Checks how messages turn into diagnostics with hints, from plain text and from results that hold
 * a value or an error. One phrase in the message decides whether the project root hints are added,
 * while successful results pass through with their value unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "library/foundations/diag_hints.hpp"

using namespace setmark;

namespace {

TEST(RootHints, Table) {
  struct C {
    const char* message;
    std::size_t hints;
  };
  // The phrase must appear in lower case with its parentheses: without them, or in capitals, no
  // hints are added. Two occurrences still give two hints, not four.
  const C cases[] = {
      {"failed to load file (access denied)", 2},
      {"failed to load file (is a directory)", 0},
      {"access denied", 0},
      {"failed (Access Denied)", 0},
      {"(access denied) twice (access denied)", 2},
  };
  for (const auto& c : cases) {
    auto list = attach_root_hints(Span(), c.message);
    // Stops the test before the elements are indexed, as the size check on the hints does below.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].severity, Severity::Error);
    EXPECT_EQ(list[0].message.view(), c.message);
    ASSERT_EQ(list[0].hints.size(), c.hints) << c.message;
    if (c.hints) {
      EXPECT_EQ(list[0].hints[0].view(), "cannot read file outside of project root");
      EXPECT_EQ(list[0].hints[1].view(), "you can adjust the project root with the --root argument");
    }
  }
}

TEST(RootHints, ResultsAndAttachers) {
  std::expected<int, std::string> ok = 5;
  EXPECT_EQ(*file_error_at_span(ok, Span()), 5);
  std::expected<int, std::string> bad = std::unexpected(std::string("failed to load file (access denied)"));
  EXPECT_EQ(file_error_at_span(bad, Span()).error()[0].hints.size(), 2u);
  // The error type here is a string view, which does not own its text; the literals used outlive
  // the test.
  std::expected<int, std::string_view> fine = 1;
  EXPECT_EQ(*with_hint_result(fine, "unused"), 1);
  std::expected<int, std::string_view> failed = std::unexpected(std::string_view("boom"));
  auto hinted = with_hint_result(failed, "try this");
  ASSERT_FALSE(hinted);
  EXPECT_EQ(hinted.error().hints[0].view(), "try this");
  auto ctx = context_required_error();
  ASSERT_EQ(ctx.hints.size(), 2u);
  EXPECT_EQ(ctx.hints[0].view(), "try wrapping this in a `context` expression");
}

}  // namespace
