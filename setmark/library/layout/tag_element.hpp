// The `tag` element: the start or end of a located element as realization places it among
// the content, for layout to carry into the frames as a tag item.
// The `tag` element that realization puts among the realized children: it carries one
// introspection tag (a start tag with its element, or an end tag with a location) as a
// dynamic value in its internal `tag` field.
#pragma once
#include "library/foundations/content.hpp"
#include "library/layout/frame_items.hpp"

namespace setmark {

inline constexpr u128 kTagValueTypeIdentity = (u128(0x7461672d76616c75ull) << 64) | 0x0000000000000001ull;

// A new `tag` element holding the tag (detached span).
Content tag_element(Tag tag);
// The tag a `tag` element holds, or null for other content.
const Tag* tag_of(const Content& c);
bool is_tag_element(const Content& c);
// A tag element holding the tag.
Content tag_element(Tag tag);
// Whether the content is a tag element.
bool is_tag_element(const Content& c);
// The tag a tag element carries; null for other content (or a tag element without one).
const Tag* tag_element_tag(const Content& c);

}  // namespace setmark
