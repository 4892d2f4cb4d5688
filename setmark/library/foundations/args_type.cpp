/*
 * Publishes the argument list as a language type by tying call routines to constant records that
 * hold their names, docs and parameter lists. The constructor turns its own call list into a
 * value; each method takes such a value back out as self, checks that nothing unexpected was
 * passed, and then hands it to the shared query functions. Two lists are therefore in play in a
 * method: args belongs to the current call and is emptied, while self is the captured list and is
 * only read. The method records are gathered into a scope, and the constructor is handed out
 * separately.
 */
#include "library/foundations/args_type.hpp"

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/param_desc.hpp"

namespace setmark {

namespace {

constexpr std::string_view kConstructDocs =
    "Construct spreadable arguments in place.\n\nThis function behaves like a closure with a "
    "single argument sink parameter that returns the sink: the arguments it is given can be "
    "spread into another call later, as in `box(..arguments(width: 2cm))`.";
constexpr std::string_view kAtDocs =
    "Returns the positional argument at the specified index, or the named argument with the "
    "specified name.\n\nAn integer key is the same as `pos` followed by `array.at`; a string "
    "key is the same as `named` followed by `dictionary.at`.";

ParameterList construct_params() {
  return {param_variadic(AcceptedInput::any(), "arguments", "The arguments to construct.")};
}
// The names key and default are spelled again in arguments_at_native, which takes the arguments
// out itself, so renaming one means changing both places.
ParameterList at_params() {
  return {
      param_self(ValueKind::Arguments),
      param_positional(accepted_union({AcceptedInput::of_kind(ValueKind::Int), AcceptedInput::of_kind(ValueKind::Str)}),
                       "key", "The index or name of the argument to get."),
      param_named(AcceptedInput::any(), "default", "A default value to return if the key is invalid."),
  };
}
ParameterList self_params() { return {param_self(ValueKind::Arguments)}; }

// Holds nullptr where the method records point to the arguments type, and is not defined in the
// scope below.
const NativeFunctionRecord kArgumentsConstruct{
    arguments_construct, "arguments", "Construct", kConstructDocs, {}, {}, construct_params, nullptr, false};
const NativeFunctionRecord kArgumentsAt{arguments_at_native, "at", "At", kAtDocs, {}, {}, at_params,
                               &kind_type_record(ValueKind::Arguments), false};
const NativeFunctionRecord kArgumentsPos{arguments_pos_native, "pos", "Positional",
                                "Returns the captured positional arguments as an array.", {}, {}, self_params,
                                &kind_type_record(ValueKind::Arguments), false};
const NativeFunctionRecord kArgumentsNamed{arguments_named_native, "named", "Named",
                                  "Returns the captured named arguments as a dictionary.", {}, {}, self_params,
                                  &kind_type_record(ValueKind::Arguments), false};

Scope build_arguments_scope() {
  Scope s = library_scope_new();
  scope_define_native_function(s, kArgumentsAt);
  scope_define_native_function(s, kArgumentsPos);
  scope_define_native_function(s, kArgumentsNamed);
  return s;
}

}  // namespace

const NativeFunctionRecord& arguments_construct_record() { return kArgumentsConstruct; }
const NativeFunctionRecord& arguments_at_record() { return kArgumentsAt; }
const NativeFunctionRecord& arguments_pos_record() { return kArgumentsPos; }
const NativeFunctionRecord& arguments_named_record() { return kArgumentsNamed; }

// Takes positional and named arguments alike without checking them. The resulting value keeps the
// call's span, and the emptied list leaves nothing for a later leftover check to report.
Result<ScriptValue> arguments_construct(EngineContext&, const CallContext&, Arguments& args) {
  return ScriptValue(take_remaining_arguments(args));
}

Result<ScriptValue> arguments_at_native(EngineContext&, const CallContext&, Arguments& args) {
  auto self = require_positional_arguments(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  auto key = require_positional<cast_argument_key>(args, "key");
  if (!key) return std::unexpected(std::move(key.error()));
  // The result has two layers: a failed take, which is returned here, and an optional default,
  // which goes on to the lookup even when absent.
  auto fallback = take_named_value(args, "default");
  if (!fallback) return std::unexpected(std::move(fallback.error()));
  // The lookup fails with a bare message, so the call's span is kept to place it.
  Span span = args.span;
  // Checking before the lookup means a stray argument is reported even when the key would miss as
  // well.
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  auto r = arguments_at_lookup(*self, *key, std::move(*fallback));
  if (!r) return fail(span, r.error());
  return std::move(*r);
}

Result<ScriptValue> arguments_pos_native(EngineContext&, const CallContext&, Arguments& args) {
  auto self = require_positional_arguments(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  // By now self has left args, so a call such as a.pos(1) fails at the 1, whatever was captured in
  // a.
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  return ScriptValue(collect_positional_values(*self));
}

Result<ScriptValue> arguments_named_native(EngineContext&, const CallContext&, Arguments& args) {
  auto self = require_positional_arguments(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  return ScriptValue(collect_named_values(*self));
}

const Scope* arguments_type_scope() { return scope_once<build_arguments_scope>(); }
const NativeFunctionRecord* arguments_type_constructor() { return &kArgumentsConstruct; }

}  // namespace setmark
