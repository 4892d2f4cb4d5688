// Random paragraphs with random settings: layout always ends with finite line frames or a
// diagnostic, never a program stop.
#include <cmath>
#include <random>

#include "layout/inline/linebreak.hpp"
#include "layout/inline/tests/inline_fixture.hpp"
#include "library/text/decoration.hpp"

namespace setmark::test {
namespace {

// Draws paragraphs from a seeded generator and checks that layout gives finite frames or an error,
// and that optimized breaking picks the same lines with and without skipping. random_paragraph
// fills the fixture's children_ and returns the remaining settings, so the two belong together and
// a paragraph has to be laid out before the next is drawn. Adding, removing or reordering a draw
// changes the paragraphs that follow it.
const char* const kPieces[] = {
    "a",       "word",     " ",        "  ",      "\u00A0",  "\u00AD",   "-",       "\u2013",   ",",
    ".",       "\n",       "\r\n",     "\u2028",  "\u200D",  "\u2060",   "\u200B",  "\u0301",   "\u05E9\u05DC",
    "\u0645\u0631", "\u4E2D\u6587", "\u3002", "\u300C", "\u30FC", "a\u4E2D", "1", "www.x.org", "://",
    "\U0001F600", "\u10D0",  "\t",       "\uFFFC",  "\u202E",  "\u2066",   "ffi",     "\u0915\u094D\u0937",
    "hyphenation", "\u3000", "\u201C", "'",
};

// A random paragraph: the fixture's children with random settings, and how to lay it out.
struct RandomLayout {
  ParagraphOptions opts;
  double width = 0;
  ParagraphPlacement placement{};
  // Points into the fixture's cascades_, so it is valid only as long as the fixture.
  const StyleCascade* styles = nullptr;
  bool expand = false;
};

class ParagraphFuzz : public InlineFixture {
 protected:
  RandomLayout random_paragraph(std::mt19937& rng) {
    // Gives 0 to n - 1, and n must not be 0. Plain modulo on mt19937, whose sequence the standard
    // fixes, gives the same paragraphs with any standard library, which the standard distributions
    // do not promise.
    auto pick = [&](std::size_t n) { return std::size_t(rng() % n); };
    const double widths[] = {0, 1, 5, 37.5, 80, 200, 1000, INFINITY, -10};
    children_.clear();
    std::vector<Argument> settings;
    if (pick(2)) settings.push_back(named("hyphenate", ScriptValue(bool(pick(2)))));
    if (pick(3) == 0) settings.push_back(named("dir", direction_to_value(pick(2) ? Direction::Rtl : Direction::Ltr)));
    if (pick(3) == 0) settings.push_back(named("lang", str(pick(2) ? "ja" : "de")));
    // From -1pt to 3pt, so letters are sometimes drawn together.
    if (pick(4) == 0) settings.push_back(named("tracking", pt(double(pick(5)) - 1)));
    if (pick(4) == 0) settings.push_back(named("fallback", ScriptValue(false)));
    // From 0pt to 29pt; size zero is meant to be met too.
    if (pick(4) == 0) settings.push_back(named("size", pt(double(pick(30)))));
    const StyleCascade* chosen = &text_styles(std::move(settings));
    // Now and then the text is decorated (evading or not, in front or behind) and its
    // lines are numbered.
    if (pick(3) == 0) {
      Decoration d;
      d.line = DecoLine(pick(4));
      d.evade = pick(2);
      d.background = pick(2);
      d.extent = abs_pt(double(pick(3)));
      if (d.line == DecoLine::Highlight) d.fill = Paint(Color{});
      Array list;
      list.push_back(decoration_to_value(d));
      const TableElementKind& text = *table_element_kind("global", "text");
      // Sets the field directly with a finished value, bypassing the text element's set routine.
      styles_.push_back(styles_push_property(
          Styles{}, make_property<ScriptValue>(*text.record, *text.field("deco"), ScriptValue(std::move(list)))));
      cascades_.push_back(style_cascade_extend(*chosen, styles_.back()));
      // The numbering below is then layered on top of the decoration, so one paragraph can have
      // both.
      chosen = &cascades_.back();
    }
    if (pick(4) == 0) chosen = &chain("elem:par", "line", {named("numbering", str("1"))}, chosen);
    const StyleCascade& styles = *chosen;
    // 0 to 11 children; with none, layout gets an empty paragraph.
    const std::size_t children = pick(12);
    for (std::size_t c = 0; c < children; ++c) {
      switch (pick(6)) {
        case 0:
          add(table_element_kind("none", "space")->make({}), &styles);
          break;
        case 1:
          // Spacing from -5pt to 14pt, so a line's content can also move backwards.
          add(make("global", "h", {pos(pt(double(pick(20)) - 5)), named("weak", ScriptValue(bool(pick(2))))}), &styles);
          break;
        case 2:
          // The radius goes up to 29pt whatever the width, so it can exceed the box. Draws within
          // a braced list run from left to right, which keeps their order fixed.
          add(make("global", "box", {named("width", pt(double(pick(40)))), named("stroke", pt(double(pick(3)))),
                                     named("radius", pt(double(pick(30)))), named("clip", ScriptValue(bool(pick(2)))),
                                     named("outset", pt(double(pick(3))))}),
              &styles);
          break;
        // Half of the children are text, as 3, 4 and 5 all end here.
        default: {
          std::string text;
          const std::size_t n = 1 + pick(8);
          // Pieces are joined without a separator, so a combining mark, joiner or direction
          // control can start a text or follow any other piece.
          for (std::size_t k = 0; k < n; ++k) text += kPieces[pick(std::size(kPieces))];
          add(table_element_kind("global", "text")->make({{"text", str(text)}}), &styles);
        }
      }
    }
    RandomLayout out;
    out.opts.justify = pick(2);
    out.opts.linebreaks = std::uint8_t(pick(3));
    out.opts.hanging_indent = abs_pt(double(pick(3)) * 7);
    out.opts.first_line_indent.amount = Length{abs_pt(double(pick(3)) * 5), Scalar(double(pick(2)))};
    out.width = widths[pick(std::size(widths))];
    out.placement = ParagraphPlacement(pick(4));
    out.styles = &styles;
    out.expand = pick(2);
    return out;
  }
  Result<LayoutFragment> layout(const RandomLayout& l) {
    // Qualified because this overload hides the fixture's layout.
    return InlineFixture::layout(l.width, l.opts, l.placement, l.styles, l.expand);
  }
};

TEST_F(ParagraphFuzz, RandomParagraphsLayOutOrFailCleanly) {
  std::mt19937 rng(20261216);
  for (int round = 0; round < 300; ++round) {
    auto r = layout(random_paragraph(rng));
    // An error is an accepted outcome; the checks below apply to successful layouts.
    if (!r) continue;
    ASSERT_FALSE(r->frames.empty()) << "round " << round;
    for (const Frame& f : r->frames) {
      ASSERT_TRUE(std::isfinite(f.size.x.v) && std::isfinite(f.size.y.v)) << "round " << round;
      // The text is dropped; the call is there to walk the whole finished frame, so that a broken
      // one shows up here.
      frame_dump(f);
    }
  }
}

// Optimized breaking of random paragraphs of longer text: the lines that skipping lines by
// their least cost chooses are those of building every line.
TEST_F(ParagraphFuzz, SkippingLinesByTheirLeastCostChoosesTheSameLines) {
  std::mt19937 rng(20261229);
  const double widths[] = {30, 60, 95, 140};
  // Index 0 counts the lines built with skipping off, index 1 with it on.
  std::size_t compared = 0, built[2] = {0, 0};
  for (int round = 0; round < 200; ++round) {
    RandomLayout l = random_paragraph(rng);
    // Every other paragraph is prose only, without the negative spacing of a hanging indent,
    // which is where lines are skipped.
    if (round % 2) {
      // Drops only the random children. The drawn styles remain and still apply to the prose added
      // below.
      children_.clear();
      l.opts.hanging_indent = abs_pt(0);
    }
    const char* const words[] = {"the", "quick", "brown", "fox", "jumps", "over", "a", "lazy", "dog,",
                                 "hyphenating", "unbelievably", "extra\u00ADordinary", "well-known", "\u2014"};
    std::string prose;
    for (std::size_t k = 0, n = 20 + rng() % 40; k < n; ++k) prose += std::string(words[rng() % std::size(words)]) + " ";
    add_text(prose, l.styles);
    l.opts.linebreaks = 1;
    // Replaces the drawn width, which could be infinite, zero or negative, with one at which 20 to
    // 59 words need breaking.
    l.width = widths[rng() % std::size(widths)];
    std::string dumps[2];
    for (int bounded = 0; bounded < 2; ++bounded) {
      linebreak_pruning() = bounded;
      // The counter keeps running across layouts, so each run's share is a difference.
      const std::size_t before = linebreak_lines_built();
      auto r = layout(l);
      built[bounded] += linebreak_lines_built() - before;
      // Restored before the break below, so that a failed layout cannot leave skipping off for
      // later tests.
      linebreak_pruning() = true;
      // If the first run fails, both dumps stay empty and the round compares equal without being
      // counted. If only the second fails, the dumps differ and the round is reported.
      if (!r) break;
      for (const Frame& f : r->frames) dumps[bounded] += frame_dump(f);
    }
    EXPECT_EQ(dumps[0], dumps[1]) << "round " << round;
    compared += !dumps[0].empty();
  }
  // Guards against passing on empty dumps: more than 150 of the 200 rounds must have produced
  // output.
  EXPECT_GT(compared, 150u);
  // Compares totals over all rounds, since a single paragraph may offer no line to skip.
  EXPECT_LT(built[1], built[0]);  // [1]: with lines skipped
}

}  // namespace
}  // namespace setmark::test
