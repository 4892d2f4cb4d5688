// Paragraphs laid out from their children: justification, hanging punctuation, breaking,
// hyphenation, fallback, bidirectional text, boxes and the diagnostics.
#include <bit>
#include <cmath>

#include "layout/inline/breakpoints.hpp"
#include "layout/inline/collect.hpp"
#include "layout/inline/glyph_frame.hpp"
#include "layout/inline/line.hpp"
#include "layout/inline/linebreak.hpp"
#include "layout/inline/prepare.hpp"
#include "layout/inline/tests/inline_fixture.hpp"
#include "layout/inline/text_settings.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/foundations/field_debug_forms.hpp"
#include "library/layout/glyph_run.hpp"
#include "library/model/list_settings.hpp"

namespace setmark::test {
namespace {

double to_pt(double units) { return units / kUnitsPerPt; }

struct TextPiece {
  double x;  // pt
  double width;
  const GlyphRun* run;
};
std::vector<TextPiece> text_pieces(const Frame& f) {
  std::vector<TextPiece> out;
  for (const FrameEntry& e : frame_entries(f))
    if (auto* r = frame_node_if<GlyphRun>(&e.node)) out.push_back({to_pt(e.point.x.v), to_pt(glyph_run_width(*r).v), r});
  return out;
}
// The right edge of the line's text in pt.
double right_edge(const Frame& f) {
  double edge = 0;
  for (const TextPiece& p : text_pieces(f)) edge = std::max(edge, p.x + p.width);
  return edge;
}
std::string line_text(const Frame& f) {
  std::string s;
  for (const TextPiece& p : text_pieces(f)) s += p.run->text.view();
  return s;
}

constexpr std::string_view kProse =
    "It was the best of times, it was the worst of times, it was the age of wisdom, it was the age of "
    "foolishness, it was the epoch of belief, it was the epoch of incredulity, it was the season of Light";

using ParagraphTest = InlineFixture;

// EB Garamond's 12 cut sets text, its 08 cut captions; the hyphen comes from the word's cut.
TEST_F(ParagraphTest, TextTakesTheOpticalCutDrawnForItsSize) {
  struct Case {
    double size;
    const char* postscript;
  } cases[] = {{11, "EBGaramond12-Regular"}, {7, "EBGaramond08-Regular"}, {24, "EBGaramond12-Regular"}};
  for (const Case& c : cases) {
    children_.clear();
    const StyleCascade& styles = text_styles(
        {named("font", str("EB Garamond")), named("size", pt(c.size)), named("hyphenate", ScriptValue(true))});
    add_text("incomprehensibilities incomprehensibilities", &styles);
    LayoutFragment frag = layout_ok(c.size * 8, {}, ParagraphPlacement::Consecutive, &styles);
    std::size_t runs = 0;
    for (const Frame& line : frag.frames)
      for (const TextPiece& p : text_pieces(line)) {
        ++runs;
        EXPECT_EQ(p.run->font.name(6).value_or(""), c.postscript) << c.size << "pt: " << p.run->text.view();
      }
    EXPECT_GE(frag.frames.size(), 3u) << "the words are hyphenated at " << c.size << "pt";
    EXPECT_GE(runs, 3u) << c.size << "pt";
  }
}

TEST_F(ParagraphTest, JustifiedLinesEndAtTheWidthAndTheLastIsNotStretched) {
  const StyleCascade& no_overhang = text_styles({named("overhang", ScriptValue(false))});
  add_text(kProse, &no_overhang);
  ParagraphOptions opts;
  opts.justify = true;
  for (std::uint8_t breaks : {std::uint8_t(0), std::uint8_t(1)}) {
    opts.linebreaks = breaks;
    LayoutFragment frag = layout_ok(200, opts, ParagraphPlacement::Consecutive, &no_overhang, true);
    ASSERT_GE(frag.frames.size(), 3u);
    for (std::size_t i = 0; i + 1 < frag.frames.size(); ++i) {
      EXPECT_NEAR(right_edge(frag.frames[i]), 200.0, 1e-3) << "line " << i << ": " << line_text(frag.frames[i]);
      EXPECT_NEAR(to_pt(frame_width(frag.frames[i]).v), 200.0, 1e-9);
    }
    EXPECT_LT(right_edge(frag.frames.back()), 199.0);
  }
}

TEST_F(ParagraphTest, CommaHangsByEightTenthsOfItsAdvanceAtALineEnd) {
  add_text("aaaa bbbb, cccc");
  ParagraphOptions opts;
  opts.justify = true;
  // "aaaa bbbb," fits, "cccc" does not.
  auto probe = layout_ok(INFINITY);
  ASSERT_EQ(probe.frames.size(), 1u);
  const double full = to_pt(frame_width(probe.frames[0]).v);
  LayoutFragment frag = layout_ok(full * 0.8, opts, ParagraphPlacement::Consecutive, nullptr, true);
  ASSERT_EQ(frag.frames.size(), 2u);
  const Frame& first = frag.frames[0];
  auto pieces = text_pieces(first);
  ASSERT_FALSE(pieces.empty());
  const GlyphRun& last = *pieces.back().run;
  ASSERT_EQ(last.text.view().back(), ',');
  const double comma = last.glyphs.back().x_advance * to_pt(last.size.v);
  EXPECT_NEAR(right_edge(first) - full * 0.8, 0.8 * comma, 1e-3);
  // At the start of a line punctuation never hangs; the last line is not justified.
  EXPECT_NEAR(text_pieces(frag.frames[1]).front().x, 0.0, 1e-9);
}

struct AlignCase {
  HAlign align;
  double x;  // where an 80pt-wide line starts in a 100pt frame
};

TEST_F(ParagraphTest, AlignmentPlacesTheLineInTheFreeSpace) {
  const StyleCascade& box_only = base();
  add(make("global", "box", {named("width", pt(80)), named("height", pt(5))}), &box_only);
  for (AlignCase c : {AlignCase{HAlign::Start, 0}, AlignCase{HAlign::Center, 10}, AlignCase{HAlign::End, 20},
                      AlignCase{HAlign::Right, 20}}) {
    const StyleCascade& aligned =
        chain("global", "align", {pos(alignment_to_value(Alignment::horizontal(c.align)))}, &base());
    auto frag = layout(100, {}, ParagraphPlacement::Consecutive, &aligned, true);
    ASSERT_TRUE(frag) << int(c.align);
    ASSERT_EQ(frag->frames.size(), 1u);
    const auto entries = frame_entries(frag->frames[0]);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NEAR(to_pt(entries[0].point.x.v), c.x, 1e-9) << int(c.align);
  }
}

TEST_F(ParagraphTest, ALineFrameDumpsItsBoxAndGlyphRun) {
  add(make("global", "box", {named("width", pt(20)), named("height", pt(8))}));
  add_text(" ab");
  LayoutFragment frag = layout_ok(100);
  ASSERT_EQ(frag.frames.size(), 1u);
  EXPECT_EQ(frame_dump(frag.frames[0]),
            "frame soft 31.14pt x 8pt baseline 8pt\n"
            "  (0pt, 0pt) group\n"
            "    frame hard 20pt x 8pt\n"
            "  (20pt, 8pt) text \" ab\" 10pt font \"EB Garamond\" glyphs 3 width 11.14pt fill luma(0%)\n");
  // The box sits on the baseline: its bottom at the line's baseline.
  const auto entries = frame_entries(frag.frames[0]);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NEAR(to_pt(frag.frames[0].baseline->v), 8.0, 1e-9);
  EXPECT_NEAR(to_pt(entries[0].point.y.v), 0.0, 1e-9);
}

TEST_F(ParagraphTest, SimpleBreakingPutsAnOverlongWordAloneOnItsLine) {
  add_text("a incomprehensibilities b");
  LayoutFragment frag = layout_ok(20);
  ASSERT_EQ(frag.frames.size(), 3u);
  EXPECT_EQ(line_text(frag.frames[0]), "a");
  EXPECT_EQ(line_text(frag.frames[1]), "incomprehensibilities");
  EXPECT_EQ(line_text(frag.frames[2]), "b");
}

TEST_F(ParagraphTest, MandatoryBreakEndsAShortLine) {
  add_text("one");
  add(make("global", "linebreak", {}));
  add_text("two");
  for (std::uint8_t breaks : {std::uint8_t(0), std::uint8_t(1)}) {
    ParagraphOptions opts;
    opts.linebreaks = breaks;
    LayoutFragment frag = layout_ok(300, opts);
    ASSERT_EQ(frag.frames.size(), 2u);
    EXPECT_EQ(line_text(frag.frames[0]), "one");
    EXPECT_EQ(line_text(frag.frames[1]), "two");
  }
}

TEST_F(ParagraphTest, EmptyParagraphIsOneEmptyLine) {
  for (std::uint8_t breaks : {std::uint8_t(0), std::uint8_t(1)}) {
    ParagraphOptions opts;
    opts.linebreaks = breaks;
    LayoutFragment frag = layout_ok(100, opts);
    ASSERT_EQ(frag.frames.size(), 1u);
    EXPECT_EQ(frame_entry_count(frag.frames[0]), 0u);
  }
}

// Prepares a paragraph of the fixture's children for the break walk.
struct Prepared {
  ParagraphConfig cfg;
  CollectedParagraph collected;
  PreparedParagraph p;
};

class BreakTest : public InlineFixture {
 protected:
  std::unique_ptr<Prepared> prepare(const ParagraphConfig& cfg) {
    auto out = std::make_unique<Prepared>();
    out->cfg = cfg;
    Locator loc;
    SplitLocator split(loc);
    auto c = collect_inline(children_, engine_, split, out->cfg, Size{abs_pt(100), abs_pt(100)});
    EXPECT_TRUE(c);
    out->collected = std::move(*c);
    auto p = prepare_inline(engine_, out->cfg, out->collected.text, std::move(out->collected.segments),
                            std::move(out->collected.spans));
    out->p = std::move(*p);
    return out;
  }
  // "offset:kind(before,after)" per opportunity.
  std::string walk(const ParagraphConfig& cfg) {
    auto prep = prepare(cfg);
    std::string out;
    for (const Breakpoint& b : walk_breakpoints(prep->p)) {
      if (!out.empty()) out += ' ';
      out += std::to_string(b.end) + ":" + "NMH"[b.kind.kind];
      if (b.kind.kind == BreakKind::Hyphen) out += "(" + std::to_string(b.kind.before) + "," + std::to_string(b.kind.after) + ")";
    }
    return out;
  }
  ParagraphConfig hyphenating() {
    ParagraphConfig cfg;
    cfg.hyphenate = 1;
    cfg.lang = kEnglish;
    cfg.font_size = abs_pt(10);
    return cfg;
  }
};

struct WalkCase {
  const char* text;
  bool hyphenate;
  const char* expected;
};

TEST_F(BreakTest, LinesBuiltWithTheLooksOfEarlierRunsMatchLinesBuiltAlone) {
  // Runs of four styles, each met on several lines, the plain one first and last; the edged
  // one measures its glyphs' own bounds and lets no punctuation hang.
  const StyleCascade& raised = text_styles({named("baseline", pt(-2))});
  const StyleCascade& stroked = text_styles({named("stroke", pt(0.5))});
  const StyleCascade& edged = text_styles(
      {named("top-edge", str("bounds")), named("bottom-edge", str("bounds")), named("overhang", ScriptValue(false))});
  ASSERT_FALSE(text_overhang(edged));
  static const TextField kTopEdge("top-edge");
  ASSERT_TRUE(text_setting(kTopEdge, edged).is<Str>());
  for (int i = 0; i < 3; ++i) {
    add_text("plain words of a paragraph that runs on, ");
    add_text("raised words above the others ", &raised);
    add_text("stroked words drawn with an outline ", &stroked);
    add_text("\u201Cedged words,\u201D quoted. ", &edged);
  }
  add_text("and the end");
  // Justified, so that punctuation hanging at a line's end moves its glyphs.
  ParagraphConfig cfg;
  cfg.justify = true;
  auto prep = prepare(cfg);
  const std::vector<ParagraphLine> lines = break_lines(engine_, prep->p, abs_pt(60));
  ASSERT_GT(lines.size(), 6u);
  RunLooks looks;
  for (const ParagraphLine& line : lines) {
    Locator l1, l2;
    SplitLocator s1(l1), s2(l2);
    auto shared = finalize_line_frame(engine_, prep->p, line, abs_pt(60), abs_pt(100), s1, &looks);
    auto alone = finalize_line_frame(engine_, prep->p, line, abs_pt(60), abs_pt(100), s2);
    ASSERT_TRUE(shared && alone);
    EXPECT_EQ(frame_hash(*shared), frame_hash(*alone));
  }
}

TEST_F(BreakTest, OpportunitiesOfTheWalk) {
  const WalkCase cases[] = {
      {"", false, "0:M"},
      {"a b ", false, "2:N 4:M"},
      {"a\nb", false, "2:M 3:M"},
      {"a\u2028b", false, "4:M 5:M"},
      // No break after a no-break space, a word joiner or a zero-width joiner.
      {"a\u00A0b c", false, "5:N 6:M"},
      {"a\u2060 b", false, "5:N 6:M"},
      // English: at least 2 letters before and 3 after.
      {"hyphenation", true, "2:H(2,9) 6:H(6,5) 11:M"},
      {"table", true, "2:H(2,3) 5:M"},
      {"tab", true, "3:M"},
      // A word with a digit never hyphenates.
      {"hyphen4tion", true, "11:M"},
  };
  for (const WalkCase& c : cases) {
    children_.clear();
    if (*c.text) add(table_element_kind("global", "text")->make({{"text", str(c.text)}}));
    ParagraphConfig cfg = c.hyphenate ? hyphenating() : ParagraphConfig{};
    if (!c.hyphenate) cfg.hyphenate = 0;
    EXPECT_EQ(walk(cfg), c.expected) << c.text;
  }
}

TEST_F(BreakTest, HyphenationPointsKeepTheEnglishMinima) {
  add(table_element_kind("global", "text")->make({{"text", str("extraordinary characteristically unbelievable")}}));
  auto prep = prepare(hyphenating());
  int hyphens = 0;
  for (const Breakpoint& b : walk_breakpoints(prep->p)) {
    if (b.kind.kind != BreakKind::Hyphen) continue;
    ++hyphens;
    EXPECT_GE(b.kind.before, 2);
    EXPECT_GE(b.kind.after, 3);
  }
  EXPECT_GE(hyphens, 6);
}

TEST_F(BreakTest, LinksBreakOnlyBetweenCharacterClasses) {
  add(table_element_kind("global", "text")->make({{"text", str("see https://example.com/a(b)c")}}));
  ParagraphConfig cfg;
  cfg.hyphenate = 0;
  // After "://": before each new class, "example.|com/|a|(b)|c"; nothing right after "(".
  EXPECT_EQ(walk(cfg), "4:N 12:N 20:N 24:N 25:N 28:N 29:M");
}

// Every line from one start to each later opportunity, built and measured with the start's
// memos and without: the same widths and sums to the last bit, whatever runs, hyphens and
// spaces the lines hold.
TEST_F(BreakTest, WidthAndMeasureGoingOnFromAShorterLineAreExact) {
  struct Case {
    std::vector<const char*> pieces;  // alternately plain and emphasized
    bool justify;
  };
  const Case cases[] = {
      {{"the characteristically unbelievable circumstances of an extraordinarily long afternoon"}, true},
      {{"plain words ", "then emphasized ones ", "and plain again, with\u00A0no-break spaces"}, true},
      {{"ragged lines of incomprehensibilities ", "with", " tracking and words"}, false},
  };
  for (const Case& c : cases) {
    children_.clear();
    const StyleCascade& em = text_styles({named("style", str("italic")), named("tracking", pt(0.3))});
    for (std::size_t i = 0; i < c.pieces.size(); ++i) add_text(c.pieces[i], i % 2 ? &em : nullptr);
    ParagraphConfig cfg = hyphenating();
    cfg.justify = c.justify;
    auto prep = prepare(cfg);
    const std::vector<Breakpoint> points = walk_breakpoints(prep->p);
    std::size_t resumed = 0;
    for (std::size_t s = 0; s < points.size(); ++s) {
      const std::size_t start = s == 0 ? 0 : points[s - 1].end;
      LineMeasureMemo memo;
      AdvanceSums sums;
      for (std::size_t e = s; e < points.size(); ++e) {
        const ParagraphLine line = line_build(engine_, prep->p, start, points[e].end, points[e].kind, nullptr);
        const ParagraphLine summed =
            line_build(engine_, prep->p, start, points[e].end, points[e].kind, nullptr, &sums);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(line.width.v), std::bit_cast<std::uint64_t>(summed.width.v)) << start;
        const bool had = !memo.lists.empty();
        const LineMeasure plain = line_measure(line);
        const LineMeasure kept = line_measure(line, &memo);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(plain.stretch.v), std::bit_cast<std::uint64_t>(kept.stretch.v)) << start;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(plain.shrink.v), std::bit_cast<std::uint64_t>(kept.shrink.v)) << start;
        EXPECT_EQ(plain.justifiables, kept.justifiables) << start;
        resumed += had;
      }
    }
    // The memo is taken up, not only filled.
    EXPECT_GT(resumed, points.size()) << c.pieces[0];
  }
}

