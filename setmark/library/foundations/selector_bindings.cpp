/*
 * Lets scripts build and combine selectors, and lets other library code build, match and print
 * them through hooks. Each script-facing method takes its arguments from the call one at a time,
 * casts them to Selector, combines them and wraps the result as a script value; the first argument
 * that fails ends the call with its error. The function records pair these methods with names,
 * docs and parameter lists. install_selector_bindings publishes the records and fills the hook
 * tables, so callers that go through the hooks depend on it having run.
 */
#include "library/foundations/selector_bindings.hpp"

#include <mutex>

#include "library/foundations/arg_casts.hpp"
#include "library/foundations/arg_extract.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/selector.hpp"
#include "library/foundations/styles.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark {

namespace {

// The union describes what cast_any_selector is meant to take, for use in parameter lists. It does
// no checking itself, so a kind added to the cast has to be added here as well. Strings and
// regexes appear here but not in locatable_input.
AcceptedInput any_selector_input() {
  return accepted_union({accepted_kind(ValueKind::Str), accepted_kind(ValueKind::Function), accepted_kind(ValueKind::Label), AcceptedInput::of_type(regex_type_record()),
                         accepted_library_type(LibraryType::Location), accepted_library_type(LibraryType::Selector)});
}
AcceptedInput locatable_input() {
  return accepted_union({accepted_kind(ValueKind::Label), accepted_kind(ValueKind::Function), accepted_library_type(LibraryType::Location), accepted_library_type(LibraryType::Selector)});
}

CastResult<Selector> cast_any_selector(ScriptValue v) { return selector_from_value(v); }
// Narrower cast for the bounds of before and after. cast_selector yields a wrapper, from which
// only the inner selector is moved out, giving both casts the same result type for the argument
// helpers.
CastResult<Selector> cast_locatable_selector(ScriptValue v) {
  auto s = cast_selector(v);
  if (!s) return std::unexpected(std::move(s.error()));
  return std::move(s->selector);
}

Result<ScriptValue> selector_construct(EngineContext&, const CallContext&, Arguments& args) {
  auto target = require_positional<&cast_any_selector>(args, "target");
  if (!target) return std::unexpected(std::move(target.error()));
  return selector_into_value(std::move(*target));
}

// Shared body of or and and, which differ only in the kind passed on. The receiver arrives as the
// first positional argument, so it must be taken before take_all_positional collects the rest. For
// a.or(b, c) the members are a, b, c in that order; without further arguments the list holds just
// the receiver.
Result<ScriptValue> or_and(Arguments& args, Selector::Kind k) {
  auto self = require_positional<&cast_any_selector>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  auto others = take_all_positional<&cast_any_selector>(args);
  if (!others) return std::unexpected(std::move(others.error()));
  std::vector<Selector> members;
  members.reserve(others->size() + 1);
  members.push_back(std::move(*self));
  for (Selector& s : *others) members.push_back(std::move(s));
  return selector_into_value(Selector::any_of(k, std::move(members)));
}

Result<ScriptValue> selector_or(EngineContext&, const CallContext&, Arguments& args) {
  return or_and(args, Selector::Kind::Or);
}
Result<ScriptValue> selector_and(EngineContext&, const CallContext&, Arguments& args) {
  return or_and(args, Selector::Kind::And);
}

// Shared body of before and after. The name in other is the one the bound is requested under, so
// it has to match the parameter list: "end" for before, "start" for after.
Result<ScriptValue> before_after(Arguments& args, bool before, std::string_view other) {
  auto self = require_positional<&cast_any_selector>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  auto bound = require_positional<&cast_locatable_selector>(args, other);
  if (!bound) return std::unexpected(std::move(bound.error()));
  auto inclusive = take_named<&cast_bool>(args, "inclusive");
  if (!inclusive) return std::unexpected(std::move(inclusive.error()));
  // An omitted argument counts as true. The parameter lists state the same default through
  // default_true, and the two must be changed together.
  bool inc = inclusive->value_or(true);
  return selector_into_value(before ? Selector::before(std::move(*self), std::move(*bound), inc)
                                    : Selector::after(std::move(*self), std::move(*bound), inc));
}

Result<ScriptValue> selector_before(EngineContext&, const CallContext&, Arguments& args) {
  return before_after(args, true, "end");
}
Result<ScriptValue> selector_after(EngineContext&, const CallContext&, Arguments& args) {
  return before_after(args, false, "start");
}

// The receiver is declared as an ordinary first positional parameter, matching how the methods
// read it.
ParameterRecord self_param() { return param_positional(any_selector_input(), "self", ""); }
ParameterList ctor_params() {
  return {param_positional(any_selector_input(), "target", "Can be an element function like a `heading` or `figure`, a "
                                                           "`{<label>}` or a more complex selector like `{heading.where(level: 1)}`.")};
}
ParameterList or_and_params() {
  return {self_param(), param_variadic(any_selector_input(), "others", "The other selectors to match on.")};
}
ParameterList before_params() {
  return {self_param(), param_positional(locatable_input(), "end", "The original selection will end at and (by default) include this selector."),
          param_named(accepted_kind(ValueKind::Bool), "inclusive", "Whether `end` itself should match or not.", default_true)};
}
ParameterList after_params() {
  return {self_param(), param_positional(locatable_input(), "start", "The original selection will start at and (by default) include this selector."),
          param_named(accepted_kind(ValueKind::Bool), "inclusive", "Whether `start` itself should match or not.", default_true)};
}

const NativeFunctionRecord kConstructor{.call = &selector_construct, .name = "selector", .title = "Construct",
                                        .docs = "Turns a value into a selector.", .params = &ctor_params};
const NativeFunctionRecord kOr{.call = &selector_or, .name = "or", .title = "Or",
                               .docs = "Selects all elements that match this or any of the other selectors.",
                               .params = &or_and_params};
const NativeFunctionRecord kAnd{.call = &selector_and, .name = "and", .title = "And",
                                .docs = "Selects all elements that match this and all of the other selectors.",
                                .params = &or_and_params};
const NativeFunctionRecord kBefore{.call = &selector_before, .name = "before", .title = "Before",
                                   .docs = "Returns a modified selector that only matches elements before `end`.",
                                   .params = &before_params};
const NativeFunctionRecord kAfter{.call = &selector_after, .name = "after", .title = "After",
                                  .docs = "Returns a modified selector that only matches elements after `start`.",
                                  .params = &after_params};

// The constructor record is left out here because it is registered separately, as the callable of
// the type itself.
Scope build_selector_scope() {
  Scope s = library_scope_new();
  for (const NativeFunctionRecord* r : {&kOr, &kAnd, &kBefore, &kAfter}) scope_define_native_function(s, *r);
  return s;
}

ScriptValue element_selector(const ElementRecord& element, std::vector<FieldFilter> filters) {
  return selector_into_value(Selector::elem(element, std::move(filters)));
}

// A value that does not cast to a selector counts as no match instead of raising an error. The
// null third argument means the match runs without whatever that pointer would otherwise supply.
bool value_matches(const ScriptValue& selector, const Content& content) {
  auto s = selector_from_value(selector);
  return s && selector_matches(*s, content, nullptr);
}

// Appends to out, keeping what is already there, and appends nothing when the value is not a
// selector.
void value_debug(const ScriptValue& selector, std::string& out) {
  if (auto s = selector_from_value(selector)) out += debug_selector(*s);
}

}  // namespace

void install_selector_bindings() {
  // The flag makes repeated or concurrent calls harmless: one call runs the body, and the others
  // return after it has finished.
  static std::once_flag once;
  std::call_once(once, [] {
    // Scope and constructor are handed over as functions, so this call does not build the scope
    // itself.
    set_library_type_parts(LibraryType::Selector, &scope_once<&build_selector_scope>, [] { return &kConstructor; });
    function_hooks().element_selector = &element_selector;
    selector_hooks().matches = &value_matches;
    selector_hooks().debug = &value_debug;
  });
}

}  // namespace setmark
