// Conditionals, loops and returns.
#include <fmt/format.h>

#include "eval/evaluator.hpp"
#include "library/foundations/accepted_input.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/dict.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/str.hpp"
#include "library/foundations/type_record.hpp"
#include "utils/timing.hpp"

namespace setmark {

using K = SyntaxKind;
using E = AstExprKind;

namespace {

// There is no truthiness here: a condition that yields 0, an empty string or none is a cast error
// at the condition's span, not false.
Result<bool> eval_bool(Evaluator& ev, AstExpr cond) {
  auto v = eval_expr(ev, cond);
  if (!v) return std::unexpected(std::move(v.error()));
  if (!v->is<bool>())
    return std::unexpected(hinted_message_to_error(
        cond.node->span(), cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Bool), *v)));
  return v->as<bool>();
}

// The old output is moved into join_values and replaced by the result. When the join fails, output
// is left moved-from, so a caller must return the error and not read it again. Deprecation
// warnings raised while joining go to the evaluator's sink at the given span.
Result<void> join_body(Evaluator& ev, ScriptValue& output, ScriptValue value, Span span) {
  SinkWarningReporter reporter(ev.sink(), span);
  ReporterDeprecationSink dep(reporter);
  auto j = join_values(std::move(output), std::move(value), dep);
  if (!j) return std::unexpected(message_error_at_span(span, j.error().message.view()));
  output = std::move(*j);
  return {};
}

// Only a pending return carries the flag. eval_func_return creates it as false, and the
// conditional or loop around it sets it once its body has run; break and continue are left as they
// are.
void mark_conditional(Evaluator& ev) {
  if (ev.pending_flow && ev.pending_flow->kind == FlowSignal::Kind::Return) ev.pending_flow->conditional = true;
}

// Whether the pending signal ends the loop (break and return do; continue is cleared).
bool handle_loop_signal(Evaluator& ev) {
  // Break and continue are used up here, so an enclosing loop does not see them. A return stays
  // pending and so ends the enclosing loops in turn.
  if (!ev.pending_flow) return false;
  switch (ev.pending_flow->kind) {
    case FlowSignal::Kind::Continue: ev.pending_flow.reset(); return false;
    case FlowSignal::Kind::Break: ev.pending_flow.reset(); return true;
    case FlowSignal::Kind::Return: return true;
  }
  return false;
}

// Ends a loop's hold on the signal. One that was pending before the loop wins over one raised
// inside it; if there was none, a return from the body stays pending. Whichever return is left is
// then marked as conditional.
void restore(Evaluator& ev, std::optional<FlowSignal> saved) {
  if (saved) ev.pending_flow = std::move(saved);
  mark_conditional(ev);
}

// True when no identifier that could change between passes occurs below the node: `1 < 2` is
// constant, `x < 2` is not. A leaf without children counts as constant unless it is an identifier.
bool is_loop_constant(const SyntaxNode& n) {
  if (auto e = ast_expr_from_node(n)) {
    switch (e->kind) {
      case E::Ident: case E::MathIdent: return false;
      // Only the target is examined. The field name is an identifier too, and visiting it would
      // make every field access look variable.
      case E::FieldAccess: return is_loop_constant(*ast_first_expr(n).node);
      case E::FuncCall:
        return is_loop_constant(*ast_first_expr(n).node) && is_loop_constant(ast_call_args(n));
      default: break;
    }
  }
  for (const SyntaxNode& c : n.children())
    if (!is_loop_constant(c)) return false;
  return true;
}

// A purely syntactic search at any depth: a break inside a nested loop also counts. It can
// therefore answer true for a body that does not leave this loop, in which case the pass limit in
// eval_while_loop still ends it.
bool can_leave_loop(const SyntaxNode& n) {
  if (n.is_leaf() && (n.kind() == K::Break || n.kind() == K::Return)) return true;
  for (const SyntaxNode& c : n.children())
    if (can_leave_loop(c)) return true;
  return false;
}

}  // namespace

Result<ScriptValue> eval_conditional(Evaluator& ev, const SyntaxNode& node) {
  auto cond = eval_bool(ev, ast_first_expr(node));
  if (!cond) return std::unexpected(std::move(cond.error()));
  // With a false condition and no else branch this none is the result.
  Result<ScriptValue> out = ScriptValue::none();
  if (*cond) out = eval_expr(ev, ast_conditional_if_body(node));
  else if (auto else_body = ast_conditional_else_body(node)) out = eval_expr(ev, *else_body);
  if (!out) return out;
  // Must come after the branch has run, since the return to be marked is raised there.
  mark_conditional(ev);
  return out;
}

Result<ScriptValue> eval_while_loop(Evaluator& ev, const SyntaxNode& node) {
  TimedScope timing("while loop", node.span(), TimingDetail::Full);
  std::optional<FlowSignal> saved = std::move(ev.pending_flow);
  // Moving from an optional leaves it engaged, so it has to be reset. Otherwise handle_loop_signal
  // would take the leftover for a signal of the first pass.
  ev.pending_flow.reset();
  ScriptValue output = ScriptValue::none();
  AstExpr cond = ast_first_expr(node);
  AstExpr body = ast_last_expr(node);
  std::size_t count = 0;
  while (true) {
    auto b = eval_bool(ev, cond);
    if (!b) return std::unexpected(std::move(b.error()));
    if (!*b) break;
    // Asked once, after the condition has come out true and before the body runs. `while 1 < 2`
    // with no break or return fails at once, while a constant false condition simply ends the loop
    // above.
    if (count == 0 && is_loop_constant(*cond.node) && !can_leave_loop(*body.node))
      return std::unexpected(wrap_single_diagnostic(SourceDiagnostic::error(cond.node->span(), "condition is always true")));
    // The count is of finished passes, so 10000 bodies may run (counts 0 to 9999) and the error
    // comes when the condition is true once more. A condition that turns false at that point ends
    // the loop normally.
    if (count > 9999)
      return std::unexpected(wrap_single_diagnostic(SourceDiagnostic::error(node.span(), "loop seems to be infinite")));
    auto v = eval_expr(ev, body);
    if (!v) return v;
    // Joined before the signal is looked at, so what a body produced ahead of its break, continue
    // or return is kept.
    if (auto j = join_body(ev, output, std::move(*v), body.node->span()); !j) return std::unexpected(std::move(j.error()));
    if (handle_loop_signal(ev)) break;
    ++count;
  }
  restore(ev, std::move(saved));
  return output;
}

