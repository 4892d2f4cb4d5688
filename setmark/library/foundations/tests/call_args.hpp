// Argument lists for the calls of the foundations' tests: numbered ones, whose spans tell
// the arguments apart, and ones at chosen spans.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "library/foundations/value.hpp"

namespace setmark {

// The span of a numbered call; its n-th argument spans arg_span(n), its value value_span(n).
inline const Span kCall = Span::from_number(1, 7);
inline Span arg_span(std::uint64_t n) { return Span::from_number(1, 100 + n); }
inline Span value_span(std::uint64_t n) { return Span::from_number(1, 200 + n); }

// An argument of a numbered call: named when it has a name.
struct ArgSpec {
  std::optional<std::string_view> name;
  ScriptValue value;
};
inline ArgSpec positional_spec(ScriptValue v) { return {std::nullopt, std::move(v)}; }
inline ArgSpec named_spec(std::string_view n, ScriptValue v) { return {n, std::move(v)}; }

inline Arguments numbered_arguments(std::initializer_list<ArgSpec> specs) {
  Arguments args{kCall, {}};
  std::uint64_t n = 0;
  for (const auto& s : specs) {
    Argument a;
    if (s.name) a.name = Str(*s.name);
    a.value = s.value;
    a.value_span = value_span(n);
    a.span = arg_span(n);
    args.items.push_back(std::move(a));
    ++n;
  }
  return args;
}

// An argument at span number `span` of file 1, or detached for 0.
inline Argument positional_at(ScriptValue v, std::uint64_t span = 0) {
  Span s = span ? Span::from_number(1, span) : Span::detached();
  return Argument{std::nullopt, std::move(v), s, s};
}
inline Argument named_at(std::string_view name, ScriptValue v, std::uint64_t span = 0) {
  Span s = span ? Span::from_number(1, span) : Span::detached();
  return Argument{Str(name), std::move(v), s, s};
}
// The arguments of a call at `span`.
inline Arguments arguments_at(std::initializer_list<Argument> items, Span span = Span::detached()) {
  Arguments a;
  a.span = span;
  for (const auto& i : items) a.items.push_back(i);
  return a;
}

}  // namespace setmark
