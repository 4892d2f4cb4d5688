// Fractions and binomials after the font's fraction constants.
#include <hb-ot.h>

#include <algorithm>

#include "layout/math/parts.hpp"
#include "library/foundations/content_build.hpp"
#include "library/layout/fixed_stroke.hpp"
#include "library/text/text_style.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

// Stacks a numerator over a denominator around the math axis, for fractions and binomials alike.
// Both entry points reduce their fields to two contents and share one routine, which lays these
// out a size smaller, derives the gaps from the font's constants and builds a single frame. A
// fraction then draws its rule into that frame and appends one part, while a binomial leaves the
// rule out and appends three: parenthesis, frame, parenthesis.
Result<void> layout_math_frac(MathLayoutState& st, const StyleCascade& styles, const Content& upper,
                              const Content& lower, bool binom, Span span) {
  // A tenth of an em pads the frame on both sides of the rule, and is also handed to the
  // stretching of the parentheses.
  const double em01 = resolve_em(0.1, styles).v;
  auto c = [&](int i) { return math_constant(st, i, styles); };
  const bool display = equation_size_style(styles) == MathSize::Display;
  const double axis = c(HB_OT_MATH_CONSTANT_AXIS_HEIGHT);
  const double thickness = c(HB_OT_MATH_CONSTANT_FRACTION_RULE_THICKNESS);
  const double shift_up = c(display ? HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_DISPLAY_STYLE_SHIFT_UP
                                    : HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_SHIFT_UP);
  const double shift_down = c(display ? HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_DISPLAY_STYLE_SHIFT_DOWN
                                      : HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_SHIFT_DOWN);
  const double num_min = c(display ? HB_OT_MATH_CONSTANT_FRACTION_NUM_DISPLAY_STYLE_GAP_MIN
                                   : HB_OT_MATH_CONSTANT_FRACTION_NUMERATOR_GAP_MIN);
  const double denom_min = c(display ? HB_OT_MATH_CONSTANT_FRACTION_DENOM_DISPLAY_STYLE_GAP_MIN
                                     : HB_OT_MATH_CONSTANT_FRACTION_DENOMINATOR_GAP_MIN);
  const MathSize size = smaller_size(equation_size_style(styles));
  auto num = layout_math_frame(st, upper, st.with(styles, {equation_size_property(size)}));
  if (!num) return std::unexpected(num.error());
  // The denominator is cramped in addition to being smaller, the numerator is not.
  auto den = layout_math_frame(st, lower, st.with(styles, {equation_size_property(size), equation_cramped_property(true)}));
  if (!den) return std::unexpected(den.error());
  // The font gives shifts between baselines, while the stack needs gaps between edges, so the
  // rule's edge and the descent are taken off. With a shift of 7, an axis of 2.5, a thickness of 1
  // and a descent of 2, the gap is 7 - 3 - 2 = 2, or the font's minimum if that is larger.
  const double num_gap = std::max(shift_up - (axis + thickness / 2) - fdescent(*num), num_min);
  const double denom_gap = std::max(shift_down + (axis - thickness / 2) - fascent(*den), denom_min);
  const double line = std::max(fw(*num), fw(*den));
  const double width = line + 2 * em01;
  // The rule's thickness is counted for a binomial too, although no rule is drawn there.
  const double height = fh(*num) + num_gap + thickness + denom_gap + fh(*den);
  const double line_y = fh(*num) + num_gap + thickness / 2;
  // line_y is the middle of the rule, and the baseline lies one axis height below it, which puts
  // the rule exactly on the axis.
  Frame f = soft_frame(width, height, line_y + axis);
  // All positions are computed before the pushes, since those move both frames away.
  const double num_x = (width - fw(*num)) / 2, den_x = (width - fw(*den)) / 2, den_y = height - fh(*den);
  frame_push_frame(f, P(num_x, 0), std::move(*num));
  frame_push_frame(f, P(den_x, den_y), std::move(*den));
  if (!binom) {
    FixedStroke stroke;
    stroke.paint = text_fill_of(styles);
    stroke.thickness = S(thickness);
    push_line(f, (width - line) / 2, line_y, line, 0, stroke, span);
    st.parts.push_back(frame_part_new(styles, std::move(f)));
    return {};
  }
  for (char32_t ch : {U'(', U')'}) {
    // The frame goes in just before the closing parenthesis, so the parts end up in reading order.
    if (ch == U')') st.parts.push_back(frame_part_new(styles, f));
    GlyphPart g = glyph_part_new(st, styles, ch, glyph_of_char(st, ch), span);
    // The parentheses are stretched to the height of the whole stack and then aligned on the axis
    // that the stack is built around.
    VariantPart v = stretch_math_glyph(st, std::move(g), height, em01, true);
    variant_part_align_on_axis(v, st, 1);
    st.parts.push_back(std::move(v));
  }
  return {};
}

// A missing or non-content field yields a shared empty content, so a fraction with an absent half
// is still laid out. Otherwise the reference points into v and lives only as long as it.
const Content& content_of(const ScriptValue* v) {
  static const Content empty;
  return v && v->is<Content>() ? v->as<Content>() : empty;
}

}  // namespace

Result<void> layout_math_fraction(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  TimedScope timing("math.frac", element.span);
  return layout_math_frac(st, styles, content_of(math_own(element, "math", "frac", "num")),
                          content_of(math_own(element, "math", "frac", "denom")), false, element.span);
}

Result<void> layout_math_binom(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  TimedScope timing("math.binom", element.span);
  // The lower entries are joined with comma symbols into one sequence, so three entries give five
  // contents. A field that is not an array leaves the list empty, and so the lower half too.
  std::vector<Content> lower;
  const ScriptValue* v = math_own(element, "math", "binom", "lower");
  if (v && v->is<Array>()) {
    const Array& items = v->as<Array>();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) lower.push_back(symbol_content(U','));
      if (items[i].is<Content>()) lower.push_back(items[i].as<Content>());
    }
  }
  return layout_math_frac(st, styles, content_of(math_own(element, "math", "binom", "upper")),
                          sequence_from_contents(std::move(lower)), true, element.span);
}

}  // namespace setmark