// A line measured from the glyphs its lists mark gives the sums of all its glyphs to the bit:
// the same line with its glyph lists written (which drops the marks) is measured glyph by glyph.
TEST_F(BreakTest, MeasuringTheMarkedGlyphsGivesTheSumsOfAllOfThem) {
  struct Case {
    const char* text;
    const char* lang;
  };
  const Case cases[] = {
      {"justified words with\u00A0no-break spaces, tracking and hyphenation of incomprehensibilities", "en"},
      {"\u4E2D\u6587\u3001\u6807\u70B9\u3002\u300C\u5F15\u53F7\u300D\u3000\u4E2D\u6587\uFF0C\u6587\u5B57", "zh"},
  };
  for (const Case& c : cases) {
    children_.clear();
    add_text(c.text, &text_styles({named("tracking", pt(0.2)), named("lang", str(c.lang))}));
    ParagraphConfig cfg = hyphenating();
    cfg.justify = true;
    auto prep = prepare(cfg);
    const std::vector<Breakpoint> points = walk_breakpoints(prep->p);
    std::size_t measured = 0;
    for (std::size_t s = 0; s < points.size(); ++s) {
      const std::size_t start = s == 0 ? 0 : points[s - 1].end;
      for (std::size_t e = s; e < points.size(); ++e) {
        const ParagraphLine line = line_build(engine_, prep->p, start, points[e].end, points[e].kind, nullptr);
        ParagraphLine written = line;
        for (LineEntry& entry : written.items) {
          auto item = std::make_shared<ParagraphItem>(entry.item());
          if (auto* run = std::get_if<ShapedRun>(item.get())) run->glyphs.mut();
          entry = LineEntry{nullptr, std::move(item)};
        }
        const LineMeasure marked = line_measure(line), all = line_measure(written);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(marked.stretch.v), std::bit_cast<std::uint64_t>(all.stretch.v)) << start;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(marked.shrink.v), std::bit_cast<std::uint64_t>(all.shrink.v)) << start;
        EXPECT_EQ(marked.justifiables, all.justifiables) << start;
        measured += all.justifiables > 0;
      }
    }
    EXPECT_GT(measured, 3u) << c.lang;
  }
}

