// The three entry points of the evaluator, each memoised: module evaluation, string
// evaluation and the closure call.
#include <algorithm>
#include <array>
#include <atomic>

#include <fmt/format.h>

#include "eval/rules.hpp"
#include "eval/evaluator.hpp"
#include "eval/markup_elements.hpp"
#include "library/foundations/args.hpp"
#include "library/foundations/cast.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/str.hpp"
#include "library/introspection/introspector.hpp"
#include "realize/memo_call.hpp"
#include "realize/route.hpp"
#include "utils/utf8.hpp"
#include "syntax/file.hpp"
#include "syntax/parser.hpp"
#include "utils/fatal.hpp"
#include "utils/hash.hpp"
#include "utils/timing.hpp"

namespace setmark {

Evaluator::Evaluator(const EngineContext& engine_, const CallContext& context_, ScopeStack scopes_, Span root)
    : scopes(std::move(scopes_)), engine(engine_), context(&context_) {
  if (auto* s = dynamic_cast<EngineSink*>(engine.sink)) {
    sink_ = s;
  } else {
    static DiagnosticSink discard;
    own_sink_.emplace(engine.sink ? *engine.sink : static_cast<WarningSink&>(discard));
    sink_ = &*own_sink_;
  }
  if (auto id = root.id()) traced_span = traced_span_for(engine.world, engine.traced, *id);
}

SourceDiagnostic flow_signal_forbidden_error(const FlowSignal& signal) {
  switch (signal.kind) {
    case FlowSignal::Kind::Break: return SourceDiagnostic::error(signal.span, "cannot break outside of loop");
    case FlowSignal::Kind::Continue: return SourceDiagnostic::error(signal.span, "cannot continue outside of loop");
    case FlowSignal::Kind::Return: break;
  }
  return SourceDiagnostic::error(signal.span, "cannot return outside of function");
}

namespace {

DiagnosticList syntax_errors(const SyntaxNode& root) {
  DiagnosticList out;
  for (SyntaxErrorRecord& e : syntax_node_errors(root)) {
    SourceDiagnostic d = SourceDiagnostic::error(e.span, e.message.view());
    d.hints = e.hints;
    out.push_back(std::move(d));
  }
  return out;
}

// The caller's sink as an engine sink (wrapping a plain warning sink).
struct CallerSink {
  explicit CallerSink(WarningSink* s) {
    if (auto* e = dynamic_cast<EngineSink*>(s)) sink = e;
    else if (s) {
      wrapper.emplace(*s);
      sink = &*wrapper;
    } else {
      sink = &discard;
    }
  }
  EngineSink* sink = nullptr;
  std::optional<WarningOnlySink> wrapper;
  DiagnosticSink discard;
};

std::string file_stem(FileId id) {
  const RootedPath& path = file_id_rooted_path(id);
  auto comps = path.components();
  if (comps.empty()) return "";
  std::string_view last = comps.back();
  auto dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return utf8::lossy(last);
  return utf8::lossy(last.substr(0, dot));
}

MemoCache<Result<Module>>& module_cache() {
  static MemoCache<Result<Module>> c;
  return c;
}
MemoCache<Result<ScriptValue>>& string_cache() {
  static MemoCache<Result<ScriptValue>> c;
  return c;
}

const CallContext& no_context() {
  static const CallContext c{};
  return c;
}

Result<Module> eval_module_uncached(EngineContext& engine, const Source& source) {
  if (route_contains(engine.route, source.id()))
    throw FatalError(fmt::format("Tried to cyclicly evaluate {}", repr_str(file_id_rooted_path(source.id()).as_str())));
  EngineContext inner = engine;
  inner.introspector = &unrecorded_empty_introspector();
  Route route = route_for_file(engine.route, source.id());
  inner.route = route;
  ScopeStack scopes(inner.world->standard_library());
  Evaluator ev(inner, no_context(), std::move(scopes), source.root().span());
  DiagnosticList errors = syntax_errors(source.root());
  if (!errors.empty() && !ev.traced_span) return std::unexpected(std::move(errors));
  AstChildrenIter cursor(source.root());
  ev.memoise_pieces = true;
  auto content = eval_markup(ev, cursor);
  if (!content) return std::unexpected(std::move(content.error()));
  if (ev.pending_flow) return std::unexpected(wrap_single_diagnostic(flow_signal_forbidden_error(*ev.pending_flow)));
  return module_from_file(Str(file_stem(source.id())), std::move(ev.scopes.top), std::move(*content), source.id());
}

}  // namespace

Result<Module> eval_module_source(EngineContext& engine, const Source& source) {
  if (!engine.world) throw FatalError("module evaluation needs a compile environment");
  TimedScope timing("eval", source.root().span());
  Hasher128 h;
  h.write_u16(source.id());
  h.write_u128(source_text_hash(source));
  u128 key = h.finish();

  CallerSink caller(engine.sink);
  MemoInputs inputs{engine.world, &engine.route, caller.sink, engine.traced};
  if (auto hit = module_cache().lookup(key, inputs)) return std::move(*hit);
  note_memo_miss();

  auto record = std::make_shared<MemoRecord>();
  TrackedEnv env(*engine.world, record.get());
  TrackedSink sink(*caller.sink, record.get());
  EngineContext tracked = engine;
  tracked.world = &env;
  tracked.sink = &sink;
  // Questions reach the caller's route through this copy of it.
  RouteBoundary boundary(&tracked.route, record.get());
  auto result = eval_module_uncached(tracked, source);
  module_cache().insert(key, record, result, inputs);
  return result;
}

Result<ScriptValue> eval_string(EngineContext& engine, std::string_view text, Span span, EvalMode mode,
                                const Scope& scope) {
  if (!engine.world) throw FatalError("string evaluation needs a compile environment");
  Hasher128 h;
  h.write_str(text);
  feed(h, span);
  h.write_u8(std::uint8_t(mode));
  hash_scope(scope, h);
  u128 key = h.finish();
  DiagnosticSink private_sink;
  MemoInputs inputs{engine.world, &engine.route, &private_sink};
  if (auto hit = string_cache().lookup(key, inputs)) return std::move(*hit);
  note_memo_miss();

  auto record = std::make_shared<MemoRecord>();
  TrackedEnv env(*engine.world, record.get());
  auto run = [&]() -> Result<ScriptValue> {
    SyntaxNode root = mode == EvalMode::Code ? parse_code(text) : mode == EvalMode::Markup ? parse_markup(text) : parse_math(text);
    root.set_span_all(span);
    DiagnosticList errors = syntax_errors(root);
    if (!errors.empty()) return std::unexpected(std::move(errors));
    EngineContext inner = engine;
    inner.world = &env;
    inner.introspector = &unrecorded_empty_introspector();
    inner.traced = Span::detached();
    inner.sink = &private_sink;
    RouteBoundary boundary(&inner.route, record.get());
    ScopeStack scopes(env.standard_library());
    scopes.pushed.push_back(scope);
    Evaluator ev(inner, no_context(), std::move(scopes), root.span());
    AstChildrenIter cursor(root);
    Result<ScriptValue> value = ScriptValue::none();
    switch (mode) {
      case EvalMode::Code: value = eval_code_sequence(ev, cursor); break;
      case EvalMode::Markup: {
        auto c = eval_markup(ev, cursor);
        if (!c) return std::unexpected(std::move(c.error()));
        value = ScriptValue(std::move(*c));
        break;
      }
      case EvalMode::Math: {
        auto body = eval_math_expr(ev, AstExpr{AstExprKind::Math, &root});
        if (!body) return body;
        Content equation = content_from_element(EquationElem{false, display_value(std::move(*body))});
        equation.span = span;
        value = ScriptValue(std::move(equation));
        break;
      }
    }
    if (!value) return value;
    if (ev.pending_flow) return std::unexpected(wrap_single_diagnostic(flow_signal_forbidden_error(*ev.pending_flow)));
    return value;
  };
  auto result = run();
  string_cache().insert(key, record, result, inputs);
  return result;
}

namespace {

// What a closure call asked of its call context: the first answer's hash of each kind asked,
// and the hash of them all in the order of the kinds, which a lookup compares.
struct AskedContext {
  std::array<u128, 4> answers{};  // by `ContextAccess::Kind`
  u128 hash = 0;
};

// A closure's result with what it asked of its call context and whether it ran with an
// introspector (without one the library answers as for an empty document, unrecorded).
struct ClosureOutcome {
  Result<ScriptValue> value;
  std::shared_ptr<const AskedContext> context;  // null when nothing was asked
  std::uint8_t asked = 0;  // the kinds asked, one bit each
  bool introspected = false;
};

// The hash of the answers of the kinds in `asked`, in the order of the kinds.
template <class AnswerOf>
u128 answers_hash(std::uint8_t asked, AnswerOf&& answer_of) {
  Hasher128 h;
  h.write_u8(asked);
  for (std::size_t k = 0; k < 4; ++k)
    if (asked & (1u << k)) h.write_u128(answer_of(ContextAccess::Kind(k)));
  return h.finish();
}

std::atomic<std::uint64_t> g_closure_runs{0};

LayoutMemoCache<ClosureOutcome>& closure_cache() {
  static auto* c = new LayoutMemoCache<ClosureOutcome>();
  return *c;
}

// Whether `context` answers every recorded question alike. A question that the caller's own
// tracked context has been asked already is answered from its record; the others are
// answered once per lookup (a running head's entries differ by their location alone).
class ContextAnswers {
 public:
  explicit ContextAnswers(const CallContext& context) : context_(context) {}
  bool hold(const ClosureOutcome& o) { return o.asked == 0 || hash(o.asked) == o.context->hash; }
  // The hash of the answers of the kinds in `asked`, as a result that asked them keeps it.
  u128 hash(std::uint8_t asked) {
    std::optional<u128>& known = by_asked_[asked];
    if (!known) known = answers_hash(asked, [&](ContextAccess::Kind kind) { return answer(kind); });
    return *known;
  }

