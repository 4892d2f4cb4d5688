#include "library/introspection/counter_state.hpp"

#include <fmt/format.h>

#include <mutex>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/arg_casts.hpp"
#include "library/foundations/arg_extract.hpp"
#include "library/foundations/context.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/dynamic_payload.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/param_tables.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/str.hpp"
#include "library/foundations/type_record.hpp"
#include "library/foundations/value_hash.hpp"

namespace setmark {

namespace {

using K = ValueKind;
AcceptedInput kind(K k) { return AcceptedInput::of_kind(k); }
AcceptedInput lib(LibraryType t) { return AcceptedInput::of_type(library_type_record(t)); }

bool key_eq(const ScriptValue& a, const ScriptValue& b) {
  SilentSink sink;
  return values_equal(a, b, sink);
}

class CounterPayload final : public DynamicPayload {
 public:
  explicit CounterPayload(Counter c) : c_(std::move(c)) {}
  std::string debug_text() const override { return "Counter(" + repr() + ")"; }
  std::string repr() const override { return "counter(" + repr_script_value_text(c_.key) + ")"; }
  u128 type_identity() const override { return kCounterTypeIdentity; }
  bool equals(const DynamicPayload& other) const override {
    return key_eq(c_.key, static_cast<const CounterPayload&>(other).c_.key);
  }
  const TypeRecord& type() const override { return library_type_record(LibraryType::Counter); }
  void hash(HasherOps& h) const override {
    h.write_u64(std::uint64_t(kCounterTypeIdentity >> 64));
    hash_script_value_dyn(c_.key, h);
  }
  const Counter& get() const { return c_; }

 private:
  Counter c_;
};

class StatePayload final : public DynamicPayload {
 public:
  explicit StatePayload(State s) : s_(std::move(s)) {}
  std::string debug_text() const override { return "State(" + repr() + ")"; }
  std::string repr() const override {
    return "state(" + repr_str(s_.key.view()) + ", " + repr_script_value_text(s_.init) + ")";
  }
  u128 type_identity() const override { return kStateTypeIdentity; }
  bool equals(const DynamicPayload& other) const override {
    const State& o = static_cast<const StatePayload&>(other).s_;
    return s_.key.view() == o.key.view() && key_eq(s_.init, o.init);
  }
  const TypeRecord& type() const override { return library_type_record(LibraryType::State); }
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

// A method that reads the document: the context must be known; the document's values
// come from the introspector, which compilation does not have yet.
Result<ScriptValue> contextual(const CallContext& ctx, Span span, std::string_view name) {
  auto known = context_require_known(ctx);
  if (!known) return std::unexpected(hinted_message_to_error(span, std::move(known.error())));
  return std::unexpected(error_at(span, fmt::format("`{}` is not available yet: its library is not built", name)));
}

// The content that carries an update, where the update element is described.
Result<ScriptValue> update_content(std::string_view element, ScriptValue key, ScriptValue update, Span span) {
  const TableElementKind* kind = table_element_kind("none", element);
  if (!kind) return std::unexpected(error_at(span, fmt::format("`{}` is not available yet: its library is not built", element)));
  Content c = kind->make({{"key", std::move(key)}, {"update", std::move(update)}});
  return ScriptValue(std::move(c));
}

// --- Constructors ------------------------------------------------------------------------

Result<ScriptValue> counter_construct(EngineContext&, const CallContext&, Arguments& args) {
  auto key = require_positional<&cast_counter_arg>(args, "key");
  if (!key) return std::unexpected(std::move(key.error()));
  return counter_into_value(Counter{std::move(*key)});
}

Result<ScriptValue> state_construct(EngineContext&, const CallContext&, Arguments& args) {
  auto key = require_positional<&cast_str>(args, "key");
  if (!key) return std::unexpected(std::move(key.error()));
  auto init = take_positional<&cast_any>(args);
  if (!init) return std::unexpected(std::move(init.error()));
  return state_into_value(State{std::move(*key), *init ? std::move(**init) : ScriptValue()});
}

// --- Methods ----------------------------------------------------------------------------------

CastResult<Counter> counter_self(ScriptValue v) { return cast_counter(v); }
CastResult<State> state_self(ScriptValue v) { return cast_state(v); }

template <auto Self>
Result<ScriptValue> read_method(const CallContext& ctx, Arguments& args, std::string_view name) {
  auto self = require_positional<Self>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  return contextual(ctx, args.span, name);
}

Result<ScriptValue> counter_get(EngineContext&, const CallContext& ctx, Arguments& args) {
  return read_method<&counter_self>(ctx, args, "counter.get");
}
Result<ScriptValue> counter_final(EngineContext&, const CallContext& ctx, Arguments& args) {
  return read_method<&counter_self>(ctx, args, "counter.final");
}
Result<ScriptValue> counter_at(EngineContext&, const CallContext& ctx, Arguments& args) {
  auto self = require_positional<&counter_self>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  auto selector = require_positional<&cast_any>(args, "selector");
  if (!selector) return std::unexpected(std::move(selector.error()));
  return contextual(ctx, args.span, "counter.at");
}
Result<ScriptValue> counter_display(EngineContext&, const CallContext& ctx, Arguments& args) {
  auto self = require_positional<&counter_self>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  auto numbering = take_positional<&cast_any>(args);
  if (!numbering) return std::unexpected(std::move(numbering.error()));
  auto both = take_named<&cast_bool>(args, "both");
  if (!both) return std::unexpected(std::move(both.error()));
  return contextual(ctx, args.span, "counter.display");
}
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
  auto update = require_positional<&cast_counter_update>(args, "update");
  if (!update) return std::unexpected(std::move(update.error()));
  return update_content("counter-update", self->key, std::move(*update), args.span);
}

Result<ScriptValue> state_get(EngineContext&, const CallContext& ctx, Arguments& args) {
  return read_method<&state_self>(ctx, args, "state.get");
}
Result<ScriptValue> state_final(EngineContext&, const CallContext& ctx, Arguments& args) {
  return read_method<&state_self>(ctx, args, "state.final");
}
Result<ScriptValue> state_at(EngineContext&, const CallContext& ctx, Arguments& args) {
  auto self = require_positional<&state_self>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  auto selector = require_positional<&cast_any>(args, "selector");
  if (!selector) return std::unexpected(std::move(selector.error()));
  return contextual(ctx, args.span, "state.at");
}
Result<ScriptValue> state_update(EngineContext&, const CallContext&, Arguments& args) {
  auto self = require_positional<&state_self>(args, "self");
  if (!self) return std::unexpected(std::move(self.error()));
  auto update = require_positional<&cast_any>(args, "update");
  if (!update) return std::unexpected(std::move(update.error()));
  return update_content("state-update", ScriptValue(self->key), std::move(*update), args.span);
}

template <std::string_view const& Owner, std::string_view const& Name>
ParameterList params_of() {
  auto p = function_params(Owner, Name);
  return p ? *p : ParameterList{};
}
constexpr std::string_view kCounterOwner = "type:counter", kStateOwner = "type:state", kCtor = "ctor";
constexpr std::string_view kGet = "get", kAt = "at", kFinal = "final", kDisplay = "display", kStep = "step",
                           kUpdate = "update", kCounterName = "counter", kStateName = "state";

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
                                        .docs = "Updates the value of the state.",
                                        .params = &params_of<kStateOwner, kUpdate>};
const NativeFunctionRecord kCounterConstructor{.call = &counter_construct, .name = "counter", .title = "Construct",
                                               .docs = "Create a new counter identified by a key.",
                                               .params = &params_of<kCtor, kCounterName>};
const NativeFunctionRecord kStateConstructor{.call = &state_construct, .name = "state", .title = "Construct",
                                             .docs = "Create a new state identified by a key.",
                                             .params = &params_of<kCtor, kStateName>};

// The methods in the catalogue's order of their types' scopes.
Scope build_counter_scope() {
  Scope s = library_scope_new();
  for (const NativeFunctionRecord* r : {&kCounterGet, &kCounterDisplay, &kCounterAt, &kCounterFinal,
                                        &kCounterStep, &kCounterUpdate})
    scope_define_native_function(s, *r);
  return s;
}
Scope build_state_scope() {
  Scope s = library_scope_new();
  for (const NativeFunctionRecord* r : {&kStateGet, &kStateAt, &kStateFinal, &kStateUpdate})
    scope_define_native_function(s, *r);
  return s;
}

AcceptedInput counter_key_input() {
  return accepted_union({kind(K::Str), kind(K::Label), kind(K::Function), lib(LibraryType::Location),
                         lib(LibraryType::Selector)});
}

}  // namespace