// A line as the breaker chose it: its width to the bit, dash, justify flag and items.
std::string line_signature(const ParagraphLine& line) {
  std::string out = std::to_string(std::bit_cast<std::uint64_t>(line.width.v)) + "/" +
                    std::to_string(int(line.dash)) + (line.justify ? "j" : "r");
  for (const LineEntry& e : line.items) {
    if (const auto* run = std::get_if<ShapedRun>(&e.item()))
      out += " [" + std::to_string(run->start) + "+" + std::to_string(run->text.size()) + ":" +
             std::to_string(run->glyphs.size()) + "]";
    else
      out += " #" + std::to_string(e.item().index());
  }
  return out;
}

struct BoundCase {
  const char* parts;
  bool justify;
  bool hyphenate;
  const char* lang;  // of the text; "" for English
  double width;      // pt
  bool skips;        // whether fewer lines are built
};

class BoundedBreakTest : public BreakTest {
 protected:
  // Children from "|"-separated parts: text (spaces become space elements), "~h-3" / "~w2"
  // (spacing of -3pt, weak spacing of 2pt), "~box" (a 15pt box), "~em" and "~/em" (italic
  // with tracking, and back).
  void add_parts(std::string_view parts, const StyleCascade& plain, const StyleCascade& em) {
    const StyleCascade* styles = &plain;
    while (!parts.empty()) {
      const std::size_t bar = std::min(parts.find('|'), parts.size());
      const std::string_view part = parts.substr(0, bar);
      parts.remove_prefix(std::min(bar + 1, parts.size()));
      if (part == "~em" || part == "~/em") {
        styles = part == "~em" ? &em : &plain;
      } else if (part == "~box") {
        add(make("global", "box", {named("width", pt(15))}), styles);
      } else if (part.starts_with("~h") || part.starts_with("~w")) {
        const double amount = std::stod(std::string(part.substr(2)));
        add(make("global", "h", {pos(pt(amount)), named("weak", ScriptValue(part[1] == 'w'))}), styles);
      } else {
        add_text(part, styles);
      }
    }
  }
  std::vector<std::string> lines_of(const BoundCase& c, bool bounded, std::size_t& built) {
    children_.clear();
    const StyleCascade& plain = text_styles({named("lang", str(*c.lang ? c.lang : "en"))});
    const StyleCascade& em = text_styles({named("style", str("italic")), named("tracking", pt(0.3))}, &plain);
    add_parts(c.parts, plain, em);
    ParagraphConfig cfg = hyphenating();
    cfg.hyphenate = c.hyphenate ? 1 : 0;
    cfg.justify = c.justify;
    cfg.linebreaks = 1;
    auto prep = prepare(cfg);
    linebreak_pruning() = bounded;
    const std::size_t before = linebreak_lines_built();
    const std::vector<ParagraphLine> lines = break_lines(engine_, prep->p, abs_pt(c.width));
    built += linebreak_lines_built() - before;
    linebreak_pruning() = true;
    std::vector<std::string> out;
    for (const ParagraphLine& l : lines) out.push_back(line_signature(l));
    return out;
  }
};

