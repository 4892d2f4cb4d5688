// Shaping word by word through the word cache: the glyphs equal those of shaping the text
// whole, a repeated text is served from the cache, and a font whose lookups reach across
// a space is shaped whole.
#include <gtest/gtest.h>

#include "inline_fixture.hpp"
#include "layout/inline/shaping.hpp"
#include "library/testing/test_fonts.hpp"
#include "realize/memo.hpp"

namespace setmark::test {
namespace {

const Lang kEn = kEnglish;

void expect_same_glyphs(const ShapedRun& a, const ShapedRun& b, const std::string& what) {
  auto x = a.glyphs.view(), y = b.glyphs.view();
  ASSERT_EQ(x.size(), y.size()) << what;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const ShapedRunGlyph &g = x[i], &h = y[i];
    EXPECT_TRUE(g.font == h.font && g.glyph == h.glyph && g.advance == h.advance && g.x_offset == h.x_offset &&
                g.y_offset == h.y_offset && g.text_start == h.text_start && g.text_end == h.text_end &&
                g.ch == h.ch && g.script == h.script && g.break_safe == h.break_safe &&
                g.justifiable == h.justifiable && g.stretch_right == h.stretch_right &&
                g.shrink_left == h.shrink_left && g.shrink_right == h.shrink_right)
        << what << ": glyph " << i << " (U+" << std::hex << std::uint32_t(g.ch) << std::dec << ") glyph " << g.glyph
        << "/" << h.glyph << ", advance " << g.advance << "/" << h.advance << ", text " << g.text_start << ".."
        << g.text_end << "/" << h.text_start << ".." << h.text_end << ", break safe " << g.break_safe << "/"
        << h.break_safe;
  }
  EXPECT_EQ(a.width.v, b.width.v) << what;
}

class WordShaping : public InlineFixture {};

// Texts that tempt a word-by-word shaper: kerning and ligatures at word edges, runs of
// spaces, marks and ignorables after a space, fractions, missing glyphs, emoji, other
// scripts and no-break spaces; in fonts with and without kerning tables and features.
TEST_F(WordShaping, GlyphsEqualShapingTheTextWhole) {
  const char* texts[] = {
      "The quick brown fox jumps over the lazy dog.",
      "AV AT Ta To  Wa Yo LT, “Quoted,” she said — yes… ‘no’.",
      "office affine ffl fi fj Th ff  ffi",
      "   leading and trailing spaces   ",
      "e\u0301 \u0301x a \u200Bb c\u00AD d \u200Dz \u034Fy",
      "1/2 3\u20444 10\u204416 x\u00B2 H\u2082O",
      "na\u00EFve caf\u00E9 \u00C5ngstr\u00F6m \u0141\u00F3d\u017A",
      "mixed \u65E5\u672C \u8A9E text \uFF0C\u3002",
      "emoji \U0001F44D\U0001F3FD ok \U0001F1E9\U0001F1EA and \u2764\uFE0F x",
      "\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC \u03BA\u03B1\u03B9 \u041A\u0438\u0440\u0438\u043B\u043B\u0438\u0446\u0430",
      "tab\there x\u00A0y x\u202Fy a\u2009b",
      "1984, 2001. 42",
      "x",
      " ",
  };
  struct FontCase {
    const char* family;
    std::vector<Argument> extra;
  };
  std::vector<FontCase> fonts;
  for (const char* family : {"DejaVu Serif", "DejaVu Sans", "EB Garamond 12", "Charis SIL", "Latin Modern Roman",
                             "TeX Gyre Bonum", "Courier Prime", "Baskervald ADF Std", "Gillius ADF"})
    fonts.push_back({family, {}});
  fonts.push_back({"EB Garamond 12", {named("ligatures", ScriptValue(false)), named("kerning", ScriptValue(false))}});
  fonts.push_back({"DejaVu Serif", {named("tracking", pt(0.5)), named("fallback", ScriptValue(false))}});
  for (const FontCase& f : fonts) {
    std::vector<Argument> items{named("font", str(f.family))};
    for (const Argument& a : f.extra) items.push_back(a);
    const StyleCascade& styles = text_styles(std::move(items));
    for (const char* text : texts) {
      const std::string what = std::string(f.family) + ": \"" + text + "\"";
      auto shaped = [&](const std::string& t) { return shape_text(engine_, 7, t, styles, 0, kEn, std::nullopt); };
      auto whole = [&](const std::string& t) { return shape_text_whole(engine_, 7, t, styles, 0, kEn, std::nullopt); };
      // Cold (shaped whole, its words stored), then from the cache.
      expect_same_glyphs(shaped(text), whole(text), what);
      expect_same_glyphs(shaped(text), whole(text), what + " (cached)");
      // Words met in other texts, at other offsets, put together.
      shaped(std::string("Prefix ") + text + " suffix");
      const std::string twice = std::string(text) + " " + text;
      expect_same_glyphs(shaped(twice), whole(twice), what + " (twice)");
      expect_same_glyphs(shaped(twice), whole(twice), what + " (twice, cached)");
    }
  }
}

// A second shaping of a text takes every word from the cache; a word met first inside
// one paragraph is found again in another.
TEST_F(WordShaping, RepeatedWordsComeFromTheCache) {
  const StyleCascade& styles = text_styles({named("font", str("DejaVu Serif"))});
  const Font font = *engine_font_for_family(engine_, "dejavu serif", text_face_variant(styles));
  ASSERT_TRUE(font_spaces_stand_alone(font));
  shape_text(engine_, 0, "zebra quokka narwhal", styles, 0, kEn, std::nullopt);
  MemoStats before = memo_stats();
  // Each word with the spaces after it: "quokka ", "zebra " and "narwhal" were shaped before.
  shape_text(engine_, 40, "quokka zebra narwhal", styles, 0, kEn, std::nullopt);
  MemoStats after = memo_stats();
  EXPECT_GE(after.hits - before.hits, 3u);
  EXPECT_EQ(after.misses, before.misses);
  // "narwhal " with its space is a word of its own.
  before = after;
  shape_text(engine_, 0, "narwhal quokka", styles, 0, kEn, std::nullopt);
  after = memo_stats();
  EXPECT_EQ(after.misses - before.misses, 2u);
}

// Big-endian 16-bit values, in order.
void put(std::string& out, std::initializer_list<unsigned> values) {
  for (unsigned v : values) testing::put_u16(out, v);
}

std::string pair_pos_gpos(std::uint16_t first, std::uint16_t second, std::int16_t kern) {
  // One DFLT script whose default language system has one "kern" feature with one
  // PairPos format 1 lookup: (first, second) moves the first glyph's advance by `kern`.
  std::string g;
  put(g, {1, 0, 10, 30, 44});   // version 1.0; script, feature and lookup lists
  put(g, {1});                  // script list at 10: DFLT -> 8
  g += "DFLT";
  put(g, {8, 4, 0});            // script at 18: default language system at 4
  put(g, {0, 0xFFFF, 1, 0});    // language system at 22: feature 0
  put(g, {1});                  // feature list at 30: kern -> 8
  g += "kern";
  put(g, {8, 0, 1, 0});         // feature at 38: lookup 0
  put(g, {1, 4});               // lookup list at 44: one lookup at 4
  put(g, {2, 0, 1, 8});         // lookup at 48: pair positioning, one subtable at 8
  put(g, {1, 12, 0x0004, 0, 1, 18});  // pair format 1 at 56: coverage at 12, x advance, a pair set at 18
  put(g, {1, 1, first});        // coverage at 68
  put(g, {1, second, std::uint16_t(kern)});  // pair set at 74
  return g;
}

std::string kern_table(std::uint16_t left, std::uint16_t right, std::int16_t value) {
  std::string k;
  // Version 0, one format-0 horizontal subtable of one pair.
  put(k, {0, 1, 0, 6 + 8 + 6, 0x0001, 1, 6, 0, 0, left, right, std::uint16_t(value)});
  return k;
}

// Which fonts the word path trusts: a pair that starts at the space reaches across it; a
// pair that ends at the space stays inside the word before it.
TEST(WordShapingFonts, ALookupFromTheSpaceKeepsTheTextWhole) {
  constexpr std::string_view kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
  const Font plain = *Font::load(Bytes(testing::read_font_file(kSerif)), 0);
  const auto space = std::uint16_t(plain.glyph_index(U' ')), t = std::uint16_t(plain.glyph_index(U'T'));
  const auto a = std::uint16_t(plain.glyph_index(U'a'));
  struct Case {
    const char* name;
    testing::FontTables tables;
    bool alone;
  };
  const Case cases[] = {
      {"as installed", {}, true},
      {"GPOS pair space, T", {{"GPOS", pair_pos_gpos(space, t, -300)}}, false},
      {"GPOS pair a, space", {{"GPOS", pair_pos_gpos(a, space, -300)}}, true},
      {"kern pair space, T", {{"kern", kern_table(space, t, -300)}}, false},
      {"kern pair a, space", {{"kern", kern_table(a, space, -300)}}, true},
      {"AAT glyph metamorphosis", {{"morx", std::string(16, '\0')}}, false},
  };
  for (const Case& c : cases) {
    // The built tables replace the font's own positioning.
    const bool built = !c.tables.empty();
    const Font font = testing::font_with_tables(kSerif, c.tables, [built](testing::FontTables& tables) {
      if (built) std::erase_if(tables, [](const auto& t) { return t.first == "GPOS" || t.first == "kern"; });
    });
    EXPECT_EQ(font_spaces_stand_alone(font), c.alone) << c.name;
  }
  // DejaVu Sans joins Arabic letters by classes that take in every other glyph, the space
  // too: its text is shaped whole.
  EXPECT_FALSE(font_spaces_stand_alone(*Font::load(Bytes(testing::read_font_file(testing::kDejaVuSansPath)), 0)));
}

}  // namespace
}  // namespace setmark::test
