// Roots: the radical sign stretched over the radicand, its rule and an index.
#include <hb-ot.h>

#include <algorithm>

#include "layout/math/parts.hpp"
#include "library/layout/fixed_stroke.hpp"
#include "library/math/element_root.hpp"
#include "utils/timing.hpp"

namespace setmark {

// Builds the whole root as one FramePart and appends it once the radicand and the optional index
// have both been laid out; an error from either returns before that append.
Result<void> layout_math_root(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  TimedScope timing("math.root", element.span);
  const RootElem& root = content_payload_as<RootElem>(element);
  const std::optional<Content> index = root_index(root, styles);
  const MathSize size = equation_size_style(styles);
  auto c = [&](int i) { return math_constant(st, i, styles); };
  double gap = c(size == MathSize::Display ? HB_OT_MATH_CONSTANT_RADICAL_DISPLAY_STYLE_VERTICAL_GAP
                                           : HB_OT_MATH_CONSTANT_RADICAL_VERTICAL_GAP);
  const double thickness = c(HB_OT_MATH_CONSTANT_RADICAL_RULE_THICKNESS);
  const double extra = c(HB_OT_MATH_CONSTANT_RADICAL_EXTRA_ASCENDER);
  const double kern_before = c(HB_OT_MATH_CONSTANT_RADICAL_KERN_BEFORE_DEGREE);
  const double kern_after = c(HB_OT_MATH_CONSTANT_RADICAL_KERN_AFTER_DEGREE);
  const double raise = st.font.constant(HB_OT_MATH_CONSTANT_RADICAL_DEGREE_BOTTOM_RAISE_PERCENT) / 100.0;
  auto run = layout_into_math_fragments(st, root.radicand, st.with(styles, {equation_cramped_property(true)}));
  if (!run) return std::unexpected(run.error());
  const bool multi = std::any_of(run->begin(), run->end(), [](const MathPart& p) {
    return std::holds_alternative<LinebreakPart>(p);
  });
  Frame radicand = math_fragment_into_frame(math_run_into_fragment(std::move(*run), styles));
  // A radicand with line breaks gets a baseline that puts its middle at axis height, so the stack
  // is centred on the axis.
  if (multi) radicand.baseline = S(fh(radicand) / 2 + c(HB_OT_MATH_CONSTANT_AXIS_HEIGHT));
  const double target = fh(radicand) + thickness + gap;
  GlyphPart g = glyph_part_new(st, styles, 0x221A, glyph_of_char(st, 0x221A), element.span);
  Frame sign = stretch_math_glyph(st, std::move(g), target, 0, true).frame;
  std::optional<Frame> degree;
  if (index) {
    auto f = layout_math_frame(st, *index, st.with(styles, {equation_size_property(MathSize::ScriptScript)}));
    if (!f) return std::unexpected(f.error());
    degree = std::move(*f);
  }
  // A sign taller than asked for has its surplus split above and below the radicand. With a
  // radicand of 10, a rule of 1 and a gap of 2 the target is 13; a sign of 17 gives (17 - 1 - 10 +
  // 2) / 2 = 4, so 2 of the surplus 4 goes above. A sign that falls short leaves the font's gap in
  // place.
  gap = std::max(gap, (fh(sign) - thickness - fh(radicand) + gap) / 2);
  const double sign_ascent = fascent(radicand) + gap + thickness;
  const double descent = fh(sign) - sign_ascent;
  const double inner_ascent = sign_ascent + extra;
  double ascent = inner_ascent, offset = 0, shift_up = 0;
  if (degree) {
    offset = kern_before + fw(*degree) + kern_after;
    // Adding the index's own descent makes the raise apply to its bottom edge rather than its
    // baseline.
    shift_up = raise * (inner_ascent - descent) + fdescent(*degree);
    // A tall index can reach above the sign, and then it sets the ascent of the whole frame.
    ascent = std::max(ascent, shift_up + fascent(*degree));
  }
  const double rx = offset + fw(sign), ry = ascent - fascent(radicand);
  const double rw = fw(radicand);
  Frame f = soft_frame(rx + rw, ascent + descent, ascent);
  if (degree) {
    const double da = fascent(*degree);
    frame_push_frame(f, P(kern_before, ascent - da - shift_up), std::move(*degree));
  }
  frame_push_frame(f, P(offset, ry - gap - thickness), std::move(sign));
  FixedStroke stroke;
  stroke.paint = text_fill_of(styles);
  stroke.thickness = S(thickness);
  // The line lies half a thickness below the top of the sign, because a stroke extends equally to
  // both sides of its path.
  push_line(f, rx, ry - gap - thickness / 2, rw, 0, stroke, element.span);
  frame_push_frame(f, P(rx, ry), std::move(radicand));
  st.parts.push_back(frame_part_new(styles, std::move(f)));
  return {};
}

}  // namespace setmark
