/*
 * Reads single settings of the align, hide and repeat elements from a style chain as typed values,
 * and builds the style properties that set an alignment or hide content. Each reader fetches a
 * ScriptValue by field index and uses a fixed default when the value does not have the type it
 * wants. The element kinds are looked up by name on first use and then kept in function-local
 * statics.
 */
#include "library/layout/align_settings.hpp"

#include "library/layout/cast_layout.hpp"
#include "library/layout/element_getters.hpp"

namespace setmark {

namespace {

const TableElementKind& align_kind() {
  static const TableElementKind& k = layout_element_kind("global", "align");
  return k;
}
const TableElementKind& hide_kind() {
  static const TableElementKind& k = layout_element_kind("global", "hide");
  return k;
}
const TableElementKind& repeat_kind() {
  static const TableElementKind& k = layout_element_kind("global", "repeat");
  return k;
}

// An index counts within one element kind, so kHidden and kGap can both be 1: the first is used
// with hide, the second with repeat.
constexpr std::uint8_t kAlignment = 0, kHidden = 1, kGap = 1, kJustify = 2;

Alignment alignment_or_start_top(const ScriptValue& v) {
  auto a = cast_alignment(v);
  return a ? *a : Alignment{HAlign::Start, VAlign::Top};
}

}  // namespace

Alignment style_alignment(const StyleCascade& chain) {
  return alignment_or_start_top(align_kind().in_chain(kAlignment, chain));
}

Alignment align_alignment_in(const Content& align, const StyleCascade& chain) {
  return alignment_or_start_top(element_field_in_chain(align_kind(), align, kAlignment, chain));
}

StyleProperty align_property(Alignment a) {
  return make_property<ScriptValue>(*align_kind().record, kAlignment, alignment_to_value(a));
}

StyleProperty hidden_property() { return make_property<ScriptValue>(*hide_kind().record, kHidden, ScriptValue(true)); }

bool style_hidden(const StyleCascade& chain) {
  ScriptValue v = hide_kind().in_chain(kHidden, chain);
  return v.is<bool>() && v.as<bool>();
}

Length repeat_gap(const Content& repeat, const StyleCascade& chain) {
  ScriptValue v = element_field_in_chain(repeat_kind(), repeat, kGap, chain);
  return v.is<Length>() ? v.as<Length>() : Length{};
}

bool repeat_justify(const Content& repeat, const StyleCascade& chain) {
  ScriptValue v = element_field_in_chain(repeat_kind(), repeat, kJustify, chain);
  // Only a stored false turns justify off; a value that is not a bool counts as true, the opposite
  // of style_hidden.
  return !v.is<bool>() || v.as<bool>();
}

}  // namespace setmark
