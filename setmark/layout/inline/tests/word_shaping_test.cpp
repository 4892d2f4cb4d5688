// Text shaped word by word, words kept across paragraphs, gives the glyphs of the whole text
// shaped at once: in book faces with kerning, ligatures and contextual forms, and around
// what must not be cut (a mark after a space, a soft hyphen, a glyph the face lacks).
#include <hb.h>

#include <string>
#include <vector>

#include "layout/inline/shaping.hpp"
#include "library/text/font_catalog.hpp"
#include "layout/inline/tests/inline_fixture.hpp"
#include "realize/memo.hpp"

namespace setmark::test {
namespace {

using WordShaping = InlineFixture;

// Every field of every glyph, in order.
std::string glyph_dump(const ShapedRun& run) {
  std::string out = "width " + std::to_string(run.width.v) + "\n";
  for (const ShapedRunGlyph& g : run.glyphs.view()) {
    const u128 font = g.font->hash128();
    char line[320];
    std::snprintf(line, sizeof line, "%016llx%016llx %u %.17g %.17g %.17g %.17g %.17g %.17g %.17g %zu-%zu U+%04X %d %d %d\n",
                  static_cast<unsigned long long>(font >> 64), static_cast<unsigned long long>(font), unsigned(g.glyph),
                  g.advance, g.x_offset, g.y_offset, g.stretch_left, g.stretch_right, g.shrink_left, g.shrink_right,
                  g.text_start, g.text_end, unsigned(g.ch), int(g.break_safe), int(g.justifiable), int(g.script));
    out += line;
  }
  return out;
}

struct Shaped {
  std::string cold, warm, whole;
};

TEST_F(WordShaping, WordsShapedApartGiveTheGlyphsOfTheWholeText) {
  // Each face, and how many of the texts at least it shapes word by word: the faces whose space
  // no lookup sees take every text of words, the others what HarfBuzz's flags allow.
  const std::vector<std::pair<const char*, std::size_t>> fonts = {
      {"EB Garamond 12", 7}, {"TeX Gyre Termes", 7}, {"TeX Gyre Schola", 7}, {"TeX Gyre Pagella", 7},
      {"DejaVu Serif", 3},   {"DejaVu Sans", 3},     {"Charis SIL", 3}};
  const std::vector<std::string> texts = {
      "AVATAR To Yo, Tea. WAVE Vo LY Ty \u201CWe\u201D P. J. Fjord",
      "office affine \uFB01 fluffy fjords, Th th ffl ft",
      "an \u0301acute after a space", "a soft \u00ADhyphen after one", "no\u00A0break space",
      "double  and   triple spaces, one at the end ", "a line \u2028separator",
      "1984, 3,000 \u2013 3/4 \u2014 (x) [y] {z} A\u2019s \u2018q\u2019 ...",
      " leading space and a word at the end",
      "AVATAR",
      "office,",
      "Tea. ",
      "\u03B1\u03B2\u03B3 \u0434\u0430 \u05E9\u05DC\u05D5\u05DD mixed \u4E2D\u6587 \U0001F600 emoji",
      "a tab \tafter a space, a newline \nand \x7F delete",
      "12, \u00AB\u03B1\u03B2\u00BB then Latin",
  };
  const bool saved = shaping_by_word();
  std::size_t compared = 0;
  for (const auto& [name, least] : fonts) {
    std::size_t by_word = 0;
    const StyleCascade& styles = text_styles({named("font", str(name)), named("size", pt(11))});
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::string(name) + ": " + text);
      Shaped s;
      memo_evict(0);
      shaping_by_word() = true;
      const std::size_t counted = texts_shaped_by_word();
      s.cold = glyph_dump(shape_text(engine_, 7, text, styles, 0, Lang{}, std::nullopt));
      by_word += texts_shaped_by_word() - counted;
      s.warm = glyph_dump(shape_text(engine_, 7, text, styles, 0, Lang{}, std::nullopt));
      shaping_by_word() = false;
      s.whole = glyph_dump(shape_text(engine_, 7, text, styles, 0, Lang{}, std::nullopt));
      EXPECT_EQ(s.cold, s.whole);
      EXPECT_EQ(s.warm, s.whole);
      ++compared;
    }
    EXPECT_GE(by_word, least) << name;
  }
  shaping_by_word() = saved;
  EXPECT_EQ(compared, fonts.size() * texts.size());
}

// A word met again, elsewhere in a paragraph or in another one, comes from the words kept.
TEST_F(WordShaping, AWordMetAgainIsNotShapedAgain) {
  const StyleCascade& styles = text_styles({named("font", str("EB Garamond 12")), named("size", pt(11))});
  memo_evict(0);
  const ShapedRun first = shape_text(engine_, 0, "Fjord", styles, 0, Lang{}, std::nullopt);
  const MemoStats before = memo_stats();
  const std::size_t counted = texts_shaped_by_word();
  const ShapedRun again = shape_text(engine_, 40, "Fjord", styles, 0, Lang{}, std::nullopt);
  EXPECT_EQ(texts_shaped_by_word(), counted + 1);
  EXPECT_EQ(memo_stats().misses, before.misses);
  EXPECT_GE(memo_stats().hits, before.hits + 2);  // the plan and the word, at least
  ASSERT_EQ(again.glyphs.size(), first.glyphs.size());
  for (std::size_t i = 0; i < first.glyphs.size(); ++i) {
    EXPECT_EQ(again.glyphs.view()[i].text_start, first.glyphs.view()[i].text_start + 40);
    EXPECT_EQ(again.glyphs.view()[i].glyph, first.glyphs.view()[i].glyph);
  }
}

