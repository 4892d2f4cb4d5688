// The `tag` element that realization puts among the realized children: it carries one
// introspection tag (a start tag with its element, or an end tag with a location) as a
// dynamic value in its internal `tag` field, for layout to carry into the frames.
#pragma once
#include "library/foundations/content.hpp"
#include "library/layout/frame_items.hpp"

namespace setmark {

inline constexpr u128 kTagValueTypeIdentity = (u128(0x7461672d76616c75ull) << 64) | 0x0000000000000001ull;

// A new `tag` element holding the tag (detached span).
Content tag_element(Tag tag);
bool is_tag_element(const Content& c);
// The tag a tag element carries; null for other content (or a tag element without one).
const Tag* tag_element_tag(const Content& c);

}  // namespace setmark
