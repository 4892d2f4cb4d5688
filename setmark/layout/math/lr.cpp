// Delimiters: left/right groups whose delimiters grow with the body, and mid delimiters.
#include <hb-ot.h>

#include <algorithm>

#include "layout/math/parts.hpp"
#include "library/layout/element_getters.hpp"
#include "library/text/text_style.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

// Tags count as ignorable here, so a tag at either end of the body is never taken for the opening
// or closing delimiter.
bool ignorant(const MathPart& p) { return std::holds_alternative<TagPart>(p) || part_ignorant(p); }

// The widest reach of the parts from the math axis.
double math_run_axis_extent(double start, std::span<const MathPart> parts, double axis) {
  // With the axis at 2.5, a part of ascent 10 and descent 4 reaches 7.5 above the axis and 6.5
  // below it, so the result is 7.5. An empty span gives back the start value.
  double x = start;
  for (const MathPart& p : parts) x = std::max(x, std::max(part_ascent(p) - axis, part_descent(p) + axis));
  return x;
}

}  // namespace

Result<void> layout_math_lr(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  TimedScope timing("math.lr", element.span);
  static const Content empty;
  const ScriptValue* b = math_own(element, "math", "lr", "body");
  const Content* body = b && b->is<Content>() ? &b->as<Content>() : &empty;
  if (is_elem(*body, "math", "equation")) {
    const ScriptValue* inner = math_own(*body, "math", "equation", "body");
    if (inner && inner->is<Content>()) body = &inner->as<Content>();
  }
  if (is_elem(*body, "math", "lr")) {
    const Relative r = value_as_relative(math_field(*body, "math", "lr", "size", styles));
    const ScriptValue* inner = math_own(*body, "math", "lr", "body");
    // A nested group is unwrapped if its size is exactly 100% with no absolute part, so its
    // delimiters become those of this group. With another size it stays one part and keeps its own
    // scaling.
    if (r.rel.v.v == 1 && r.abs.abs.v == 0 && r.abs.em.v == 0 && inner && inner->is<Content>())
      body = &inner->as<Content>();
  }
  auto list = layout_into_math_part_list(st, *body, styles);
  if (!list) return std::unexpected(list.error());
  std::vector<MathPart>& parts = *list;
  std::size_t start = 0, end = parts.size();
  while (start < end && ignorant(parts[start])) ++start;
  while (end > start && ignorant(parts[end - 1])) --end;
  const double axis = math_constant(st, HB_OT_MATH_CONSTANT_AXIS_HEIGHT, styles);
  const std::span<const MathPart> inner(parts.data() + start, end - start);
  // The extent is one-sided, so it is doubled to cover the taller side both above and below the
  // axis: 7.5 gives a reference of 15.
  const double reference = 2 * math_run_axis_extent(0, inner, axis);
  const Relative size = value_as_relative(math_field(element, "math", "lr", "size", styles));
  const double ratio = size.rel.v.v, abs = resolve_length(size.abs, styles).v;
  // Parts of other classes return before anything changes, so an ordinary letter at the edge is
  // neither stretched nor given a delimiter class.
  auto scale = [&](MathPart& p, std::optional<MathClass> cls) {
    const MathClass c = part_class(p);
    if (c != MathClass::Opening && c != MathClass::Closing && c != MathClass::Fence) return;
    assemble_math_glyph(st, styles, p, StretchAxis::Vertical, reference, ratio, abs,
                        0.1 * part_font_size(p).value_or(0));
    if (cls) part_set_class(p, *cls);
  };
  if (end - start == 1) scale(parts[start], std::nullopt);
  else if (end - start >= 2) {
    scale(parts[start], MathClass::Opening);
    scale(parts[end - 1], MathClass::Closing);
  }
  // Parts from layout_math_mid arrive with the flag false and the class Fence, which lets them
  // through scale. They leave it as Large.
  for (std::size_t i = start; i < end; ++i)
    if (auto v = std::get_if<VariantPart>(&parts[i]); v && v->mid_stretched == false) {
      v->mid_stretched = true;
      scale(parts[i], MathClass::Large);
    }
  const bool opening = end > start && part_class(parts[start]) == MathClass::Opening;
  const bool closing = end > start && part_class(parts[end - 1]) == MathClass::Closing;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    auto s = std::get_if<SpacingPart>(&parts[i]);
    // Weak spacing directly inside a delimiter is dropped. With start 0 and end 5 those are the
    // parts at 1 and 3. The classes tested were read after scaling, which may have changed them.
    if (s && s->weak && ((i == start + 1 && opening) || (i + 2 == end && closing))) continue;
    st.parts.push_back(std::move(parts[i]));
  }
  return {};
}

Result<void> layout_math_mid(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  TimedScope timing("math.mid", element.span);
  static const Content empty;
  const ScriptValue* b = math_own(element, "math", "mid", "body");
  auto list = layout_into_math_part_list(st, b && b->is<Content>() ? b->as<Content>() : empty, styles);
  if (!list) return std::unexpected(list.error());
  for (MathPart& p : *list) {
    if (auto g = std::get_if<GlyphPart>(&p)) p = glyph_part_to_variant(std::move(*g));
    if (auto v = std::get_if<VariantPart>(&p)) {
      // A false flag marks the part as waiting for an enclosing group, whose height is not known
      // yet. Parts that are neither glyphs nor variants pass through unchanged.
      v->mid_stretched = false;
      v->cls = MathClass::Fence;
    }
    st.parts.push_back(std::move(p));
  }
  return {};
}

}  // namespace setmark
