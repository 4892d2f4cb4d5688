/*
 * Wraps content in one style property taken from another element's table, so that a link
 * destination or an alignment reaches everything inside. Both functions go through one helper,
 * which finds the element kind and the field by name and throws FatalError if either is missing.
 */
#include "library/layout/content_links.hpp"

#include "library/foundations/content_build.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/field_debug_forms.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

// Table elements keep their set values as script values.
Content styled_with_field(Content c, std::string_view owner, std::string_view name, std::string_view field,
                          ScriptValue value) {
  const TableElementKind* kind = table_element_kind(owner, name);
  if (!kind) throw FatalError("no element table for " + std::string(name));
  auto id = kind->field(field);
  if (!id) throw FatalError("no field " + std::string(field) + " in " + std::string(name));
  // The helper does no cast of its own, so callers hand over the value in its stored form, as
  // content_aligned does with alignment_to_value.
  return content_styled_with_property(std::move(c), table_field_property(*kind, *id, std::move(value)));
}

}  // namespace

Content content_linked(Content c, ScriptValue destination) {
  return styled_with_field(std::move(c), "global", "link", "current", std::move(destination));
}

Content content_aligned(Content c, Alignment alignment) {
  return styled_with_field(std::move(c), "global", "align", "alignment", alignment_to_value(alignment));
}

}  // namespace setmark
