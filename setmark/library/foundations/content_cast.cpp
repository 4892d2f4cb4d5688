#include "library/foundations/content_cast.hpp"

#include "library/foundations/accepted_input.hpp"
#include "utils/fatal.hpp"

namespace setmark {

ContentMakers& content_makers() {
  static ContentMakers makers;
  return makers;
}

CastResult<Content> value_into_content(ScriptValue value) {
  switch (value.kind()) {
    case ValueKind::None: return Content();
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
    case ValueKind::Content: return std::move(value.as_mut<Content>());
    default:
      return std::unexpected(cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Content), value));
  }
}

CastResult<Angle> value_into_angle(const ScriptValue& value) {
  if (const Angle* a = value.get_if<Angle>()) return *a;
  return std::unexpected(cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Angle), value));
}

}  // namespace setmark
