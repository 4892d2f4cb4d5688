#include <gtest/gtest.h>

#include "pdf/markup.h"

namespace proselane::pdf {
namespace {

TEST(StyleValues, LookupFallsBackToTheSharedEmptyStyle) {
  StyleMap m;
  m["paragraph"].typography.fontSize = "12pt";
  EXPECT_EQ(style_by_name(m, "paragraph").typography.fontSize, "12pt");
  const ResolvedStyle& a = style_by_name(m, "Paragraph");
  const ResolvedStyle& b = style_by_name(m, "nothing");
  EXPECT_EQ(&a, &b);
  EXPECT_FALSE(a.typography.fontSize);
}

TEST(StyleValues, FontFamilyStack) {
  const std::pair<std::string, std::string> cases[] = {
      {"serif", R"(("Georgia", "Times New Roman", "serif"))"},
      {" SERIF ", R"(("Georgia", "Times New Roman", "serif"))"},
      {"'serif'", R"(("Georgia", "Times New Roman", "serif"))"},
      {"' serif'", R"(" serif")"},
      {"sans-serif", R"(("Helvetica Neue", "Avenir", "Arial", "sans-serif"))"},
      {"monospace", R"(("Courier New", "Menlo", "monospace"))"},
      {"Georgia", R"("Georgia")"},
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
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"700", "\"bold\""},     {"800", "\"black\""}, {"900", "\"black\""},   {"bolder", "\"black\""},
      {"normal", "\"regular\""}, {"lighter", "\"light\""}, {"semibold", "\"semibold\""}, {"550", "550"},
      {"Bold", std::nullopt},  {" 700", std::nullopt}, {"", std::nullopt},     {"1000", std::nullopt},
      {"bold\") #evil", std::nullopt}};
  for (const auto& [in, out] : cases) EXPECT_EQ(font_weight_markup(in), out) << in;
}

TEST(StyleValues, ValuesAreCheckedAgainstTheirForms) {
  StyleValues sv;
  EXPECT_EQ(sv.length(std::nullopt, "11pt", "size"), "11pt");
  EXPECT_EQ(sv.length("12pt", "11pt", "size"), "12pt");
  EXPECT_EQ(sv.length("-0.05em", "0pt", "tracking"), "-0.05em");
  EXPECT_EQ(sv.length("0", "11pt", "size"), "0pt");
  EXPECT_TRUE(sv.warnings().empty());
  EXPECT_EQ(sv.length("12pt) #evil(", "11pt", "paragraph font size"), "11pt");
  EXPECT_EQ(sv.length("12", "11pt", "size"), "11pt");
  EXPECT_EQ(sv.halign("center", "left", "a"), "center");
  EXPECT_EQ(sv.halign("middle", "left", "a"), "left");
  EXPECT_EQ(sv.font_style("italic", "normal", "s"), "italic");
  EXPECT_EQ(sv.font_style("bold", "normal", "s"), "normal");
  EXPECT_EQ(sv.weight("heavy", "\"bold\"", "w"), "\"bold\"");
  ASSERT_EQ(sv.warnings().size(), 5u);
  EXPECT_EQ(sv.warnings()[0], "paragraph font size \"12pt) #evil(\" is not a length; 11pt is used");
}

TEST(StyleValues, NumbersThatAreNoneAreNamed) {
  StyleValues sv;
  const std::pair<OptText, double> read[] = {{std::nullopt, 1.4}, {"1.5", 1.5}, {" 2 ", 2}, {"+0.8", 0.8}};
  for (const auto& [in, out] : read) EXPECT_EQ(sv.number(in, 1.4, "paragraph line height"), out);
  EXPECT_TRUE(sv.warnings().empty());
  EXPECT_EQ(sv.number("tall", 1.4, "paragraph line height"), 1.4);
  EXPECT_EQ(sv.number("nan", 2, "first_paragraph raised-initial scale"), 2);
  EXPECT_EQ(sv.number("tall", 1.4, "paragraph line height"), 1.4);
  EXPECT_EQ(sv.warnings(), (std::vector<std::string>{"paragraph line height \"tall\" is not a number; 1.4 is used",
                                                     "first_paragraph raised-initial scale \"nan\" is not a number; 2 is used"}));
}

TEST(StyleValues, Numbers) {
  EXPECT_EQ(fixed(0.875, 2), "0.88");
  EXPECT_EQ(fixed(0.125, 2), "0.12");
  EXPECT_EQ(fixed(-0.22, 3), "-0.220");
  EXPECT_EQ(fixed(-0.0001, 3), "0.000");
  EXPECT_EQ(shortest(6), "6");
  EXPECT_EQ(shortest(2.5), "2.5");
  EXPECT_EQ(shortest(0.75), "0.75");
  EXPECT_EQ(parse_decimal("1.5"), 1.5);
  EXPECT_EQ(parse_decimal("+2"), 2.0);
  EXPECT_EQ(parse_decimal("-1e1"), -10.0);
  EXPECT_FALSE(parse_decimal("big"));
  EXPECT_FALSE(parse_decimal("inf"));
  EXPECT_FALSE(parse_decimal("1.4em"));
}

}  // namespace
}  // namespace proselane::pdf