// Paragraphs of every kind broken with lines skipped by their estimated cost and with every
// line built: the same lines, and far fewer built.
TEST_F(BoundedBreakTest, SkippingLinesByTheirLeastCostKeepsTheChosenLines) {
  const std::string prose(kProse);
  const std::string twice = prose + " " + prose;
  const BoundCase cases[] = {
      {twice.c_str(), true, true, "", 120, true},
      {twice.c_str(), true, true, "", 200, true},
      {twice.c_str(), false, true, "", 150, true},
      {twice.c_str(), true, false, "", 90, true},
      // Negative spacing: nothing is bounded, all is built.
      {"words that come|~h-3|closer together than their spaces would have them go on|~h-3|and on", true, true, "", 80, false},
      {"weak|~w4|spacing at the ends of lines|~w4|and|~w4|boxes|~box|among the words of|~box|a paragraph", true, true, "", 70, true},
      {"extra\u00ADordinary circum\u00ADstances of an un\u00ADbeliev\u00ADable after\u00ADnoon spent in the com\u00ADpany", true,
       false, "", 60, true},
      // A runt at the end, and words longer than the line.
      {"the last line holds a single word: a", true, true, "", 75, true},
      {"incomprehensibilities characteristically uncharacteristically antidisestablishmentarianism", true, true, "",
       40, true},
      {"incomprehensibilities characteristically uncharacteristically antidisestablishmentarianism", false, false,
       "", 40, false},
      {"plain then|~em|emphasized words with tracking|~/em|and plain again, more and more words to fill", true, true,
       "", 90, true},
      {"mandatory\nbreaks end\nthe lines\u2028and a line separator too, then words go on", true, true, "", 90, true},
      // Polish repeats a hard hyphen at the next line's start.
      {"czarno-biały dobrze-znany biało-czerwony polsko-niemiecki środkowo-wschodni", true, false, "pl", 70, true},
      {"\u4E2D\u6587\u5B57\u7B26\u7684\u6392\u7248\u9700\u8981\u8003\u8651\u6807\u70B9\u7B26\u53F7\uFF0C\u4F8B\u5982"
       "\u9017\u53F7\u548C\u53E5\u53F7\u3002\u300C\u8FD9\u662F\u7B2C\u4E8C\u53E5\u8BDD\u300D\u3002",
       true, false, "zh", 60, false},
      {"English with \u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 in the middle of a longer line of words", true,
       true, "", 80, false},
  };
  for (const BoundCase& c : cases) {
    std::size_t bounded_built = 0, full_built = 0;
    const auto bounded = lines_of(c, true, bounded_built);
    const auto full = lines_of(c, false, full_built);
    EXPECT_EQ(bounded, full) << c.parts << " at " << c.width;
    EXPECT_GT(full.size(), 1u) << c.parts;
    if (c.skips)
      EXPECT_LT(bounded_built, full_built) << c.parts;
    else
      EXPECT_EQ(bounded_built, full_built) << c.parts;
  }
}

