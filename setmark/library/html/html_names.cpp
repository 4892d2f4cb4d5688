/*
 * Casts the fields of the html elem element and builds such elements directly from code. The casts
 * validate through the shared tag and attribute checks, then turn the resulting interned names
 * back into strings for storage. The builders write the same payload slots without running those
 * checks, so their callers must pass valid names.
 */
#include "library/html/html_names.hpp"

#include "library/layout/element_getters.hpp"
#include "library/text/cast_settings.hpp"
#include "utils/pico.hpp"

namespace setmark {

namespace {

const TableElementKind& elem_kind() {
  // Looked up on the first call and kept as a reference, so the element must be registered before
  // then.
  static const TableElementKind& k = layout_element_kind("html", "elem");
  return k;
}

}  // namespace

CastResult<ScriptValue> cast_html_tag_field(ScriptValue v) {
  auto name = cast_html_tag(std::move(v));
  if (!name) return std::unexpected(std::move(name.error()));
  return ScriptValue(Str(resolved_pico_str_as_str(pico_str_resolve(*name))));
}

CastResult<ScriptValue> cast_html_attrs_field(ScriptValue v) {
  auto attrs = cast_html_attrs(std::move(v));
  if (!attrs) return std::unexpected(std::move(attrs.error()));
  Dictionary out;
  for (auto& [name, value] : *attrs) out.insert(Str(resolved_pico_str_as_str(pico_str_resolve(name))), ScriptValue(std::move(value)));
  return ScriptValue(std::move(out));
}

Content html_elem_new(std::string_view tag, std::span<const std::pair<Str, Str>> attrs,
                      const std::optional<Content>& body) {
  TableElementPayload payload;
  payload.set(0, ScriptValue(Str(tag)));
  // Empty attributes and a missing body leave their slots unset; no empty dictionary or none is
  // stored.
  if (!attrs.empty()) {
    Dictionary d;
    for (const auto& [name, value] : attrs) d.insert(name, ScriptValue(value));
    payload.set(1, ScriptValue(std::move(d)));
  }
  if (body) payload.set(2, ScriptValue(*body));
  return elem_kind().make(std::move(payload));
}

Content html_elem_with_attr(Content elem, std::string_view name, Str value) {
  auto& payload = content_payload_mut_as<TableElementPayload>(elem);
  const ScriptValue* attrs = payload.find(1);
  // Works on a copy of the dictionary, starting from an empty one when the slot is unset, and
  // stores it back below.
  Dictionary d = attrs && attrs->is<Dictionary>() ? attrs->as<Dictionary>() : Dictionary{};
  d.insert(Str(name), ScriptValue(std::move(value)));
  payload.set(1, ScriptValue(std::move(d)));
  return elem;
}

}  // namespace setmark