// A text is shaped in the script of its first character that has one (none when no character
// has one), whatever comes before it, unless the styles give the script.
TEST_F(WordShaping, ATextTakesTheScriptOfItsFirstCharacterOfAScript) {
  const StyleCascade& styles = text_styles({named("font", str("EB Garamond 12"))});
  const StyleCascade& greek = text_styles({named("font", str("EB Garamond 12")), named("script", str("grek"))});
  struct Case {
    const char* text;
    const StyleCascade* styles;
    std::uint32_t script;
  };
  const Case cases[] = {
      {"plain words", &styles, HB_TAG('L', 'a', 't', 'n')},
      {"1984, (12) and then words", &styles, HB_TAG('L', 'a', 't', 'n')},
      {"\u0301acute first", &styles, HB_TAG('L', 'a', 't', 'n')},
      {"12, \u00AB\u03B1\u03B2\u00BB then Latin", &styles, HB_TAG('G', 'r', 'e', 'k')},
      {"\u0434\u0430 and Latin", &styles, HB_TAG('C', 'y', 'r', 'l')},
      {"1984, 3,000 ... !", &styles, 0},
      {"plain words", &greek, HB_TAG('G', 'r', 'e', 'k')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ShapedRun run = shape_text(engine_, 0, c.text, *c.styles, 0, Lang{}, std::nullopt);
    ASSERT_TRUE(run.words);
    EXPECT_EQ(run.words->script, c.script);
  }
}

// A family's face is the catalogue's choice for the variant and size asked, whatever was
// asked before.
TEST_F(WordShaping, AFamilysFaceIsTheCataloguesChoiceWhateverWasAskedBefore) {
  const FontCatalog* catalog = env().font_catalog();
  ASSERT_TRUE(catalog);
  const std::vector<std::string> families = {"eb garamond 12", "dejavu sans", "charis sil", "no such family"};
  const std::vector<FaceVariant> variants = {FaceVariant{}, FaceVariant{FontStyle::Normal, 700, 1000},
                                             FaceVariant{FontStyle::Italic, 400, 1000}};
  const std::vector<std::optional<double>> sizes = {std::nullopt, 6.0, 11.0, 30.0};
  std::size_t found = 0;
  for (int round = 0; round < 2; ++round)
    for (const std::string& family : families)
      for (const FaceVariant& variant : variants)
        for (const std::optional<double>& size : sizes) {
          const auto index = font_catalog_select(*catalog, family, variant, size);
          const std::optional<Font> font = engine_font_for_family(engine_, family, variant, size);
          ASSERT_EQ(font.has_value(), index.has_value()) << family;
          if (!index) continue;
          EXPECT_EQ(font->hash128(), env().font_by_index(*index)->hash128()) << family << " " << variant.weight;
          ++found;
        }
  EXPECT_EQ(found, 2 * 3 * variants.size() * sizes.size());
}

// The glyphs a list marks are those that stretch, shrink or take justification, in any slice
// of it; a list written to marks none.
TEST_F(WordShaping, AGlyphListMarksTheGlyphsThatStretchShrinkOrJustify) {
  const StyleCascade& styles = text_styles({named("font", str("EB Garamond 12"))});
  const ShapedRun run = shape_text(engine_, 0, "Words,\u00A0spaces \u3001\u300C\u4E2D\u300D and\u3000more", styles, 0,
                                   Lang{}, std::nullopt);
  const auto glyphs = run.glyphs.view();
  auto marks = [](const ShapedRunGlyph& g) {
    return g.justifiable || g.stretch_left != 0 || g.stretch_right != 0 || g.shrink_left != 0 || g.shrink_right != 0;
  };
  const std::size_t n = glyphs.size();
  ASSERT_GT(n, 10u);
  std::size_t seen = 0;
  for (const auto& [lo, hi] : std::vector<std::pair<std::size_t, std::size_t>>{{0, n}, {3, n}, {0, 7}, {5, 9}, {4, 4}}) {
    const GlyphList slice = run.glyphs.slice(lo, hi);
    for (std::size_t from = 0; from <= hi - lo; ++from) {
      const auto marked = slice.marked(from);
      ASSERT_TRUE(marked);
      std::vector<std::size_t> expected, got;
      for (std::size_t i = from; i < hi - lo; ++i)
        if (marks(glyphs[lo + i])) expected.push_back(i);
      for (const std::uint32_t p : marked->positions) got.push_back(p - marked->first);
      EXPECT_EQ(got, expected) << lo << "-" << hi << " from " << from;
      seen += got.size();
    }
  }
  EXPECT_GT(seen, 0u);
  GlyphList written = run.glyphs;
  written.mut();
  EXPECT_FALSE(written.marked(0));
  GlyphList hyphenated = run.glyphs.slice(0, 3);
  hyphenated.add(glyphs[0], false);
  EXPECT_FALSE(hyphenated.marked(0));
  EXPECT_TRUE(run.glyphs.marked(0));
}

}  // namespace
}  // namespace setmark::test

