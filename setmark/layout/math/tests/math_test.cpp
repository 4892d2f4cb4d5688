// Equations laid out in Latin Modern Math: the error of a font without math, math
// alphanumerics, class spacing, the pieces of inline equations, primes, and the sizes of
// fractions, roots, matrices and stretched delimiters as the font's MATH constants give them.
#include <gtest/gtest.h>
#include <hb-ot.h>
#include <hb.h>
#include <unistd.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "layout/math/math.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/styles.hpp"
#include "library/layout/frame_dump.hpp"
#include "library/testing/element_args.hpp"
#include "library/testing/test_fonts.hpp"
#include "realize/compile.hpp"
#include "realize/routines.hpp"
#include "tools/fs_environment.hpp"
#include "tools/system_fonts.hpp"

namespace setmark {
namespace {

constexpr const char* kMathFont = "/usr/share/texmf/fonts/opentype/public/lm-math/latinmodern-math.otf";

// The font's MATH data read straight from the file, in points at a size.
struct FontFacts {
  hb_font_t* font = nullptr;
  double upem = 1000;
  FontFacts() {
    hb_blob_t* blob = hb_blob_create_from_file(kMathFont);
    hb_face_t* face = hb_face_create(blob, 0);
    font = hb_font_create(face);
    upem = hb_face_get_upem(face);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  ~FontFacts() { hb_font_destroy(font); }
  double pt(double units, double size) const { return units / upem * size; }
  double c(hb_ot_math_constant_t k, double size) const { return pt(hb_ot_math_get_constant(font, k), size); }
  hb_codepoint_t glyph(char32_t ch) const {
    hb_codepoint_t g = 0;
    hb_font_get_nominal_glyph(font, ch, &g);
    return g;
  }
  // Width (advance and italics), ascent, descent of a glyph at a size.
  std::array<double, 3> measure(hb_codepoint_t g, double size) const {
    hb_glyph_extents_t e{};
    hb_font_get_glyph_extents(font, g, &e);
    const double w = hb_font_get_glyph_h_advance(font, g) +
                     (hb_ot_math_is_glyph_extended_shape(hb_font_get_face(font), g)
                          ? 0
                          : hb_ot_math_get_glyph_italics_correction(font, g));
    return {pt(w, size), pt(e.y_bearing, size), -pt(e.y_bearing + e.height, size)};
  }
  std::array<double, 3> measure_char(char32_t ch, double size) const { return measure(glyph(ch), size); }
  // The alternates of a glyph under a GSUB feature's first lookup.
  std::vector<hb_codepoint_t> alternates(hb_tag_t feature, hb_codepoint_t g) const {
    hb_face_t* face = hb_font_get_face(font);
    hb_tag_t tags[256];
    unsigned n = 256;
    hb_ot_layout_table_get_feature_tags(face, HB_OT_TAG_GSUB, 0, &n, tags);
    for (unsigned i = 0; i < n; ++i) {
      if (tags[i] != feature) continue;
      unsigned lookup = 0, count = 1;
      hb_ot_layout_feature_get_lookups(face, HB_OT_TAG_GSUB, i, 0, &count, &lookup);
      hb_codepoint_t alts[8];
      unsigned m = 8;
      hb_ot_layout_lookup_get_glyph_alternates(face, lookup, g, 0, &m, alts);
      return std::vector<hb_codepoint_t>(alts, alts + m);
    }
    return {};
  }
  // The script-style alternate (ssty) of a glyph: the second for script-script size.
  hb_codepoint_t script_form(hb_codepoint_t g, bool second) const {
    const auto alts = alternates(HB_TAG('s', 's', 't', 'y'), g);
    if (alts.empty()) return g;
    return second && alts.size() >= 2 ? alts[1] : alts[0];
  }
  // The vertical size of a delimiter stretched to a target with a short fall: the first
  // variant reaching target − short fall, else the assembly, which reaches the target
  // itself; its width and height.
  std::pair<double, double> variant(char32_t ch, double target, double short_fall, double size) const {
    auto m = measure_char(ch, size);
    const double need = target - short_fall;
    if (m[1] + m[2] >= need) return {m[0], m[1] + m[2]};
    hb_ot_math_glyph_variant_t v[64];
    unsigned n = 64;
    hb_ot_math_get_glyph_variants(font, glyph(ch), HB_DIRECTION_BTT, 0, &n, v);
    for (unsigned i = 0; i < n; ++i)
      if (pt(v[i].advance, size) >= need) {
        auto g = measure(v[i].glyph, size);
        return {g[0], g[1] + g[2]};
      }
    hb_ot_math_glyph_part_t parts[16];
    unsigned count = 16;
    hb_ot_math_get_glyph_assembly(font, glyph(ch), HB_DIRECTION_BTT, 0, &count, parts, nullptr);
    double width = 0;
    for (unsigned i = 0; i < count; ++i) width = std::max(width, measure(parts[i].glyph, size)[0]);
    return {width, target};
  }
};

const FontFacts& facts() {
  static const FontFacts f;
  return f;
}

class MathTest : public ::testing::Test {
 protected:
  static const std::filesystem::path& dir() {
    static const std::filesystem::path d = [] {
      char tmpl[] = "/tmp/setmark-math-XXXXXX";
      return std::filesystem::path(mkdtemp(tmpl));
    }();
    return d;
  }
  static FsEnvironment& env() {
    static FsEnvironment e(dir(), dir() / "main.smk");
    return e;
  }

  MathTest() {
    engine_.routines = &engine_routines();
    engine_.world = &env();
    engine_.sink = &warnings_;
  }

  const StyleCascade& text_chain(std::string_view font) {
    Arguments a = testing::args_of({});
    a.items.push_back(testing::named_arg("font", ScriptValue(Str(font))));
    a.items.push_back(testing::named_arg("size", ScriptValue(Length{abs_pt(10), Scalar(0.0)})));
    a.items.push_back(testing::named_arg("fallback", ScriptValue(false)));
    auto s = table_element_kind("global", "text")->record->set(engine_, a);
    if (!s) throw std::runtime_error(std::string(s.error()[0].message.str()));
    styles_.push_back(std::move(*s));
    chains_.push_back(style_cascade_root(styles_.back()));
    return chains_.back();
  }

  // The first equation of the markup, evaluated.
  Content equation(std::string_view markup) {
    std::ofstream(dir() / "main.smk") << markup;
    env().reset();
    CompileSettings settings;
    settings.layout = false;
    CompileResult r = compile(env(), settings);
    if (!r.content) throw std::runtime_error("evaluation failed");
    std::optional<Content> found;
    std::function<void(const Content&)> walk = [&](const Content& c) {
      if (found) return;
      if (table_element_kind("math", "equation")->is(c)) {
        found = c;
        return;
      }
      if (const std::vector<Content>* children = content_sequence_children(c))
        for (const Content& child : *children) walk(child);
    };
    walk(*r.content);
    if (!found) throw std::runtime_error("no equation");
    return *found;
  }

