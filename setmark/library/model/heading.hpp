// What the outline and PDF export read of headings besides the level (`heading_level`
// in heading_show.hpp): the outline and bookmark flags, the numbering and the body.
#pragma once
#include <optional>

#include "library/foundations/cascade.hpp"
#include "library/foundations/content.hpp"

namespace setmark {

struct TableElementKind;
// The heading element's table kind.
const TableElementKind& heading_element_kind();
// Own value, else the chain's, else true.
bool heading_outlined(const Content& heading, const StyleCascade& chain);
// Own value, else the chain's; nothing stands for auto.
std::optional<bool> heading_bookmarked(const Content& heading, const StyleCascade& chain);
// Whether the heading becomes a bookmark: `bookmarked` true, or auto and outlined.
bool heading_makes_bookmark(const Content& heading, const StyleCascade& chain);
// None, a pattern string or a function (own value, else the chain's).
ScriptValue heading_numbering(const Content& heading, const StyleCascade& chain);
// The heading's title.
Content heading_body(const Content& heading);

}  // namespace setmark
