// The fields of `box` and `block` as layout reads them: the element's own value, else the
// innermost style, else the default; per-side and per-corner fields and strokes folded
// over the chain. Getters that resolve lengths turn em parts into absolute units at the
// chain's text size.
#pragma once
#include <optional>

#include "library/layout/layout_callback.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/em_length.hpp"
#include "library/layout/frame.hpp"

namespace setmark {

// A stroke with the em parts of its thickness and dash lengths made absolute; unset parts
// stay unset.
Stroke resolve_stroke(Stroke s, const StyleCascade& chain, TextSizeLookup text_size);
// Each set stroke resolved; unset and none sides stay.
Sides<OptStroke> resolve_sides_stroke(Sides<OptStroke> s, const StyleCascade& chain, TextSizeLookup text_size);
// Each set part's em part made absolute; unset parts stay.
Sides<Relative> resolve_rel_sides(Sides<Relative> s, const StyleCascade& chain, TextSizeLookup text_size);

// `box`: the content must be a box.
Sizing box_width(const Content& box, const StyleCascade& chain);
std::optional<Relative> box_height(const Content& box, const StyleCascade& chain);  // nothing: auto
Relative box_baseline(const Content& box, const StyleCascade& chain, TextSizeLookup text_size);
std::optional<Paint> box_fill(const Content& box, const StyleCascade& chain);
Sides<OptStroke> box_stroke(const Content& box, const StyleCascade& chain, TextSizeLookup text_size);
Corners<Relative> box_radius(const Content& box, const StyleCascade& chain, TextSizeLookup text_size);
Sides<Relative> box_inset(const Content& box, const StyleCascade& chain, TextSizeLookup text_size);
Sides<Relative> box_outset(const Content& box, const StyleCascade& chain, TextSizeLookup text_size);
bool box_clip(const Content& box, const StyleCascade& chain);
std::optional<Content> box_body(const Content& box, const StyleCascade& chain);

// `block`: the content must be a block.
std::optional<Relative> block_width(const Content& block, const StyleCascade& chain);  // nothing: auto
Sizing block_height(const Content& block, const StyleCascade& chain);
bool block_breakable(const Content& block, const StyleCascade& chain);
// The chain's `breakable` alone (no element), default true.
bool block_breakable_in_styles(const StyleCascade& chain);
std::optional<Paint> block_fill(const Content& block, const StyleCascade& chain);
Sides<OptStroke> block_stroke(const Content& block, const StyleCascade& chain, TextSizeLookup text_size);
Corners<Relative> block_radius(const Content& block, const StyleCascade& chain, TextSizeLookup text_size);
Sides<Relative> block_inset(const Content& block, const StyleCascade& chain, TextSizeLookup text_size);
Sides<Relative> block_outset(const Content& block, const StyleCascade& chain, TextSizeLookup text_size);
Sizing block_above(const Content& block, const StyleCascade& chain);  // nothing: auto
Sizing block_below(const Content& block, const StyleCascade& chain);
bool block_clip(const Content& block, const StyleCascade& chain);
bool block_sticky(const Content& block, const StyleCascade& chain);
std::optional<Content> block_body(const Content& block, const StyleCascade& chain);
// The body in its three forms: content, a layout callback, or none.
BlockBodyValue block_body_value(const Content& block, const StyleCascade& chain);

// Shifts a laid-out box's baseline by a resolved `baseline`: the ratio of the frame's
// height (a product that is not finite counts as 0) plus the absolute part, upwards.
void box_apply_baseline(Frame& f, const Relative& baseline);

}  // namespace setmark
