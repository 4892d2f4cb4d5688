/*
 * Checks the helpers that turn style values into markup text: style lookup, font families,
 * weights, fallbacks and number formatting. The table-driven tests compare exact output,
 * surrounding quotes included, so a changed space or quote fails them. The tests share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include "pdf/markup.h"

namespace proselane::pdf {
namespace {

TEST(StyleValues, LookupFallsBackToTheSharedEmptyStyle) {
  StyleMap m;
  m["paragraph"].typography.fontSize = "12pt";
  EXPECT_EQ(style_by_name(m, "paragraph").typography.fontSize, "12pt");
  // Lookup is case-sensitive, so "Paragraph" misses just as "nothing" does. Comparing addresses
  // shows that both misses return one shared object rather than two equal ones.
  const ResolvedStyle& a = style_by_name(m, "Paragraph");
  const ResolvedStyle& b = style_by_name(m, "nothing");
  EXPECT_EQ(&a, &b);
  EXPECT_FALSE(a.typography.fontSize);
}

TEST(StyleValues, FontFamilyStack) {
  // Generic names match after trimming, in any case and with quotes removed, but a space inside
  // the quotes stays and prevents the match. Catalogue names are case-sensitive: "Garamond" gets
  // its chain, "garamond" stands alone. A comma list is split and gets no chain, and a trailing
  // comma leaves an empty last name.
  const std::pair<std::string, std::string> cases[] = {
      {"serif", R"(("Georgia", "Times New Roman", "serif"))"},
      {" SERIF ", R"(("Georgia", "Times New Roman", "serif"))"},
      {"'serif'", R"(("Georgia", "Times New Roman", "serif"))"},
      {"' serif'", R"(" serif")"},
      {"sans-serif", R"(("Helvetica Neue", "Avenir", "Arial", "sans-serif"))"},
      {"monospace", R"(("Courier New", "Menlo", "monospace"))"},
      // A family of the font catalogue is followed by its chain's stand-ins.
      {"Georgia", R"(("Georgia", "Times New Roman", "serif"))"},
      {" Garamond ", R"(("Garamond", "EB Garamond", "Georgia", "serif"))"},
      {"garamond", R"("garamond")"},
      {"EB Garamond", R"("EB Garamond")"},
      {"Georgia, serif", R"(("Georgia", "serif"))"},
      {"", R"("")"},
      {"   ", R"("")"},
      {"Georgia,", R"(("Georgia", ""))"},
      {"Sans Serif", R"("Sans Serif")"},
      // Names are string literals: a quote or backslash inside cannot end them.
      {"Evil\\\") #x", R"("Evil\\\") #x")"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(font_family_stack(in), out) << in;
}

TEST(StyleValues, FontWeights) {
  // Weights are neither trimmed nor case-folded, so " 700" and "Bold" come back merely quoted, as
  // does a number without a name such as 550.
  const std::pair<std::string, std::string> cases[] = {
      {"700", "\"bold\""},       {"800", "\"black\""},      {"900", "\"black\""},   {"bolder", "\"black\""},
      {"normal", "\"regular\""}, {"lighter", "\"light\""},  {"550", "\"550\""},     {"Bold", "\"Bold\""},
      {" 700", "\" 700\""},      {"", "\"\""},              {"semibold", "\"semibold\""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(font_weight_markup(in), out) << in;
}

// Style values reach the markup as they were sent; only an absent one takes the fallback.
TEST(StyleValues, ValuesAreWrittenAsSent) {
  const std::tuple<OptText, const char*, const char*> cases[] = {
      {std::nullopt, "11pt", "11pt"}, {"12pt", "11pt", "12pt"}, {"12", "11pt", "12"}, {"middle", "left", "middle"}};
  for (const auto& [in, fallback, out] : cases) EXPECT_EQ(value_or(in, fallback), out);
  // The fallback is finished markup with its own quotes and is returned unchanged, while a given
  // weight is still mapped and quoted.
  EXPECT_EQ(weight_or(std::nullopt, "\"bold\""), "\"bold\"");
  EXPECT_EQ(weight_or("heavy", "\"bold\""), "\"heavy\"");
  EXPECT_EQ(weight_or("600", "\"bold\""), "\"semibold\"");
}

TEST(StyleValues, Numbers) {
  // 0.875 and 0.125 are exact in binary, so both are true ties at two decimals and go to the even
  // digit: 0.88 and 0.12.
  EXPECT_EQ(fixed(0.875, 2), "0.88");
  EXPECT_EQ(fixed(0.125, 2), "0.12");
  EXPECT_EQ(fixed(-0.22, 3), "-0.220");
  // A negative value that rounds to zero must lose its sign.
  EXPECT_EQ(fixed(-0.0001, 3), "0.000");
  EXPECT_EQ(shortest(6), "6");
  EXPECT_EQ(shortest(2.5), "2.5");
  EXPECT_EQ(shortest(0.75), "0.75");
  EXPECT_EQ(parse_decimal("1.5"), 1.5);
  EXPECT_EQ(parse_decimal("+2"), 2.0);
  EXPECT_EQ(parse_decimal("-1e1"), -10.0);
  EXPECT_FALSE(parse_decimal("big"));
  EXPECT_FALSE(parse_decimal("inf"));
  // The whole text must be a number; a valid prefix is not enough.
  EXPECT_FALSE(parse_decimal("1.4em"));
}

}  // namespace
}  // namespace proselane::pdf