  Result<std::vector<InlineItem>> inline_pieces(std::string_view markup, std::string_view font = "Latin Modern Math") {
    return layout_equation_inline(equation(markup), engine_, Locator{}, text_chain(font), Scalar(INFINITY),
                                  Scalar(INFINITY));
  }
  Frame block(std::string_view markup) {
    RegionSequence regions = region_single(Size{abs_pt(400), abs_pt(400)}, {false, false});
    auto r = layout_equation_block(equation(markup), engine_, Locator{}, text_chain("Latin Modern Math"), regions);
    if (!r) throw std::runtime_error(std::string(r.error()[0].message.str()));
    return r->frames.front();
  }

  // The first page of the markup, compiled and laid out.
  const Frame& page(std::string_view markup) {
    std::ofstream(dir() / "main.smk") << markup;
    env().reset();
    compiled_ = compile(env());
    if (!compiled_.document) throw std::runtime_error(compiled_.errors.empty() ? "no document" : std::string(compiled_.errors[0].message.str()));
    return compiled_.document->pages.at(0).frame;
  }

  EngineContext engine_;
  CompileResult compiled_;
  WarningLog warnings_;
  std::deque<Styles> styles_;
  std::deque<StyleCascade> chains_;
};

double pt_of(AbsLength a) { return abs_to_pt(a); }

// The items of one kind in a frame with their positions, depth first.
template <class Item>
std::vector<std::pair<AbsPoint, const Item*>> items(const Frame& f, AbsPoint at = {}) {
  std::vector<std::pair<AbsPoint, const Item*>> out;
  for (const FrameEntry& e : frame_entries(f)) {
    AbsPoint p{scalar_add(at.x, e.point.x), scalar_add(at.y, e.point.y)};
    if (auto i = frame_node_if<Item>(&e.node)) out.emplace_back(p, i);
    if (auto g = frame_node_if<FrameGroup>(&e.node))
      for (auto& r : items<Item>(g->frame, p)) out.push_back(r);
  }
  return out;
}
std::vector<std::pair<AbsPoint, const GlyphRun*>> runs(const Frame& f) { return items<GlyphRun>(f); }
std::vector<std::pair<AbsPoint, const ShapeItem*>> lines(const Frame& f) { return items<ShapeItem>(f); }
std::vector<std::pair<AbsPoint, const LinkItem*>> links(const Frame& f) { return items<LinkItem>(f); }

TEST_F(MathTest, FontWithoutMathFails) {
  auto r = inline_pieces("$x$", "DejaVu Sans Mono");  // the regular DejaVu faces carry a MATH table
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error()[0].message.str(), "current font does not support math");
}

TEST_F(MathTest, LettersBecomeMathAlphanumerics) {
  struct Case {
    std::string_view markup, text;
  };
  const Case cases[] = {{"$x$", "\U0001D465"}, {"$h$", "\u210E"}, {"$upright(h)$", "h"},
                        {"$bold(x)$", "\U0001D499"}, {"$bold(upright(x))$", "\U0001D431"}, {"$cal(B)$", "\u212C"}, {"$bb(R)$", "\u211D"},
                        {"$\"x\"$", "x"}};
  for (const Case& c : cases) {
    auto r = inline_pieces(c.markup);
    ASSERT_TRUE(r.has_value()) << c.markup;
    ASSERT_EQ(r->size(), 1u) << c.markup;
    auto found = runs(std::get<Frame>(r->front().value));
    ASSERT_EQ(found.size(), 1u) << c.markup;
    EXPECT_EQ(found[0].second->text.view(), c.text) << c.markup;
  }
}

TEST_F(MathTest, InlineEquationBreaksAfterOperatorsAndRelations) {
  const double size = 10;
  auto r = inline_pieces("$a + b = c$");
  ASSERT_TRUE(r.has_value());
  // Frame (a, medium, +), weak medium, frame (b, thick, =), weak thick, frame (c).
  ASSERT_EQ(r->size(), 5u);
  const double medium = 2.0 / 9 * size, thick = 5.0 / 18 * size;
  for (std::size_t i : {0u, 2u, 4u}) EXPECT_TRUE(std::holds_alternative<Frame>((*r)[i].value)) << i;
  auto spacing = [&](std::size_t i) { return std::get<InlineSpacing>((*r)[i].value); };
  EXPECT_TRUE(spacing(1).weak);
  EXPECT_NEAR(pt_of(spacing(1).amount), medium, 1e-6);
  EXPECT_TRUE(spacing(3).weak);
  EXPECT_NEAR(pt_of(spacing(3).amount), thick, 1e-6);
  // Inside the first piece the medium space stands between a and +.
  auto first = runs(std::get<Frame>((*r)[0].value));
  ASSERT_EQ(first.size(), 2u);
  const double a_width = facts().measure_char(U'\U0001D44E', size)[0];
  EXPECT_NEAR(pt_of(first[1].first.x) - pt_of(first[0].first.x), a_width + medium, 1e-6);
  const double plus_width = facts().measure_char(U'+', size)[0];
  EXPECT_NEAR(pt_of(std::get<Frame>((*r)[0].value).size.x), a_width + medium + plus_width, 1e-6);
  // A chain of relations is not cut inside.
  struct Case {
    std::string_view markup;
    std::size_t pieces;
  };
  // A chain of relations is not cut inside; a leading minus is no operator; in a
  // script the operator is inside the attachment's frame.
  const Case cases[] = {{"$a = = b$", 3}, {"$-a$", 1}, {"$a - b$", 3}, {"$x^(a + b)$", 1}, {"$a, b$", 1}};
  for (const Case& c : cases) {
    auto pieces = inline_pieces(c.markup);
    ASSERT_TRUE(pieces.has_value()) << c.markup;
    EXPECT_EQ(pieces->size(), c.pieces) << c.markup;
  }
}

TEST_F(MathTest, ParagraphBreaksInlineEquationAfterPlusAndEquals) {
  std::ofstream(dir() / "main.smk") << "#set page(width: 40pt, height: 200pt, margin: 10pt)\n"
                                       "#set text(font: \"Latin Modern Math\", size: 10pt)\n"
                                       "$a + b = c$";
  env().reset();
  CompileResult r = compile(env());
  ASSERT_TRUE(r.document.has_value()) << (r.errors.empty() ? "" : r.errors[0].message.str());
  std::vector<std::pair<std::string, double>> at;
  for (auto& [p, run] : runs(r.document->pages.at(0).frame)) at.emplace_back(std::string(run->text.view()), pt_of(p.y));
  ASSERT_EQ(at.size(), 5u);
  EXPECT_EQ(at[1].first, "+");
  EXPECT_EQ(at[3].first, "=");
  EXPECT_EQ(at[0].second, at[1].second);  // a +
  EXPECT_EQ(at[2].second, at[3].second);  // b =
  EXPECT_LT(at[1].second, at[2].second);
  EXPECT_LT(at[3].second, at[4].second);  // c
}

TEST_F(MathTest, NumberedEquationTakesTheRegionWidthWithTheNumberAtTheEnd) {
  std::ofstream(dir() / "main.smk") << "#set page(width: 200pt, height: 200pt, margin: 10pt)\n"
                                       "#set text(font: \"Latin Modern Math\", size: 10pt)\n"
                                       "#set math.equation(numbering: \"(1)\")\n"
                                       "$ x $";
  env().reset();
  CompileResult r = compile(env());
  ASSERT_TRUE(r.document.has_value()) << (r.errors.empty() ? "" : r.errors[0].message.str());
  auto found = runs(r.document->pages.at(0).frame);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].second->text.view(), "\U0001D465");
  EXPECT_EQ(found[1].second->text.view(), "(1)");
  // The number ends at the region's end, on the equation's baseline.
  EXPECT_NEAR(pt_of(found[1].first.x) + pt_of(glyph_run_width(*found[1].second)), 190, 1e-6);
  EXPECT_NEAR(pt_of(found[1].first.y), pt_of(found[0].first.y), 1e-6);
}

