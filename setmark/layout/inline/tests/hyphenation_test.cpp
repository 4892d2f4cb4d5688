// The embedded patterns: every hyphenated language breaks a word of its own at its pattern
// points, within its minima; other codes have none.
#include <gtest/gtest.h>

#include <string>

#include "layout/inline/hyphenation/hyphenator.hpp"
#include "layout/inline/text_settings.hpp"

namespace setmark::test {
namespace {

// The word with a hyphen at each break point.
std::string hyphenated(std::string_view lang, std::string_view word) {
  std::u32string w;
  std::vector<std::size_t> starts;  // byte offset of each character
  for (std::size_t i = 0, len = 0; i < word.size(); i += len) {
    starts.push_back(i);
    w.push_back(utf8_at(word, i, &len));
  }
  std::string out(word);
  const std::vector<std::size_t> points = hyphenate_word(lang, w);
  for (auto it = points.rbegin(); it != points.rend(); ++it) out.insert(starts[*it], "-");
  return out;
}

TEST(Hyphenation, EveryListedLanguageBreaksAtItsPatternPoints) {
  struct Case {
    const char* lang;
    const char* word;
    const char* expected;
  };
  const Case cases[] = {
      {"af", "vergadering", "ver-ga-de-ring"},
      {"be", "беларуская", "бе-ла-ру-с-кая"},
      {"bg", "държава", "дър-жа-ва"},
      {"ca", "ciutadania", "ciu-ta-da-nia"},
      {"cs", "republika", "re-pub-li-ka"},
      {"da", "regering", "re-ge-ring"},
      {"de", "Silbentrennung", "Sil-ben-tren-nung"},
      {"el", "θάλασσα", "θάλασ-σα"},
      {"en", "hyphenation", "hy-phen-ation"},
      {"es", "universidad", "uni-ver-si-dad"},
      {"et", "raamatukogu", "raa-ma-tu-kogu"},
      {"fi", "kirjasto", "kir-jas-to"},
      {"fr", "ordinateur", "or-di-na-teur"},
      {"hr", "sveučilište", "sve-uči-li-šte"},
      {"hu", "egyetem", "egye-tem"},
      {"is", "tungumál", "tungu-mál"},
      {"it", "università", "uni-ver-si-tà"},
      {"ka", "საქართველო", "სა-ქარ-თვე-ლო"},
      {"ku", "pirtûkxane", "pir-tûk-xa-ne"},
      {"la", "universitas", "uni-ver-si-tas"},
      {"lt", "universitetas", "uni-ver-si-te-tas"},
      {"mn", "хэлбэр", "хэл-бэр"},
      {"nb", "universitet", "uni-ver-si-tet"},
      {"nn", "universitet", "uni-ver-si-tet"},
      {"no", "universitet", "uni-ver-si-tet"},
      {"nl", "universiteit", "uni-ver-si-teit"},
      {"pl", "uniwersytet", "uni-wer-sy-tet"},
      {"pt", "universidade", "uni-ver-si-dade"},
      {"ru", "университет", "уни-вер-си-тет"},
      {"sk", "univerzita", "uni-ver-zita"},
      {"sl", "univerza", "uni-ver-za"},
      {"sq", "universiteti", "uni-ver-si-te-ti"},
      {"sr", "univerzitet", "uni-ver-zi-tet"},
      {"sv", "universitet", "uni-ver-si-tet"},
      {"tk", "uniwersitet", "uni-wer-si-tet"},
      {"tr", "üniversite", "üni-ver-si-te"},
      {"uk", "університет", "уні-ве-р-си-тет"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(hyphenation_supported(c.lang)) << c.lang;
    EXPECT_EQ(hyphenated(c.lang, c.word), c.expected) << c.lang;
    // No word shorter than the shortest that can break has a break point: the start of the
    // word cut after each of its characters.
    std::u32string w;
    for (std::size_t i = 0, len = 0; c.word[i]; i += len) w.push_back(utf8_at(c.word, i, &len));
    const std::size_t shortest = hyphenation_shortest_word(c.lang);
    EXPECT_GE(shortest, 2u) << c.lang;
    for (std::size_t n = 1; n < shortest && n <= w.size(); ++n)
      EXPECT_TRUE(hyphenate_word(c.lang, std::u32string_view(w).substr(0, n)).empty()) << c.lang << " " << n;
  }
}

TEST(Hyphenation, TheShortestWordThatBreaksHasBothMinima) {
  struct Case {
    const char* lang;
    std::size_t shortest;
  };
  for (const Case& c : {Case{"en", 5}, Case{"de", 4}, Case{"af", 3}, Case{"el", 2}, Case{"pt", 5}, Case{"fr", 4}})
    EXPECT_EQ(hyphenation_shortest_word(c.lang), c.shortest) << c.lang;
  // "table" is as short as an English word with a break can be: "ta-ble".
  EXPECT_EQ(hyphenated("en", "table"), "ta-ble");
}

TEST(Hyphenation, OtherCodesHaveNoPatterns) {
  for (const char* lang : {"ja", "zh", "xx", "eng", "e", ""}) {
    EXPECT_FALSE(hyphenation_supported(lang)) << lang;
    EXPECT_TRUE(hyphenate_word(lang, U"hyphenation").empty()) << lang;
  }
}

}  // namespace
}  // namespace setmark::test
