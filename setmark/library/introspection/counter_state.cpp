/*
 * Binds counters and states to the script language: wraps each as a dynamic value, casts their
 * arguments and describes their methods and constructors in static records. A handle holds a key,
 * and for a state its start value, but no current value. The reading methods find a location and
 * pass it with the handle to the replay functions of the sequence header. Stepping and updating
 * change nothing at the call; they return an element that carries the key and the change, which
 * takes effect when a replay meets it in the document. The records reach the two library types
 * through `install_counter_state_bindings`.
 */
#include "library/introspection/counter_state.hpp"

#include <fmt/format.h>

#include <mutex>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/arg_casts.hpp"
#include "library/foundations/arg_extract.hpp"
#include "library/foundations/context.hpp"
#include "library/foundations/debug_text.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/dynamic_payload.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/numbering.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/param_tables.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/str.hpp"
#include "library/foundations/type_record.hpp"
#include "library/foundations/value_hash.hpp"
#include "library/introspection/counter_sequence.hpp"
#include "library/introspection/here_query.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

using K = ValueKind;
AcceptedInput kind(K k) { return AcceptedInput::of_kind(k); }
AcceptedInput lib(LibraryType t) { return AcceptedInput::of_type(library_type_record(t)); }

// The sink is local and dropped, so whatever the comparison reports goes nowhere: the payloads'
// `equals` returns a bare bool and has no way to pass diagnostics on.
bool key_eq(const ScriptValue& a, const ScriptValue& b) {
  SilentSink sink;
  return values_equal(a, b, sink);
}

// A counter as a script value. Identity is the key alone, so two counters built separately from
// the same key compare equal and hash alike.
class CounterPayload final : public DynamicPayload {
 public:
  explicit CounterPayload(Counter c) : c_(std::move(c)) {}
  std::string debug_text() const override { return "Counter(" + debug_counter_key(c_.key) + ")"; }
  std::string repr() const override { return "counter(" + repr_script_value_text(c_.key) + ")"; }
  u128 type_identity() const override { return kCounterTypeIdentity; }
  // The cast is unchecked: `other` must already be known to be a counter payload, by its
  // `type_identity`, before this is called.
  bool equals(const DynamicPayload& other) const override {
    return key_eq(c_.key, static_cast<const CounterPayload&>(other).c_.key);
  }
  const TypeRecord& type() const override { return library_type_record(LibraryType::Counter); }
  // Must cover the same data as `equals`, or equal counters could hash apart. The upper half of
  // the type identity goes in first as a prefix for the type, then the key.
  void hash(HasherOps& h) const override {
    h.write_u64(std::uint64_t(kCounterTypeIdentity >> 64));
    hash_script_value_dyn(c_.key, h);
  }
  const Counter& get() const { return c_; }

 private:
  Counter c_;
};

// A state as a script value. Unlike a counter, its identity has two parts: states with the same
// key but different initial values are unequal, although their updates are found by the key alone.
class StatePayload final : public DynamicPayload {
 public:
  explicit StatePayload(State s) : s_(std::move(s)) {}
  std::string debug_text() const override {
    return "State { key: " + debug_str(s_.key.view()) + ", init: " + debug_format_script_value(s_.init) + " }";
  }
  std::string repr() const override {
    return "state(" + repr_str(s_.key.view()) + ", " + repr_script_value_text(s_.init) + ")";
  }
  u128 type_identity() const override { return kStateTypeIdentity; }
  // As for counters, the caller must have matched the type identity before this unchecked cast.
  // The key is compared as text, the initial value by script equality.
  bool equals(const DynamicPayload& other) const override {
    const State& o = static_cast<const StatePayload&>(other).s_;
    return s_.key.view() == o.key.view() && key_eq(s_.init, o.init);
  }
  const TypeRecord& type() const override { return library_type_record(LibraryType::State); }
  // Feeds in both fields that `equals` compares; a field added to one has to be added to the
  // other.
  void hash(HasherOps& h) const override {
    h.write_u64(std::uint64_t(kStateTypeIdentity >> 64));
    h.write_str(s_.key.view());
    hash_script_value_dyn(s_.init, h);
  }
  const State& get() const { return s_; }

