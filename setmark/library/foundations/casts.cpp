/*
 * Converts script values to text, single characters, regexes, patterns and placement scopes. The
 * character and pattern casts go through cast_str, so a symbol works there like a one-character
 * string. Values of other kinds give a mismatch error that lists the accepted inputs.
 */
#include "library/foundations/casts.hpp"

#include "library/foundations/accepted_input.hpp"
#include "utils/utf8.hpp"

namespace setmark {

namespace {
AcceptedInput regex_type() { return AcceptedInput::of_type(regex_type_record()); }
}  // namespace

CastResult<Str> cast_str(const ScriptValue& v) {
  if (auto s = v.get_if<Str>()) return *s;
  if (auto y = v.get_if<Symbol>()) {
    Str out;
    out.push_char(symbol_char(*y));
    return out;
  }
  return cast_mismatch({AcceptedInput::of_kind(ValueKind::Str)}, v);
}

CastResult<char32_t> cast_char(const ScriptValue& v) {
  auto s = cast_str(v);
  if (!s) return std::unexpected(s.error());
  std::string_view t = s->view();
  // The first decoded code point must span the whole text: "é" stored as two bytes decodes with
  // length 2 and passes, while "ab" has length 1 against size 2 and fails. Empty text is refused
  // before any decoding.
  if (t.empty() || utf8::decode(t, 0).len != t.size())
    return std::unexpected(HintedMessage{"expected exactly one character", {}});
  return utf8::decode(t, 0).ch;
}

CastResult<Regex> cast_regex(const ScriptValue& v) {
  if (auto re = regex_of(v)) return *re;
  return cast_mismatch({regex_type()}, v);
}

CastResult<TextPattern> cast_str_or_regex(const ScriptValue& v) {
  if (v.is<Str>() || v.is<Symbol>()) return TextPattern(*cast_str(v));
  if (auto re = regex_of(v)) return TextPattern(*re);
  return cast_mismatch({AcceptedInput::of_kind(ValueKind::Str), regex_type()}, v);
}

CastResult<std::optional<TextPattern>> cast_str_regex_or_none(const ScriptValue& v) {
  if (v.is<NoneValue>()) return std::optional<TextPattern>();
  // Tests the kinds up front so that the failure below can also list none, which the error of
  // cast_str_or_regex does not.
  if (v.is<Str>() || v.is<Symbol>() || regex_of(v)) return std::optional(*cast_str_or_regex(v));
  return cast_mismatch({AcceptedInput::of_kind(ValueKind::Str), regex_type(), AcceptedInput::of_kind(ValueKind::None)}, v);
}

CastResult<PlacementScope> cast_placement_scope(const ScriptValue& v) {
  if (auto s = v.get_if<Str>()) {
    if (s->view() == "column") return PlacementScope::Column;
    if (s->view() == "parent") return PlacementScope::Parent;
  }
  return cast_mismatch({AcceptedInput::of_value("column", "Place into the current column."),
                   AcceptedInput::of_value(
                       "parent", "Place relative to the parent, letting the content span over all columns.")},
                  v);
}

}  // namespace setmark
