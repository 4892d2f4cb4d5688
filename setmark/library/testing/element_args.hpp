// Argument lists for calling element constructors and set rules in tests.
#pragma once
#include <initializer_list>

#include "library/foundations/value.hpp"

namespace setmark::testing {

// The span of a call whose arguments carry the same span.
inline const Span kCallSpan = Span::from_number(1, 7);

inline Argument named_arg(std::string_view n, ScriptValue v) {
  return Argument{Str(n), std::move(v), Span::from_number(1, 501), Span::from_number(1, 501)};
}
inline Argument positional_arg(ScriptValue v) {
  return Argument{std::nullopt, std::move(v), Span::from_number(1, 502), Span::from_number(1, 502)};
}
inline Arguments args_of(std::initializer_list<Argument> items) {
  Arguments a{Span::from_number(1, 500), {}};
  for (const auto& i : items) a.items.push_back(i);
  return a;
}

}  // namespace setmark::testing