// Which paragraphs, starts and ends the estimates bound.
TEST_F(BoundedBreakTest, BoundsHoldOnlyWhereLinesTakeTheirRangeUnchanged) {
  struct Case {
    const char* parts;
    const char* dir;  // of the text, "" for left to right
    EstimateBounds bounds;
  };
  const Case cases[] = {
      {"plain words of a paragraph", "", EstimateBounds::Both},
      {"words|~box|and a box", "", EstimateBounds::Both},
      {"words|~h-3|closer", "", EstimateBounds::None},
      {"words|~h3|apart", "", EstimateBounds::Both},
      {"words|~w3|apart", "", EstimateBounds::Above},
      {"words right to left", "rtl", EstimateBounds::None},
      {"English with \u0645\u0631\u062D\u0628\u0627 in it", "", EstimateBounds::None},
  };
  for (const Case& c : cases) {
    children_.clear();
    const StyleCascade& plain = *c.dir ? text_styles({named("dir", direction_to_value(Direction::Rtl))}) : base();
    add_parts(c.parts, plain, plain);
    ParagraphConfig cfg = hyphenating();
    if (*c.dir) cfg.dir = Direction::Rtl;
    auto prep = prepare(cfg);
    EXPECT_EQ(line_estimate_bounds(prep->p), c.bounds) << c.parts;
  }

  children_.clear();
  add_text("\u300Cquoted\u300D hyphenation");
  auto prep = prepare(hyphenating());
  const PreparedParagraph& p = prep->p;
  EXPECT_FALSE(line_start_is_slice(p, 0));  // the opening bracket is tightened
  const std::size_t word = p.text.find('h');
  EXPECT_TRUE(line_start_is_slice(p, word));
  // A hyphen break is bounded only once the hyphen of its run is known, and where its cut is safe.
  std::size_t bounded = 0;
  const std::vector<Breakpoint> points = walk_breakpoints(p);
  const Breakpoint* first = nullptr;
  for (const Breakpoint& b : points) {
    if (b.kind.kind != BreakKind::Hyphen) continue;
    EXPECT_FALSE(line_end_plain(p, b.end, b.kind)) << b.end;
    if (!first) first = &b;
  }
  ASSERT_TRUE(first);
  line_build(engine_, p, word, first->end, first->kind, nullptr);
  for (const Breakpoint& b : points) {
    if (b.kind.kind != BreakKind::Hyphen) continue;
    const auto& run = std::get<ShapedRun>(p.items[p.item_index[b.end - 1]].item);
    const auto known = line_end_plain(p, b.end, b.kind);
    EXPECT_EQ(known.has_value(), shaped_run_safe_break_index(run, b.end).has_value()) << b.end;
    if (!known) continue;
    ++bounded;
    EXPECT_GT(known->hyphen, 0);
    EXPECT_EQ(known->text_end, b.end);
  }
  EXPECT_GT(bounded, 0u);
  // A normal break: the text up to its space, no hyphen.
  const auto spaced = line_end_plain(p, word, BreakKind{BreakKind::Normal});
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->text_end, word - 1);
  EXPECT_EQ(spaced->hyphen, 0);
  EXPECT_TRUE(spaced->exact);
}

TEST_F(ParagraphTest, NoBreakSpaceIsAsWideAsASpace) {
  add(table_element_kind("global", "text")->make({{"text", str("a b")}}));
  const double with_space = right_edge(layout_ok(INFINITY).frames[0]);
  children_.clear();
  add(table_element_kind("global", "text")->make({{"text", str("a\u00A0b")}}));
  LayoutFragment frag = layout_ok(INFINITY);
  EXPECT_NEAR(right_edge(frag.frames[0]), with_space, 1e-9);
  // Too narrow for both letters, but there is no opportunity: one overfull line.
  EXPECT_EQ(layout_ok(1).frames.size(), 1u);
}

TEST_F(ParagraphTest, HyphenatedLineEndsWithAHyphenGlyph) {
  const StyleCascade& hyph = text_styles({named("hyphenate", ScriptValue(true))});
  add_text("the characteristically unbelievable circumstances", &hyph);
  ParagraphOptions opts;
  opts.justify = true;
  LayoutFragment frag = layout_ok(70, opts, ParagraphPlacement::Consecutive, &hyph);
  bool found = false;
  for (const Frame& f : frag.frames) {
    auto pieces = text_pieces(f);
    if (pieces.empty()) continue;
    const GlyphRun& last = *pieces.back().run;
    // An inserted hyphen has an empty range at the end of the run's text.
    const TextGlyph& g = last.glyphs.back();
    if (g.range_start == g.range_end && g.range_start == last.text.view().size()) found = true;
  }
  EXPECT_TRUE(found);
}

// Lines end in an inserted hyphen only where hyphenation is on; a word's own hyphen is no
// inserted one.
TEST_F(ParagraphTest, LinesEndInAnInsertedHyphenOnlyWhenHyphenating) {
  struct Case {
    const char* text;
    bool hyphenate;
    bool soft, hard;  // lines of each kind expected
  };
  const Case cases[] = {
      {"the characteristically unbelievable circumstances of international communication", true, true, false},
      {"well-known sun-dried long-awaited half-hearted self-evident", false, false, true},
      {"the characteristically unbelievable circumstances of international communication", false, false, false},
  };
  for (const Case& c : cases) {
    children_.clear();
    const StyleCascade& styles = text_styles({named("hyphenate", ScriptValue(c.hyphenate))});
    add_text(c.text, &styles);
    ParagraphOptions opts;
    opts.justify = true;
    LayoutFragment frag = layout_ok(70, opts, ParagraphPlacement::Consecutive, &styles);
    std::vector<std::uint32_t> inserted;
    bool hard = false;
    for (std::size_t i = 0; i < frag.frames.size(); ++i) {
      auto pieces = text_pieces(frag.frames[i]);
      if (pieces.empty()) continue;
      const GlyphRun& last = *pieces.back().run;
      const TextGlyph& g = last.glyphs.back();
      if (g.range_start == g.range_end && g.range_start == last.text.view().size())
        inserted.push_back(std::uint32_t(i));
      else if (glyph_text(last, g) == "-")
        hard = true;
    }
    EXPECT_EQ(!inserted.empty(), c.soft) << c.text;
    EXPECT_EQ(hard, c.hard) << c.text;
  }
}

