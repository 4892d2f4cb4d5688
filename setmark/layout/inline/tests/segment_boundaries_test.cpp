// Line and word boundaries read from the text as UTF-16 fall where ICU finds them in the
// same text read as UTF-8, for every script and for ill-formed bytes.
#include <gtest/gtest.h>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "layout/inline/breakpoints.hpp"

namespace setmark::test {
namespace {

// ICU's boundaries over a UTF-8 text, in its own byte offsets.
std::vector<std::size_t> utf8_boundaries(std::string_view text, Segmenter which) {
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      which == Segmenter::Word     ? icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), err)
      : which == Segmenter::LineCj ? icu::BreakIterator::createLineInstance(icu::Locale("ja"), err)
                                   : icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), err));
  EXPECT_TRUE(U_SUCCESS(err));
  UText* ut = utext_openUTF8(nullptr, text.data(), std::int64_t(text.size()), &err);
  it->setText(ut, err);
  EXPECT_TRUE(U_SUCCESS(err));
  std::vector<std::size_t> out;
  for (std::int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) out.push_back(std::size_t(b));
  utext_close(ut);
  return out;
}

void expect_alike(std::string_view text) {
  for (Segmenter which : {Segmenter::Line, Segmenter::LineCj, Segmenter::Word})
    EXPECT_EQ(segment_boundaries(text, which), utf8_boundaries(text, which))
        << "segmenter " << int(which) << " on \"" << text << "\"";
}

TEST(SegmentBoundariesTest, TextsOfEveryKindBreakAsInUtf8) {
  const char* const texts[] = {
      "",
      "plain words of a paragraph, with a comma.",
      "\u201Ccurly quotes\u201D and \u2018single\u2019 ones",
      "dashes\u2014em and \u2013en, and a-hyphen",
      "\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3002\u300C\u5F15\u7528\u300D\u3068\u4E2D\u6587\u6C49\u5B57",
      "emoji \U0001F600\U0001F44D\U0001F3FD and a flag \U0001F1EB\U0001F1F7 and \U0001F468\u200D\U0001F469\u200D\U0001F467",
      "combining e\u0301 marks a\u0308\u0323 and \u1100\u1161\u11A8 jamo",
      "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD and \u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645",
      "soft\u00ADhyphen in\u00ADside words",
      "line\u2028separator and paragraph\u2029separator\nnewline\r\ncrlf",
      "numbers 1,234.56 and $12.50, (3.14) and 10%, 1/2 \u2116 5",
      "no\u00A0break\u202Fspaces and a\u2060joiner and a\u200Bzero width",
      "https://example.org/path?q=1 and www.example.com.",
      "\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22\u0E40\u0E1B\u0E47\u0E19\u0E20\u0E32\u0E29\u0E32\u0E17\u0E35\u0E48",
      "math \U0001D400\U0001D401 and private \uE000\uF8FF and \uFFFD",
      "ill-formed \xC0\xAF, \xED\xA0\x80 surrogate, \xF4\x90\x80\x80 too high, \xE2\x80 cut, \x80 lone",
      "trailing lead \xE2",
  };
  for (const char* t : texts) expect_alike(t);
  // A text with a NUL inside.
  expect_alike(std::string_view("before\0after words", 18));
}

TEST(SegmentBoundariesTest, RandomTextsBreakAsInUtf8) {
  // Characters from the ranges whose line and word classes differ most.
  const char32_t pool[] = {U' ',     U'a',     U'Z',     U'7',     U'.',     U',',     U'-',     U'(',
                           U')',     U'"',     U'\'',    U'\n',    U'/',     U'%',     U'$',     0x00A0,
                           0x00AD,   0x0301,   0x05D0,   0x0627,   0x0E01,   0x0E31,   0x1100,   0x1161,
                           0x2014,   0x2019,   0x201C,   0x2028,   0x200B,   0x200D,   0x2060,   0x3001,
                           0x3042,   0x30FC,   0x4E00,   0xAC00,   0xFF01,   0x1F1E6,  0x1F3FD,  0x1F600,
                           0x1D400,  0xE0061};
  std::mt19937 rng(20261229);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pool) - 1), length(1, 40), stray(0, 30);
  for (int n = 0; n < 400; ++n) {
    std::string text;
    for (std::size_t i = 0, len = length(rng); i < len; ++i) {
      // Now and then a byte that is not well-formed on its own.
      if (stray(rng) == 0)
        text += char(0x80 + stray(rng) * 4);
      else
        icu::UnicodeString(UChar32(pool[pick(rng)])).toUTF8String(text);
    }
    expect_alike(text);
  }
}

TEST(SegmentBoundariesTest, PlainTextsBreakAsIcuFindsThem) {
  // Texts of letters, spaces, stops, commas, colons, marks and quotes only, where boundaries
  // are found without ICU; each with a character of another kind added breaks through ICU.
  const char* const texts[] = {
      "a",
      " ",
      "  lead and trail  ",
      "Hi!There?yes.no,maybe;so:on",
      "don't 'quote' \"said\" e.g. a.b.c a:b a;b a,b",
      "\u201CWhole story,\u201D Ada said. \u2018Ready\u2019 isn\u2019t it!\u201D",
      "x'y'z ''a'' .a. a.. ..a ::a: !a! a!! ?\u201C \u201Da\u2019\u2019b",
  };
  for (const char* t : texts) {
    expect_alike(t);
    for (const char* other : {"-", "1", "\u00A0", "\u2014", "\n", "\u00AD", "\u00E9", "(", "_"}) {
      expect_alike(std::string(t) + other);
      expect_alike(std::string(other) + t);
    }
  }
  const char* const pool[] = {" ", "  ", "a", "Z", "word", "It", ".", ",", ";", ":", "!", "?",
                              "'", "\"", "\u2018", "\u2019", "\u201C", "\u201D"};
  std::mt19937 rng(1229);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pool) - 1), length(1, 30);
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    for (std::size_t i = 0, len = length(rng); i < len; ++i) text += pool[pick(rng)];
    expect_alike(text);
  }
  // A long text of sentences, as a novel's paragraphs are.
  const char* const words[] = {"whole", "story", "Ada", "said", "I", "don't", "can't", "a", "e.g.", "Mr."};
  const char* const ends[] = {" ", " ", " ", ", ", ". ", "! ", "? ", ",\u201D ", ".\u201D \u201C", "\u2019s "};
  std::string book;
  for (int n = 0; n < 20000; ++n) book += std::string(words[rng() % std::size(words)]) + ends[rng() % std::size(ends)];
  expect_alike(book);
}

}  // namespace
}  // namespace setmark::test
