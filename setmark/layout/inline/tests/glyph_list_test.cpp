// Glyph lists count their justifiable glyphs without a walk while no glyph stretches or
// shrinks, over any slice, and stop once written; a line's measure is the same either way.
#include <gtest/gtest.h>

#include <vector>

#include "layout/inline/line.hpp"
#include "library/foundations/font.hpp"
#include "library/testing/test_fonts.hpp"

namespace setmark {
namespace {

// The glyphs only point at their font.
const Font& any_font() {
  static const Font font = *Font::load(Bytes(testing::read_font_file(testing::kDejaVuSansPath)), 0);
  return font;
}

std::vector<ShapedRunGlyph> glyphs_of(const Font& font, std::size_t n, double stretch_at = -1) {
  std::vector<ShapedRunGlyph> out;
  for (std::size_t i = 0; i < n; ++i) {
    ShapedRunGlyph g(font);
    g.advance = 0.5;
    g.justifiable = i % 3 == 1;
    if (double(i) == stretch_at) g.shrink_right = 0.125;
    g.text_start = i;
    g.text_end = i + 1;
    out.push_back(g);
  }
  return out;
}

std::size_t walked(const GlyphList& list) {
  std::size_t n = 0;
  for (const ShapedRunGlyph& g : list.view()) n += g.justifiable ? 1 : 0;
  return n;
}

TEST(GlyphList, FlatListsCountTheirJustifiablesOverEverySlice) {
  const Font& font = any_font();
  const GlyphList flat(glyphs_of(font, 10));
  for (std::size_t lo = 0; lo <= 10; ++lo)
    for (std::size_t hi = lo; hi <= 10; ++hi) {
      const GlyphList slice = flat.slice(lo, hi);
      ASSERT_TRUE(slice.flat_justifiables()) << lo << ".." << hi;
      EXPECT_EQ(*slice.flat_justifiables(), walked(slice)) << lo << ".." << hi;
      // A slice of a slice counts from the same table.
      if (hi > lo) EXPECT_EQ(*slice.slice(1, hi - lo).flat_justifiables(), walked(slice.slice(1, hi - lo)));
    }
  EXPECT_EQ(GlyphList().flat_justifiables(), std::optional<std::size_t>(0));
}

TEST(GlyphList, AShrinkingGlyphOrAWriteLeavesTheCountToAWalk) {
  const Font& font = any_font();
  EXPECT_FALSE(GlyphList(glyphs_of(font, 6, 4)).flat_justifiables());
  // Written in place (the only holder) and through a copy of a shared slice.
  GlyphList own(glyphs_of(font, 6));
  own.mut()[0].justifiable = true;
  EXPECT_FALSE(own.flat_justifiables());
  const GlyphList shared(glyphs_of(font, 6));
  GlyphList copy = shared.slice(1, 5);
  ShapedRunGlyph hyphen(font);
  copy.add(hyphen, false);
  EXPECT_FALSE(copy.flat_justifiables());
  EXPECT_EQ(shared.flat_justifiables(), std::optional<std::size_t>(walked(shared)));
}

TEST(GlyphList, ALineMeasuresTheSameWithCountedAndWalkedRuns) {
  const Font& font = any_font();
  struct Case {
    const char* name;
    double stretch_at;  // the glyph that shrinks, -1 for none
    bool written;       // the run's list written after it was built
  };
  const Case cases[] = {{"counted", -1, false}, {"shrinking glyph", 4, false}, {"written", -1, true}};
  for (const Case& c : cases) {
    ShapedRun run;
    run.size = Scalar(10.0);
    run.glyphs = GlyphList(glyphs_of(font, 9, c.stretch_at));
    if (c.written) run.glyphs.mut();
    ShapedRun flat = run;
    flat.glyphs = GlyphList(glyphs_of(font, 9)).slice(2, 8);
    ParagraphLine line;
    line.items.push_back(LineEntry{nullptr, std::make_shared<ParagraphItem>(run)});
    line.items.push_back(LineEntry{nullptr, std::make_shared<ParagraphItem>(flat)});
    const LineMeasure m = line_measure(line);
    EXPECT_EQ(m.justifiables, walked(run.glyphs) + walked(flat.glyphs)) << c.name;
    EXPECT_EQ(m.shrink.v, c.stretch_at >= 0 ? 1.25 : 0.0) << c.name;
    EXPECT_EQ(m.stretch.v, 0.0) << c.name;
  }
}

}  // namespace
}  // namespace setmark
