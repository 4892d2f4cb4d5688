// Unary and binary operators, and the assignment operators.
#include "eval/evaluator.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/dict.hpp"
#include "library/foundations/ops.hpp"

namespace setmark {

using Op = AstBinaryOp;

// The operand is evaluated first and its own error is returned as it stands. An error from the
// operator itself carries no position, so it is placed at the whole unary expression.
Result<ScriptValue> eval_unary(Evaluator& ev, const SyntaxNode& node) {
  auto v = eval_expr(ev, ast_last_expr(node));
  if (!v) return v;
  ValueResult r;
  switch (ast_unary_op(node)) {
    case AstUnaryOp::Pos: r = pos_value(std::move(*v)); break;
    case AstUnaryOp::Neg: r = neg_value(std::move(*v)); break;
    case AstUnaryOp::Not: r = not_value(std::move(*v)); break;
  }
  if (!r) return std::unexpected(hinted_message_to_error(node.span(), std::move(r.error())));
  return std::move(*r);
}

namespace {

// Serves the operators whose value functions take no deprecation sink. The left operand is
// evaluated before the right, and op is used just for the short-circuit tests, while f does the
// actual work.
template <class F>
Result<ScriptValue> eval_plain(Evaluator& ev, const SyntaxNode& node, Op op, F&& f) {
  auto left = eval_expr(ev, ast_first_expr(node));
  if (!left) return left;
  // `false and x` returns false and `true or x` returns true without evaluating x, so an error or
  // side effect in x does not happen. A left operand that is not a boolean falls through, and f
  // then judges both values.
  if (op == Op::And && left->is<bool>() && !left->as<bool>()) return left;
  if (op == Op::Or && left->is<bool>() && left->as<bool>()) return left;
  auto right = eval_expr(ev, ast_last_expr(node));
  if (!right) return right;
  ValueResult r = f(std::move(*left), std::move(*right));
  if (!r) return std::unexpected(hinted_message_to_error(node.span(), std::move(r.error())));
  return std::move(*r);
}

// Like eval_plain without the short circuit, for operators that may report a deprecation. Both
// operands must evaluate before f runs.
template <class F>
Result<ScriptValue> eval_reporting(Evaluator& ev, const SyntaxNode& node, F&& f) {
  auto left = eval_expr(ev, ast_first_expr(node));
  if (!left) return left;
  auto right = eval_expr(ev, ast_last_expr(node));
  if (!right) return right;
  // The warnings point at the whole binary expression. The reporter is declared before the sink
  // built over it, so it is also destroyed after it.
  SinkWarningReporter reporter(ev.sink(), node.span());
  ReporterDeprecationSink dep(reporter);
  ValueResult r = f(std::move(*left), std::move(*right), dep);
  if (!r) return std::unexpected(hinted_message_to_error(node.span(), std::move(r.error())));
  return std::move(*r);
}

// The right side is evaluated before the target is resolved, so no script code from it runs while
// a pointer to the target is held. If both sides fail, the error of the right side is the one
// returned.
Result<ScriptValue> eval_assignment(Evaluator& ev, const SyntaxNode& node, Op op) {
  auto right = eval_expr(ev, ast_last_expr(node));
  if (!right) return right;
  AstExpr lhs = ast_first_expr(node);
  // Plain `=` on a field needs no old value, so it inserts under the field's name in the
  // dictionary. A compound `d.x += 1` has to read first and goes through eval_place below.
  if (op == Op::Assign && lhs.kind == AstExprKind::FieldAccess) {
    auto dict = access_dict_of_field(ev, *lhs.node);
    if (!dict) return std::unexpected(std::move(dict.error()));
    dict_insert(**dict, Str(ast_ident_text(ast_field_access_field(*lhs.node))), std::move(*right));
    return ScriptValue::none();
  }
  auto place = eval_place(ev, lhs);
  if (!place) return std::unexpected(std::move(place.error()));
  // Moving the old value out lets the operator consume it. With x holding 3, `x += 4` leaves none
  // in the slot for a moment, adds 3 and 4, and stores 7.
  ScriptValue old = std::exchange(**place, ScriptValue::none());
  ValueResult r;
  std::vector<SourceDiagnostic> buffered;
  switch (op) {
    case Op::Assign: r = std::move(*right); break;
    case Op::SubAssign: r = sub_values(std::move(old), std::move(*right)); break;
    case Op::MulAssign: r = mul_values(std::move(old), std::move(*right)); break;
    case Op::DivAssign: r = div_values(std::move(old), std::move(*right)); break;
    case Op::AddAssign: {
      // Addition is the one assignment operator here that takes a deprecation sink. Its warnings
      // collect in the buffer instead of going straight to the evaluator.
      WarningCollector collector(buffered, node.span());
      ReporterDeprecationSink dep(collector);
      r = add_values(std::move(old), std::move(*right), dep);
      break;
    }
    default: break;
  }
  if (!r) return std::unexpected(hinted_message_to_error(node.span(), std::move(r.error())));
  **place = std::move(*r);
  // Warnings are passed on after the result is stored. A failed addition has returned by now, so
  // its buffered warnings are not emitted.
  for (auto& w : buffered) ev.warn(std::move(w));
  return ScriptValue::none();
}

}  // namespace

Result<ScriptValue> eval_binary(Evaluator& ev, const SyntaxNode& node) {
  Op op = ast_binary_op(node);
  // Add, the equality tests and the membership tests go through eval_reporting, the rest of the
  // value operators through eval_plain. An operator that gains or loses a deprecation sink has to
  // change helper as well.
  switch (op) {
    case Op::Add: return eval_reporting(ev, node, [](ScriptValue&& a, ScriptValue&& b, DeprecationSink& s) { return add_values(std::move(a), std::move(b), s); });
    case Op::Sub: return eval_plain(ev, node, op, [](ScriptValue&& a, ScriptValue&& b) { return sub_values(std::move(a), std::move(b)); });
    case Op::Mul: return eval_plain(ev, node, op, [](ScriptValue&& a, ScriptValue&& b) { return mul_values(std::move(a), std::move(b)); });
    case Op::Div: return eval_plain(ev, node, op, [](ScriptValue&& a, ScriptValue&& b) { return div_values(std::move(a), std::move(b)); });
    case Op::And: return eval_plain(ev, node, op, [](ScriptValue&& a, ScriptValue&& b) { return and_values(std::move(a), std::move(b)); });
    case Op::Or: return eval_plain(ev, node, op, [](ScriptValue&& a, ScriptValue&& b) { return or_values(std::move(a), std::move(b)); });
    case Op::Eq: return eval_reporting(ev, node, [](ScriptValue&& a, ScriptValue&& b, DeprecationSink& s) { return eq_values_to_value(std::move(a), std::move(b), s); });
    case Op::Neq: return eval_reporting(ev, node, [](ScriptValue&& a, ScriptValue&& b, DeprecationSink& s) { return neq_values_to_value(std::move(a), std::move(b), s); });
    case Op::Lt: return eval_plain(ev, node, op, [](ScriptValue&& a, ScriptValue&& b) { return lt_values(std::move(a), std::move(b)); });
    case Op::Leq: return eval_plain(ev, node, op, [](ScriptValue&& a, ScriptValue&& b) { return le_values(std::move(a), std::move(b)); });
    case Op::Gt: return eval_plain(ev, node, op, [](ScriptValue&& a, ScriptValue&& b) { return gt_values(std::move(a), std::move(b)); });
    case Op::Geq: return eval_plain(ev, node, op, [](ScriptValue&& a, ScriptValue&& b) { return ge_values(std::move(a), std::move(b)); });
    case Op::In: return eval_reporting(ev, node, [](ScriptValue&& a, ScriptValue&& b, DeprecationSink& s) { return in_values(std::move(a), std::move(b), s); });
    case Op::NotIn: return eval_reporting(ev, node, [](ScriptValue&& a, ScriptValue&& b, DeprecationSink& s) { return not_in_values(std::move(a), std::move(b), s); });
    // An assignment needs its left side as a place to write to, so it must not go through the
    // helpers that evaluate both sides to values.
    case Op::Assign: case Op::AddAssign: case Op::SubAssign: case Op::MulAssign: case Op::DivAssign:
      return eval_assignment(ev, node, op);
  }
  return ScriptValue::none();
}

}  // namespace setmark
