// `lorem`: blind text of the asked number of words, always the same, and its argument errors.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"
#include "library/text/lorem.hpp"
#include "realize/compile.hpp"

namespace setmark::test {
namespace {

std::string evaluate(const std::string& markup, std::size_t budget = kDefaultMemoryBudget) {
  MemoryEnv env;
  env.add("/main.smk", markup);
  env.set_main("/main.smk");
  CompileSettings settings;
  settings.layout = false;
  settings.memory_budget = budget;
  CompileResult r = compile(env, settings);
  if (!r.content) return describe_all(env, r.errors, true);
  return std::string(content_plain_text(*r.content));
}

TEST(Lorem, GivesTheSameWordsForTheSameCount) {
  EXPECT_EQ(lorem_text(0).view(), "");
  std::string thirty(lorem_text(30).view());
  EXPECT_EQ(thirty, std::string(lorem_text(30).view()));
  EXPECT_EQ(std::count(thirty.begin(), thirty.end(), ' '), 29);
  EXPECT_TRUE(thirty.starts_with("Lorem ipsum")) << thirty;
  EXPECT_EQ(thirty.back(), '.');
  EXPECT_EQ(evaluate("#lorem(3)"), std::string(lorem_text(3).view()));
  EXPECT_EQ(evaluate("#(lorem(0) == \"\")"), "true");
}

TEST(Lorem, RefusesBadArguments) {
  EXPECT_EQ(evaluate("#lorem(-1)"), "error: 1:8: number must be at least zero");
  EXPECT_EQ(evaluate("#lorem()"), "error: 1:2: missing argument: words");
  EXPECT_EQ(evaluate("#lorem(1, 2)"), "error: 1:11: unexpected argument");
}

// Values built from a count (blind text, ranges, repetitions, windows, replacements) are
// measured against the memory budget before they are built: past it, the compile says so.
TEST(Lorem, ValuesBuiltFromACountStopAtTheBudget) {
  const std::size_t budget = 64 << 10;
  struct Case {
    const char* what;
    std::string markup;
    std::string want;  // the error, or the start of the text
  };
  const Case cases[] = {
      {"blind text within", "#lorem(1000).len()", ""},
      {"blind text past", "#lorem(100000)", "error: 1:2: blind text of 100000 words is too large"},
      {"blind text of 2^63 words", "#lorem(9223372036854775807)",
       "error: 1:2: blind text of 9223372036854775807 words is too large"},
      {"range past", "#range(100000)", "error: 1:2: array is too large"},
      {"string repeat past", "#(\"ab\" * 100000)", "error: 1:3: cannot repeat this string 100000 times"},
      {"array repeat past", "#((1, 2) * 100000)", "error: 1:3: cannot repeat this array 100000 times"},
      {"content repeat past", "#([a] * 100000)", "error: 1:3: cannot repeat this content 100000 times"},
      {"windows within", "#range(40).windows(20).len()", "21"},
      {"windows past", "#range(1000).windows(500).len()", "error: 1:2: array is too large"},
      {"replace within", "#(\"a\" * 100).replace(\"a\", \"bb\").len()", "200"},
      {"replace past", "#(\"a\" * 1000).replace(\"a\", \"b\" * 100)", "error: 1:28: string is too large"},
      {"replace by a function past", "#(\"a\" * 1000).replace(\"a\", m => \"b\" * 100)",
       "error: 1:28: string is too large"},
  };
  for (const Case& c : cases) {
    std::string got = evaluate(c.markup, budget).substr(0, 120);
    if (c.want.empty())
      EXPECT_FALSE(got.starts_with("error")) << c.what << ": " << got;
    else
      EXPECT_TRUE(got.starts_with(c.want)) << c.what << ": " << got;
  }
  // The default budget refuses blind text of a hundred million words before building it.
  EXPECT_TRUE(evaluate("#lorem(100000000)").starts_with("error: 1:2: blind text of 100000000 words is too large"));
}

}  // namespace
}  // namespace setmark::test
