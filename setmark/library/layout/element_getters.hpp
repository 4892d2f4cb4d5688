// Typed reads of table-described elements for layout: a field's own value, else the
// innermost style (folded fields: the own value folded over the chain), else the default,
// turned into the type layout works with. A stored value of another type is a broken
// invariant.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "library/foundations/content.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/foundations/sides.hpp"
#include "library/layout/cast_layout.hpp"
#include "library/visualize/stroke_casts.hpp"

namespace setmark {

// The kind of a table-described element by its catalogue owner and name; missing rows
// are a broken invariant.
const TableElementKind& layout_element_kind(std::string_view owner, std::string_view name);

// The field of an element of that kind through the chain; another kind is a broken invariant.
ScriptValue element_field_in_chain(const TableElementKind& kind, const Content& c, std::uint8_t id,
                                   const StyleCascade& chain);

// Auto, a relative length or a fraction; nothing stands for auto.
using Sizing = std::optional<Spacing>;

// The stored forms back to typed values.
Relative value_as_relative(const ScriptValue& v);
Sizing value_as_sizing(const ScriptValue& v);
// Auto is nothing.
std::optional<Relative> value_as_auto_or_relative(const ScriptValue& v);
std::optional<Paint> value_as_paint_or_none(const ScriptValue& v);
Sides<Relative> value_as_rel_sides(ScriptValue v);
Corners<Relative> value_as_rel_corners(ScriptValue v);
Sides<OptStroke> value_as_sides_stroke(ScriptValue v);
bool value_as_bool(const ScriptValue& v);
Angle value_as_angle(const ScriptValue& v);
Alignment value_as_alignment(const ScriptValue& v);
std::optional<Content> value_as_optional_content(const ScriptValue& v);

}  // namespace setmark