 private:
  State s_;
};

DiagnosticList error_at(Span span, std::string message) {
  DiagnosticList list;
  list.push_back(SourceDiagnostic::error(span, message));
  return list;
}

// The location a reading method needs, with the context error at the call.
Result<Location> reading_location(const CallContext& ctx, Span span) {
  // Fails when the context has no location to give. That error carries hints but no place in the
  // source, so the span of the call is attached here.
  auto loc = context_location(ctx);
  if (!loc) return std::unexpected(hinted_message_to_error(span, std::move(loc.error())));
  return *loc;
}

// Takes the value by parameter and fixes the result type, which gives `require_positional` a cast
// function it can use as a template argument.
CastResult<LocatableSelector> locatable(ScriptValue v) { return cast_selector(v); }

// The location of `at`'s selector argument.
Result<Location> selector_location(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  // Takes the next positional argument, so the calling method must have taken `self` first;
  // otherwise the counter or state itself would be read as the selector.
  auto selector = require_positional<&locatable>(args, "selector");
  if (!selector) return std::unexpected(std::move(selector.error()));
  auto loc = locate_selector(*selector, engine.introspector, ctx);
  if (!loc) return std::unexpected(hinted_message_to_error(args.span, std::move(loc.error())));
  return *loc;
}

// Accepts a failed result as well, so a reading method can end in a single expression: errors pass
// through unchanged and numbers become a script array.
Result<ScriptValue> numbers_value(Result<CounterNumbers> numbers) {
  if (!numbers) return std::unexpected(std::move(numbers.error()));
  return ScriptValue(counter_numbers_to_array(*numbers));
}

// An update element of kind `element`, holding the key and the update.
Result<ScriptValue> update_content(std::string_view element, ScriptValue key, ScriptValue update, Span span) {
  // The element kind is looked up by name at each call. A missing kind becomes an ordinary error
  // at the call, and the null pointer is not followed.
  const TableElementKind* kind = table_element_kind("none", element);
  if (!kind) return std::unexpected(error_at(span, fmt::format("`{}` is not available yet: its library is not built", element)));
  // The field names are a contract with the replay, which finds the updates of a counter or state
  // by comparing the `key` field.
  Content c = kind->make({{"key", std::move(key)}, {"update", std::move(update)}});
  return ScriptValue(std::move(c));
}

// --- Constructors ------------------------------------------------------------------------

Result<ScriptValue> counter_construct(EngineContext&, const CallContext&, Arguments& args) {
  // Neither context nor engine is used, so a counter can be constructed anywhere. The cast has
  // already brought the key to its stored form, which equality and the replay's key match depend
  // on.
  auto key = require_positional<&cast_counter_arg>(args, "key");
  if (!key) return std::unexpected(std::move(key.error()));
  return counter_into_value(Counter{std::move(*key)});
}

Result<ScriptValue> state_construct(EngineContext&, const CallContext&, Arguments& args) {
  auto key = require_positional<&cast_str>(args, "key");
  if (!key) return std::unexpected(std::move(key.error()));
  // Two layers: the outer result fails on a bad argument, the inner optional is empty when none
  // was given. In that case the state starts from a default-constructed value.
  auto init = take_positional<&cast_any>(args);
  if (!init) return std::unexpected(std::move(init.error()));
  return state_into_value(State{std::move(*key), *init ? std::move(**init) : ScriptValue()});
}

// --- Methods ----------------------------------------------------------------------------------

