/*
 * Implements the global functions `repr`, `panic`, `assert` and `eval`, along with field access on
 * values and the checking of HTML names. Each script function has a call routine that takes its
 * arguments out, casts them and hands over to plain code, and a static record that ties the
 * routine to its name, docs and parameters. The `_impl` functions return bare messages, to which
 * the call routines attach the source span. install_foundations_functions registers the records,
 * while field accessors for dynamic values are kept in a separate list guarded by a mutex.
 */
#include "library/foundations/foundations_funcs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "library/foundations/arg_casts.hpp"
#include "library/foundations/arg_extract.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/str.hpp"
#include "library/foundations/type_record.hpp"
#include "utils/fatal.hpp"
#include "utils/utf8.hpp"

namespace setmark {

// Only builds the text; the failure itself is raised by call_panic. Values appear in their repr
// form, so strings keep their quotes: a string "a" and the number 1 give `panicked with: "a", 1`.
Str panic_impl(std::span<const ScriptValue> values) {
  if (values.empty()) return Str("panicked");
  std::string msg = "panicked with: ";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) msg += ", ";
    msg += repr_script_value_text(values[i]);
  }
  return Str(msg);
}

// Success is an empty expected. The error is a bare message without a position, which
// none_or_error adds later.
std::expected<void, Str> assert_impl(bool condition, std::optional<Str> message) {
  if (condition) return {};
  if (message) return std::unexpected(Str(fmt::format("assertion failed: {}", message->view())));
  return std::unexpected(Str("assertion failed"));
}

std::expected<void, Str> assert_eq_impl(const ScriptValue& left, const ScriptValue& right, std::optional<Str> message) {
  // The comparison needs a sink for what it reports. This one is local and is dropped unread, so
  // an assertion adds no warnings of its own.
  SilentSink sink;
  if (values_equal(left, right, sink)) return {};
  // A custom message replaces the two values in the text instead of being added to them.
  if (message) return std::unexpected(Str(fmt::format("equality assertion failed: {}", message->view())));
  return std::unexpected(Str(fmt::format("equality assertion failed: value {} was not equal to {}",
                                         repr_script_value_text(left), repr_script_value_text(right))));
}

// Mirrors assert_eq_impl with the test reversed, using the same values_equal, so for one pair of
// values the two functions cannot both pass.
std::expected<void, Str> assert_ne_impl(const ScriptValue& left, const ScriptValue& right, std::optional<Str> message) {
  SilentSink sink;
  if (!values_equal(left, right, sink)) return {};
  if (message) return std::unexpected(Str(fmt::format("inequality assertion failed: {}", message->view())));
  return std::unexpected(Str(fmt::format("inequality assertion failed: value {} was equal to {}",
                                         repr_script_value_text(left), repr_script_value_text(right))));
}

// Turns the dictionary into a scope and passes the text on to the evaluator, which is reached
// through a function pointer held by the engine instead of being called directly.
Result<ScriptValue> eval_string_impl(EngineContext& engine, std::string_view text, Span span, EvalMode mode,
                                     const Dictionary& dict) {
  Scope scope;
  // Every definition gets the same span, the one given for the source string, since dictionary
  // entries bring no position along here.
  for (const DictEntry& e : dict) scope.insert(e.key, ScopeEntry::ordinary(e.value, span));
  // The routine has to be set before any script runs `eval`. A missing one is an error in the
  // program's setup and not in the script, hence an invariant and not a returned error.
  invariant(engine.routines && engine.routines->eval_string, "strings are evaluated by the evaluator");
  return engine.routines->eval_string(engine, text, span, mode, scope);
}

