// Fields of content by name, their messages, plain text and the first-match query.
#pragma once
#include <optional>
#include <string>

#include "library/foundations/content.hpp"

namespace setmark {

FieldResult content_field_by_name(const Content& c, std::string_view name);
std::string content_field_missing_error(FieldLookupFailure f, const Content& c, std::string_view name);
std::string content_field_missing_no_default(FieldLookupFailure f, const Content& c,
                                             std::string_view name);
std::expected<ScriptValue, Str> content_field_or_error(const Content& c, std::string_view name);
std::expected<ScriptValue, Str> content_field_at_default(const Content& c, std::string_view name,
                                                         std::optional<ScriptValue> dflt);
bool content_has_field(const Content& c, std::string_view name);
// The element's fields, then `label` when the content carries one.
Dictionary content_fields_with_label(const Content& c);

// The concatenated text of the text-bearing elements, in pre-order.
Str content_plain_text(const Content& c);
void content_write_plain_text(const Content& c, std::string& out);

// Whether the content's field `id` (255: the label) differs from `value` in a selector's
// filter: read through the chain when one is given; a field without a value differs.
bool selector_field_differs(const Content& c, const StyleCascade* chain, std::uint8_t id,
                            const ScriptValue& value);

// The first content of the tree (pre-order) that matches the selector.
std::optional<Content> content_query_first(const Content& c, const ScriptValue& selector);

// The first content of the tree (pre-order) for which `test` holds.
std::optional<Content> content_find_first(const Content& c, bool (*test)(const Content&));

// Field access on values other than content.
std::string field_missing_on_type_error(std::string_view type, std::string_view name);
std::string field_access_unsupported_error(std::string_view type);

// The deepest nesting the tree walks follow; deeper parts are skipped.
inline constexpr std::size_t kMaxContentWalkDepth = 256;

}  // namespace setmark