Result<ScriptValue> eval_for_loop(Evaluator& ev, const SyntaxNode& node) {
  TimedScope timing("for loop", node.span(), TimingDetail::Full);
  std::optional<FlowSignal> saved = std::move(ev.pending_flow);
  ev.pending_flow.reset();
  ScriptValue output = ScriptValue::none();
  AstPattern pattern = ast_first_pattern(node);
  AstExpr iterable_expr = ast_for_iterable(node);
  AstExpr body = ast_last_expr(node);
  auto iterable = eval_expr(ev, iterable_expr);
  if (!iterable) return iterable;

  bool text_like = iterable->is<Str>() || iterable->is<Bytes>();
  // Tested ahead of the general check so that strings and bytes, which can be looped over, get a
  // message about the pattern instead of one about the iterable.
  if (text_like && pattern.tag == AstPattern::kDestructuring) {
    return std::unexpected(wrap_single_diagnostic(SourceDiagnostic::error(
        pattern.node->span(), fmt::format("cannot destructure values of {}", value_type_long_name(*iterable)))));
  }
  bool allowed = iterable->is<Array>() || iterable->is<Dictionary>() ||
                 (text_like && (pattern.is_expr() || pattern.tag == AstPattern::kPlaceholder));
  if (!allowed) {
    return std::unexpected(wrap_single_diagnostic(SourceDiagnostic::error(
        iterable_expr.node->span(), fmt::format("cannot loop over {}", value_type_long_name(*iterable)))));
  }

  // One scope serves all passes; step defines the pattern's names in it anew for each item.
  ev.scopes.enter();
  // Runs one pass and answers whether the loop should stop.
  auto step = [&](ScriptValue item) -> Result<bool> {
    if (auto r = destructure_define(ev, pattern, std::move(item)); !r) return std::unexpected(std::move(r.error()));
    auto v = eval_expr(ev, body);
    if (!v) return std::unexpected(std::move(v.error()));
    if (auto j = join_body(ev, output, std::move(*v), body.node->span()); !j) return std::unexpected(std::move(j.error()));
    return handle_loop_signal(ev);
  };
  // The items are the loop's own: each is moved into its step.
  auto run = [&](auto&& items) -> Result<void> {
    for (ScriptValue& item : items) {
      auto stop = step(std::move(item));
      if (!stop) return std::unexpected(std::move(stop.error()));
      if (*stop) break;
    }
    return {};
  };

  Result<void> done;
  if (iterable->is<Array>()) {
    // Moved out, not copied, because a copy would itself be a second holder and the uniqueness
    // test below would fail.
    Array items = std::move(iterable->as_mut<Array>());
    if (items.is_unique()) {
      // No one else sees these items: they are taken from the array itself.
      done = run(items.as_mut_span());
    } else {
      // A copy, so that a body changing the array it came from finds that array unshared.
      std::vector<ScriptValue> list(items.begin(), items.end());
      // Lets go of the shared array before the body runs. Holding it through the loop would undo
      // the point of the copy.
      items = Array();
      done = run(std::move(list));
    }
  } else if (iterable->is<Dictionary>()) {
    std::vector<ScriptValue> list;
    // Each entry becomes a key and value pair, so a pattern such as `(k, v)` takes it apart like
    // any array.
    for (const DictEntry& e : iterable->as<Dictionary>())
      list.push_back(dict_entry_pair_array(e.key, e.value));
    done = run(std::move(list));
  } else if (iterable->is<Str>()) {
    std::vector<ScriptValue> list;
    for (const ScriptValue& c : str_clusters(iterable->as<Str>().view())) list.push_back(c);
    done = run(std::move(list));
  } else {
    std::vector<ScriptValue> list;
    // The unsigned type keeps each item between 0 and 255: byte 0xFF gives 255, not -1.
    for (unsigned char b : iterable->as<Bytes>().view()) list.push_back(ScriptValue(std::int64_t(b)));
    done = run(std::move(list));
  }
  if (!done) return std::unexpected(std::move(done.error()));
  ev.scopes.exit();
  restore(ev, std::move(saved));
  return output;
}

// Nothing is unwound here. The return is recorded as a pending signal, none is handed back, and
// the evaluators further out stop when they see the signal. Without a body the value stays unset,
// which keeps a bare return apart from one that returns none.
Result<ScriptValue> eval_func_return(Evaluator& ev, const SyntaxNode& node) {
  std::optional<ScriptValue> value;
  if (auto body = ast_last_expr_opt(node)) {
    auto v = eval_expr(ev, *body);
    if (!v) return v;
    value = std::move(*v);
  }
  // The first signal wins: if evaluating the returned expression already raised one, it is kept
  // and this return is dropped.
  if (!ev.pending_flow) ev.pending_flow = FlowSignal{FlowSignal::Kind::Return, node.span(), std::move(value), false};
  return ScriptValue::none();
}

}  // namespace setmark
