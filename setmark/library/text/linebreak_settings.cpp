/*
 * Looks up a line break's justify field through the style chain, counting any value that is not a
 * bool as false.
 */
#include "library/text/linebreak_settings.hpp"

#include "library/layout/element_getters.hpp"

namespace setmark {

bool linebreak_justify(const Content& linebreak, const StyleCascade& chain) {
  static const TableElementKind& kind = layout_element_kind("global", "linebreak");
  ScriptValue v = element_field_in_chain(kind, linebreak, 0, chain);
  return v.is<bool>() && v.as<bool>();
}

}  // namespace setmark
