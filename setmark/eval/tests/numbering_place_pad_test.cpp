// Numberings, padding, placement checks, numbered-list numbers, string length and integer
// parsing as the language shows them: each case a snippet of code and the repr of its
// value or the text of its errors; the placement and list numbers read from the element
// the snippet builds.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"
#include "library/layout/place_checks.hpp"
#include "library/model/enum_numbers.hpp"

namespace setmark::test {
namespace {

// Compares the string eval_code returns for a snippet, either a repr or "error: " and its message,
// with an exact expected string, so values and failures share one kind of table. Two further tests
// need more than a string: eval_content turns their snippets into an element, which goes with a
// default StyleCascade to place_placement_error or enum_item_numbers. Errors raised while the
// element is being built never reach those functions, so such cases go through eval_code instead.
class ElementsTwoTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(ElementsTwoTest, EvaluatesToTheExpectedReprOrError) {
  EXPECT_EQ(eval_code(GetParam().code), GetParam().expected) << GetParam().code;
}

// Counters left over are dropped, so "1.a.i" with 1, 2 stops at 1.b; when numbers outnumber
// counters the last one repeats with its prefix, giving 1.2.3). Letters have no zero digit: 26
// one-letter and 676 two-letter names make 702, so 703 is the first with three.
const CodeCase kNumbering[] = {
    {R"(numbering("1.a.i", 1, 2))", R"("1.b")"},
    {R"(numbering("I", 1994))", R"("MCMXCIV")"},
    {R"(numbering("a", 703))", R"("aaa")"},
    {R"(numbering("א", 15))", R"("ט״ו")"},
    {R"(numbering("一", 110))", R"("一百一十")"},
    {R"(numbering("0", 1))", "error: invalid numbering pattern"},
    {"numbering(\"1.1)\", 1, 2, 3)", "\"1.2.3)\""},
    {R"(numbering("1.", ))", R"(".")"},
    {R"(numbering("*", 7))", R"("**")"},
    {R"(numbering(n => n * 2, 4))", "8"},
    {R"(numbering("1", -1))", "error: number must be at least zero"},
    {R"(numbering("1", 1.5))", "error: expected integer, found float"},
    {R"(numbering())", "error: missing argument: numbering"},
    {R"(numbering("1", 1, x: 2))", "error: unexpected argument: x"},
    // A huge count in a numbering whose text grows with the number is refused.
    {R"(numbering("*", 9223372036854775807))", "error: the number is too large to be written in this numbering"},
};
INSTANTIATE_TEST_SUITE_P(Numbering, ElementsTwoTest, ::testing::ValuesIn(kNumbering));

// Length counts UTF-8 bytes, hence 2 for one accented letter. The first integer is written with
// the Unicode minus sign, the second with a hyphen. The smallest 64-bit value parses, while 2^63,
// one above the largest, is refused.
const CodeCase kValues[] = {
    {R"("é".len())", "2"},
    {R"(int("−42"))", "-42"},
    {R"(int("-9223372036854775808"))", "-9223372036854775808"},
    {R"(int("9223372036854775808"))", "error: invalid integer: 9223372036854775808"},
    {R"(calc.abs(-1em))", "1em"},
    {R"(calc.abs(1pt + 1em))", "error: cannot take absolute value of this length"},
};
INSTANTIATE_TEST_SUITE_P(Values, ElementsTwoTest, ::testing::ValuesIn(kValues));

// The narrower argument wins: a side over x, x over the general amount. So left: 1pt with x: 2pt
// gives 1pt left and 2pt right. Sides nobody set are missing from fields(), and x is never a field
// itself.
const CodeCase kPad[] = {
    {R"(pad(10pt, x: 2pt)[a].fields().values().slice(0, 4))", "(0% + 2pt, 0% + 10pt, 0% + 2pt, 0% + 10pt)"},
    {R"(pad(10pt)[a].fields().values().slice(0, 4))", "(0% + 10pt, 0% + 10pt, 0% + 10pt, 0% + 10pt)"},
    {R"(pad(rest: 5pt, 10pt)[a].fields().values().slice(0, 4))", "(0% + 5pt, 0% + 5pt, 0% + 5pt, 0% + 5pt)"},
    {R"(pad(left: 1pt, x: 2pt)[a].fields().keys())", R"(("left", "right", "body"))"},
    {R"(pad(left: 1pt, x: 2pt)[a].fields().values().slice(0, 2))", "(0% + 1pt, 0% + 2pt)"},
    {R"(pad([a], 3pt).fields().top)", "0% + 3pt"},
    {R"(pad(x: 2pt)[a].fields().keys())", R"(("left", "right", "body"))"},
    {R"(pad(x: 2pt)[a].has("x"))", "false"},
    {R"(pad(x: 2pt))", "error: missing argument: body"},
};
INSTANTIATE_TEST_SUITE_P(Pad, ElementsTwoTest, ::testing::ValuesIn(kPad));

// The failed check is an EXPECT because gtest's ASSERT macros return without a value and cannot be
// used in a function that returns one. The caller goes on with an empty Content.
Content eval_content(std::string_view code) {
  static MemoryEnv env;
  DiagnosticSink sink;
  EngineContext engine = test_engine(env, sink);
  Scope scope;
  auto r = eval_string(engine, code, Span::detached(), EvalMode::Code, scope);
  EXPECT_TRUE(r && r->is<Content>()) << code;
  return r && r->is<Content>() ? r->as<Content>() : Content();
}

TEST(PlaceChecks, OnlyLayableCombinationsPass) {
  struct Check {
    std::string_view code;
    std::string_view message;  // empty: laid out
    // When true, the hint list must match exactly; when false, the hints are not looked at.
    bool hinted;
  } checks[] = {
      {"place[x]", "", false},
      {"place(top + left)[x]", "", false},
      {"place(auto)[x]", "automatic positioning is only available for floating placement", true},
      {"place(float: true)[x]", "vertical floating placement must be `auto`, `top`, or `bottom`", false},
      {"place(horizon, float: true)[x]", "vertical floating placement must be `auto`, `top`, or `bottom`", false},
      {"place(auto, float: true)[x]", "", false},
      {"place(bottom + right, float: true)[x]", "", false},
      {"place(top, scope: \"parent\")[x]", "parent-scoped positioning is currently only available for floating placement", true},
      {"place(top, scope: \"parent\", float: true)[x]", "", false},
  };
  for (const auto& c : checks) {
    auto e = place_placement_error(eval_content(c.code), StyleCascade{});
    // No error and an empty message compare equal here, which is how the rows that can be laid out
    // pass.
    EXPECT_EQ(e ? e->message : "", c.message) << c.code;
    if (c.hinted) {
      // Guards the dereference below. A failure here leaves the whole test, so later rows are not
      // run.
      ASSERT_TRUE(e);
      EXPECT_EQ(e->hints, (std::vector<std::string>{"you can enable floating placement with `place(float: true, ..)`"}));
    }
  }
}

// An explicit number restarts the count, so the item after 5 gets 6, while none simply continues
// it. Reversed lists start at the item count unless start is given, and the unsigned count stops
// at 0 instead of wrapping: start 1 with three items gives 1, 0, 0.
TEST(EnumNumbers, StartReversedAndExplicitNumbers) {
  struct Numbers {
    std::string_view code;
    std::vector<std::uint64_t> numbers;
  } cases[] = {
      {"enum(start: 3)[a][b]", {3, 4}},
      {"enum(reversed: true)[a][b][c]", {3, 2, 1}},
      {"enum[a][b]", {1, 2}},
      {"enum([a], enum.item(5)[b], [c])", {1, 5, 6}},
      {"enum([a], enum.item(none)[b])", {1, 2}},
      {"enum((7, [a]), [b])", {7, 8}},
      {"enum(reversed: true, start: 1)[a][b][c]", {1, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(enum_item_numbers(eval_content(c.code), StyleCascade{}), c.numbers) << c.code;
  // A pair must be a number and a body: here the length is right but the first entry is content,
  // while the next case has three entries.
  EXPECT_EQ(eval_code("enum(([a], [b]))"), "error: expected integer or none, found content");
  EXPECT_EQ(eval_code("enum((1, [a], [b]))"), "error: array must contain exactly two entries");
}

}  // namespace
}  // namespace setmark::test