TEST_F(MathTest, ThreePrimesAreOneCharacter) {
  auto r = inline_pieces("$f'''$");
  ASSERT_TRUE(r.has_value());
  auto found = runs(std::get<Frame>(r->front().value));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].second->text.view(), "\u2034");
}

TEST_F(MathTest, FractionFollowsTheFractionConstants) {
  const double size = 10;  // a display fraction sets its parts in text size
  const FontFacts& f = facts();
  const double axis = f.c(HB_OT_MATH_CONSTANT_AXIS_HEIGHT, size);
  const double t = f.c(HB_OT_MATH_CONSTANT_FRACTION_RULE_THICKNESS, size);
  const auto a = f.measure_char(U'\U0001D44E', size), b = f.measure_char(U'\U0001D44F', size);
  const double num_gap = std::max(f.c(HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_DISPLAY_STYLE_SHIFT_UP, size) -
                                      (axis + t / 2) - a[2],
                                  f.c(HB_OT_MATH_CONSTANT_FRACTION_NUM_DISPLAY_STYLE_GAP_MIN, size));
  const double den_gap = std::max(f.c(HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_DISPLAY_STYLE_SHIFT_DOWN, size) +
                                      (axis - t / 2) - b[1],
                                  f.c(HB_OT_MATH_CONSTANT_FRACTION_DENOM_DISPLAY_STYLE_GAP_MIN, size));
  Frame frame = block("$ a/b $");
  EXPECT_NEAR(pt_of(frame.size.x), std::max(a[0], b[0]) + 0.2 * size, 1e-6);
  EXPECT_NEAR(pt_of(frame.size.y), a[1] + a[2] + num_gap + t + den_gap + b[1] + b[2], 1e-6);
  auto rule = lines(frame);
  ASSERT_EQ(rule.size(), 1u);
  EXPECT_NEAR(pt_of(rule[0].first.y), a[1] + a[2] + num_gap + t / 2, 1e-6);
  EXPECT_NEAR(pt_of(rule[0].first.x), 0.1 * size, 1e-6);
}

TEST_F(MathTest, RootWithIndexFollowsTheRadicalConstants) {
  const double size = 10;
  const FontFacts& f = facts();
  const double ss = size * hb_ot_math_get_constant(f.font, HB_OT_MATH_CONSTANT_SCRIPT_SCRIPT_PERCENT_SCALE_DOWN) / 100.0;
  double gap = f.c(HB_OT_MATH_CONSTANT_RADICAL_DISPLAY_STYLE_VERTICAL_GAP, size);
  const double t = f.c(HB_OT_MATH_CONSTANT_RADICAL_RULE_THICKNESS, size);
  const double extra = f.c(HB_OT_MATH_CONSTANT_RADICAL_EXTRA_ASCENDER, size);
  const double before = f.c(HB_OT_MATH_CONSTANT_RADICAL_KERN_BEFORE_DEGREE, size);
  const double after = f.c(HB_OT_MATH_CONSTANT_RADICAL_KERN_AFTER_DEGREE, size);
  const double raise = hb_ot_math_get_constant(f.font, HB_OT_MATH_CONSTANT_RADICAL_DEGREE_BOTTOM_RAISE_PERCENT) / 100.0;
  const auto x = f.measure_char(U'\U0001D465', size), three = f.measure(f.script_form(f.glyph(U'3'), true), ss);
  const auto [sign_w, sign_h] = f.variant(U'\u221A', x[1] + x[2] + t + gap, 0, size);
  gap = std::max(gap, (sign_h - t - (x[1] + x[2]) + gap) / 2);
  const double sign_ascent = x[1] + gap + t, descent = sign_h - sign_ascent, inner = sign_ascent + extra;
  const double shift_up = raise * (inner - descent) + three[2];
  const double ascent = std::max(inner, shift_up + three[1]);
  Frame frame = block("$ root(3, x) $");
  EXPECT_NEAR(pt_of(frame.size.x), before + three[0] + after + sign_w + x[0], 1e-6);
  EXPECT_NEAR(pt_of(frame.size.y), ascent + descent, 1e-6);
  auto rule = lines(frame);
  ASSERT_EQ(rule.size(), 1u);
  EXPECT_NEAR(pt_of(rule[0].first.y), ascent - x[1] - gap - t / 2, 1e-6);
}

