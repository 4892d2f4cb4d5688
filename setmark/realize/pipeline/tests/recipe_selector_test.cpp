// A show rule's selector is converted once and kept with the rule; a copy of the rule keeps
// nothing, so a copy whose selector is changed before it is used matches by the new one.
#include <gtest/gtest.h>

#include "library/foundations/regex.hpp"
#include "realize/pipeline/recipe_selector.hpp"

namespace setmark {
namespace {

ShowRecipe text_rule(const char* text) {
  ShowRecipe rule;
  rule.selector = ScriptValue(Str(text));
  return rule;
}

std::string pattern(const Selector* s) {
  if (!s || s->kind != Selector::Kind::Regex || !s->regex) return "?";
  return std::string(s->regex->pattern().view());
}

TEST(RecipeSelector, KeptWithTheRuleAndNotWithItsCopies) {
  ShowRecipe rule = text_rule("dawn");
  const Selector* first = recipe_selector_view(rule);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(recipe_selector_view(rule), first);
  EXPECT_EQ(recipe_selector(rule).get(), first);

  ShowRecipe same = rule;
  EXPECT_EQ(pattern(recipe_selector_view(same)), pattern(first));
  ShowRecipe copy = rule;
  copy.selector = ScriptValue(Str("dusk"));
  ShowRecipe assigned = text_rule("noon");
  recipe_selector_view(assigned);
  assigned = copy;
  for (const ShowRecipe* changed : {&copy, &assigned}) {
    EXPECT_NE(pattern(recipe_selector_view(*changed)), pattern(first));
    EXPECT_NE(pattern(recipe_selector_view(*changed)).find("dusk"), std::string::npos);
  }
  EXPECT_EQ(recipe_selector_view(rule), first);

  // Neither a rule without selector nor a value that is no selector converts to anything.
  EXPECT_EQ(recipe_selector_view(ShowRecipe{}), nullptr);
  ShowRecipe number;
  number.selector = ScriptValue(std::int64_t(3));
  EXPECT_EQ(recipe_selector_view(number), nullptr);
  EXPECT_EQ(recipe_selector_view(number), nullptr);
}

}  // namespace
}  // namespace setmark
