/*
 * Checks how straight quotes become typographic ones: which marks a language, region and
 * alternative flag select, which of them a given quote turns into, and how custom pairs are read.
 * smart_quotes_for_lang picks four marks, and smart_quote_text then chooses among them from the
 * character before and from a QuoteNesting that remembers open quotations between calls. One
 * nesting must therefore serve a whole text and see its quotes in order.
 */
#include <gtest/gtest.h>

#include "library/text/smart_quotes.hpp"
#include "utils/utf8.hpp"

using namespace setmark;

namespace {

// The count goes with the letters because codes differ in length, as "de" and "deu" do. The code
// must fit the array, since nothing here checks it.
Lang lang_of(std::string_view code) {
  Lang l;
  for (std::size_t i = 0; i < code.size(); ++i) l.code[i] = code[i];
  l.count = std::uint8_t(code.size());
  return l;
}

// An empty code stands for no region. Any other code must have at least two characters, because
// both are read without a check.
std::optional<Region> region_of(std::string_view code) {
  if (code.empty()) return std::nullopt;
  return Region{{code[0], code[1]}};
}

std::string joined(const SmartQuotes& q) {
  return std::string(q.single_open) + "|" + std::string(q.single_close) + "|" + std::string(q.double_open) + "|" +
         std::string(q.double_close);
}

// The quotes column follows joined(): single open, single close, double open, double close. Region
// codes match in either case, as "CH" and "ch" show. A region can change the marks themselves
// (Swiss German) or just the space inside them (U+202F for U+00A0 in Swiss French). The
// three-letter "deu" is not taken as "de" and gets the same marks as English.
TEST(SmartQuotes, TableByLanguage) {
  struct Case {
    const char* lang;
    const char* region;
    bool alt;
    const char* quotes;
  } cases[] = {
      {"en", "", false, "‘|’|“|”"},
      {"en", "", true, "‘|’|“|”"},
      {"de", "", false, "‚|‘|„|“"},
      {"de", "", true, "›|‹|»|«"},
      {"de", "CH", false, "‹|›|«|»"},
      {"de", "ch", true, "‚|‘|„|“"},
      {"fr", "", false, "‹\u00A0|\u00A0›|«\u00A0|\u00A0»"},
      {"fr", "CH", false, "‹\u202F|\u202F›|«\u202F|\u202F»"},
      {"fr", "", true, "‘|’|“|”"},
      {"ru", "", false, "’|’|«|»"},
      {"fi", "", false, "’|’|”|”"},
      {"sv", "", true, "’|’|»|»"},
      {"es", "", false, "“|”|«|»"},
      {"es", "MX", false, "‘|’|“|”"},
      {"ar", "", false, "’|‘|”|“"},
      {"he", "", false, "’|’|”|”"},
      {"la", "", true, "“|”|«\u202F|\u202F»"},
      {"deu", "", false, "‘|’|“|”"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(joined(smart_quotes_for_lang(nullptr, lang_of(c.lang), region_of(c.region), c.alt)), c.quotes)
        << c.lang << " " << c.region << " " << c.alt;
}

// The dictionary's first field is the double pair and its second the single pair. A pair left as
// nullopt keeps the language's marks, so German with alt set still shows its own single quotes
// beside the custom parentheses.
TEST(SmartQuotes, CustomPairsReplaceTheirKind) {
  SmartQuoteDict d{SmartQuoteSet{"(", ")"}, std::nullopt};
  EXPECT_EQ(joined(smart_quotes_for_lang(&d, lang_of("de"), std::nullopt, true)), "›|‹|(|)");
  SmartQuoteDict s{std::nullopt, SmartQuoteSet{"[[", "]]"}};
  EXPECT_EQ(joined(smart_quotes_for_lang(&s, lang_of("en"), std::nullopt, false)), "[[|]]|“|”");
}

// Runs a text whose straight quotes become smart ones.
std::string quote(std::string_view text, const SmartQuotes& q) {
  QuoteNesting n;
  std::string out;
  for (char c : text) {
    std::optional<char32_t> before;
    // The character before is read from the output, so a quote following another quote sees the
    // converted mark. Copying the input byte by byte is sound in UTF-8, where no byte of a
    // multi-byte character equals an ASCII quote.
    if (!out.empty()) before = utf8::decode_prev(out, out.size()).ch;
    if (c == '"' || c == '\'') out += smart_quote_text(n, before, q, c == '"');
    else out += c;
  }
  return out;
}

// With no quotation open, a quote after a digit becomes a prime: in 'a' 5' 5" the first pair opens
// and closes around the a, so the later marks give ′ and ″. An apostrophe inside a word comes out
// as the closing single mark.
TEST(SmartQuotes, ChoosingTheQuote) {
  SmartQuotes en = smart_quotes_for_lang(nullptr, lang_of("en"), std::nullopt, false);
  SmartQuotes de = smart_quotes_for_lang(nullptr, lang_of("de"), std::nullopt, false);
  SmartQuotes fr = smart_quotes_for_lang(nullptr, lang_of("fr"), std::nullopt, false);
  struct Case {
    const SmartQuotes* q;
    const char* in;
    const char* out;
  } cases[] = {
      {&en, "\"Hi,\" she said.", "“Hi,” she said."},
      {&en, "don't", "don’t"},
      {&en, "'a' 5' 5\"", "‘a’ 5′ 5″"},
      {&en, "\"a 'b' c\"", "“a ‘b’ c”"},
      {&en, "'tis (\"x\")", "‘tis (“x”)"},
      {&de, "\"Hallo 'du'\"", "„Hallo ‚du‘“"},
      {&fr, "\"oui\"", "«\u00A0oui\u00A0»"},
  };
  for (const Case& c : cases) EXPECT_EQ(quote(c.in, *c.q), c.out) << c.in;
}

TEST(SmartQuotes, NestingIsBounded) {
  SmartQuotes en = smart_quotes_for_lang(nullptr, lang_of("en"), std::nullopt, false);
  QuoteNesting n;
  // A quote after a space opens, so 33 openings are made, double for even i and single for odd i.
  // The last (i = 32) still yields an opening mark but is not recorded, which leaves the single
  // quote of i = 31 innermost and the double of i = 30 around it.
  for (int i = 0; i < 33; ++i) EXPECT_EQ(smart_quote_text(n, U' ', en, i % 2 == 0), i % 2 == 0 ? "“" : "‘");
  EXPECT_EQ(n.depth, 32);
  // A single quote after a letter inside a single quotation closes it.
  EXPECT_EQ(smart_quote_text(n, U'a', en, false), "’");
  EXPECT_EQ(n.depth, 31);
  EXPECT_EQ(smart_quote_text(n, U'a', en, true), "”");
  EXPECT_EQ(n.depth, 30);
}

// Characters are counted as a reader sees them, not as code points: e and o with combining accents
// are four code points but two characters. An empty error column means the pair must be accepted.
TEST(SmartQuotes, QuotePairs) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"()", ""},
      {"e\u0301o\u0301", ""},
      {"abc", "expected 2 characters, found 3 characters"},
      {"a", "expected 2 characters, found 1 character"},
      {"", "expected 2 characters, found 0 character"},
  };
  for (const Case& c : cases) {
    auto r = quote_pair_from_text(c.text);
    if (*c.error) {
      ASSERT_FALSE(r) << c.text;
      EXPECT_EQ(r.error(), c.error);
    } else {
      ASSERT_TRUE(r) << c.text;
    }
  }
  EXPECT_EQ(quote_pair_from_text("e\u0301o\u0301")->open, "e\u0301");
  EXPECT_EQ(quote_pair_from_list(1, "", "").error(), "expected 2 quotes, found 1 quote");
  EXPECT_EQ(quote_pair_from_list(0, "", "").error(), "expected 2 quotes, found 0 quote");
  EXPECT_EQ(quote_pair_from_list(3, "", "").error(), "expected 2 quotes, found 3 quotes");
}

}  // namespace