TEST_F(MathTest, AugmentedMatrixAndStretchedParentheses) {
  const double size = 10;  // display: the cells are in text size
  const FontFacts& f = facts();
  const auto paren = f.measure_char(U'(', size);
  double row_asc = paren[1], row_desc = paren[2];
  double cols[3] = {0, 0, 0};
  for (int d = 1; d <= 9; ++d) {
    auto m = f.measure_char(char32_t(U'0' + d), size);
    row_asc = std::max(row_asc, m[1]);
    row_desc = std::max(row_desc, m[2]);
    cols[(d - 1) % 3] = std::max(cols[(d - 1) % 3], m[0]);
  }
  const double row_gap = 0.2 * size, col_gap = 0.5 * size;
  const double body_h = 3 * (row_asc + row_desc) + 2 * row_gap;
  const double body_w = cols[0] + cols[1] + cols[2] + 2 * col_gap;
  const auto [open_w, open_h] = f.variant(U'(', body_h * 1.1, 0.1 * size, size);
  const auto [close_w, close_h] = f.variant(U')', body_h * 1.1, 0.1 * size, size);
  Frame frame = block("$ mat(1, 2, 3; 4, 5, 6; 7, 8, 9; augment: #2) $");
  EXPECT_NEAR(pt_of(frame.size.x), open_w + body_w + close_w, 1e-6);
  // The body and the delimiters are centred on the axis: the taller one sets the height.
  const double half = std::max({body_h, open_h, close_h}) / 2;
  EXPECT_NEAR(pt_of(frame.size.y), 2 * half, 1e-6);
  auto line = lines(frame);
  ASSERT_EQ(line.size(), 1u);
  EXPECT_NEAR(pt_of(line[0].first.x), open_w + cols[0] + cols[1] + col_gap + col_gap / 2, 1e-6);
  EXPECT_NEAR(pt_of(std::get<ShapeLine>(line[0].second->shape.geometry).to.y), body_h, 1e-6);

  // Parentheses around a fraction reach 2 × its widest reach from the axis, centred on it.
  Frame frac = block("$ a/b $");
  Frame around = block("$ (a/b) $");
  const double axis = f.c(HB_OT_MATH_CONSTANT_AXIS_HEIGHT, size);
  const double rule_y = pt_of(lines(frac)[0].first.y);
  const double frac_ascent = rule_y + axis, frac_descent = pt_of(frac.size.y) - frac_ascent;
  const double reference = 2 * std::max(frac_ascent - axis, frac_descent + axis);
  const auto [p_w, p_h] = f.variant(U'(', reference, 0.1 * size, size);
  const auto [q_w, q_h] = f.variant(U')', reference, 0.1 * size, size);
  EXPECT_NEAR(pt_of(around.size.y),
              std::max({frac_ascent, p_h / 2 + axis, q_h / 2 + axis}) +
                  std::max({frac_descent, p_h / 2 - axis, q_h / 2 - axis}),
              1e-6);
  EXPECT_NEAR(pt_of(around.size.x), p_w + pt_of(frac.size.x) + q_w, 1e-6);
  auto glyphs = runs(around);
  ASSERT_EQ(glyphs.size(), 4u);
  EXPECT_NE(glyphs[0].second->glyphs[0].id, f.glyph(U'('));  // a larger variant
}

TEST_F(MathTest, AugmentOffsetsOutsideTheMatrixFail) {
  struct Case {
    std::string_view markup, message;
  };
  const Case cases[] = {
      {"$ mat(1; 2; augment: #(hline: 0)) $", "cannot draw a horizontal line after row 0 of a matrix with 2 rows"},
      {"$ mat(1; 2; augment: #(hline: 3)) $", "cannot draw a horizontal line after row 3 of a matrix with 2 rows"},
      {"$ mat(1; 2; augment: #(hline: -3)) $", "cannot draw a horizontal line after row -1 of a matrix with 2 rows"},
      {"$ mat(1; 2; augment: #(hline: -2)) $", "cannot draw a horizontal line after row 0 of a matrix with 2 rows"},
      {"$ mat(1, 2, 3; augment: #3) $", "cannot draw a vertical line after column 3 of a matrix with 3 columns"},
      {"$ mat(1, 2; 3, 4; augment: #(hline: 5, vline: 5)) $",
       "cannot draw a horizontal line after row 5 of a matrix with 2 rows"},
  };
  for (const Case& c : cases) {
    RegionSequence regions = region_single(Size{abs_pt(400), abs_pt(400)}, {false, false});
    auto r = layout_equation_block(equation(c.markup), engine_, Locator{}, text_chain("Latin Modern Math"), regions);
    ASSERT_FALSE(r.has_value()) << c.markup;
    EXPECT_EQ(r.error()[0].message.str(), c.message) << c.markup;
  }
}

}  // namespace
}  // namespace setmark

namespace setmark {
namespace {

// Glyph runs of a compiled page: text and position.
struct PlacedRun {
  std::string text;
  double x, y;
};

TEST_F(MathTest, BlockEquationIsCentredInTheRegion) {
  auto found = runs(page("#set page(width: 200pt, height: 100pt, margin: 10pt)\n"
                         "#set text(font: \"Latin Modern Math\", size: 10pt)\n"
                         "$ x $\n"
                         "$x$"));
  ASSERT_EQ(found.size(), 2u);
  const double width = facts().measure_char(U'\U0001D465', 10)[0];
  EXPECT_NEAR(pt_of(found[0].first.x), 10 + (180 - width) / 2, 1e-6);
  EXPECT_NEAR(pt_of(found[1].first.x), 10, 1e-6);  // an inline equation starts the line
}

TEST_F(MathTest, NestedAttachmentsMergeIntoOneConstruct) {
  auto placed = [&](std::string_view markup) {
    std::vector<PlacedRun> out;
    const Frame frame = block(markup);
    for (auto& [p, run] : runs(frame)) out.push_back({std::string(run->text.view()), pt_of(p.x), pt_of(p.y)});
    return out;
  };
  const auto plain = placed("$ x_1^2 $");
  for (std::string_view markup :
       {"$ attach(attach(x, b: 1), t: 2) $", "$ attach(attach(x, t: 2), b: 1) $", "$ attach(x_1, t: 2) $"}) {
    const auto merged = placed(markup);
    ASSERT_EQ(merged.size(), plain.size()) << markup;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      const auto it = std::find_if(merged.begin(), merged.end(), [&](const PlacedRun& m) { return m.text == plain[i].text; });
      ASSERT_NE(it, merged.end()) << markup;
      EXPECT_NEAR(it->x, plain[i].x, 1e-6) << markup << " " << plain[i].text;
      EXPECT_NEAR(it->y, plain[i].y, 1e-6) << markup << " " << plain[i].text;
    }
  }
  // Both set the top slot: the outer one stays outside, after the inner construct.
  const auto both = placed("$ attach(attach(x, t: 1), t: 2) $");
  ASSERT_EQ(both.size(), 3u);
  EXPECT_EQ(both[1].text, "1");
  EXPECT_EQ(both[2].text, "2");
  EXPECT_GE(both[2].x, both[1].x + facts().measure_char(U'1', 7)[0] - 1e-6);
}

// The rotation of the (first) cancel line: its transform's sine.
std::vector<double> cancel_sines(const Frame& f) {
  std::vector<double> out;
  for (const FrameEntry& e : frame_entries(f)) {
    if (auto g = frame_node_if<FrameGroup>(&e.node)) {
      if (g->transform.sx.v.v != 1 || g->transform.ky.v.v != 0) out.push_back(g->transform.ky.v.v);
      for (double s : cancel_sines(g->frame)) out.push_back(s);
    }
  }
  return out;
}

TEST_F(MathTest, CancelAngles) {
  const auto x = facts().measure_char(U'\U0001D465', 10);
  const double diagonal = std::atan(x[0] / (x[1] + x[2]));
  const double ten = 10 * std::numbers::pi / 180;
  struct Case {
    std::string_view markup;
    std::vector<double> angles;
  };
  const Case cases[] = {
      {"$ cancel(x) $", {diagonal}},
      {"$ cancel(x, inverted: #true) $", {-diagonal}},
      {"$ cancel(x, cross: #true) $", {diagonal, -diagonal}},
      {"$ cancel(x, cross: #true, inverted: #true) $", {diagonal, -diagonal}},
      {"$ cancel(x, angle: #30deg) $", {std::numbers::pi / 6}},
      {"$ cancel(x, angle: #(a => a + 10deg)) $", {diagonal + ten}},
      {"$ cancel(x, angle: #(a => a + 10deg), inverted: #true) $", {-(diagonal + ten)}},
  };
  for (const Case& c : cases) {
    const auto sines = cancel_sines(block(c.markup));
    ASSERT_EQ(sines.size(), c.angles.size()) << c.markup;
    for (std::size_t i = 0; i < sines.size(); ++i) EXPECT_NEAR(sines[i], std::sin(c.angles[i]), 1e-4) << c.markup;
  }
  RegionSequence regions = region_single(Size{abs_pt(400), abs_pt(400)}, {false, false});
  auto bad = layout_equation_block(equation("$ cancel(x, angle: #(a => 1pt)) $"), engine_, Locator{},
                                   text_chain("Latin Modern Math"), regions);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error()[0].message.str(), "expected angle, found length");
}

