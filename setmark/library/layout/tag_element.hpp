// The `tag` element: the start or end of a located element as realization places it among
// the content, for layout to carry into the frames as a tag item.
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

}  // namespace setmark
