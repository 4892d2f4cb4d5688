// Casts of values into content, kind tests of content, and the unpacking of element
// payloads that lets a cast accept either the element itself or values to build it from
// (the kinds of each library beside its casts: grid children in layout's grid_casts.hpp,
// model items, captions and citations in model's model_unpack.hpp).
#pragma once
#include <expected>

#include "library/foundations/casts.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/element_table.hpp"

namespace setmark {

struct TableElementKind;
struct TableElementPayload;

// none: the shared empty content; str: text; symbol: a symbol element; content as is.
CastResult<Content> cast_content(ScriptValue value);

// Makers of the text and symbol elements, supplied by the libraries that define them.
struct ContentMakers {
  Content (*text)(Str text) = nullptr;
  Content (*symbol)(char32_t c) = nullptr;
};
ContentMakers& content_makers();


// Whether a value casts to content at all (none, symbol, str or content).
bool value_is_content_like(const ScriptValue& value);

// The three steps of the content-field casts: a content-like value is cast to content
// and handed to `follow_up`; any other value fails with the mismatch error naming content.
template <class F>
auto cast_content_then(ScriptValue value, F&& follow_up) -> decltype(follow_up(std::declval<Content>())) {
  if (!value_is_content_like(value))
    return std::unexpected(cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Content), value));
  auto c = cast_content(std::move(value));
  if (!c) return std::unexpected(std::move(c.error()));
  return follow_up(std::move(*c));
}

// A content of the kind, or the content back (a kind test or unpacking of another kind).
using KindTest = std::expected<Content, Content>;
using UnpackedFields = std::expected<TableElementPayload, Content>;

// Kind tests: the same handle when the content is of the kind.
KindTest content_try_into(const TableElementKind* kind, Content c);

// Unpacking: the payload's fields (label, location and marks left behind) when the
// content is of the kind.
UnpackedFields content_unpack(const TableElementKind* kind, Content c);

// The kind of a catalogued element, looked up once (after the element tables are built).
template <const char* Owner, const char* Name>
const TableElementKind* cached_element_kind() {
  static const TableElementKind* kind = table_element_kind(Owner, Name);
  return kind;
}

}  // namespace setmark