TEST_F(MathTest, ModuleOperatorsAccentsAndDifferentialsLayOut) {
  struct Case {
    std::string_view markup;
    std::vector<std::string_view> texts;
  };
  const Case cases[] = {
      {"$ sin x $", {"sin", "\U0001D465"}},
      {"$ liminf_n $", {"lim\u2009inf", "\U0001D45B"}},
      {"$ dif x $", {"d", "\U0001D465"}},
      {"$ abs(x) $", {"|", "\U0001D465", "|"}},
      {"$ sqrt(x) $", {"\u221A", "\U0001D465"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> texts;
    Frame f = block(c.markup);
    for (auto& [p, run] : runs(f)) texts.push_back(run->text.view());
    EXPECT_EQ(texts, c.texts) << c.markup;
  }
  // The spacing constants and dif's thin space stand between the letters.
  const double a_width = facts().measure_char(U'\U0001D44E', 10)[0];
  struct Gap {
    std::string_view markup;
    double em;
  };
  for (const Gap& g : {Gap{"$ a thin b $", 1.0 / 6}, Gap{"$ a med b $", 2.0 / 9}, Gap{"$ a thick b $", 5.0 / 18},
                       Gap{"$ a quad b $", 1}, Gap{"$ a wide b $", 2}, Gap{"$ a dif x $", 1.0 / 6}}) {
    const Frame f = block(g.markup);
    auto placed = runs(f);
    ASSERT_GE(placed.size(), 2u) << g.markup;
    EXPECT_NEAR(pt_of(placed[1].first.x) - pt_of(placed[0].first.x), a_width + g.em * 10, 1e-6) << g.markup;
  }
  // Limits of a display operator sit below it; sin's subscript sits to its right.
  const Frame lim = block("$ lim_n $"), sin = block("$ sin_n $");
  auto below = runs(lim), right = runs(sin);
  ASSERT_EQ(below.size(), 2u);
  ASSERT_EQ(right.size(), 2u);
  EXPECT_LT(pt_of(below[1].first.x), pt_of(below[0].first.x) + pt_of(glyph_run_width(*below[0].second)));
  EXPECT_GT(pt_of(below[1].first.y), pt_of(below[0].first.y));
  EXPECT_GE(pt_of(right[1].first.x), pt_of(right[0].first.x) + pt_of(glyph_run_width(*right[0].second)) - 1e-6);
  // A hat over x: the combining circumflex, which makes the construct taller than x.
  const Frame hat = block("$ hat(x) $"), plain = block("$ x $");
  auto glyphs = runs(hat);
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0].second->text.view(), "\u0302");
  EXPECT_EQ(glyphs[1].second->text.view(), "\U0001D465");
  EXPECT_GT(pt_of(hat.size.y), pt_of(plain.size.y));
}

}  // namespace
}  // namespace setmark

