// Error recovery at scale: inputs made of tens of thousands of syntax errors end with
// every error in the tree and every error placed at its line and column. The runner's
// time limit for this suite bounds them (a quadratic step would overrun it); the figures
// are in bench/parse_errors_bench.cpp.
#include <gtest/gtest.h>

#include <functional>

#include "helpers.hpp"

using namespace setmark;

namespace {

std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

struct ScaleCase {
  const char* name;
  std::function<std::string()> text;
  std::size_t errors;
  const char* first_message;
  // 1-based "LINE:COL" of the first and the last error.
  const char* first_at;
  const char* last_at;
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

std::string position(const Source& source, Span span) {
  auto range = source_span_range(source, span);
  if (!range) return "-";
  auto [line, col] = source_line_column(source, range->first);
  return std::to_string(line + 1) + ":" + std::to_string(col + 1);
}

class RecoveryScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(RecoveryScaleTest, EveryErrorIsKeptAndPlaced) {
  const ScaleCase& c = GetParam();
  std::string text = c.text();
  Source source = source_new(file_id_new(std::nullopt, rooted_path_new("/scale.smk")), text);
  ASSERT_EQ(source.root().len(), text.size());
  auto errors = source.root().errors();
  ASSERT_EQ(errors.size(), c.errors);
  EXPECT_EQ(errors.front().message.str(), c.first_message);
  EXPECT_EQ(position(source, errors.front().span), c.first_at);
  EXPECT_EQ(position(source, errors.back().span), c.last_at);
  // Every error is found again by its span, in increasing order.
  std::size_t last = 0;
  for (const auto& e : errors) {
    auto range = source_span_range(source, e.span);
    ASSERT_TRUE(range);
    ASSERT_GE(range->first, last);
    last = range->first;
  }
}

const ScaleCase kCases[] = {
    {"StrayClosingBrackets", [] { return repeat("]", 100000); }, 100000, "unexpected closing bracket", "1:1",
     "1:100000"},
    {"HashesFollowedBySpaces", [] { return repeat("# x\n", 30000); }, 30000, "expected expression", "1:2",
     "30000:2"},
    {"HashesBeforeClosingParens", [] { return repeat("#)", 50000); }, 50000, "unexpected closing paren", "1:2",
     "1:100000"},
    {"UnclosedStrongOnEveryParagraph", [] { return repeat("*a\n\n", 30000); }, 30000, "unclosed delimiter", "1:1",
     "59999:1"},
    // Nesting ends at the depth limit: two errors per level, then one for the rest.
    {"UnclosedCallsOnOneLine", [] { return repeat("#f(", 30000); }, 767, "unclosed delimiter", "1:3", "1:1151"},
    {"BrokenCallsOnOneLine", [] { return repeat("#f(a:) ", 30000); }, 30000, "expected expression", "1:6",
     "1:209999"},
    {"MissingCommasOnEveryLine", [] { return repeat("#f(1 2)\n", 30000); }, 30000, "expected comma", "1:5",
     "30000:5"},
    {"LetsWithoutPatterns", [] { return repeat("#let\n", 30000); }, 30000, "expected pattern", "1:5", "30000:5"},
    {"MixedErrorsWithUnicode", [] { return repeat("é ] #) ", 20000); }, 40000, "unexpected closing bracket", "1:3",
     "1:139999"},
};
INSTANTIATE_TEST_SUITE_P(Inputs, RecoveryScaleTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
