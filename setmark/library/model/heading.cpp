#include "library/model/heading.hpp"

#include "library/foundations/content_build.hpp"
#include "library/layout/element_getters.hpp"

namespace setmark {

namespace {

enum HeadingField : std::uint8_t { kNumbering = 3, kOutlined = 5, kBookmarked = 6 };

const TableElementKind& heading_kind() {
  static const TableElementKind& k = layout_element_kind("global", "heading");
  return k;
}

ScriptValue field(const Content& heading, HeadingField id, const StyleCascade& chain) {
  return element_field_in_chain(heading_kind(), heading, id, chain);
}

}  // namespace

bool heading_outlined(const Content& heading, const StyleCascade& chain) {
  ScriptValue v = field(heading, kOutlined, chain);
  return !v.is<bool>() || v.as<bool>();
}

std::optional<bool> heading_bookmarked(const Content& heading, const StyleCascade& chain) {
  ScriptValue v = field(heading, kBookmarked, chain);
  if (v.is<bool>()) return v.as<bool>();
  return std::nullopt;
}

bool heading_makes_bookmark(const Content& heading, const StyleCascade& chain) {
  return heading_bookmarked(heading, chain).value_or(heading_outlined(heading, chain));
}

ScriptValue heading_numbering(const Content& heading, const StyleCascade& chain) {
  return field(heading, kNumbering, chain);
}

Content heading_body(const Content& heading) {
  const ScriptValue* body = heading_kind().get(heading, "body");
  if (body && body->is<Content>()) return body->as<Content>();
  return empty_content();
}

}  // namespace setmark