TEST(LineCosts, HyphenCostFollowsTheCostsSetting) {
  ParagraphConfig cfg;
  cfg.justify = true;
  cfg.font_size = abs_pt(10);
  cfg.hyphenation_cost = 2.0;
  cfg.runt_cost = 0.0;
  const BreakCostParams params = break_cost_params(cfg);
  EXPECT_DOUBLE_EQ(params.hyphen_cost, 270);
  EXPECT_DOUBLE_EQ(params.runt_cost, 0);
  EXPECT_DOUBLE_EQ(params.min_ratio, -1.0);
  // An empty line that fits exactly: ratio 0; a hyphen with counts (2, 3) costs 1.75 times
  // the hyphen cost, a hyphen far from both ends exactly the hyphen cost.
  ParagraphLine line;
  line.justify = true;
  line.dash = LineDash::Soft;
  auto [r1, c1] = line_cost(cfg, params, Scalar(0.0), LineDash::None, line, BreakKind{BreakKind::Hyphen, 2, 3}, false);
  EXPECT_DOUBLE_EQ(r1, 0);
  EXPECT_DOUBLE_EQ(c1, (1 + 1.75 * 270) * (1 + 1.75 * 270));
  auto [r2, c2] = line_cost(cfg, params, Scalar(0.0), LineDash::None, line, BreakKind{BreakKind::Hyphen, 6, 7}, false);
  EXPECT_DOUBLE_EQ(c2, 271.0 * 271.0);
  // After a hyphenated line, one more hyphen cost.
  auto [r3, c3] = line_cost(cfg, params, Scalar(0.0), LineDash::Soft, line, BreakKind{BreakKind::Hyphen, 6, 7}, false);
  EXPECT_DOUBLE_EQ(c3, 541.0 * 541.0);
  (void)r2;
  (void)r3;
}

TEST(LineCosts, RatioOfLines) {
  const AbsLength size = abs_pt(10);
  // Fits exactly; 20pt too long without shrink; loose without stretch.
  EXPECT_DOUBLE_EQ(line_ratio(size, abs_pt(100), abs_pt(100), Scalar(0.0), Scalar(0.0), 0), 0);
  EXPECT_DOUBLE_EQ(line_ratio(size, abs_pt(100), abs_pt(120), Scalar(0.0), Scalar(0.0), 0), -2);
  EXPECT_DOUBLE_EQ(line_ratio(size, abs_pt(100), abs_pt(95), abs_pt(10), Scalar(0.0), 0), 0.5);
  // 10pt free, 4pt stretch, 2 justifiables: 1 + (6 / 2) / 5.
  EXPECT_NEAR(line_ratio(size, abs_pt(100), abs_pt(90), abs_pt(4), Scalar(0.0), 2), 1.6, 1e-12);
}

TEST_F(ParagraphTest, HigherHyphenCostAvoidsHyphenation) {
  // The same justified paragraph with the hyphen cost raised ten times has no more
  // hyphenated lines than with the default cost.
  auto hyphenated_lines = [&](double factor) {
    children_.clear();
    Dictionary costs;
    costs.insert(Str("hyphenation"), ScriptValue(Ratio{Scalar(factor)}));
    const StyleCascade& s = text_styles({named("hyphenate", ScriptValue(true)), named("costs", ScriptValue(costs))});
    add_text(kProse, &s);
    ParagraphOptions opts;
    opts.justify = true;
    int n = 0;
    for (const Frame& f : layout_ok(120, opts, ParagraphPlacement::Consecutive, &s).frames) {
      auto pieces = text_pieces(f);
      if (pieces.empty()) continue;
      const TextGlyph& g = pieces.back().run->glyphs.back();
      n += g.range_start == g.range_end;
    }
    return n;
  };
  EXPECT_LE(hyphenated_lines(10.0), hyphenated_lines(1.0));
  EXPECT_EQ(hyphenated_lines(1000.0), 0);
}

TEST_F(ParagraphTest, FallbackCoversWhatTheFirstFontLacks) {
  // Georgian: not in EB Garamond, in DejaVu.
  const StyleCascade& off = text_styles({named("fallback", ScriptValue(false))});
  add(table_element_kind("global", "text")->make({{"text", str("a\u10D0")}}), &off);
  const Frame line = layout_ok(INFINITY, {}, ParagraphPlacement::Consecutive, &off).frames[0];
  auto pieces = text_pieces(line);
  // Split by script into two runs; the Georgian one is glyph 0 of the first font.
  ASSERT_EQ(pieces.size(), 2u) << frame_dump(line);
  EXPECT_EQ(pieces[1].run->font.info().family, "EB Garamond");
  ASSERT_EQ(pieces[1].run->glyphs.size(), 1u);
  EXPECT_EQ(pieces[1].run->glyphs[0].id, 0);

  children_.clear();
  add(table_element_kind("global", "text")->make({{"text", str("a\u10D0")}}));
  const LayoutFragment fallback = layout_ok(INFINITY);  // the pieces point into its frames
  pieces = text_pieces(fallback.frames[0]);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].run->font.info().family, "EB Garamond");
  EXPECT_EQ(pieces[1].run->font.info().family.substr(0, 6), "DejaVu");
  EXPECT_NE(pieces[1].run->glyphs[0].id, 0);
}

TEST_F(ParagraphTest, ColourEmojiFontsTakeOnlyEmoji) {
  // Neither the requested family nor the default one is installed: spaces, letters and
  // digits go to a text face, the emoji alone to the colour-emoji face.
  FsEnvironment fonts("/tmp", "/tmp/main.smk");
  fonts.use_fonts(font_set_from_files({"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                       "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                       "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"}));
  ASSERT_EQ(fonts.font_count(), 3u) << "fonts-dejavu and fonts-noto-color-emoji must be installed";
  engine_.world = &fonts;
  const StyleCascade& missing = text_styles({named("font", str("Georgia"))});
  add(table_element_kind("global", "text")->make({{"text", str("The Road #1 \U0001F600 \u2764\uFE0F \u2764")}}),
      &missing);
  const LayoutFragment laid = layout_ok(INFINITY, {}, ParagraphPlacement::Consecutive, &missing);
  std::string emoji, text;
  for (const TextPiece& p : text_pieces(laid.frames[0]))
    (p.run->font.info().family == "Noto Color Emoji" ? emoji : text) += p.run->text.view();
  // The plain heart is text: its default presentation is not emoji.
  EXPECT_EQ(text, "The Road #1   \u2764") << frame_dump(laid.frames[0]);
  EXPECT_EQ(emoji, "\U0001F600\u2764\uFE0F");
}

