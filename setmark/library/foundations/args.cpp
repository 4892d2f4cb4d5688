/*
 * Consumes, queries and prints a call's argument list, where positional and named arguments share
 * one ordered sequence and are told apart by whether a name is set. A native callee takes what it
 * wants out of the list and then moves the rest into the leftover check, so whatever is still
 * there counts as unexpected. The query functions read a const list and copy values out, which
 * lets them serve a list captured as a value. The key cast and the lookup fail without a span,
 * which their caller has to supply.
 */
#include "library/foundations/args.hpp"

#include <fmt/format.h>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/casts.hpp"
#include "library/foundations/number_text.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/str.hpp"
#include "library/foundations/value_hash.hpp"
#include "utils/fatal.hpp"

namespace setmark {

SourceDiagnostic missing_argument_error(const Arguments& args, std::string_view name) {
  for (const auto& a : args.items) {
    if (argument_has_name(a, name)) {
      auto d = SourceDiagnostic::error(a.span, fmt::format("the argument `{}` is positional", name));
      d.with_hint(fmt::format("try removing `{}:`", name));
      return d;
    }
  }
  return SourceDiagnostic::error(args.span, fmt::format("missing argument: {}", name));
}

Arguments take_remaining_arguments(Arguments& args) {
  Arguments out{args.span, std::move(args.items)};
  // A moved-from container is not guaranteed to be empty, so the list is reset explicitly. Its
  // span stays, so errors raised afterwards can still point at the call.
  args.items = {};
  return out;
}

Result<void> reject_leftover_arguments(Arguments args) {
  if (args.items.empty()) return {};
  const Argument& first = args.items[0];
  if (first.name) return fail(first.span, fmt::format("unexpected argument: {}", first.name->view()));
  return fail(first.span, "unexpected argument");
}

void insert_positional_argument(Arguments& args, std::size_t index, Span value_span,
                                ScriptValue value) {
  invariant(index <= args.items.size(), "argument insertion past the end");
  args.items.insert(index, Argument{std::nullopt, std::move(value), value_span, args.span});
}

Result<std::vector<Argument>> take_leading_positionals(Arguments& args, std::size_t n) {
  std::vector<Argument> out;
  if (n == 0) return out;
  out.reserve(n);
  // The index advances past named arguments only, because erasing at i already shifts the next
  // item into place. For (a, x: 1, b) with n = 2, a is taken at 0, x is skipped, b is taken at 1,
  // and x: 1 remains.
  std::size_t i = 0;
  while (i < args.items.size()) {
    if (args.items[i].name) {
      ++i;
      continue;
    }
    out.push_back(std::move(args.items.at_mut(i)));
    args.items.erase(i);
    if (out.size() == n) return out;
  }
  return fail(args.span, "not enough arguments");
}

Array collect_positional_values(const Arguments& args) {
  Array out;
  for (const auto& a : args.items)
    if (!a.name) out.push_back(a.value);
  return out;
}

Dictionary collect_named_values(const Arguments& args) {
  Dictionary out;
  for (const auto& a : args.items)
    if (a.name) out.insert(*a.name, a.value);
  return out;
}

std::expected<ArgumentKey, HintedMessage> cast_argument_key(ScriptValue v) {
  if (auto i = v.get_if<std::int64_t>()) return ArgumentKey(*i);
  if (v.is<Str>() || v.is<Symbol>()) {
    // Both kinds end up as Str, so a symbol key is matched by name just like a string.
    auto s = cast_str(v);
    if (!s) return std::unexpected(s.error());
    return ArgumentKey(std::move(*s));
  }
  return std::unexpected(cast_mismatch_error(
      accepted_union({AcceptedInput::of_kind(ValueKind::Int), AcceptedInput::of_kind(ValueKind::Str)}),
      v));
}

std::expected<ScriptValue, std::string> arguments_at_lookup(const Arguments& args,
                                                            const ArgumentKey& key,
                                                            std::optional<ScriptValue> fallback) {
  const auto& items = args.items;
  const Argument* hit = nullptr;
  if (auto name = std::get_if<Str>(&key)) {
    // Searching from the back lets the last duplicate win, in line with collect_named_values: for
    // (a: 1, a: 2) both give 2. Decrementing inside the condition lets the unsigned index stop at
    // zero, also for an empty list.
    for (std::size_t i = items.size(); i-- > 0;) {
      if (argument_has_name(items[i], name->view())) {
        hit = &items[i];
        break;
      }
    }
  } else {
    std::int64_t index = std::get<std::int64_t>(key);
    std::vector<const Argument*> positional;
    for (const auto& a : items)
      if (!a.name) positional.push_back(&a);
    std::int64_t count = std::int64_t(positional.size());
    // With three positionals, -1 becomes 2, while -4 becomes -1 and fails the range test below.
    std::int64_t at = index < 0 ? count + index : index;
    if (at >= 0 && at < count) hit = positional[std::size_t(at)];
  }
  if (hit) return hit->value;
  if (fallback) return std::move(*fallback);
  std::string shown = std::holds_alternative<Str>(key) ? repr_str(std::get<Str>(key).view())
                                                       : std::to_string(std::get<std::int64_t>(key));
  return std::unexpected(
      fmt::format("arguments do not contain key {} and no default value was specified", shown));
}

std::string repr_argument(const Argument& a) {
  if (a.name) return a.name->str() + ": " + repr_script_value_text(a.value);
  return repr_script_value_text(a.value);
}

std::string repr_arguments(const Arguments& args) {
  std::vector<std::string> parts;
  parts.reserve(args.items.size());
  for (const auto& a : args.items) parts.push_back(repr_argument(a));
  return "arguments" + format_paren_list(parts, false);
}

void hash_arguments(const Arguments& args, Hasher128& h) {
  h.write_u64(args.span.raw());
  h.write_size(args.items.size());
  for (const auto& a : args.items) {
    // Spans are part of the key, so equal values written at different places are fed in
    // differently.
    h.write_u64(a.span.raw());
    h.write_presence(a.name.has_value());
    if (a.name) h.write_str(a.name->view());
    hash_script_value(a.value, h);
    h.write_u64(a.value_span.raw());
  }
}

}  // namespace setmark
