// Counting kinds and numbering patterns: every kind's zero form and typical numbers, the
// pattern grammar, writing back, applying (also at a level) and the length bound.
#include "library/foundations/numbering.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace setmark {
namespace {

// Folds success and failure into one string, so a table can expect either with a plain comparison.
std::string apply(CountingKind k, std::uint64_t n) {
  auto r = counting_kind_apply(k, n);
  return r ? *r : "error: " + std::string(r.error());
}

// The Latin kinds have no zero digit: 26 is z, 27 is aa, 702 is zz and 703 = 26 * 26 + 26 + 1 is
// aaa, which is why 0 needs the separate form "-". Circled numbers carry on the same way after 50.
// Symbols repeat one sign instead: with six signs, 7 is the first sign twice and 13 the first sign
// three times. In Roman numerals an overline multiplies by 1000, so 4999 is barred IV followed by
// CMXCIX. Hebrew writes 15 and 16 as 9 + 6 and 9 + 7.
TEST(CountingKinds, WriteNumbersInEachSystem) {
  using K = CountingKind;
  struct Case {
    K kind;
    std::uint64_t n;
    std::string_view text;
  } cases[] = {
      {K::Arabic, 0, "0"}, {K::Arabic, std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
      {K::LowerLatin, 0, "-"}, {K::LowerLatin, 1, "a"}, {K::LowerLatin, 26, "z"}, {K::LowerLatin, 27, "aa"},
      {K::LowerLatin, 52, "az"}, {K::LowerLatin, 53, "ba"}, {K::LowerLatin, 702, "zz"}, {K::LowerLatin, 703, "aaa"},
      {K::UpperLatin, 28, "AB"},
      {K::UpperRoman, 0, "N"}, {K::LowerRoman, 0, "n"}, {K::UpperRoman, 1994, "MCMXCIV"},
      {K::UpperRoman, 4999, "I̅V̅CMXCIX"}, {K::UpperRoman, 9000, "V̅I̅V̅"}, {K::UpperRoman, 40000, "X̅X̅X̅X̅"},
      {K::LowerRoman, 5000, "v̅"}, {K::LowerRoman, 14, "xiv"},
      {K::LowerGreek, 0, "\U0001018A"}, {K::LowerGreek, 1, "α\u0374"}, {K::LowerGreek, 12, "ιβ\u0374"},
      {K::LowerGreek, 999, "ϡϙθ\u0374"}, {K::LowerGreek, 1000, "͵α"}, {K::LowerGreek, 2024, "͵βκδ"},
      {K::LowerGreek, 10000, "αΜα\u0374"}, {K::LowerGreek, 12345, "αΜα\u0374, ͵βτμε"}, {K::UpperGreek, 999, "ϠϞΘ\u0374"},
      {K::UpperGreek, 10000, "αΜΑ\u0374"},
      {K::Symbol, 0, "-"}, {K::Symbol, 1, "*"}, {K::Symbol, 6, "‖"}, {K::Symbol, 7, "**"}, {K::Symbol, 13, "***"},
      {K::Hebrew, 0, "-"}, {K::Hebrew, 1, "א׳"}, {K::Hebrew, 11, "י״א"}, {K::Hebrew, 15, "ט״ו"},
      {K::Hebrew, 16, "ט״ז"}, {K::Hebrew, 115, "קט״ו"}, {K::Hebrew, 500, "ת״ק"}, {K::Hebrew, 745, "תשמ״ה"},
      {K::Hebrew, 1000, "תת״ר"},
      {K::LowerSimplifiedChinese, 0, "零"}, {K::LowerSimplifiedChinese, 10, "十"},
      {K::LowerSimplifiedChinese, 15, "十五"}, {K::LowerSimplifiedChinese, 110, "一百一十"},
      {K::LowerSimplifiedChinese, 101, "一百零一"}, {K::LowerSimplifiedChinese, 10001, "一万零一"},
      {K::LowerSimplifiedChinese, 20000, "二万"}, {K::UpperSimplifiedChinese, 12, "拾贰"},
      {K::UpperSimplifiedChinese, 305, "叁佰零伍"},
      {K::EasternArabic, 0, "٠"}, {K::EasternArabic, 205, "٢٠٥"}, {K::DevanagariNumber, 42, "४२"},
      {K::HiraganaAiueo, 47, "ああ"}, {K::KoreanSyllable, 14, "하"},
      {K::CircledNumber, 50, "㊿"}, {K::CircledNumber, 51, "①①"}, {K::CircledNumber, 100, "①㊿"},
      {K::DoubleCircledNumber, 10, "⓾"}, {K::DoubleCircledNumber, 11, "⓵⓵"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(apply(c.kind, c.n), c.text) << counting_kind_name(c.kind) << " " << c.n;
  // Latin text grows with the logarithm of the number, so even the largest input needs just 14
  // letters and stays clear of the length bound.
  EXPECT_EQ(apply(K::LowerLatin, std::numeric_limits<std::uint64_t>::max()).size(), 14u);
}

// These systems repeat a sign in proportion to the number. Six symbols would need about 3 * 10^18
// repeats for the largest input, so the length has to be bounded before the text is built.
TEST(CountingKinds, HugeNumbersInGrowingSystemsFailInsteadOfFillingMemory) {
  for (auto k : {CountingKind::Symbol, CountingKind::Hebrew, CountingKind::UpperRoman})
    EXPECT_EQ(apply(k, std::numeric_limits<std::uint64_t>::max()), "error: " + std::string(kNumberingTooLong));
  // 6000 is the sixth symbol written 1000 times, and that symbol takes three bytes in UTF-8.
  EXPECT_EQ(apply(CountingKind::Symbol, 6 * 1000).size(), 1000u * 3);  // long, but within the bound
}

TEST(CountingKinds, EverySymbolSelectsItsKind) {
  // The cast relies on the kinds being numbered from 0 without gaps. The round trip also fails if
  // two kinds share a symbol, since one of them would come back as the other.
  for (std::size_t i = 0; i < kCountingKindCount; ++i)
    EXPECT_EQ(counting_kind_from_char(counting_kind_symbol(CountingKind(i))), CountingKind(i));
  // Of the ASCII digits, 1 stands for Arabic counting; 0 and 2 have to stay plain text.
  EXPECT_FALSE(counting_kind_from_char(U'0'));
  EXPECT_FALSE(counting_kind_from_char(U'2'));
}

std::string run(std::string_view pattern, std::vector<std::uint64_t> numbers, bool trimmed = false) {
  auto p = parse_numbering_pattern(pattern);
  if (!p) return "error: " + std::string(p.error());
  // Set after parsing, because the pattern text has no way to express it.
  p->trimmed = trimmed;
  auto r = numbering_pattern_apply(*p, numbers);
  return r ? *r : "error: " + std::string(r.error());
}

// Extra numbers reuse the last piece with its prefix: "1.1)" with 1, 2, 3 gives "1.2.3)". If that
// prefix is empty the suffix separates them, so "1)" gives "1)2)3)". Surplus pieces are dropped,
// as in "1.a.i" with two numbers. Any counting symbol counts, even inside a word: the a of
// "Chapter 1" takes the 3 and turns into c.
TEST(NumberingPatterns, ApplyToSequences) {
  struct Case {
    std::string_view pattern;
    std::vector<std::uint64_t> numbers;
    // Trimming removes the first prefix and the suffix but keeps the separators between numbers:
    // "(1.a)" with 1 and 2 becomes "1.b".
    bool trimmed;
    std::string_view text;
  } cases[] = {
      {"1.1)", {1, 2, 3}, false, "1.2.3)"}, {"1.a.i", {1, 2}, false, "1.b"}, {"I – 1", {12, 2}, false, "XII – 2"},
      {"1)", {1, 2, 3}, false, "1)2)3)"},    {"1", {1, 2, 3}, false, "123"},  {"(1.a)", {1, 2}, true, "1.b"},
      {"1.", {}, false, "."},                 {"1.", {}, true, ""},            {"Chapter 1", {3, 4}, false, "Chcpter 4"},
      {"1.a", {0}, false, "0"},               {"a", {0}, false, "-"},          {"0", {1}, false, "error: invalid numbering pattern"},
      {"", {1}, false, "error: invalid numbering pattern"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.pattern, c.numbers, c.trimmed), c.text) << c.pattern;
}

TEST(NumberingPatterns, ParseIntoPiecesAndWriteBack) {
  auto p = parse_numbering_pattern("1.a)");
  ASSERT_TRUE(p);
  ASSERT_EQ(p->pieces->size(), 2u);
  EXPECT_EQ((*p->pieces)[1], (std::pair<std::string, CountingKind>{".", CountingKind::LowerLatin}));
  EXPECT_EQ(p->suffix, ")");
  EXPECT_EQ(numbering_pattern_debug(*p),
            "NumberingPattern { pieces: [(\"\", Arabic), (\".\", LowerLatin)], suffix: \")\", trimmed: false }");
  // Covers separators and counting symbols longer than one byte, and "11", where two pieces follow
  // each other with an empty prefix.
  for (std::string_view text : {"1.a)", "I – 1", "(i)", "11", "一.壹"}) {
    auto q = parse_numbering_pattern(text);
    ASSERT_TRUE(q);
    EXPECT_EQ(numbering_pattern_to_str(*q), text);
    // Equal text alone could hide a changed piece, so the parsed form is compared as well.
    EXPECT_EQ(*parse_numbering_pattern(numbering_pattern_to_str(*q)), *q);
  }
}

// Only the chosen piece and the suffix are written, so level 1 gives "b)" without the dot before
// it. A level past the end, such as 4, uses the last piece.
TEST(NumberingPatterns, ApplyAtALevel) {
  auto p = *parse_numbering_pattern("1.a)");
  EXPECT_EQ(*numbering_pattern_apply_at_level(p, 0, 3), "3)");
  EXPECT_EQ(*numbering_pattern_apply_at_level(p, 1, 2), "b)");
  EXPECT_EQ(*numbering_pattern_apply_at_level(p, 4, 2), "b)");
}

}  // namespace
}  // namespace setmark