TEST_F(ParagraphTest, LinkedTextAndBoxesCarryALinkAreaOverTheirFrame) {
  // What the link's show rule puts around its body: the internal `current` destination.
  const TableElementKind& link = *table_element_kind("global", "link");
  styles_.push_back(styles_push_property(Styles{}, make_property<ScriptValue>(*link.record, *link.field("current"),
                                                                               str("https://example.org"))));
  cascades_.push_back(style_cascade_extend(base(), styles_.back()));
  const StyleCascade& linked = cascades_.back();
  add_text("see ");
  add(table_element_kind("global", "text")->make({{"text", str("here")}}), &linked);
  add(make("global", "box", {named("width", pt(20)), named("height", pt(8))}), &linked);
  const LayoutFragment laid = layout_ok(INFINITY);
  const std::string dump = frame_dump(laid.frames[0]);
  // One link over the linked word's run and one over the box; the plain word has none.
  std::size_t links = 0;
  for (std::size_t at = dump.find("link Url(https://example.org)"); at != std::string::npos;
       at = dump.find("link Url(https://example.org)", at + 1))
    ++links;
  EXPECT_EQ(links, 2u) << dump;
  EXPECT_NE(dump.find("link Url(https://example.org) 20pt x 8pt"), std::string::npos) << dump;
}

TEST_F(ParagraphTest, ArabicPhraseInAnEnglishLineRunsRightToLeft) {
  add(table_element_kind("global", "text")->make({{"text", str("one \u0645\u0631\u062D\u0628\u0627 \u0628\u0643 two")}}));
  const LayoutFragment laid = layout_ok(INFINITY);  // the pieces point into its frames
  auto pieces = text_pieces(laid.frames[0]);
  ASSERT_GE(pieces.size(), 3u);
  EXPECT_EQ(pieces.front().run->text.view().substr(0, 3), "one");
  EXPECT_EQ(pieces.back().run->text.view().substr(pieces.back().run->text.view().size() - 3), "two");
  // The Arabic words in visual order: the second word (logically later) stands left.
  std::vector<std::string> arabic;
  for (const TextPiece& p : pieces)
    if (p.run->text.view().find("\u0628\u0643") != std::string_view::npos ||
        p.run->text.view().find("\u0645\u0631") != std::string_view::npos)
      arabic.emplace_back(p.run->text.view());
  ASSERT_FALSE(arabic.empty());
  const GlyphRun* ar = nullptr;
  for (const TextPiece& p : pieces)
    if (p.run->text.view().find("\u0645") != std::string_view::npos) ar = p.run;
  ASSERT_TRUE(ar);
  // Right to left: the glyph ranges descend from left to right.
  ASSERT_GE(ar->glyphs.size(), 2u);
  EXPECT_GT(ar->glyphs.front().range_start, ar->glyphs.back().range_start);
}

// An empty text segment is an empty left-to-right run, whatever the level of the text after it.
TEST_F(ParagraphTest, AnEmptyTextSegmentIsAnEmptyLeftToRightRun) {
  struct Case {
    Direction dir;
    const char* after;
  };
  for (const Case& c : {Case{Direction::Ltr, "\u05D0\u05D1"}, Case{Direction::Rtl, "\u05D0\u05D1"},
                        Case{Direction::Rtl, "ab"}, Case{Direction::Ltr, "ab"}}) {
    ParagraphConfig cfg;
    cfg.dir = c.dir;
    cfg.font_size = abs_pt(10);
    const std::string text = c.after;
    std::vector<InlineSegment> segments{TextSegment{0, base()}, TextSegment{text.size(), base()}};
    auto p = prepare_inline(engine_, cfg, text, std::move(segments), {});
    ASSERT_TRUE(p);
    ASSERT_FALSE(p->items.empty());
    const auto* run = std::get_if<ShapedRun>(&p->items.front().item);
    ASSERT_TRUE(run);
    EXPECT_EQ(p->items.front().end, 0u) << c.after;
    EXPECT_TRUE(run->glyphs.empty()) << c.after;
    EXPECT_EQ(run->dir, 0) << int(c.dir) << " " << c.after;
  }
}

TEST_F(ParagraphTest, ABlockAmongTheChildrenIsIgnoredWithAWarning) {
  add_text("a");
  add(make("global", "block", {}));
  add_text("b");
  LayoutFragment frag = layout_ok(100);
  ASSERT_EQ(frag.frames.size(), 1u);
  EXPECT_EQ(line_text(frag.frames[0]), "ab");
  ASSERT_EQ(warnings_.warnings().size(), 1u);
  EXPECT_EQ(warnings_.warnings()[0].message.str(), "block may not occur inside of a paragraph and was ignored");
}

TEST_F(ParagraphTest, VerticalDirectionIsADiagnosticNeverAStop) {
  // The text setting refuses it with an error; shaping a vertical run sets it horizontally.
  Arguments a = testing::args_of({named("dir", direction_to_value(Direction::Ttb))});
  auto s = table_element_kind("global", "text")->record->set(engine_, a);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error()[0].message.str(), "text direction must be horizontal");
  ShapedRun run = shape_text(engine_, 0, "ab", base(), 2, kEnglish, std::nullopt);
  EXPECT_EQ(run.glyphs.size(), 2u);
  EXPECT_EQ(run.dir, 0);
}

struct IndentCase {
  ParagraphPlacement placement;
  bool all;
  double first_x;  // pt
};

TEST_F(ParagraphTest, FirstLineIndentByPlacement) {
  add_text("word");
  for (IndentCase c : {IndentCase{ParagraphPlacement::First, false, 0}, IndentCase{ParagraphPlacement::First, true, 12},
                       IndentCase{ParagraphPlacement::Consecutive, false, 12},
                       IndentCase{ParagraphPlacement::Other, false, 0}, IndentCase{ParagraphPlacement::Other, true, 12},
                       IndentCase{ParagraphPlacement::Absent, true, 0}}) {
    ParagraphOptions opts;
    opts.first_line_indent = FirstLineIndent{Length{abs_pt(12), Scalar(0.0)}, c.all};
    LayoutFragment frag = layout_ok(100, opts, c.placement);
    EXPECT_NEAR(text_pieces(frag.frames[0]).front().x, c.first_x, 1e-9) << int(c.placement) << c.all;
  }
}

