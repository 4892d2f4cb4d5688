// Element-table services beyond the row format: shorthands that exclude their fields'
// own arguments, and fields read in their stored form.
#pragma once
#include <cstdint>

#include "library/foundations/element_table.hpp"

namespace setmark {

// Marks an extra parameter that stands for fields as exclusive: given, those fields read
// no arguments of their own (a square's `size`: a `width` beside it is left over for the
// caller to refuse). Called before the first construction.
void mark_exclusive_shorthand(const FieldRow& param);

// A field through the chain with the element's own value innermost (folded where the
// field folds), in the stored form rather than the read-back one: what a field's loader
// kept beside the source (raw's themes and syntaxes) included.
ScriptValue table_field_stored_in_chain(const TableElementKind& kind, const Content& c, std::uint8_t id,
                                        const StyleCascade& chain);

}  // namespace setmark
