/*
 * Reads single settings of a heading through its element kind and turns loosely typed script
 * values into plain flags and content. The flag and numbering getters share `heading_field`, which
 * takes the style chain into account, while the body is read from the heading alone.
 */
#include "library/model/heading.hpp"

#include "library/foundations/content_build.hpp"
#include "library/layout/element_getters.hpp"

namespace setmark {

namespace {

enum HeadingField : std::uint8_t { kHeadingNumbering = 3, kHeadingOutlined = 5, kHeadingBookmarked = 6 };

ScriptValue heading_field(const Content& heading, HeadingField id, const StyleCascade& chain) {
  return element_field_in_chain(heading_element_kind(), heading, id, chain);
}

}  // namespace

const TableElementKind& heading_element_kind() {
  static const TableElementKind& k = layout_element_kind("global", "heading");
  return k;
}

// Only an explicit `false` turns this off; a value that is not a boolean counts as true.
bool heading_outlined(const Content& heading, const StyleCascade& chain) {
  ScriptValue v = heading_field(heading, kHeadingOutlined, chain);
  return !v.is<bool>() || v.as<bool>();
}

std::optional<bool> heading_bookmarked(const Content& heading, const StyleCascade& chain) {
  ScriptValue v = heading_field(heading, kHeadingBookmarked, chain);
  if (v.is<bool>()) return v.as<bool>();
  return std::nullopt;
}

// An explicit `bookmarked` overrides `outlined`: true with outlined false gives true, while auto
// with outlined false gives false.
bool heading_makes_bookmark(const Content& heading, const StyleCascade& chain) {
  return heading_bookmarked(heading, chain).value_or(heading_outlined(heading, chain));
}

ScriptValue heading_numbering(const Content& heading, const StyleCascade& chain) {
  return heading_field(heading, kHeadingNumbering, chain);
}

Content heading_body(const Content& heading) {
  const ScriptValue* body = heading_element_kind().get(heading, "body");
  if (body && body->is<Content>()) return body->as<Content>();
  return empty_content();
}

}  // namespace setmark