// The first paragraph of a bullet, numbered or term list's item takes no indent; later ones do.
TEST_F(ParagraphTest, FirstLineIndentOfAFirstParagraphInsideAList) {
  const TableElementKind& en = *table_element_kind("global", "enum");
  const TableElementKind& terms = *table_element_kind("global", "terms");
  const StyleCascade& bullet = with_property(list_depth_property(1), &base());
  const StyleCascade& numbered =
      with_property(table_field_property(en, *en.field("parents"), ScriptValue(Array{ScriptValue(std::int64_t(2))})), &base());
  const StyleCascade& term = with_property(table_field_property(terms, *terms.field("within"), ScriptValue(true)), &base());
  struct Case {
    const char* name;
    const StyleCascade* styles;
    ParagraphPlacement placement;
    double first_x;
  };
  for (const Case& c : {Case{"bullet", &bullet, ParagraphPlacement::First, 0},
                        Case{"numbered", &numbered, ParagraphPlacement::First, 0},
                        Case{"term", &term, ParagraphPlacement::First, 0},
                        Case{"bullet, consecutive", &bullet, ParagraphPlacement::Consecutive, 12},
                        Case{"numbered, consecutive", &numbered, ParagraphPlacement::Consecutive, 12},
                        Case{"numbered, other", &numbered, ParagraphPlacement::Other, 12},
                        Case{"no list", &base(), ParagraphPlacement::First, 12}}) {
    children_.clear();
    add_text("word", c.styles);
    ParagraphOptions opts;
    opts.first_line_indent = FirstLineIndent{Length{abs_pt(12), Scalar(0.0)}, true};
    LayoutFragment frag = layout_ok(100, opts, c.placement, c.styles);
    EXPECT_NEAR(text_pieces(frag.frames[0]).front().x, c.first_x, 1e-9) << c.name;
  }
}

TEST_F(ParagraphTest, HangingIndentShiftsEveryLineButTheFirst) {
  add_text("aaa bbb ccc ddd eee fff ggg hhh");
  ParagraphOptions opts;
  opts.hanging_indent = abs_pt(20);
  LayoutFragment frag = layout_ok(60, opts);
  ASSERT_GE(frag.frames.size(), 2u);
  EXPECT_NEAR(text_pieces(frag.frames[0]).front().x, 0.0, 1e-9);
  for (std::size_t i = 1; i < frag.frames.size(); ++i) EXPECT_NEAR(text_pieces(frag.frames[i]).front().x, 20.0, 1e-9);
}

TEST_F(ParagraphTest, FractionalBoxTakesTheFreeSpace) {
  add_text("a");
  add(make("global", "box", {named("width", ScriptValue(Fraction{Scalar(1.0)})), named("height", pt(4))}));
  add_text("b");
  LayoutFragment frag = layout_ok(100);
  ASSERT_EQ(frag.frames.size(), 1u);
  // Fractions make the frame as wide as the region, and the b ends at its right edge.
  EXPECT_NEAR(to_pt(frame_width(frag.frames[0]).v), 100, 1e-9);
  EXPECT_NEAR(right_edge(frag.frames[0]), 100, 1e-6);
}

TEST_F(ParagraphTest, WidthOfTheFramesIsTheWidestLineWithoutExpand) {
  add_text("aaa bbb ccc");
  LayoutFragment frag = layout_ok(INFINITY);
  ASSERT_EQ(frag.frames.size(), 1u);
  EXPECT_NEAR(to_pt(frame_width(frag.frames[0]).v), right_edge(frag.frames[0]), 1e-9);
}

// Every line frame of a paragraph has one width: the region's where the paragraph expands
// or a line holds fractional spacing, else the widest line's with the hanging indent.
TEST_F(ParagraphTest, LineFramesShareTheParagraphWidth) {
  struct Case {
    const char* name;
    double region;
    bool expand, fractional;
    double width;
  } cases[] = {
      {"the widest line and the hanging indent", 200, false, false, 160},
      {"expanding", 200, true, false, 200},
      {"fractional spacing without expanding", 200, false, true, 200},
      {"an unbounded region", INFINITY, false, false, 160},
  };
  for (const Case& c : cases) {
    children_.clear();
    add(make("global", "box", {named("width", pt(50))}));
    if (c.fractional) add(make("global", "h", {pos(ScriptValue(Fraction{Scalar(1.0)}))}));
    add(make("global", "linebreak", {}));
    add(make("global", "box", {named("width", pt(150))}));
    ParagraphOptions opts;
    opts.hanging_indent = abs_pt(10);
    LayoutFragment frag = layout_ok(c.region, opts, ParagraphPlacement::Consecutive, nullptr, c.expand);
    ASSERT_EQ(frag.frames.size(), 2u) << c.name;
    for (const Frame& line : frag.frames) EXPECT_NEAR(to_pt(frame_width(line).v), c.width, 1e-9) << c.name;
  }
}

TEST_F(ParagraphTest, NumberedLinesBeginWithTheirLocatedMarker) {
  const StyleCascade& numbered = chain("elem:par", "line", {named("numbering", str("1"))}, &base());
  add_text(kProse, &numbered);
  LayoutFragment frag = layout_ok(150, {}, ParagraphPlacement::Consecutive, &numbered);
  ASSERT_GT(frag.frames.size(), 2u);
  std::vector<Location> seen;
  for (const Frame& line : frag.frames) {
    const auto entries = frame_entries(line);
    ASSERT_GE(entries.size(), 3u);
    const Tag* start = frame_node_if<Tag>(&entries[0].node);
    const Tag* end = frame_node_if<Tag>(&entries[1].node);
    ASSERT_TRUE(start && end);
    EXPECT_EQ(start->kind, Tag::Kind::Start);
    EXPECT_EQ(end->kind, Tag::Kind::End);
    EXPECT_TRUE(table_element_kind("none", "par-line-marker")->is(start->element));
    // Both at the baseline, at the line's left edge.
    for (const FrameEntry* e : {&entries[0], &entries[1]}) {
      EXPECT_EQ(e->point.x.v, 0.0);
      EXPECT_EQ(e->point.y.v, frame_baseline(line).v);
    }
    auto location = content_location(start->element);
    ASSERT_TRUE(location.has_value());
    EXPECT_EQ(end->location, *location);
    for (const Location& l : seen) EXPECT_NE(l, *location);
    seen.push_back(*location);
  }
  // Without numbering no line carries a marker.
  children_.clear();
  add_text(kProse);
  for (const Frame& line : layout_ok(150).frames)
    for (const FrameEntry& e : frame_entries(line)) EXPECT_FALSE(frame_node_is<Tag>(e.node));
}

}  // namespace
}  // namespace setmark::test