namespace {

// The accessors in order of registration, which is also the order in which they are asked. Both
// readers and writers of the list must hold the mutex.
struct DynamicFieldAccesses {
  std::mutex mutex;
  std::vector<DynamicFieldAccess> list;
};
DynamicFieldAccesses& dynamic_field_accesses() {
  // Created on first use, which C++ makes thread-safe, and deliberately not deleted, so it is
  // still valid while other static objects are being destroyed.
  static DynamicFieldAccesses* a = new DynamicFieldAccesses();
  return *a;
}

// The result has two layers. An empty optional means that no accessor recognised the value, while
// an inner error means that one did and refused the field.
std::optional<std::expected<ScriptValue, Str>> dynamic_field(const DynamicValue& value, std::string_view field) {
  auto& a = dynamic_field_accesses();
  std::vector<DynamicFieldAccess> list;
  {
    std::lock_guard lock(a.mutex);
    // The list is copied so that the accessors run without the lock. An accessor that looked up
    // another dynamic field or registered one would otherwise lock the same non-recursive mutex
    // again and hang.
    list = a.list;
  }
  // The first accessor with an answer ends the search, even if that answer is an error.
  for (DynamicFieldAccess access : list)
    if (auto r = access(value, field)) return r;
  return std::nullopt;
}

}  // namespace

void add_dynamic_field_access(DynamicFieldAccess access) {
  auto& a = dynamic_field_accesses();
  std::lock_guard lock(a.mutex);
  // Registering the same accessor again changes nothing, so setup code may run more than once.
  if (std::find(a.list.begin(), a.list.end(), access) == a.list.end()) a.list.push_back(access);
}

Str field_missing_error(std::string_view long_name, std::string_view field) {
  return Str(fmt::format("{} does not contain field \"{}\"", long_name, field));
}

// Distinguishes two failures: a type that has fields but not this one, and a type without
// accessible fields. The second message is also what an unrecognised dynamic value gets.
std::expected<ScriptValue, Str> value_field_access(const ScriptValue& value, std::string_view field) {
  auto missing = [&] { return std::unexpected(field_missing_error(value_type_long_name(value), field)); };
  switch (value.kind()) {
    case ValueKind::Length: {
      const Length& l = value.as<Length>();
      if (field == "em") return ScriptValue(l.em.v);
      // Returned as a length with the em part set to zero, while `em` above is a bare number. A
      // length of 2pt + 3em therefore splits into 2pt and 3.
      if (field == "abs") return ScriptValue(Length{l.abs, 0.0});
      return missing();
    }
    case ValueKind::Relative: {
      const Relative& r = value.as<Relative>();
      if (field == "ratio") return ScriptValue(r.rel);
      if (field == "length") return ScriptValue(r.abs);
      return missing();
    }
    case ValueKind::Version: {
      const auto& parts = value.as<Version>().parts;
      // Maps the name to a position, with 3 standing for any other name. A version with only two
      // parts has no `patch`, because index 2 is not below its size, and is reported as a missing
      // field.
      std::size_t i = field == "major" ? 0 : field == "minor" ? 1 : field == "patch" ? 2 : 3;
      if (i < 3 && i < parts.size()) return ScriptValue(std::int64_t(parts[i]));
      return missing();
    }
    case ValueKind::Dynamic:
      // Whatever an accessor returns is passed on as it is, error included. Only if none answers
      // does control reach the general message at the end.
      if (auto r = dynamic_field(value.as<DynamicValue>(), field)) return std::move(*r);
      break;
    default: break;
  }
  return std::unexpected(Str(fmt::format("cannot access fields on type {}", value_type_long_name(value))));
}

namespace {

// Goes through the string repr, so the offending character is shown in the same form as a string
// value in a script.
std::string char_repr(char32_t c) {
  Str s;
  s.push_char(c);
  return repr_str(s.view());
}

// True for the characters that an HTML attribute name may not contain: controls, the delimiters of
// tag syntax, and noncharacters.
bool bad_attr_char(char32_t c) {
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  if (c == ' ' || c == '"' || c == '\'' || c == '/' || c == '=' || c == '>') return true;
  if (c >= 0xFDD0 && c <= 0xFDEF) return true;
  // The last two code points of each plane are noncharacters. Masking with 0xFFFF covers all
  // planes at once: 0x1FFFE and 0xFFFE both leave 0xFFFE.
  return (c & 0xFFFF) == 0xFFFE || (c & 0xFFFF) == 0xFFFF;
}

// Shared by tag and attribute names. It reports the first bad character only, and interns the text
// after all of it has passed, so rejected names do not enter the intern table.
template <class Bad>
std::expected<InternedName, Str> check_name(std::string_view text, std::string_view empty_msg, std::string_view what,
                                            Bad bad) {
  if (text.empty()) return std::unexpected(Str(empty_msg));
  for (std::size_t i = 0; i < text.size();) {
    auto d = utf8::decode(text, i);
    if (bad(d.ch)) return std::unexpected(Str(fmt::format("the character {} is not valid in {}", char_repr(d.ch), what)));
    i += d.len;
  }
  return pico_str_intern(text);
}

}  // namespace