 private:
  u128 answer(ContextAccess::Kind kind) {
    std::optional<u128>& known = answers_[std::size_t(kind)];
    if (!known) {
      const ContextAccess* first = context_.recorder ? context_.recorder->first(kind) : nullptr;
      known = first ? context_access_hash(*first) : context_answer_hash(context_, kind);
    }
    return *known;
  }
  const CallContext& context_;
  std::array<std::optional<u128>, 4> answers_{};     // by `ContextAccess::Kind`
  std::array<std::optional<u128>, 16> by_asked_{};   // by the kinds asked
};

// The caller's result depends on every question of the call, asked or reused.
void hand_context_over(const ClosureOutcome& o, const CallContext& context) {
  if (!context.recorder) return;
  for (std::size_t k = 0; k < 4; ++k)
    if (o.asked & (1u << k)) context.recorder->record(ContextAccess{ContextAccess::Kind(k), o.context->answers[k]});
}

// The first answer of each kind the recorder was asked, as hashes (a kept result holds no
// styles), with the kinds asked.
std::shared_ptr<const AskedContext> first_answers(const ContextRecorder& recorder, std::uint8_t& asked) {
  if (recorder.calls().empty()) return nullptr;
  auto out = std::make_shared<AskedContext>();
  for (const ContextAccess& a : recorder.calls()) {
    const std::uint8_t bit = std::uint8_t(1u << std::size_t(a.kind));
    if (asked & bit) continue;
    asked |= bit;
    out->answers[std::size_t(a.kind)] = context_access_hash(a);
  }
  out->hash = answers_hash(asked, [&](ContextAccess::Kind kind) { return out->answers[std::size_t(kind)]; });
  return out;
}

}  // namespace

std::uint64_t closure_bodies_run() { return g_closure_runs.load(std::memory_order_relaxed); }

Result<ScriptValue> call_closure(EngineContext& engine, const Function& func, const Closure& closure,
                                 const CallContext& context, Arguments args) {
  // The body sees the caller's location and styles through a tracked context, and the
  // introspector through the memo's tracked one.
  auto run = [&](EngineContext& inner) {
    g_closure_runs.fetch_add(1, std::memory_order_relaxed);
    ContextRecorder recorder;
    CallContext tracked{context.location, context.styles, &recorder};
    Result<ScriptValue> value = run_closure(inner, func, closure, tracked, std::move(args));
    ClosureOutcome outcome{std::move(value), nullptr, 0, inner.introspector != nullptr};
    outcome.context = first_answers(recorder, outcome.asked);
    return outcome;
  };
  if (!engine.world) {
    ClosureOutcome outcome = run(engine);
    hand_context_over(outcome, context);
    return std::move(outcome.value);
  }
  // The function, the closure's own hash and the arguments; the tracked inputs (the
  // environment, the introspector, the call context, the traced span) are questions.
  Hasher128 h;
  Hasher128Ops ops(h);
  hash_function_value(func, ops);
  const Function* inner = &func;
  while (inner->form == Function::Form::With) inner = &inner->with()->inner;
  if (const ClosureRecord* record = inner->form == Function::Form::Closure ? inner->closure() : nullptr;
      record && &record->closure == &closure)
    h.write_u128(closure_cached_hash(*record));
  else
    h.write_u128(closure_cached_hash(ClosureRecord{{}, closure}));
  hash_arguments(args, h);
  const u128 key = h.finish();
  CallerSink caller(engine.sink);
  EngineContext outer = engine;
  outer.sink = caller.sink;
  ContextAnswers answers(context);
  const bool introspected = engine.introspector != nullptr;
  // A result that asked of its context is kept apart under the key by the hash of its answers
  // (a running head's by its page), found by the answers of each set of kinds asked before.
  std::array<u128, 16> answered;
  std::size_t count = 0;
  for (std::uint16_t sets = closure_cache().answer_sets(key), asked = 1; sets >> asked; ++asked)
    if (sets & (1u << asked)) answered[count++] = answers.hash(std::uint8_t(asked));
  auto stored_under = [](const ClosureOutcome& o) -> std::optional<std::pair<u128, std::uint16_t>> {
    if (o.asked == 0) return std::nullopt;
    return std::pair(o.context->hash, std::uint16_t(1u << o.asked));
  };
  ClosureOutcome outcome = memo_call_rekeyed(
      closure_cache(), outer, std::span<const u128>(&key, 1), run,
      [&](const ClosureOutcome&, bool) -> std::optional<u128> { return key; },
      [&](const ClosureOutcome& o) { return o.introspected == introspected && answers.hold(o); }, nullptr,
      MemoPartition<decltype(stored_under)>{std::span<const u128>(answered.data(), count), stored_under});
  hand_context_over(outcome, context);
  return std::move(outcome.value);
}

const EngineRoutines& eval_routines() {
  static const EngineRoutines routines = [] {
    install_markup_elements();
    install_function_hooks();
    return EngineRoutines{&eval_string, &call_closure};
  }();
  return routines;
}

Result<Module> eval_main_module(const CompileEnvironment& env, EngineSink& sink, Span traced) {
  EngineContext engine;
  engine.routines = &eval_routines();
  engine.world = const_cast<CompileEnvironment*>(&env);
  engine.introspector = nullptr;
  engine.traced = traced;
  engine.sink = &sink;
  engine.route = Route{};
  auto source = env.source_file(env.main_file());
  if (!source) return std::unexpected(message_error_at_span(Span::detached(), file_error_message(source.error()).view()));
  return eval_module_source(engine, *source);
}

}  // namespace setmark
