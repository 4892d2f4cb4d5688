// The evaluator of code and markup: the state of one evaluation, the three entry points
// (module, string, closure call) and the evaluators of every expression kind.
#pragma once
#include <utility>
#include <optional>
#include <string_view>

#include "library/foundations/context.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/scope.hpp"
#include "library/foundations/value.hpp"
#include "realize/environment.hpp"
#include "realize/memo.hpp"
#include "realize/sink.hpp"
#include "syntax/ast.hpp"
#include "syntax/source.hpp"

namespace setmark {

// A pending break, continue or return.
struct FlowSignal {
  enum class Kind : std::uint8_t { Break, Continue, Return };
  Kind kind = Kind::Break;
  Span span;
  std::optional<ScriptValue> value;  // Return
  bool conditional = false;          // Return: passed out of an if/else or a loop
};

// The state of one evaluation: a module body, a string or a closure call.
class Evaluator {
 public:
  Evaluator(const EngineContext& engine, const CallContext& context, ScopeStack scopes, Span root);
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  std::optional<FlowSignal> pending_flow;
  ScopeStack scopes;
  EngineContext engine;
  const CallContext* context;
  std::optional<Span> traced_span;

  // The module's own markup: its top-level pieces are memoised one by one.
  bool memoise_pieces = false;

  EngineSink& sink() { return *sink_; }
  // Warnings go to `s` from now on; gives the sink they went to.
  EngineSink* swap_sink(EngineSink* s) { return std::exchange(sink_, s); }
  void warn(SourceDiagnostic warning) { sink_->add_warning(std::move(warning)); }
  void warn(Span span, std::string_view message) { warn(SourceDiagnostic::warning(span, message)); }

