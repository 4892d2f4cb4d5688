/*
 * Resolves a place element's alignment, float and scope against the style chain and reports the
 * first combination that cannot be laid out. The checks run in a fixed order, so an element gets
 * at most one error.
 */
#include "library/layout/place_checks.hpp"

#include "library/foundations/element_table.hpp"
#include "library/foundations/layout_values.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

constexpr std::string_view kFloatHint = "you can enable floating placement with `place(float: true, ..)`";

// Throws for content that is not a place element. A field without a value reads as none, so
// callers must test the type before using it.
ScriptValue field(const Content& place, std::string_view name, const StyleCascade& styles) {
  const TableElementKind* k = table_element_kind("global", "place");
  if (!k || !k->is(place)) throw FatalError("not a place element");
  auto v = place.ops->field_in_cascade(content_payload(place), *k->field(name), styles);
  return v ? std::move(*v) : ScriptValue::none();
}

}  // namespace

std::optional<PlacementError> place_placement_error(const Content& place, const StyleCascade& styles) {
  ScriptValue alignment = field(place, "alignment", styles);
  const bool floating = field(place, "float", styles).is<bool>() && field(place, "float", styles).as<bool>();
  ScriptValue scope = field(place, "scope", styles);
  const bool is_auto = alignment.is<AutoValue>();
  std::optional<VAlign> v;
  // `v` stays empty when the cast fails, and an empty optional equals neither `Top` nor `Bottom`,
  // so a floating element is then rejected below.
  if (!is_auto)
    if (auto a = cast_alignment(alignment)) v = a->v;
  if (floating && !is_auto && v != VAlign::Top && v != VAlign::Bottom)
    return PlacementError{"vertical floating placement must be `auto`, `top`, or `bottom`", {}};
  if (!floating && is_auto)
    return PlacementError{"automatic positioning is only available for floating placement", {std::string(kFloatHint)}};
  // The string test guards `as<Str>()`, since the scope may be none.
  if (!floating && scope.is<Str>() && scope.as<Str>().view() == "parent")
    return PlacementError{"parent-scoped positioning is currently only available for floating placement",
                          {std::string(kFloatHint)}};
  return std::nullopt;
}

}  // namespace setmark