ScriptValue counter_into_value(Counter c) {
  return ScriptValue(DynamicValue{std::make_shared<const CounterPayload>(std::move(c))});
}
ScriptValue state_into_value(State s) {
  return ScriptValue(DynamicValue{std::make_shared<const StatePayload>(std::move(s))});
}

CastResult<Counter> cast_counter(const ScriptValue& v) {
  if (auto p = dynamic_payload_of<CounterPayload>(v, kCounterTypeIdentity)) return p->get();
  return std::unexpected(cast_mismatch_error(lib(LibraryType::Counter), v));
}
CastResult<State> cast_state(const ScriptValue& v) {
  if (auto p = dynamic_payload_of<StatePayload>(v, kStateTypeIdentity)) return p->get();
  return std::unexpected(cast_mismatch_error(lib(LibraryType::State), v));
}

CastResult<ScriptValue> cast_counter_arg(ScriptValue v) {
  if (v.is<Str>() || v.is<Symbol>()) return ScriptValue(*cast_str(v));
  if (v.is<Label>()) return v;
  if (v.is<Function>() || v.is<TypeRef>()) {
    auto f = cast_function(std::move(v));
    if (!f) return std::unexpected(std::move(f.error()));
    if (!f->element()) return std::unexpected(HintedMessage{Str("expected element"), {}});
    return ScriptValue(std::move(*f));
  }
  // Locations and selectors are no values yet.
  return std::unexpected(cast_mismatch_error(counter_key_input(), v));
}

CastResult<Array> cast_counter_state(ScriptValue v) {
  Array out;
  if (v.is<std::int64_t>()) {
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

void install_counter_state_bindings() {
  static std::once_flag once;
  std::call_once(once, [] {
    set_library_type_parts(LibraryType::Counter, &scope_once<&build_counter_scope>, [] { return &kCounterConstructor; });
    set_library_type_parts(LibraryType::State, &scope_once<&build_state_scope>, [] { return &kStateConstructor; });
  });
}

}  // namespace setmark