CastResult<Counter> counter_self(ScriptValue v) { return cast_counter(v); }
// The numbering of `display`: auto, a pattern (checked) or a function.
CastResult<ScriptValue> cast_display_numbering(ScriptValue v) {
  // Auto stays auto here; what it stands for is settled in `counter_display_value`, where the
  // styles are at hand.
  if (v.is<AutoValue>()) return v;
  if (v.is<Str>() || v.is<Symbol>()) {
    // A symbol is turned into its text, so a pattern is stored as a string from here on. The
    // unchecked dereference relies on `cast_str` accepting both kinds tested above.
    Str text = *cast_str(v);
    // Parsed just as a check: the parsed pattern is dropped and the text kept. A malformed pattern
    // thus fails as a bad argument, before any replay starts.
    if (!parse_numbering_pattern(text.view())) return std::unexpected(HintedMessage{Str(kInvalidNumberingPattern), {}});
    return ScriptValue(std::move(text));
  }
  if (v.is<Function>() || v.is<TypeRef>()) {
    auto f = cast_function(std::move(v));
    if (!f) return std::unexpected(std::move(f.error()));
    return ScriptValue(std::move(*f));
  }
  // `v` is still whole here, since the branch that moves from it returns; the message needs it to
  // name what was given.
  return std::unexpected(cast_mismatch_error(
      join_accepted_inputs(accepted_union({AcceptedInput::of_kind(ValueKind::Str), AcceptedInput::of_kind(ValueKind::Function)}),
                           AcceptedInput::of_kind(ValueKind::Auto)),
      v));
}
CastResult<State> state_self(ScriptValue v) { return cast_state(v); }

// The location is checked before the replay is asked for, so a call without a usable context
// reports that and does no counting.
Result<ScriptValue> counter_get(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  auto self = require_positional<&counter_self>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  auto loc = reading_location(ctx, args.span);
  if (!loc) return std::unexpected(std::move(loc.error()));
  return numbers_value(counter_numbers_at(engine, counter_target_of(*self), *loc, args.span));
}
Result<ScriptValue> counter_final(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  auto self = require_positional<&counter_self>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  // The location itself is not used for the result. Asking for it makes the method fail without a
  // context, just as `get` does.
  auto loc = reading_location(ctx, args.span);
  if (!loc) return std::unexpected(std::move(loc.error()));
  return numbers_value(counter_numbers_final(engine, counter_target_of(*self), args.span));
}
// The place comes from the selector and not from the current location, so `reading_location` is
// not called; the context is still handed on for resolving the selector.
Result<ScriptValue> counter_at(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  auto self = require_positional<&counter_self>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  auto loc = selector_location(engine, ctx, args);
  if (!loc) return std::unexpected(std::move(loc.error()));
  return numbers_value(counter_numbers_at(engine, counter_target_of(*self), *loc, args.span));
}
Result<ScriptValue> counter_display(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  auto self = require_positional<&counter_self>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  auto numbering = take_positional<&cast_display_numbering>(args);
  if (!numbering) return std::unexpected(std::move(numbering.error()));
  auto both = take_named<&cast_bool>(args, "both");
  if (!both) return std::unexpected(std::move(both.error()));
  auto loc = reading_location(ctx, args.span);
  if (!loc) return std::unexpected(std::move(loc.error()));
  // A missing numbering becomes auto, so leaving it out and passing auto explicitly look the same
  // further on.
  ScriptValue used = *numbering ? std::move(**numbering) : ScriptValue(AutoValue{});
  // The styles are read through the check, so that a tracked context records them (absent: none).
  auto styles = context_styles(ctx);
  // `both` is an optional inside a result: the first test asks whether it was given, the second
  // reads it, so a missing argument counts as false.
  return counter_display_value(engine, counter_target_of(*self), *loc, used, *both && **both,
                               styles ? *styles : nullptr, args.span);
}
// Returns an element holding `{step: level}`, with level 1 when none is given. For example,
// `level: 2` replayed over the numbers 3, 1, 4 gives 3, 2, because the deeper level is dropped.
// This is the one method that builds the step form; `cast_counter_update` refuses a dictionary.
Result<ScriptValue> counter_step(EngineContext&, const CallContext&, Arguments& args) {
  auto self = require_positional<&counter_self>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  auto level = take_named<&cast_positive_int>(args, "level");
  if (!level) return std::unexpected(std::move(level.error()));
  Dictionary step;
  step.insert(Str("step"), ScriptValue(std::int64_t(*level ? **level : 1)));
  return update_content("counter-update", self->key, ScriptValue(std::move(step)), args.span);
}
Result<ScriptValue> counter_update(EngineContext&, const CallContext&, Arguments& args) {
  auto self = require_positional<&counter_self>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  // The cast leaves two forms: an array of numbers or a function. `update(5)` is stored as the
  // array (5), while a function is stored uncalled and runs during the replay.
  auto update = require_positional<&cast_counter_update>(args, "update");
  if (!update) return std::unexpected(std::move(update.error()));
  return update_content("counter-update", self->key, std::move(*update), args.span);
}