namespace setmark {
namespace {

TEST_F(MathTest, TextFeaturesSubstituteMathGlyphs) {
  // Latin Modern Math's aalt gives each letter its first alternate.
  const hb_codepoint_t a = facts().glyph(U'\U0001D44E');
  const auto alts = facts().alternates(HB_TAG('a', 'a', 'l', 't'), a);
  ASSERT_FALSE(alts.empty());
  const hb_codepoint_t alternate = alts[0];
  ASSERT_NE(alternate, a);
  struct Case {
    std::string_view markup;
    hb_codepoint_t glyph;
  };
  const Case cases[] = {
      {"$a$", a},
      {"#set text(features: (\"aalt\",))\n$a$", alternate},
      {"#set text(features: (aalt: 1))\n#set text(features: (aalt: 0))\n$a$", a},
      {"#set text(features: (\"zzzz\",))\n$a$", a},  // a feature the font lacks
  };
  for (const Case& c : cases) {
    auto found = runs(page("#set text(font: \"Latin Modern Math\", size: 10pt)\n" + std::string(c.markup)));
    ASSERT_EQ(found.size(), 1u) << c.markup;
    EXPECT_EQ(found[0].second->glyphs[0].id, c.glyph) << c.markup;
  }
}

TEST_F(MathTest, LinkedMathGlyphsCarryLinkAreas) {
  const Frame& frame = page("#set page(width: 200pt, height: 100pt, margin: 10pt)\n"
                            "#set text(font: \"Latin Modern Math\", size: 10pt)\n"
                            "$ #link(\"https://example.org\")[$x$] + y $");
  auto glyphs = runs(frame);
  ASSERT_EQ(glyphs.size(), 3u);
  const auto areas = links(frame);
  ASSERT_FALSE(areas.empty());
  // Every area covers the linked x, none reaches the unlinked y.
  const double x0 = pt_of(glyphs[0].first.x), x1 = x0 + pt_of(glyph_run_width(*glyphs[0].second));
  for (const auto& [p, link] : areas) {
    EXPECT_NEAR(pt_of(p.x), x0, 1e-6);
    EXPECT_NEAR(pt_of(p.x) + pt_of(link->size.x), x1, 1e-6);
    EXPECT_LT(pt_of(p.x) + pt_of(link->size.x), pt_of(glyphs[2].first.x));
  }
}

// Every pair of classes, side by side with nothing between them, against the same pair
// split by a zero-width h (which clears the class spacing): the difference is the class
// spacing of the rule table, first matching rule wins, in text and in script size.
TEST_F(MathTest, ClassSpacingOfEveryPairFollowsTheRuleOrder) {
  const std::string_view classes[] = {"normal", "binary",   "closing",  "fence", "large",
                                      "opening", "punctuation", "relation", "unary", "vary"};
  // Rows: left class, columns: right class. 0 none, t thin, m medium, T thick.
  const std::string_view text_size[] = {
      "0m00t00T0m",  // normal: a vary after it turns binary
      "mm0mmm0Tmm",  // binary
      "0m00t00T0m",  // closing
      "0m00t00T0m",  // fence
      "tm00t00Ttt",  // large: no space before an opening or a fence
      "0000000000",  // opening
      "tttttt0ttt",  // punctuation: thin before all but punctuation, even a closing
      "TT0TTT00TT",  // relation: none between two relations
      "0m00t00T00",  // unary: a vary after it stays vary
      "0m00t00T00",  // vary (first in the row, so it stays vary)
  };
  // In script size only the large-operator thin spaces remain.
  const std::string_view script_size[] = {
      "0000t00000", "0000t00000", "0000t00000", "0000t00000", "tt00t00ttt",
      "0000000000", "0000t00000", "0000t00000", "0000t00000", "0000t00000",
  };
  for (const bool script : {false, true}) {
    const double size = script ? 10 * 0.7 : 10;  // Latin Modern Math scales scripts to 70 %
    for (std::size_t l = 0; l < std::size(classes); ++l)
      for (std::size_t r = 0; r < std::size(classes); ++r) {
        auto markup = [&](std::string_view between) {
          const std::string body = "class(\"" + std::string(classes[l]) + "\", x)" + std::string(between) + "class(\"" +
                                   std::string(classes[r]) + "\", y)";
          return script ? "$ z^(" + body + ") $" : "$ " + body + " $";
        };
        const double joined = pt_of(block(markup("")).size.x), split = pt_of(block(markup("#h(0pt)")).size.x);
        const char want = (script ? script_size : text_size)[l][r];
        const double expected = want == 't' ? 1.0 / 6 : want == 'm' ? 2.0 / 9 : want == 'T' ? 5.0 / 18 : 0.0;
        EXPECT_NEAR(joined - split, expected * size, 1e-6)
            << classes[l] << " then " << classes[r] << (script ? " in a script" : "");
      }
  }
}

// The mathematical alphanumerics of every variant, with bold and italic, through the
// letterlike exceptions, the symbols with slots of their own and the ranges.
TEST_F(MathTest, StyledCharactersCoverEveryVariant) {
  struct Case {
    std::string_view markup, text;
  };
  const Case cases[] = {
      {"$bold(A)$", "\U0001D468"},            {"$bold(upright(A))$", "\U0001D400"},
      {"$upright(A)$", "A"},                  {"$sans(A)$", "\U0001D608"},
      {"$sans(upright(a))$", "\U0001D5BA"},   {"$sans(bold(upright(a)))$", "\U0001D5EE"},
      {"$sans(bold(a))$", "\U0001D656"},      {"$cal(B)$", "\u212C"},
      {"$bold(cal(B))$", "\U0001D4D1"},       {"$cal(A)$", "\U0001D49C"},
      {"$cal(e)$", "\u212F"},                 {"$frak(C)$", "\u212D"},
      {"$bold(frak(C))$", "\U0001D56E"},      {"$frak(a)$", "\U0001D51E"},
      {"$frak(Gamma)$", "\u0393"},            {"$mono(a)$", "\U0001D68A"},
      {"$bold(mono(a))$", "\U0001D68A"},      {"$bb(C)$", "\u2102"},
      {"$bb(d)$", "\U0001D555"},              {"$italic(bb(d))$", "\u2146"},
      {"$bb(Gamma)$", "\u213E"},              {"$bb(pi)$", "\u213C"},
      {"$alpha$", "\U0001D6FC"},              {"$upright(alpha)$", "\u03B1"},
      {"$Gamma$", "\u0393"},                  {"$italic(Gamma)$", "\U0001D6E4"},
      {"$bold(Gamma)$", "\U0001D6AA"},        {"$sans(Gamma)$", "\U0001D758"},
      {"$sans(alpha)$", "\U0001D7AA"},        {"$sans(upright(alpha))$", "\U0001D770"},
      {"$bold(h)$", "\U0001D489"},            {"$partial$", "\U0001D715"},
      {"$upright(partial)$", "\u2202"},       {"$bold(upright(partial))$", "\U0001D6DB"},
      {"$sans(partial)$", "\U0001D7C3"},      {"$sans(upright(nabla))$", "\U0001D76F"},
      {"$nabla$", "\u2207"},                  {"$bold(nabla)$", "\U0001D6C1"},
      {"$cal(partial)$", "\u2202"},           {"$bold(upright(\u03DC))$", "\U0001D7CA"},
      {"$\u03DC$", "\u03DC"},                 {"$\u05D0$", "\u2135"},
      {"$bold(sans(\u05D3))$", "\u2138"},     {"$bold(\"7\")$", "\U0001D7D5"},
      {"$sans(\"7\")$", "\U0001D7E9"},        {"$bold(sans(\"7\"))$", "\U0001D7F3"},
      {"$mono(\"7\")$", "\U0001D7FD"},        {"$bb(\"7\")$", "\U0001D7DF"},
      {"$italic(\"7\")$", "7"},               {"$sum$", "\u2211"},
      {"$bb(sum)$", "\u2140"},                {"$bold(sum)$", "\u2211"},
  };
  for (const Case& c : cases) {
    auto r = inline_pieces(c.markup);
    ASSERT_TRUE(r.has_value()) << c.markup;
    std::string text;
    for (const InlineItem& piece : *r)
      if (auto* f = std::get_if<Frame>(&piece.value))
        for (auto& [p, run] : runs(*f)) text += run->text.view();
    EXPECT_EQ(text, c.text) << c.markup;
  }
}

// Text edges given as lengths are heights over the baseline, for an inline equation as for
// text: a bottom edge of -5pt reaches 5pt below the baseline.
TEST_F(MathTest, InlineEquationTakesTextEdgesGivenAsLengths) {
  struct Case {
    Length top, bottom;
    double ascent, descent;
  } cases[] = {
      {Length{abs_pt(10), Scalar(0.0)}, Length{abs_pt(-5), Scalar(0.0)}, 10, 5},
      {Length{abs_pt(8), Scalar(0.0)}, Length{abs_pt(-3), Scalar(0.0)}, 8, 3},
      {Length{abs_pt(0), Scalar(2.0)}, Length{abs_pt(0), Scalar(-1.0)}, 20, 10},  // em at the 10pt text size
  };
  for (const Case& c : cases) {
    Arguments a = testing::args_of({});
    a.items.push_back(testing::named_arg("font", ScriptValue(Str("Latin Modern Math"))));
    a.items.push_back(testing::named_arg("size", ScriptValue(Length{abs_pt(10), Scalar(0.0)})));
    a.items.push_back(testing::named_arg("top-edge", ScriptValue(c.top)));
    a.items.push_back(testing::named_arg("bottom-edge", ScriptValue(c.bottom)));
    auto s = table_element_kind("global", "text")->record->set(engine_, a);
    ASSERT_TRUE(s.has_value());
    styles_.push_back(std::move(*s));
    chains_.push_back(style_cascade_root(styles_.back()));
    auto r = layout_equation_inline(equation("$x$"), engine_, Locator{}, chains_.back(), Scalar(INFINITY),
                                    Scalar(INFINITY));
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->size(), 1u);
    const Frame& f = std::get<Frame>(r->front().value);
    ASSERT_TRUE(f.baseline.has_value());
    EXPECT_NEAR(pt_of(*f.baseline), c.ascent, 1e-6) << c.ascent << " over " << c.descent;
    EXPECT_NEAR(pt_of(f.size.y) - pt_of(*f.baseline), c.descent, 1e-6) << c.ascent << " over " << c.descent;
  }
}

// The glyph ids of the glyph runs of the first page, in order.
std::vector<std::uint16_t> page_glyphs(const Frame& frame) {
  std::vector<std::uint16_t> out;
  for (auto& [p, run] : runs(frame))
    for (const TextGlyph& g : run->glyphs) out.push_back(g.id);
  return out;
}

// An accent over i or j sits on the font's dotless form, the one an explicit dotless i
// gets; a base that is no glyph of the table keeps its glyph.
TEST_F(MathTest, AccentOverIUsesTheDotlessForm) {
  const std::string head = "#set text(font: \"Latin Modern Math\", size: 10pt)\n";
  const std::vector<std::uint16_t> dotted = page_glyphs(page(head + "$i j a$"));
  const std::vector<std::uint16_t> dotless = page_glyphs(page(head + "$ı ȷ a$"));
  ASSERT_EQ(dotted.size(), 3u);
  ASSERT_EQ(dotless.size(), 3u);
  ASSERT_NE(dotted[0], dotless[0]) << "the font has a dotless i";
  for (std::size_t k = 0; k < 3; ++k) {
    const std::string letter = std::string(1, "ija"[k]);
    const std::vector<std::uint16_t> accented = page_glyphs(page(head + "$hat(" + letter + ")$"));
    ASSERT_EQ(accented.size(), 2u) << letter;
    EXPECT_EQ(accented[1], dotless[k]) << "hat(" << letter << ")";  // the accent comes first
  }
}

// A copy of the math font whose dotless feature is renamed "flac": its table then maps the
// italic i to the dotless one as a flattened form, so an accent written as that i shows
// which form was taken.
std::filesystem::path font_with_dotless_as_flac(const std::filesystem::path& dir) {
  std::ifstream in(kMathFont, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u16 = [&](std::size_t at) { return std::size_t(std::uint8_t(bytes[at])) << 8 | std::uint8_t(bytes[at + 1]); };
  auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
  std::size_t gsub = 0;
  for (std::size_t i = 0, n = u16(4); i < n; ++i)
    if (bytes.compare(12 + 16 * i, 4, "GSUB") == 0) gsub = u32(12 + 16 * i + 8);
  if (!gsub) throw std::runtime_error("the math font has no GSUB table");
  const std::size_t features = gsub + u16(gsub + 6);
  bool renamed = false;
  for (std::size_t i = 0, n = u16(features); i < n; ++i)
    if (bytes.compare(features + 2 + 6 * i, 4, "dtls") == 0) {
      bytes.replace(features + 2 + 6 * i, 4, "flac");
      renamed = true;
    }
  if (!renamed) throw std::runtime_error("the math font has no dtls feature");
  const std::filesystem::path out = dir / "flac-math.otf";
  std::ofstream(out, std::ios::binary) << bytes;
  return out;
}

// Over a base taller than flattenedAccentBaseHeight (a capital) the accent takes the
// font's flattened form; over a lowercase letter it keeps its own glyph.
TEST_F(MathTest, AccentOverATallBaseIsFlattened) {
  // The copy is the only font, so the equations name its family themselves.
  const std::string head = "#set text(font: \"Latin Modern Math\", size: 10pt)\n"
                           "#show math.equation: set text(font: \"Latin Modern Math\")\n";
  const std::filesystem::path root = dir() / "flac";
  std::filesystem::create_directories(root);
  FsEnvironment flac(root, root / "main.smk");
  flac.use_fonts(font_set_from_files({font_with_dotless_as_flac(root)}));
  ASSERT_EQ(flac.font_count(), 1u);
  const std::string_view bases[] = {"A", "E", "a", "x"};
  std::vector<std::uint16_t> accents;
  for (std::string_view base : bases) {
    std::ofstream(root / "main.smk") << head << "$accent(" << base << ", \"\U0001D456\")$";
    flac.reset();
    CompileResult r = compile(flac);
    ASSERT_TRUE(r.document.has_value()) << (r.errors.empty() ? "" : r.errors[0].message.str());
    const std::vector<std::uint16_t> glyphs = page_glyphs(r.document->pages.at(0).frame);
    ASSERT_EQ(glyphs.size(), 2u) << base;
    accents.push_back(glyphs[0]);
  }
  const std::vector<std::uint16_t> plain = page_glyphs(page(head + "$i$"));
  const std::vector<std::uint16_t> flat = page_glyphs(page(head + "$ı$"));
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(flat.size(), 1u);
  ASSERT_NE(plain[0], flat[0]);
  const std::uint16_t expected[] = {flat[0], flat[0], plain[0], plain[0]};
  for (std::size_t k = 0; k < std::size(bases); ++k) EXPECT_EQ(accents[k], expected[k]) << "accent over " << bases[k];
}


// The math font's bytes with one MathKern table added for a glyph at a corner (0 top left,
// 1 top right, 2 bottom right, 3 bottom left): a MathKernInfo appended to the MATH table
// and linked from its MathGlyphInfo.
Bytes math_font_with_kern(std::uint16_t glyph, int corner, const std::vector<int>& heights,
                          const std::vector<int>& kerns) {
  const std::string src = testing::read_font_file(kMathFont);
  testing::FontTables tables = testing::sfnt_tables(src);
  auto math = std::find_if(tables.begin(), tables.end(), [](const auto& t) { return t.first == "MATH"; });
  if (math == tables.end()) throw std::runtime_error("the math font has no MATH table");
  std::string& t = math->second;
  auto u16 = [&](std::size_t at) { return std::size_t((unsigned char)t[at]) << 8 | (unsigned char)t[at + 1]; };
  const std::size_t info = u16(6);
  if (u16(info + 6) != 0) throw std::runtime_error("the math font already has kern information");
  while (t.size() % 2) t += '\0';
  const std::size_t at = t.size();
  if (at - info > 0xFFFF) throw std::runtime_error("the MATH table is too long to link a kern table");
  t[info + 6] = char((at - info) >> 8);
  t[info + 7] = char((at - info) & 0xFF);
  // Coverage at 2 + 2 + 8 = 12, the kern table after it at 18; the font's corner order is
  // top right, top left, bottom right, bottom left.
  std::string kinfo;
  testing::put_u16(kinfo, 12);
  testing::put_u16(kinfo, 1);
  const int slot = corner == 0 ? 1 : corner == 1 ? 0 : corner;
  for (int k = 0; k < 4; ++k) testing::put_u16(kinfo, k == slot ? 18 : 0);
  testing::put_u16(kinfo, 1);
  testing::put_u16(kinfo, 1);
  testing::put_u16(kinfo, glyph);
  testing::put_u16(kinfo, unsigned(heights.size()));
  for (int v : heights) testing::put_u16(kinfo, std::uint16_t(std::int16_t(v))), testing::put_u16(kinfo, 0);
  for (int v : kerns) testing::put_u16(kinfo, std::uint16_t(std::int16_t(v))), testing::put_u16(kinfo, 0);
  t += kinfo;
  return Bytes(testing::sfnt_file(src, std::move(tables)));
}

// A script moves from its base by the corner kern of either glyph, looked up at the two
// heights the script shift gives (base ascent − shift and shift − script descent above;
// script ascent − shift and shift − base descent below), unrounded, in points: the
// correction height just below the larger height selects the kern after it, the one just
// above selects the kern before it, and a height above all takes the last.
TEST_F(MathTest, ScriptKernIsLookedUpAtTheUnroundedScaledHeight) {
  const std::filesystem::path root = dir() / "kern";
  std::filesystem::create_directories(root);
  auto layout = [&](std::shared_ptr<const FontSet> fonts, std::string_view markup) {
    FsEnvironment env(root, root / "main.smk");
    env.use_fonts(std::move(fonts));
    // The font is the only one, so the equations name its family themselves.
    std::ofstream(root / "main.smk") << "#set text(font: \"Latin Modern Math\", size: 10pt)\n"
                                     << "#show math.equation: set text(font: \"Latin Modern Math\")\n"
                                     << markup;
    CompileResult r = compile(env);
    if (!r.document) throw std::runtime_error(r.errors.empty() ? "no document" : std::string(r.errors[0].message.str()));
    auto found = runs(r.document->pages.at(0).frame);
    if (found.size() != 2) throw std::runtime_error("expected a base and a script");
    struct Placed {
      double x, y, size;
      std::uint16_t id;
    };
    std::array<Placed, 2> out;
    for (std::size_t k = 0; k < 2; ++k)
      out[k] = {pt_of(found[k].first.x), pt_of(found[k].first.y), pt_of(found[k].second->size),
                found[k].second->glyphs[0].id};
    return out;
  };
  const auto plain_fonts = font_set_from_files({kMathFont});
  const double upem = facts().upem;
  struct Setting {
    const char* markup;
    int corner;             // the base's corner the script touches
    bool script_kerns;      // the kern table is the script's (at the opposite corner), else the base's
  };
  const Setting settings[] = {{"$V^x$", 1, true}, {"$V_x$", 2, true}, {"$V^x$", 1, false}, {"$V_x$", 2, false}};
  for (const Setting& set : settings) {
    const std::string what = std::string(set.markup) + (set.script_kerns ? " (script kern)" : " (base kern)");
    const auto [base, script] = layout(plain_fonts, set.markup);
    ASSERT_DOUBLE_EQ(base.size, 10.0) << what;
    const auto mb = facts().measure(base.id, base.size), ms = facts().measure(script.id, script.size);
    const bool top = set.corner == 1;
    const double shift = top ? base.y - script.y : script.y - base.y;
    const double h1 = top ? mb[1] - shift : ms[1] - shift;
    const double h2 = top ? shift - ms[2] : shift - mb[2];
    // Design units of the kerning glyph, at its own size: the script's fall between units
    // (the shift is in units of the base size), the base's land on one.
    const auto& kerning = set.script_kerns ? script : base;
    const int corner = set.script_kerns ? (set.corner + 2) % 4 : set.corner;
    const double units = std::max(h1, h2) / kerning.size * upem;
    const double frac = units - std::floor(units);
    const bool on_unit = frac < 1e-6 || frac > 1 - 1e-6;
    ASSERT_EQ(on_unit, !set.script_kerns) << what << ": the larger height is " << units << " units";
    struct Case {
      std::vector<int> heights, kerns;
      int expected;
    };
    // A correction height equal to the height is not passed, so on a unit the closest
    // heights around it are one unit off.
    const int below = on_unit ? int(std::lround(units)) - 1 : int(std::floor(units));
    const int above = on_unit ? below + 2 : below + 1;
    const Case cases[] = {
        {{below}, {0, 100}, 100},                      // just below the height: the kern after it
        {{above}, {0, 100}, 0},                        // just above: the kern before it
        {{below - 300, below - 200}, {-50, -20, 70}, 70},  // above every correction height: the last
    };
    for (const Case& c : cases) {
      auto fonts = build_font_set({math_font_with_kern(kerning.id, corner, c.heights, c.kerns)});
      ASSERT_EQ(fonts->fonts.size(), 1u);
      const auto [kbase, kscript] = layout(fonts, set.markup);
      EXPECT_EQ(kbase.id, base.id);
      EXPECT_EQ(kscript.id, script.id);
      EXPECT_DOUBLE_EQ(kscript.y - kbase.y, script.y - base.y) << what;
      EXPECT_NEAR((kscript.x - kbase.x) - (script.x - base.x), c.expected / upem * kerning.size, 1e-9)
          << what << " with the first correction height " << c.heights[0] << " at " << units;
    }
  }
}

}  // namespace
}  // namespace setmark
