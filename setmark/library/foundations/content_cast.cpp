/*
 * Converts script values into content and tests or unpacks content by element kind. Strings and
 * symbols are built through function pointers in one process-wide table, which must be filled
 * before the first such cast, or the invariant fails. A failed kind test hands the content back as
 * the error value, so the caller can try another reading of it.
 */
#include "library/foundations/content_cast.hpp"

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/element_table.hpp"
#include "utils/fatal.hpp"

namespace setmark {

ContentMakers& content_makers() {
  static ContentMakers makers;
  return makers;
}

// Must list the same kinds as the switch in cast_content, because cast_content_then asks here
// before it casts.
bool value_is_content_like(const ScriptValue& value) {
  switch (value.kind()) {
    case ValueKind::None:
    case ValueKind::Symbol:
    case ValueKind::Str:
    case ValueKind::Content:
      return true;
    default:
      return false;
  }
}

CastResult<Content> cast_content(ScriptValue value) {
  switch (value.kind()) {
    case ValueKind::None:
      return Content();
    case ValueKind::Symbol: {
      auto f = content_makers().symbol;
      invariant(f != nullptr, "symbol content is not available");
      return f(symbol_char(value.as<Symbol>()));
    }
    case ValueKind::Str: {
      auto f = content_makers().text;
      invariant(f != nullptr, "text content is not available");
      return f(std::move(value.as_mut<Str>()));
    }
    case ValueKind::Content:
      return std::move(value.as_mut<Content>());
    default:
      return std::unexpected(cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Content), value));
  }
}

KindTest content_try_into(const TableElementKind* kind, Content c) {
  if (kind && kind->is(c)) return c;
  return std::unexpected(std::move(c));
}
UnpackedFields content_unpack(const TableElementKind* kind, Content c) {
  if (!kind) return std::unexpected(std::move(c));
  // The payload is copied, so other holders of the content are unaffected. A null kind matches
  // nothing.
  if (const TableElementPayload* p = kind->payload(c)) return TableElementPayload(*p);
  return std::unexpected(std::move(c));
}
}  // namespace setmark