Result<ScriptValue> state_get(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  TimedScope timing("state.get", args.span);
  auto self = require_positional<&state_self>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  auto loc = reading_location(ctx, args.span);
  if (!loc) return std::unexpected(std::move(loc.error()));
  return state_at_location(engine, *self, *loc, args.span);
}
Result<ScriptValue> state_final(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  auto self = require_positional<&state_self>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  // Serves as the context check alone; the value returned below does not depend on the location.
  auto loc = reading_location(ctx, args.span);
  if (!loc) return std::unexpected(std::move(loc.error()));
  auto seq = state_sequence(engine, *self, args.span);
  if (!seq) return std::unexpected(std::move(seq.error()));
  // `back` needs a non-empty sequence, which holds because the initial value is always its first
  // entry. A state without updates therefore returns its initial value. The result is a copy, as
  // the sequence is shared.
  return (*seq)->back();
}
Result<ScriptValue> state_at(EngineContext& engine, const CallContext& ctx, Arguments& args) {
  TimedScope timing("state.at", args.span);
  auto self = require_positional<&state_self>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  auto loc = selector_location(engine, ctx, args);
  if (!loc) return std::unexpected(std::move(loc.error()));
  return state_at_location(engine, *self, *loc, args.span);
}
// `update`'s argument: a type or a symbol is cast to its function, which is then called with
// the previous value like any function; another value is stored as it is.
CastResult<ScriptValue> cast_state_update(ScriptValue v) {
  // Text and numbers go through untouched, and so does a function. A symbol is treated as
  // something to call, in contrast to a counter key, where it is read as text.
  if (!v.is<TypeRef>() && !v.is<Symbol>()) return v;
  auto f = cast_function(std::move(v));
  if (!f) return std::unexpected(std::move(f.error()));
  return ScriptValue(std::move(*f));
}
Result<ScriptValue> state_update(EngineContext&, const CallContext&, Arguments& args) {
  auto self = require_positional<&state_self>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  auto update = require_positional<&cast_state_update>(args, "update");
  if (!update) return std::unexpected(std::move(update.error()));
  // Just the key travels with the update, not the initial value. With one update `n => n + 1` in
  // the document, `state("x", 0)` ends at 1 and `state("x", 10)` at 11: both replay the same
  // element, each from its own start.
  return update_content("state-update", ScriptValue(self->key), std::move(*update), args.span);
}

// Turns an owner and a name into a plain function without arguments, whose address a record can
// hold. The parameter table is thus consulted when the function is called, not while the static
// records are set up. A pair missing from the table gives an empty list, not an error.
template <std::string_view const& Owner, std::string_view const& Name>
ParameterList params_of() {
  auto p = function_params(Owner, Name);
  return p ? *p : ParameterList{};
}
// These are named constants because a reference template argument needs an object with static
// storage; a string literal cannot be written in its place. Their text is also the lookup key.
// Methods are filed under their type, constructors under `ctor` with the type's name.
constexpr std::string_view kCounterOwner = "type:counter", kStateOwner = "type:state", kCtor = "ctor";
constexpr std::string_view kGet = "get", kAt = "at", kFinal = "final", kDisplay = "display", kStep = "step",
                           kUpdate = "update", kCounterName = "counter", kStateName = "state";

// `contextual` is set on the records whose functions read the context: `get`, `display`, `at` and
// `final`. The step and update records leave it out, as their functions ignore the context and
// just build an element.
const NativeFunctionRecord kCounterGet{.call = &counter_get, .name = "get", .title = "Get",
                                       .docs = "Retrieves the value of the counter at the current location.",
                                       .params = &params_of<kCounterOwner, kGet>, .contextual = true};