 private:
  std::optional<WarningOnlySink> own_sink_;
  EngineSink* sink_ = nullptr;
};

// The entry points.
// Evaluates a parsed file into a module named by the file's stem. The route must not
// hold the file (the import machinery reports "cyclic import" first).
Result<Module> eval_module_source(EngineContext& engine, const Source& source);
// Evaluates text as code, markup or math, with `scope` between the text's own
// definitions and the library. Every node carries `span`.
Result<ScriptValue> eval_string(EngineContext& engine, std::string_view text, Span span,
                                EvalMode mode, const Scope& scope);
// Calls a closure with its arguments (the routine table's closure slot).
Result<ScriptValue> call_closure(EngineContext& engine, const Function& func, const Closure& closure,
                                 const CallContext& context, Arguments args);
// The closure bodies evaluated so far in this process (calls the memo did not answer).
std::uint64_t closure_bodies_run();
// The routine table with the two evaluation slots filled.
const EngineRoutines& eval_routines();
// Evaluates the environment's main file with an empty route; warnings go to `sink`.
Result<Module> eval_main_module(const CompileEnvironment& env, EngineSink& sink, Span traced = Span::detached());
// A closure call without memoisation (the body of `call_closure`).
Result<ScriptValue> run_closure(EngineContext& caller, const Function& func, const Closure& closure,
                                const CallContext& context, Arguments args);
// The captured scope of a closure or context expression written at `node`.
Scope collect_captures(const ScopeStack& outer, const SyntaxNode& node, EntryKind kind);
// The error of a break, continue or return that reached the top of a module or string.
SourceDiagnostic flow_signal_forbidden_error(const FlowSignal& signal);

// Expressions.
Result<ScriptValue> eval_expr(Evaluator& ev, AstExpr expr);
Result<ScriptValue> eval_ident(Evaluator& ev, const SyntaxNode& ident);
Result<ScriptValue> eval_code_block(Evaluator& ev, const SyntaxNode& block);
Result<Content> eval_content_block(Evaluator& ev, const SyntaxNode& block);
// The expressions of a code node, evaluated in order and joined.
Result<ScriptValue> eval_code_sequence(Evaluator& ev, AstChildrenIter& cursor);
Result<ScriptValue> eval_array(Evaluator& ev, const SyntaxNode& node);
Result<ScriptValue> eval_dict(Evaluator& ev, const SyntaxNode& node);
Result<ScriptValue> eval_field_access(Evaluator& ev, const SyntaxNode& node);
// A field of a value; failures are plain messages.
std::expected<ScriptValue, Str> field_of_value(Evaluator* ev, const ScriptValue& value,
                                               std::string_view field, Span span);
Result<ScriptValue> eval_unary(Evaluator& ev, const SyntaxNode& node);
Result<ScriptValue> eval_binary(Evaluator& ev, const SyntaxNode& node);
Result<ScriptValue> eval_conditional(Evaluator& ev, const SyntaxNode& node);
Result<ScriptValue> eval_while_loop(Evaluator& ev, const SyntaxNode& node);
Result<ScriptValue> eval_for_loop(Evaluator& ev, const SyntaxNode& node);
Result<ScriptValue> eval_func_return(Evaluator& ev, const SyntaxNode& node);
Result<ScriptValue> eval_let_binding(Evaluator& ev, const SyntaxNode& node);
Result<ScriptValue> eval_destruct_assignment(Evaluator& ev, const SyntaxNode& node);
Result<ScriptValue> eval_func_call(Evaluator& ev, const SyntaxNode& node);
Result<Arguments> eval_call_arguments(Evaluator& ev, const SyntaxNode& args);
Result<ScriptValue> eval_closure(Evaluator& ev, const SyntaxNode& node);
Result<ScriptValue> eval_contextual(Evaluator& ev, const SyntaxNode& node);
Result<ScriptValue> eval_module_import(Evaluator& ev, const SyntaxNode& node);
Result<ScriptValue> eval_module_include(Evaluator& ev, const SyntaxNode& node);
Result<Content> eval_markup(Evaluator& ev, AstChildrenIter& cursor);
Result<ScriptValue> eval_markup_expr(Evaluator& ev, AstExpr expr);
Result<ScriptValue> eval_math_expr(Evaluator& ev, AstExpr expr);

// Places and bindings.
Result<ScriptValue*> eval_place(Evaluator& ev, AstExpr expr);
Result<Dictionary*> access_dict_of_field(Evaluator& ev, const SyntaxNode& field_access);
Result<ScriptValue> call_in_place_method(ScriptValue& target, std::string_view method, Arguments args, Span span);
Result<ScriptValue*> call_accessor_method(ScriptValue& target, std::string_view method, Arguments args, Span span);
void bind_variable(Evaluator& ev, const SyntaxNode& ident, ScopeEntry entry);
void trace_value(Evaluator& ev, const ScriptValue& value);
Result<void> destructure_define(Evaluator& ev, AstPattern pattern, ScriptValue value);
Result<void> destructure_assign(Evaluator& ev, AstPattern pattern, ScriptValue value);
SourceDiagnostic destructure_count_error(const SyntaxNode& pattern, std::size_t len);

// Diagnostics.
DiagnosticList message_error_at_span(Span span, std::string_view message);
// The error alone, without the hints that message_error_at_span adds.
DiagnosticList plain_error_at_span(Span span, std::string_view message);
DiagnosticList trace_call_errors(DiagnosticList errors, Tracepoint point, Span call_span,
                                 const CompileEnvironment* env);
std::optional<std::pair<std::size_t, std::size_t>> span_byte_range(const CompileEnvironment* env, Span span);

// Imports. A file is evaluated at most this many levels deep (the main file is level 1;
// calls count as levels too): deeper imports fail with "maximum import depth exceeded".
inline constexpr std::size_t kMaxImportDepth = 64;
Result<Module> load_import_target(EngineContext& engine, std::string_view text, Span span);
Result<Module> load_module_file(EngineContext& engine, FileId id, Span span);

}  // namespace setmark
