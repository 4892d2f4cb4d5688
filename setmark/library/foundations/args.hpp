// The argument list of a call and the operations every native callee uses on it:
// the leftover check, the missing-argument error, the receiver insertion of method
// calls, the sink's leading positionals, and the language type "arguments".
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "library/foundations/diagnostic.hpp"
#include "library/foundations/value.hpp"
#include "utils/diag.hpp"
#include "utils/siphash.hpp"

namespace setmark {

// A value with the span of the expression that produced it.
struct SpannedValue {
  ScriptValue value;
  Span span;
};

// A cast target together with the span of its value.
template <class T>
struct Spanned {
  T value;
  Span span;
};

// Whether an argument carries exactly this name (bytes and length).
inline bool argument_has_name(const Argument& a, std::string_view name) {
  return a.name && a.name->size() == name.size() && a.name->view() == name;
}

// "missing argument: NAME" at the call, or, when a named argument of that name was
// given, "the argument `NAME` is positional" with the hint "try removing `NAME:`" at it.
SourceDiagnostic missing_argument_error(const Arguments& args, std::string_view name);

// Moves the remaining items out of the call's list, leaving it empty.
Arguments take_remaining_arguments(Arguments& args);

// Succeeds when nothing is left; otherwise the first leftover fails the call with
// "unexpected argument: NAME" (named) or "unexpected argument" (positional), at the
// span of that whole argument. The list is released either way.
Result<void> reject_leftover_arguments(Arguments args);

// Puts a positional argument at index (the receiver of a method call at 0); the new
// argument's span is the list's span.
void insert_positional_argument(Arguments& args, std::size_t index, Span value_span,
                                ScriptValue value);

// Removes the next n positional arguments (named ones stay); "not enough arguments" at
// the list's span when fewer remain, the ones already removed being released.
Result<std::vector<Argument>> take_leading_positionals(Arguments& args, std::size_t n);

// Copies of the positional values in order (the result of `pos`).
Array collect_positional_values(const Arguments& args);
// The named arguments as a dictionary: a repeated name keeps its first position and
// the last value (the result of `named`).
Dictionary collect_named_values(const Arguments& args);

// The key of `at`: a position or a name.
using ArgumentKey = std::variant<std::int64_t, Str>;
// An int is a position, a str or symbol a name; else "expected integer or string, ...".
std::expected<ArgumentKey, HintedMessage> cast_argument_key(ScriptValue v);
// The lookup of `at`: a name finds its last occurrence, a position counts positional
// arguments only (negative from the back). A miss without default gives the message.
std::expected<ScriptValue, std::string> arguments_at_lookup(const Arguments& args,
                                                            const ArgumentKey& key,
                                                            std::optional<ScriptValue> fallback);

// "name: repr" for a named argument, the value's repr for a positional one.
std::string repr_argument(const Argument& a);
// "arguments(...)", the items laid out by the paren-list rule, no trailing comma.
std::string repr_arguments(const Arguments& args);

// Feeds the list into a memo key: its span, the count, then per argument its span,
// whether it is named, the name's bytes and 0xFF, its value and its value span.
void hash_arguments(const Arguments& args, Hasher128& h);

}  // namespace setmark