const NativeFunctionRecord kCounterDisplay{.call = &counter_display, .name = "display", .title = "Display",
                                           .docs = "Displays the current value of the counter with a numbering.",
                                           .params = &params_of<kCounterOwner, kDisplay>, .contextual = true};
const NativeFunctionRecord kCounterAt{.call = &counter_at, .name = "at", .title = "At",
                                      .docs = "Retrieves the value of the counter at the given location.",
                                      .params = &params_of<kCounterOwner, kAt>, .contextual = true};
const NativeFunctionRecord kCounterFinal{.call = &counter_final, .name = "final", .title = "Final",
                                         .docs = "Retrieves the value of the counter at the end of the document.",
                                         .params = &params_of<kCounterOwner, kFinal>, .contextual = true};
const NativeFunctionRecord kCounterStep{.call = &counter_step, .name = "step", .title = "Step",
                                        .docs = "Increases the value of the counter by one.",
                                        .params = &params_of<kCounterOwner, kStep>};
const NativeFunctionRecord kCounterUpdate{.call = &counter_update, .name = "update", .title = "Update",
                                          .docs = "Updates the value of the counter.",
                                          .params = &params_of<kCounterOwner, kUpdate>};
const NativeFunctionRecord kStateGet{.call = &state_get, .name = "get", .title = "Get",
                                     .docs = "Retrieves the value of the state at the current location.",
                                     .params = &params_of<kStateOwner, kGet>, .contextual = true};
const NativeFunctionRecord kStateAt{.call = &state_at, .name = "at", .title = "At",
                                    .docs = "Retrieves the value of the state at the given selector's unique match.",
                                    .params = &params_of<kStateOwner, kAt>, .contextual = true};
const NativeFunctionRecord kStateFinal{.call = &state_final, .name = "final", .title = "Final",
                                       .docs = "Retrieves the value of the state at the end of the document.",
                                       .params = &params_of<kStateOwner, kFinal>, .contextual = true};
const NativeFunctionRecord kStateUpdate{.call = &state_update, .name = "update", .title = "Update",
                                        .docs = "Update the value of the state.",
                                        .params = &params_of<kStateOwner, kUpdate>};
const NativeFunctionRecord kCounterConstructor{.call = &counter_construct, .name = "counter", .title = "Construct",
                                               .docs = "Create a new counter identified by a key.",
                                               .params = &params_of<kCtor, kCounterName>};
const NativeFunctionRecord kStateConstructor{.call = &state_construct, .name = "state", .title = "Construct",
                                             .docs = "Create a new state identified by a key.",
                                             .params = &params_of<kCtor, kStateName>};

// Each type's methods, in the order its scope lists them.
Scope build_counter_scope() {
  // A new method needs its record and an entry in this list; the record alone does not put it in
  // the scope.
  Scope s = library_scope_new();
  for (const NativeFunctionRecord* r : {&kCounterFinal, &kCounterUpdate, &kCounterDisplay, &kCounterAt,
                                        &kCounterGet, &kCounterStep})
    scope_define_native_function(s, *r);
  return s;
}
Scope build_state_scope() {
  Scope s = library_scope_new();
  for (const NativeFunctionRecord* r : {&kStateFinal, &kStateUpdate, &kStateAt, &kStateGet})
    scope_define_native_function(s, *r);
  return s;
}

// Wording for the mismatch error; the test itself is in `cast_counter_arg`, and the two must be
// kept in step. Symbols and types are accepted there too, but are converted to a string or a
// function, so they are not listed.
AcceptedInput counter_key_input() {
  return accepted_union({kind(K::Str), kind(K::Label), kind(K::Function), lib(LibraryType::Location),
                         lib(LibraryType::Selector)});
}

}  // namespace

// The payload is const behind a shared pointer, so the key cannot change once the value exists,
// and its hash and equality stay stable.
ScriptValue counter_into_value(Counter c) {
  return ScriptValue(DynamicValue{std::make_shared<const CounterPayload>(std::move(c))});
}
ScriptValue state_into_value(State s) {
  return ScriptValue(DynamicValue{std::make_shared<const StatePayload>(std::move(s))});
}