namespace setmark::test {
namespace {

// The glyph index of a safe cut, found by walking every glyph: the first glyph in visual order
// whose cluster starts at p (the last one for right-to-left), when that glyph is safe to break.
std::optional<std::size_t> safe_cut_by_walking(const ShapedRun& run, std::size_t p) {
  auto glyphs = run.glyphs.view();
  const std::size_t n = glyphs.size();
  const bool fwd = run.forward();
  if (p == run.start) return fwd ? 0 : n;
  if (p == run.start + run.text.size()) return fwd ? n : 0;
  std::size_t lo = 0;
  while (lo < n && (fwd ? glyphs[lo].text_start < p : glyphs[lo].text_start > p)) ++lo;
  if (lo >= n || glyphs[lo].text_start != p) {
    if (lo > 0 && glyphs[lo - 1].text_end == p && run.text[p - run.start] == '\n') return lo;
    return std::nullopt;
  }
  std::size_t i = lo;
  if (!fwd)
    while (i + 1 < n && glyphs[i + 1].text_start == p) ++i;
  if (!glyphs[i].break_safe) return std::nullopt;
  return fwd ? i : i + 1;
}

TEST_F(WordShaping, SafeCutsAreFoundAtEveryOffsetInBothDirections) {
  const StyleCascade& styles = text_styles({named("font", str("EB Garamond 12")), named("size", pt(11))});
  const std::string texts[] = {
      "office affine fluffy fjords AVATAR To Yo, Tea. a soft \u00ADhyphen \u00E9t\u00E9 \u4E2D\u6587 end",
      "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD and more",
      "a", ""};
  for (const std::string& text : texts)
    for (std::uint8_t dir : {std::uint8_t(0), std::uint8_t(1)}) {
      const ShapedRun run = shape_text(engine_, 9, text, styles, dir, Lang{}, std::nullopt);
      for (std::size_t p = run.start; p <= run.start + text.size(); ++p)
        EXPECT_EQ(shaped_run_safe_break_index(run, p), safe_cut_by_walking(run, p))
            << text << " dir " << int(dir) << " at " << p;
    }
}

// A run cut at a line's ends shaped again: with only the words cut at its ends shaped again (or
// kept from a cut before that ends in the same word), the glyphs of the whole cut shaped again,
// for every start and every end, in faces with and without kerning against the space, with
// tracking and with CJK punctuation at the seams.
TEST_F(WordShaping, ACutShapedFromItsEndWordsGivesTheWholeCutShapedAgain) {
  struct Case {
    const char* font;
    double tracking;
    std::string text;
  };
  const Case cases[] = {
      {"EB Garamond 12", 0, "AVATAR To Yo, Tea. office affine fluffy fjords WAVE Vo LY"},
      {"EB Garamond 12", 0.4, "Tea. Vo, \u201CWe\u201D said \u2018q\u2019 and\u00A0so on"},
      {"TeX Gyre Pagella", 0, "office affine \u3001\u300C\u4E2D\u300D \u201CWe\u201D T\u00E9a fjord"},
      {"DejaVu Serif", 0, "AVATAR To Yo, Tea. office affine"},
  };
  const bool saved = reshaping_end_words();
  std::size_t compared = 0;
  for (const Case& c : cases) {
    const StyleCascade& styles =
        text_styles({named("font", str(c.font)), named("size", pt(11)), named("tracking", pt(c.tracking))});
    const ShapedRun run = shape_text(engine_, 5, c.text, styles, 0, Lang{}, std::nullopt);
    // Kept across the starts, as for the lines of a paragraph.
    CutWords words;
    for (std::size_t a = 0; a < c.text.size(); ++a) {
      if ((static_cast<unsigned char>(c.text[a]) & 0xC0) == 0x80) continue;
      for (std::size_t b = a + 1; b <= c.text.size(); ++b) {
        if (b < c.text.size() && (static_cast<unsigned char>(c.text[b]) & 0xC0) == 0x80) continue;
        SCOPED_TRACE(std::string(c.font) + ": [" + std::to_string(a) + ", " + std::to_string(b) + ")");
        reshaping_end_words() = true;
        const std::string cut = glyph_dump(shaped_run_reshape(run, engine_, 5 + a, 5 + b, nullptr, &words));
        reshaping_end_words() = false;
        EXPECT_EQ(cut, glyph_dump(shaped_run_reshape(run, engine_, 5 + a, 5 + b)));
        ++compared;
      }
    }
  }
  reshaping_end_words() = saved;
  EXPECT_GT(compared, 3000u);
}

}  // namespace
}  // namespace setmark::test
