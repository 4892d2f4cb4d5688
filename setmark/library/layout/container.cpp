/*
 * Turns the stored settings of `box` and `block` into the types layout works with. A getter passes
 * its element kind and field id to element_field_in_chain, then hands the script value to the
 * matching value_as_* conversion. Where lengths may hold em parts, resolving comes last, because
 * it needs the typed value together with the chain and the text size lookup. box_apply_baseline
 * works on a finished frame instead and expects a baseline that box_baseline has already resolved.
 */
#include "library/layout/container.hpp"

namespace setmark {

namespace {

// Field ids.
enum BoxField : std::uint8_t { BoxWidth, BoxHeight, BoxBaseline, BoxFill, BoxStroke, BoxRadius, BoxInset,
                               BoxOutset, BoxClip, BoxBody };
// The enumerators of both enums go to the element tables as raw field ids, so their order must
// match the ids the tables give these fields. Inserting one in the middle shifts the ids after it.
enum BlockField : std::uint8_t { BlockWidth, BlockHeight, BlockBreakable, BlockFill, BlockStroke, BlockRadius,
                                 BlockInset, BlockOutset, BlockAbove, BlockBelow, BlockClip, BlockSticky,
                                 BlockBody };

// The lookup runs once, on the first call, and a missing table ends in fatal there. The reference
// kept here must stay valid for the rest of the run.
const TableElementKind& box_kind() {
  static const TableElementKind& k = layout_element_kind("global", "box");
  return k;
}
const TableElementKind& block_kind() {
  static const TableElementKind& k = layout_element_kind("global", "block");
  return k;
}

ScriptValue box_field(const Content& c, std::uint8_t id, const StyleCascade& chain) {
  return element_field_in_chain(box_kind(), c, id, chain);
}
ScriptValue block_field(const Content& c, std::uint8_t id, const StyleCascade& chain) {
  return element_field_in_chain(block_kind(), c, id, chain);
}

// Sides and corners are both arrays of optional parts, so one template serves them with N deduced.
// An unset part is left unset instead of becoming zero, so callers can still tell the two apart.
template <std::size_t N>
std::array<std::optional<Relative>, N> resolve_parts(std::array<std::optional<Relative>, N> parts,
                                                     const StyleCascade& chain, TextSizeLookup text_size) {
  for (auto& p : parts)
    if (p) p = resolve_em_relative(*p, chain, text_size);
  return parts;
}

// The folded per-side and per-corner fields, resolved.
Sides<OptStroke> strokes_of(const TableElementKind& k, const Content& c, std::uint8_t id, const StyleCascade& chain,
                            TextSizeLookup text_size);
Corners<Relative> corners_of(const TableElementKind& k, const Content& c, std::uint8_t id, const StyleCascade& chain,
                             TextSizeLookup text_size) {
  return resolve_parts(value_as_rel_corners(element_field_in_chain(k, c, id, chain)), chain, text_size);
}
Sides<Relative> sides_of(const TableElementKind& k, const Content& c, std::uint8_t id, const StyleCascade& chain,
                         TextSizeLookup text_size) {
  return resolve_parts(value_as_rel_sides(element_field_in_chain(k, c, id, chain)), chain, text_size);
}

}  // namespace

Stroke resolve_stroke(Stroke s, const StyleCascade& chain, TextSizeLookup text_size) {
  if (s.thickness) s.thickness = resolve_em(*s.thickness, chain, text_size);
  // The outer optional says whether a dash was set and the inner one whether it holds a pattern;
  // only a real pattern has lengths to resolve.
  if (s.dash && *s.dash) {
    DashPattern& d = **s.dash;
    for (DashEntry& e : d.array)
      if (!e.line_width) e.length = resolve_em(e.length, chain, text_size);
    d.phase = resolve_em(d.phase, chain, text_size);
  }
  return s;
}

// A side is an optional inside an optional: unset, set to none, or a stroke. Only the third case
// is dereferenced twice and resolved in place.
Sides<OptStroke> resolve_sides_stroke(Sides<OptStroke> s, const StyleCascade& chain, TextSizeLookup text_size) {
  for (auto& side : s)
    if (side && *side) *side = resolve_stroke(std::move(**side), chain, text_size);
  return s;
}

Sides<Relative> resolve_rel_sides(Sides<Relative> s, const StyleCascade& chain, TextSizeLookup text_size) {
  return resolve_parts(std::move(s), chain, text_size);
}

namespace {

Sides<OptStroke> strokes_of(const TableElementKind& k, const Content& c, std::uint8_t id, const StyleCascade& chain,
                            TextSizeLookup text_size) {
  return resolve_sides_stroke(value_as_sides_stroke(element_field_in_chain(k, c, id, chain)), chain, text_size);
}

}  // namespace

// Width may be a fraction while box_height may not; for `block` it is the other way round, with
// the fraction allowed in the height.
Sizing box_width(const Content& box, const StyleCascade& chain) {
  return value_as_sizing(box_field(box, BoxWidth, chain));
}
std::optional<Relative> box_height(const Content& box, const StyleCascade& chain) {
  return value_as_auto_or_relative(box_field(box, BoxHeight, chain));
}
// Resolving matters before box_apply_baseline, which reads the ratio and the absolute part alone:
// an em part left in would be lost.
Relative box_baseline(const Content& box, const StyleCascade& chain, TextSizeLookup text_size) {
  return resolve_em_relative(value_as_relative(box_field(box, BoxBaseline, chain)), chain, text_size);
}
std::optional<Paint> box_fill(const Content& box, const StyleCascade& chain) {
  return value_as_paint_or_none(box_field(box, BoxFill, chain));
}
Sides<OptStroke> box_stroke(const Content& box, const StyleCascade& chain, TextSizeLookup text_size) {
  return strokes_of(box_kind(), box, BoxStroke, chain, text_size);
}
Corners<Relative> box_radius(const Content& box, const StyleCascade& chain, TextSizeLookup text_size) {
  return corners_of(box_kind(), box, BoxRadius, chain, text_size);
}
Sides<Relative> box_inset(const Content& box, const StyleCascade& chain, TextSizeLookup text_size) {
  return sides_of(box_kind(), box, BoxInset, chain, text_size);
}
Sides<Relative> box_outset(const Content& box, const StyleCascade& chain, TextSizeLookup text_size) {
  return sides_of(box_kind(), box, BoxOutset, chain, text_size);
}
bool box_clip(const Content& box, const StyleCascade& chain) { return value_as_bool(box_field(box, BoxClip, chain)); }
std::optional<Content> box_body(const Content& box, const StyleCascade& chain) {
  return value_as_optional_content(box_field(box, BoxBody, chain));
}

std::optional<Relative> block_width(const Content& block, const StyleCascade& chain) {
  return value_as_auto_or_relative(block_field(block, BlockWidth, chain));
}
Sizing block_height(const Content& block, const StyleCascade& chain) {
  return value_as_sizing(block_field(block, BlockHeight, chain));
}
bool block_breakable(const Content& block, const StyleCascade& chain) {
  return value_as_bool(block_field(block, BlockBreakable, chain));
}
// Asks the kind for the chain's value directly, for callers that have styles but no block at hand.
bool block_breakable_in_styles(const StyleCascade& chain) {
  return value_as_bool(block_kind().in_chain(BlockBreakable, chain));
}
std::optional<Paint> block_fill(const Content& block, const StyleCascade& chain) {
  return value_as_paint_or_none(block_field(block, BlockFill, chain));
}
Sides<OptStroke> block_stroke(const Content& block, const StyleCascade& chain, TextSizeLookup text_size) {
  return strokes_of(block_kind(), block, BlockStroke, chain, text_size);
}
Corners<Relative> block_radius(const Content& block, const StyleCascade& chain, TextSizeLookup text_size) {
  return corners_of(block_kind(), block, BlockRadius, chain, text_size);
}
Sides<Relative> block_inset(const Content& block, const StyleCascade& chain, TextSizeLookup text_size) {
  return sides_of(block_kind(), block, BlockInset, chain, text_size);
}
Sides<Relative> block_outset(const Content& block, const StyleCascade& chain, TextSizeLookup text_size) {
  return sides_of(block_kind(), block, BlockOutset, chain, text_size);
}
Sizing block_above(const Content& block, const StyleCascade& chain) {
  return value_as_sizing(block_field(block, BlockAbove, chain));
}
Sizing block_below(const Content& block, const StyleCascade& chain) {
  return value_as_sizing(block_field(block, BlockBelow, chain));
}
bool block_clip(const Content& block, const StyleCascade& chain) {
  return value_as_bool(block_field(block, BlockClip, chain));
}
bool block_sticky(const Content& block, const StyleCascade& chain) {
  return value_as_bool(block_field(block, BlockSticky, chain));
}
std::optional<Content> block_body(const Content& block, const StyleCascade& chain) {
  return value_as_optional_content(block_field(block, BlockBody, chain));
}

// Only when the block sets no body of its own does the read go through the chain. Both routes end
// in block_body_of_value, so callers see one type.
BlockBodyValue block_body_value(const Content& block, const StyleCascade& chain) {
  // An engine-built block holds its callback itself; a read of the field shows it as auto.
  if (const ScriptValue* own = block_kind().get(block, "body")) return block_body_of_value(*own);
  return block_body_of_value(block_field(block, BlockBody, chain));
}

// For a frame 20pt high and a baseline of 25% + 1pt the shift is 5pt + 1pt = 6pt, so a baseline
// 18pt below the top moves to 12pt. A negative shift moves it down.
void box_apply_baseline(Frame& f, const Relative& baseline) {
  AbsLength shift = scalar_add(ratio_of(baseline.rel, frame_height(f)), baseline.abs.abs);
  // With no shift f.baseline is not written, so the frame keeps the state it came with.
  if (scalar_is_zero(shift)) return;
  f.baseline = scalar_sub(frame_baseline(f), shift);
}

}  // namespace setmark