// Accepts a counter value and nothing that could merely serve as a key: a string has to go through
// the constructor first. The result is a copy, independent of `v`.
CastResult<Counter> cast_counter(const ScriptValue& v) {
  if (auto p = dynamic_payload_of<CounterPayload>(v, kCounterTypeIdentity)) return p->get();
  return std::unexpected(cast_mismatch_error(lib(LibraryType::Counter), v));
}
CastResult<State> cast_state(const ScriptValue& v) {
  if (auto p = dynamic_payload_of<StatePayload>(v, kStateTypeIdentity)) return p->get();
  return std::unexpected(cast_mismatch_error(lib(LibraryType::State), v));
}

CastResult<ScriptValue> cast_counter_arg(ScriptValue v) {
  // A symbol is stored as its text, so a counter made from a symbol and one made from the equal
  // string share one key and one count.
  if (v.is<Str>() || v.is<Symbol>()) return ScriptValue(*cast_str(v));
  if (v.is<Label>()) return v;
  if (v.is<Function>() || v.is<TypeRef>()) {
    auto f = cast_function(std::move(v));
    if (!f) return std::unexpected(std::move(f.error()));
    // Functions are accepted as keys if they stand for an element, since that is what gets
    // counted; an ordinary function is refused.
    if (!f->element()) return std::unexpected(HintedMessage{Str("expected element"), {}});
    return ScriptValue(std::move(*f));
  }
  if (selector_of(v) || value_is_location(v)) return v;
  return std::unexpected(cast_mismatch_error(counter_key_input(), v));
}

// Brings both spellings to one shape, a list of levels with the outermost first: 5 becomes (5),
// and (1, 2) stays (1, 2). One unfit item fails the whole cast, with that item's error. An empty
// array passes and yields no levels.
CastResult<Array> cast_counter_state(ScriptValue v) {
  Array out;
  if (v.is<std::int64_t>()) {
    // The unsigned cast is what turns away negative numbers. Whatever passes came from a signed
    // 64-bit value, so converting it back below cannot overflow.
    auto n = cast_u64(v);
    if (!n) return std::unexpected(std::move(n.error()));
    out.push_back(ScriptValue(std::int64_t(*n)));
    return out;
  }
  if (const Array* a = v.get_if<Array>()) {
    for (const auto& item : *a) {
      auto n = cast_u64(item);
      if (!n) return std::unexpected(std::move(n.error()));
      out.push_back(ScriptValue(std::int64_t(*n)));
    }
    return out;
  }
  return std::unexpected(cast_mismatch_error(accepted_union({kind(K::Int), kind(K::Array)}), v));
}

// Callable values are tested first and become functions; numbers go through `cast_counter_state`,
// so a stored update is never a bare integer. With the step dictionary, these are the three forms
// `counter_numbers_apply` handles.
CastResult<ScriptValue> cast_counter_update(ScriptValue v) {
  if (v.is<Function>() || v.is<TypeRef>() || v.is<Symbol>()) {
    auto f = cast_function(std::move(v));
    if (!f) return std::unexpected(std::move(f.error()));
    return ScriptValue(std::move(*f));
  }
  if (v.is<std::int64_t>() || v.is<Array>()) {
    auto s = cast_counter_state(std::move(v));
    if (!s) return std::unexpected(std::move(s.error()));
    return ScriptValue(std::move(*s));
  }
  return std::unexpected(cast_mismatch_error(accepted_union({kind(K::Int), kind(K::Array), kind(K::Function)}), v));
}

// Can be called repeatedly and from several threads: the first call does the work, and others that
// arrive meanwhile wait until it has finished.
void install_counter_state_bindings() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The scope is handed over as a function and the constructor through a lambda, so this call
    // registers how to get them without building a scope itself.
    set_library_type_parts(LibraryType::Counter, &scope_once<&build_counter_scope>, [] { return &kCounterConstructor; });
    set_library_type_parts(LibraryType::State, &scope_once<&build_state_scope>, [] { return &kStateConstructor; });
  });
}

}  // namespace setmark
