// `lorem`: blind text of the asked number of words, always the same, and its argument errors.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"
#include "library/text/lorem.hpp"
#include "realize/compile.hpp"

namespace setmark::test {
namespace {

std::string evaluate(const std::string& markup) {
  MemoryEnv env;
  env.add("/main.smk", markup);
  env.set_main("/main.smk");
  CompileSettings settings;
  settings.layout = false;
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

}  // namespace
}  // namespace setmark::test
