// The embedded patterns: every hyphenated language breaks a word of its own at its pattern
// points, within its minima; other codes have none.
#include <gtest/gtest.h>

#include <unicode/uchar.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "layout/inline/hyphenation/hyphenator.hpp"
#include "layout/inline/hyphenation/patterns.hpp"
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

std::u32string decoded(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0, len = 0; i < s.size(); i += len) out.push_back(utf8_at(s, i, &len));
  return out;
}

// Liang's method spelled out: every substring of the dotted word looked up in a map of the
// patterns' letters, the digits of equal letters merged by their maximum.
struct ReferenceHyphenator {
  std::unordered_map<std::u32string, std::vector<std::uint8_t>> table;
  std::vector<std::u32string> letters;  // of each pattern, in the embedded order

  explicit ReferenceHyphenator(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
      std::size_t end = std::min(text.find(' ', pos), text.size());
      std::u32string l;
      std::vector<std::uint8_t> d{0};
      for (char32_t c : decoded(text.substr(pos, end - pos))) {
        if (c >= U'0' && c <= U'9') {
          d.back() = std::uint8_t(c - U'0');
        } else {
          l.push_back(c);
          d.push_back(0);
        }
      }
      pos = end + 1;
      if (l.empty()) continue;
      auto [it, fresh] = table.emplace(l, d);
      if (!fresh)
        for (std::size_t i = 0; i < d.size(); ++i) it->second[i] = std::max(it->second[i], d[i]);
      letters.push_back(l);
    }
  }

  // Every odd point strictly inside the word.
  std::vector<std::size_t> points(std::u32string_view word) const {
    std::u32string w = U".";
    for (char32_t c : word) w.push_back(char32_t(u_tolower(UChar32(c))));
    w.push_back(U'.');
    std::vector<std::uint8_t> score(w.size() + 1, 0);
    for (std::size_t i = 0; i < w.size(); ++i)
      for (std::size_t len = 1; i + len <= w.size(); ++len)
        if (auto it = table.find(w.substr(i, len)); it != table.end())
          for (std::size_t k = 0; k <= len; ++k) score[i + k] = std::max(score[i + k], it->second[k]);
    std::vector<std::size_t> out;
    for (std::size_t c = 1; c < word.size(); ++c)
      if (score[c + 1] % 2 == 1) out.push_back(c);
    return out;
  }
};

// Words made of the letters of several patterns each, so that they meet many patterns, at
// word edges too; some in capitals.
std::vector<std::u32string> words_of(const ReferenceHyphenator& ref) {
  std::vector<std::u32string> out;
  const std::size_t n = ref.letters.size();
  for (std::size_t k = 0; k < 300; ++k) {
    std::u32string w;
    for (std::size_t part = 0; part < 1 + k % 3; ++part) {
      for (char32_t c : ref.letters[(k * 7919 + part * 104729) % n])
        if (c != U'.') w.push_back(c);
    }
    if (k % 5 == 0)
      for (char32_t& c : w) c = char32_t(u_toupper(UChar32(c)));
    out.push_back(w);
  }
  return out;
}

TEST(Hyphenation, EveryLanguageBreaksWhereEverySubstringLookedUpWouldBreak) {
  std::size_t languages = 0;
  for (const PatternSet* s = kHyphenationPatterns; s->lang[0]; ++s, ++languages) {
    const ReferenceHyphenator ref(s->patterns);
    ASSERT_FALSE(ref.letters.empty()) << s->lang;
    const std::vector<std::u32string> words = words_of(ref);
    // The minima are the engine's own; one split of the shortest breaking word must hold for
    // every word.
    const std::size_t shortest = hyphenation_shortest_word(s->lang);
    std::size_t splits = 0, broken = 0;
    for (std::size_t before = 1; before < shortest; ++before) {
      const std::size_t after = shortest - before;
      bool all = true;
      for (const std::u32string& w : words) {
        std::vector<std::size_t> want;
        if (w.size() >= shortest)
          for (std::size_t c : ref.points(w))
            if (c >= before && c + after <= w.size()) want.push_back(c);
        const std::vector<std::size_t> got = hyphenate_word(s->lang, w);
        broken += got.size();
        if (got != want) all = false;
      }
      splits += all;
    }
    EXPECT_EQ(splits, 1u) << s->lang;
    EXPECT_GT(broken, 0u) << s->lang;
  }
  EXPECT_GT(languages, 30u);
}

TEST(Hyphenation, OtherCodesHaveNoPatterns) {
  for (const char* lang : {"ja", "zh", "xx", "eng", "e", ""}) {
    EXPECT_FALSE(hyphenation_supported(lang)) << lang;
    EXPECT_TRUE(hyphenate_word(lang, U"hyphenation").empty()) << lang;
  }
}

}  // namespace
}  // namespace setmark::test