std::expected<InternedName, Str> cast_html_tag_name(std::string_view text) {
  return check_name(text, "tag name must not be empty", "a tag name", [](char32_t c) {
    // Only ASCII letters and digits pass, so "h1" is accepted and "my-tag" is refused at the
    // hyphen.
    return !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
  });
}

std::expected<InternedName, Str> cast_html_attr_name(std::string_view text) {
  return check_name(text, "attribute name must not be empty", "an attribute name", &bad_attr_char);
}

// The call routines.

namespace {

// Joins the two error styles: the `_impl` functions know the message, and the span of the call
// comes in here. Success becomes the script's `none`.
Result<ScriptValue> none_or_error(std::expected<void, Str> r, Span span) {
  if (r) return ScriptValue::none();
  return std::unexpected(attach_root_hints(span, r.error().view()));
}

Result<ScriptValue> call_repr(EngineContext&, const CallContext&, Arguments& args) {
  auto v = require_positional<cast_any>(args, "value");
  if (!v) return std::unexpected(std::move(v.error()));
  return ScriptValue(repr_script_value(*v));
}

Result<ScriptValue> call_panic(EngineContext&, const CallContext&, Arguments& args) {
  auto values = take_all_positional<cast_any>(args);
  if (!values) return std::unexpected(std::move(values.error()));
  // All positional values have been taken by now, so what can be left is a named argument. That
  // mistake is reported in place of the panic.
  if (auto r = reject_leftover_arguments(take_remaining_arguments(args)); !r) return std::unexpected(std::move(r.error()));
  // The normal outcome of this routine is also an error; no path through it returns a value.
  return std::unexpected(attach_root_hints(args.span, panic_impl(*values).view()));
}

// An error means that the argument was given with a wrong type, and an empty optional that it was
// not given at all.
Result<std::optional<Str>> take_message(Arguments& args) {
  auto m = take_named<cast_str>(args, "message");
  if (!m) return std::unexpected(std::move(m.error()));
  return std::move(*m);
}

Result<ScriptValue> call_assert(EngineContext&, const CallContext&, Arguments& args) {
  auto cond = require_positional<cast_bool>(args, "condition");
  if (!cond) return std::unexpected(std::move(cond.error()));
  auto message = take_message(args);
  if (!message) return std::unexpected(std::move(message.error()));
  // Arguments are checked in full before the condition is looked at, so a misspelt argument is
  // reported even if the assertion would hold.
  if (auto r = reject_leftover_arguments(take_remaining_arguments(args)); !r) return std::unexpected(std::move(r.error()));
  return none_or_error(assert_impl(*cond, std::move(*message)), args.span);
}

// The comparison is a template argument so that each instance is a plain function, whose address
// fits the `.call` slot of a record.
template <std::expected<void, Str> (*Impl)(const ScriptValue&, const ScriptValue&, std::optional<Str>)>
Result<ScriptValue> call_assert_pair(EngineContext&, const CallContext&, Arguments& args) {
  // Positional arguments are consumed from the front, so `left` must be taken before `right`, or
  // the error text would show the values swapped.
  auto left = require_positional<cast_any>(args, "left");
  if (!left) return std::unexpected(std::move(left.error()));
  auto right = require_positional<cast_any>(args, "right");
  if (!right) return std::unexpected(std::move(right.error()));
  auto message = take_message(args);
  if (!message) return std::unexpected(std::move(message.error()));
  if (auto r = reject_leftover_arguments(take_remaining_arguments(args)); !r) return std::unexpected(std::move(r.error()));
  return none_or_error(Impl(*left, *right, std::move(*message)), args.span);
}

// The order is tied to cast_eval_mode, which works with the index: 0 is code, 1 is markup and the
// rest is math. A new or moved entry needs a change there too.
const NameChoice kModes[] = {
    {"code", "Evaluate as code, as after a hash."},
    {"markup", "Evaluate as markup, like in a Setmark file."},
    {"math", "Evaluate as math, as in an equation."},
};

CastResult<EvalMode> cast_eval_mode(ScriptValue v) {
  auto i = cast_name_index(v, kModes);
  if (!i) return std::unexpected(std::move(i.error()));
  return *i == 0 ? EvalMode::Code : *i == 1 ? EvalMode::Markup : EvalMode::Math;
}

Result<ScriptValue> call_eval(EngineContext& engine, const CallContext&, Arguments& args) {
  // Taken together with its own span, which is then used for the evaluated text, so that errors
  // point at the string argument and not at the whole call.
  auto source = require_positional_spanned<cast_str>(args, "source");
  if (!source) return std::unexpected(std::move(source.error()));
  auto mode = take_named<cast_eval_mode>(args, "mode");
  if (!mode) return std::unexpected(std::move(mode.error()));
  auto scope = take_named<cast_dictionary>(args, "scope");
  if (!scope) return std::unexpected(std::move(scope.error()));
  if (auto r = reject_leftover_arguments(take_remaining_arguments(args)); !r) return std::unexpected(std::move(r.error()));
  // The fallbacks here and for the mode below do the real work when an argument is absent. They
  // must agree with default_empty_dict and default_code_mode, which the parameter list declares.
  Dictionary dict = scope->value_or(Dictionary());
  return eval_string_impl(engine, source->value.view(), source->span, mode->value_or(EvalMode::Code), dict);
}

ScriptValue default_code_mode() { return ScriptValue("code"); }
ScriptValue default_empty_dict() { return ScriptValue(Dictionary()); }

ParameterList repr_params() {
  return {param_positional(AcceptedInput::any(), "value", "The value whose string representation to produce.")};
}
ParameterList panic_params() {
  return {param_variadic(AcceptedInput::any(), "values", "The values to panic with and display to the user.")};
}
AcceptedInput str_input() { return AcceptedInput::of_kind(ValueKind::Str); }
ParameterList assert_params() {
  return {param_positional(AcceptedInput::of_kind(ValueKind::Bool), "condition", "The condition that must be true for the assertion to pass."),
          param_named(str_input(), "message", "The error message when the assertion fails.")};
}
ParameterList assert_pair_params() {
  return {param_positional(AcceptedInput::any(), "left", "The first value to compare."),
          param_positional(AcceptedInput::any(), "right", "The second value to compare."),
          param_named(str_input(), "message", "An optional message to display on error instead of the representations of the compared values.")};
}
// Accepts its modes from the same kModes table that the cast uses, so the described and the
// accepted names cannot drift apart.
ParameterList eval_params() {
  return {param_positional(str_input(), "source", "A string of markup, math or code to evaluate."),
          param_named(names_input(kModes), "mode", "The syntactical mode in which the string is parsed.", &default_code_mode),
          param_named(AcceptedInput::of_kind(ValueKind::Dictionary), "scope", "A scope of definitions that are made available.",
                      &default_empty_dict)};
}

// Reached from scripts as `assert.eq` through assert_scope, and not installed as a global name. It
// shares its parameter list with kAssertNe.
const NativeFunctionRecord kAssertEq{.call = &call_assert_pair<&assert_eq_impl>,
                                     .name = "eq",
                                     .title = "Assert Equal",
                                     .docs = "Ensures that two values are equal.\n\n"
                                             "Fails with an error if the first value is not equal to the second. Does\n"
                                             "not produce any output in the document.\n\n"
                                             "```example\n"
                                             "#assert.eq(10, 10)\n"
                                             "```",
                                     .params = &assert_pair_params};
const NativeFunctionRecord kAssertNe{.call = &call_assert_pair<&assert_ne_impl>,
                                     .name = "ne",
                                     .title = "Assert Not Equal",
                                     .docs = "Ensures that two values are not equal.\n\n"
                                             "Fails with an error if the first value is equal to the second. Does not\n"
                                             "produce any output in the document.\n\n"
                                             "```example\n"
                                             "#assert.ne(3, 4)\n"
                                             "```",
                                     .params = &assert_pair_params};

// Builds the scope attached to the `assert` function, which is what makes `assert.eq` and
// `assert.ne` resolve.
Scope assert_scope() {
  Scope s = library_scope_new();
  scope_define_native_function(s, kAssertEq);
  scope_define_native_function(s, kAssertNe);
  return s;
}

const NativeFunctionRecord kRepr{.call = &call_repr,
                                 .name = "repr",
                                 .title = "Representation",
                                 .docs = "Returns the string representation of a value.",
                                 .params = &repr_params};
constexpr std::string_view kPanicKeywords[] = {"error"};
const NativeFunctionRecord kPanic{.call = &call_panic,
                                  .name = "panic",
                                  .title = "Panic",
                                  .docs = "Fails with an error.\n\n"
                                          "Arguments are displayed to the user (not rendered in the document) as\n"
                                          "strings, converting with `repr` if necessary.\n\n"
                                          "# Example\n"
                                          "The code below produces the error `panicked with: \"this is wrong\"`.\n"
                                          "```setmark\n"
                                          "#panic(\"this is wrong\")\n"
                                          "```",
                                  .keywords = kPanicKeywords,
                                  .params = &panic_params};
// The `.scope` entry is a function pointer like `.params`, so the nested scope is built by a call
// and not while this record is initialised.
const NativeFunctionRecord kAssert{.call = &call_assert,
                                   .name = "assert",
                                   .title = "Assert",
                                   .docs = "Ensures that a condition is fulfilled.\n\n"
                                           "Fails with an error if the condition is not fulfilled. Does not\n"
                                           "produce any output in the document.\n\n"
                                           "If you wish to test equality between two values, see `assert.eq` and\n"
                                           "`assert.ne`.\n\n"
                                           "# Example\n"
                                           "```setmark\n"
                                           "#assert(1 < 2, message: \"math broke\")\n"
                                           "```",
                                   .scope = &assert_scope,
                                   .params = &assert_params};
const NativeFunctionRecord kEval{.call = &call_eval,
                                 .name = "eval",
                                 .title = "Evaluate",
                                 .docs = "Evaluates a string as markup, math or code.",
                                 .params = &eval_params};

}  // namespace

// These accessors give other code the records themselves, which are hidden in the unnamed
// namespace. The records are static, so the references stay valid for the whole run and each
// address identifies its function.
const NativeFunctionRecord& repr_record() { return kRepr; }
const NativeFunctionRecord& panic_record() { return kPanic; }
const NativeFunctionRecord& assert_record() { return kAssert; }
const NativeFunctionRecord& assert_eq_record() { return kAssertEq; }
const NativeFunctionRecord& assert_ne_record() { return kAssertNe; }
const NativeFunctionRecord& eval_record() { return kEval; }

void install_foundations_functions() {
  static std::once_flag once;
  // Has its own flag besides the one in install_foundations, so calling this function directly as
  // well does not register the names twice. The definitions hold pointers to the static records
  // and copy nothing.
  std::call_once(once, [] {
    install_library_definition(LibraryTarget::Global, "repr", LibraryDefinition{.function = &kRepr});
    install_library_definition(LibraryTarget::Global, "panic", LibraryDefinition{.function = &kPanic});
    install_library_definition(LibraryTarget::Global, "assert", LibraryDefinition{.function = &kAssert});
    install_library_definition(LibraryTarget::Global, "eval", LibraryDefinition{.function = &kEval});
  });
}

}  // namespace setmark
