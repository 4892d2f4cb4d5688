// The six ways a native callee takes a parameter out of the call's arguments. Each
// family is one template over the target's cast (a function from a value to
// std::expected<T, HintedMessage>) and, for the searching families, a castability test
// (a predicate that looks at a value without taking it). Every family removes what it
// takes; a value that fails its cast is reported at the value's span; a missing required
// argument at the call (or at a named argument of that name).
#pragma once
#include <optional>
#include <type_traits>
#include <vector>

#include "library/foundations/args.hpp"

namespace setmark {

template <auto Cast>
using cast_target_t =
    typename std::remove_cvref_t<decltype(Cast(std::declval<ScriptValue>()))>::value_type;

// Result of the optional families: nothing, a value, or one error.
template <class T>
using Taken = Result<std::optional<T>>;

namespace arg_detail {

inline std::optional<std::size_t> first_positional(const Arguments& args) {
  for (std::size_t i = 0; i < args.items.size(); ++i)
    if (!args.items[i].name) return i;
  return std::nullopt;
}

// Takes the argument at place i out; the later ones move down.
inline Argument remove_at(Arguments& args, std::size_t i) {
  Argument a = std::move(args.items.at_mut(i));
  args.items.erase(i);
  return a;
}

template <auto Cast>
Result<Spanned<cast_target_t<Cast>>> cast_spanned(Argument a) {
  Span span = a.value_span;
  auto r = Cast(std::move(a.value));
  if (!r) return std::unexpected(hinted_message_to_error(span, std::move(r.error())));
  return Spanned<cast_target_t<Cast>>{std::move(*r), span};
}

}  // namespace arg_detail

// Every argument of that name is removed and cast in call order; the last one wins;
// the first failing cast ends the extraction (later duplicates stay in the list).
template <auto Cast>
Taken<Spanned<cast_target_t<Cast>>> take_named_spanned(Arguments& args, std::string_view name) {
  std::optional<Spanned<cast_target_t<Cast>>> kept;
  std::size_t i = 0;
  while (i < args.items.size()) {
    if (!argument_has_name(args.items[i], name)) {
      ++i;
      continue;
    }
    auto r = arg_detail::cast_spanned<Cast>(arg_detail::remove_at(args, i));
    if (!r) return std::unexpected(std::move(r.error()));
    kept = std::move(*r);
  }
  return kept;
}

template <auto Cast>
Taken<cast_target_t<Cast>> take_named(Arguments& args, std::string_view name) {
  auto r = take_named_spanned<Cast>(args, name);
  if (!r) return std::unexpected(std::move(r.error()));
  if (!*r) return std::nullopt;
  return std::move((*r)->value);
}

// The first positional argument whose value passes the test (others stay), cast.
template <auto Cast, auto Test>
Taken<Spanned<cast_target_t<Cast>>> find_positional_spanned(Arguments& args) {
  for (std::size_t i = 0; i < args.items.size(); ++i) {
    const Argument& a = args.items[i];
    if (a.name || !Test(a.value)) continue;
    auto r = arg_detail::cast_spanned<Cast>(arg_detail::remove_at(args, i));
    if (!r) return std::unexpected(std::move(r.error()));
    return std::optional(std::move(*r));
  }
  return std::nullopt;
}

template <auto Cast, auto Test>
Taken<cast_target_t<Cast>> find_positional(Arguments& args) {
  auto r = find_positional_spanned<Cast, Test>(args);
  if (!r) return std::unexpected(std::move(r.error()));
  if (!*r) return std::nullopt;
  return std::move((*r)->value);
}

// By name first; only when no argument has the name, the first fitting positional one.
template <auto Cast, auto Test>
Taken<Spanned<cast_target_t<Cast>>> take_named_or_find_spanned(Arguments& args,
                                                                std::string_view name) {
  auto named = take_named_spanned<Cast>(args, name);
  if (!named || *named) return named;
  return find_positional_spanned<Cast, Test>(args);
}

template <auto Cast, auto Test>
Taken<cast_target_t<Cast>> take_named_or_find(Arguments& args, std::string_view name) {
  auto r = take_named_or_find_spanned<Cast, Test>(args, name);
  if (!r) return std::unexpected(std::move(r.error()));
  if (!*r) return std::nullopt;
  return std::move((*r)->value);
}

// The next positional argument, whatever it holds: a wrong kind is an error, not a skip.
template <auto Cast>
Taken<Spanned<cast_target_t<Cast>>> take_positional_spanned(Arguments& args) {
  auto i = arg_detail::first_positional(args);
  if (!i) return std::nullopt;
  auto r = arg_detail::cast_spanned<Cast>(arg_detail::remove_at(args, *i));
  if (!r) return std::unexpected(std::move(r.error()));
  return std::optional(std::move(*r));
}

template <auto Cast>
Taken<cast_target_t<Cast>> take_positional(Arguments& args) {
  auto r = take_positional_spanned<Cast>(args);
  if (!r) return std::unexpected(std::move(r.error()));
  if (!*r) return std::nullopt;
  return std::move((*r)->value);
}

// As take_positional, but no positional argument left is the missing-argument error.
template <auto Cast>
Result<Spanned<cast_target_t<Cast>>> require_positional_spanned(Arguments& args,
                                                                std::string_view name) {
  auto i = arg_detail::first_positional(args);
  if (!i) {
    DiagnosticList list;
    list.push_back(missing_argument_error(args, name));
    return std::unexpected(std::move(list));
  }
  return arg_detail::cast_spanned<Cast>(arg_detail::remove_at(args, *i));
}

template <auto Cast>
Result<cast_target_t<Cast>> require_positional(Arguments& args, std::string_view name) {
  auto r = require_positional_spanned<Cast>(args, name);
  if (!r) return std::unexpected(std::move(r.error()));
  return std::move(r->value);
}

// Removes every positional argument in one pass and casts each; the named ones close
// up at the front in their order. Successes go to `out`, failures (at their value
// spans) to `errors`, both in argument order; a failure never stops the walk.
template <auto Cast, class Out>
void drain_positional(Arguments& args, std::vector<Out>& out, DiagnosticList& errors) {
  std::size_t n = args.items.size();
  if (n == 0) return;
  Argument* items = args.items.make_mut();
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Argument& a = items[i];
    if (a.name) {
      if (k > 0) std::swap(items[i - k], a);
      continue;
    }
    ++k;
    ScriptValue v = std::move(a.value);
    a.value = ScriptValue();
    Span span = a.value_span;
    auto r = Cast(std::move(v));
    if (!r) {
      for (auto& d : hinted_message_to_error(span, std::move(r.error()))) errors.push_back(d);
      continue;
    }
    if constexpr (std::is_same_v<Out, Spanned<cast_target_t<Cast>>>)
      out.push_back(Out{std::move(*r), span});
    else
      out.push_back(std::move(*r));
  }
  if (k > 0) args.items.truncate(n - k);
}

// All values, or all errors.
template <auto Cast>
Result<std::vector<cast_target_t<Cast>>> take_all_positional(Arguments& args) {
  std::vector<cast_target_t<Cast>> out;
  DiagnosticList errors;
  drain_positional<Cast>(args, out, errors);
  if (!errors.empty()) return std::unexpected(std::move(errors));
  return out;
}

template <auto Cast>
Result<std::vector<Spanned<cast_target_t<Cast>>>> take_all_positional_spanned(Arguments& args) {
  std::vector<Spanned<cast_target_t<Cast>>> out;
  DiagnosticList errors;
  drain_positional<Cast>(args, out, errors);
  if (!errors.empty()) return std::unexpected(std::move(errors));
  return out;
}

}  // namespace setmark
