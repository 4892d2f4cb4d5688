// The casts of the `html.elem` fields (over the tag and attribute name checks of
// text/cast_settings.hpp) and the builders of elements and their attributes.
#pragma once
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "library/foundations/casts.hpp"
#include "library/foundations/content.hpp"

namespace setmark {

// Element field casts: the tag (a str or symbol) and the attributes (a dictionary of
// valid names to strings, in dictionary order).
CastResult<ScriptValue> cast_html_tag_field(ScriptValue v);
CastResult<ScriptValue> cast_html_attrs_field(ScriptValue v);

// A new `html.elem` with the tag, the attributes (name, value pairs in order) and an
// optional body.
Content html_elem_new(std::string_view tag, std::span<const std::pair<Str, Str>> attrs,
                      const std::optional<Content>& body);
// The element with the attribute appended (an attribute list is made when it has none).
Content html_elem_with_attr(Content elem, std::string_view name, Str value);

}  // namespace setmark
