// Let bindings, destructuring and the binding of names.
#include <fmt/format.h>

#include <unordered_set>

#include "eval/evaluator.hpp"
#include "library/foundations/cascade.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/dict.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark {

using K = SyntaxKind;

namespace {

enum class Leaf { Define, Assign };

Result<void> bind_leaf(Evaluator& ev, AstExpr expr, ScriptValue value, Leaf leaf) {
  if (leaf == Leaf::Define) {
    if (expr.kind != AstExprKind::Ident) return std::unexpected(plain_error_at_span(expr.node->span(), "cannot assign to this expression"));
    bind_variable(ev, *expr.node, ScopeEntry::ordinary(std::move(value), expr.node->span()));
    return {};
  }
  auto place = eval_place(ev, expr);
  if (!place) return std::unexpected(std::move(place.error()));
  **place = std::move(value);
  return {};
}

Result<void> destructure(Evaluator& ev, AstPattern pattern, ScriptValue value, Leaf leaf);

Result<void> destructure_array(Evaluator& ev, const SyntaxNode& pattern, const Array& array, Leaf leaf) {
  std::size_t n = array.size(), total = 0;
  for (const SyntaxNode& c : pattern.children())
    if (ast_destructuring_item_from_node(c)) ++total;
  std::size_t i = 0;
  for (const SyntaxNode& c : pattern.children()) {
    auto item = ast_destructuring_item_from_node(c);
    if (!item) continue;
    if (item->tag == AstDestructuringItem::kNamed)
      return std::unexpected(plain_error_at_span(c.span(), "cannot destructure named pattern from an array"));
    if (item->tag == AstDestructuringItem::kSpread) {
      if (n + 1 < total) return std::unexpected(wrap_single_diagnostic(destructure_count_error(pattern, n)));
      std::size_t take = n + 1 - total;
      if (auto binding = ast_first_expr_opt(c)) {
        Array rest;
        for (std::size_t k = i; k < i + take; ++k) rest.push_back(array[k]);
        if (auto r = bind_leaf(ev, *binding, ScriptValue(std::move(rest)), leaf); !r) return r;
      }
      i += take;
      continue;
    }
    if (i >= n) return std::unexpected(wrap_single_diagnostic(destructure_count_error(pattern, n)));
    if (auto r = destructure(ev, *ast_pattern_from_node(c), array[i], leaf); !r) return r;
    ++i;
  }
  if (i < n) return std::unexpected(wrap_single_diagnostic(destructure_count_error(pattern, n)));
  return {};
}

Result<void> destructure_dict(Evaluator& ev, const SyntaxNode& pattern, const Dictionary& dict, Leaf leaf) {
  std::unordered_set<std::string_view> used;
  std::optional<std::optional<AstExpr>> spread;
  for (const SyntaxNode& c : pattern.children()) {
    auto item = ast_destructuring_item_from_node(c);
    if (!item) continue;
    if (item->tag == AstDestructuringItem::kSpread) {
      spread = ast_first_expr_opt(c);
      continue;
    }
    if (item->tag == AstDestructuringItem::kNamed) {
      const SyntaxNode& key = ast_first_ident(c);
      const ScriptValue* v = dict.get(ast_ident_text(key));
      if (!v) return std::unexpected(plain_error_at_span(key.span(), dict_missing_key_error(ast_ident_text(key))));
      if (auto r = destructure(ev, ast_last_pattern(c), *v, leaf); !r) return r;
      used.insert(ast_ident_text(key));
      continue;
    }
    if (item->tag == std::uint8_t(AstExprKind::Ident)) {
      const ScriptValue* v = dict.get(ast_ident_text(c));
      if (!v) return std::unexpected(plain_error_at_span(c.span(), dict_missing_key_error(ast_ident_text(c))));
      if (auto r = bind_leaf(ev, AstExpr{AstExprKind::Ident, &c}, *v, leaf); !r) return r;
      used.insert(ast_ident_text(c));
      continue;
    }
    return std::unexpected(plain_error_at_span(c.span(), "cannot destructure unnamed pattern from dictionary"));
  }
  if (spread && *spread) {
    Dictionary rest = new_empty_dict();
    for (const DictEntry& e : dict)
      if (!used.contains(e.key.view())) dict_insert(rest, e.key, e.value);
    if (auto r = bind_leaf(ev, **spread, ScriptValue(std::move(rest)), leaf); !r) return r;
  }
  return {};
}

Result<void> destructure(Evaluator& ev, AstPattern pattern, ScriptValue value, Leaf leaf) {
  if (pattern.is_expr()) return bind_leaf(ev, AstExpr{AstExprKind(pattern.tag), pattern.node}, std::move(value), leaf);
  switch (pattern.tag) {
    case AstPattern::kPlaceholder: return {};
    case AstPattern::kParenthesized: return destructure(ev, ast_first_pattern(*pattern.node), std::move(value), leaf);
    default: break;
  }
  if (value.is<Array>()) return destructure_array(ev, *pattern.node, value.as<Array>(), leaf);
  if (value.is<Dictionary>()) return destructure_dict(ev, *pattern.node, value.as<Dictionary>(), leaf);
  return std::unexpected(plain_error_at_span(pattern.node->span(), fmt::format("cannot destructure {}", value_type_long_name(value))));
}

}  // namespace

Result<void> destructure_define(Evaluator& ev, AstPattern pattern, ScriptValue value) {
  return destructure(ev, pattern, std::move(value), Leaf::Define);
}
Result<void> destructure_assign(Evaluator& ev, AstPattern pattern, ScriptValue value) {
  return destructure(ev, pattern, std::move(value), Leaf::Assign);
}

SourceDiagnostic destructure_count_error(const SyntaxNode& pattern, std::size_t len) {
  std::size_t p = 0;
  bool spread = false;
  for (const SyntaxNode& c : pattern.children()) {
    auto item = ast_destructuring_item_from_node(c);
    if (!item) continue;
    if (item->tag == AstDestructuringItem::kSpread) spread = true;
    else if (item->tag != AstDestructuringItem::kNamed) ++p;
  }
  std::string expected;
  if (spread) expected = p == 1 ? "at least 1 element" : fmt::format("at least {} elements", p);
  else expected = p == 0 ? "an empty array" : p == 1 ? "a single element" : fmt::format("{} elements", p);
  SourceDiagnostic d = SourceDiagnostic::error(
      pattern.span(), fmt::format("{} elements to destructure", p < len ? "too many" : "not enough"));
  d.with_hint(fmt::format("the provided array has a length of {}, but the pattern expects {}", len, expected));
  return d;
}

void trace_value(Evaluator& ev, const ScriptValue& value) {
  std::optional<Styles> styles;
  if (auto chain = context_styles(*ev.context); chain && *chain) styles = flatten_style_cascade(**chain);
  ev.sink().push_value(value, std::move(styles));
}

void bind_variable(Evaluator& ev, const SyntaxNode& ident, ScopeEntry entry) {
  if (ev.traced_span && *ev.traced_span == ident.span()) trace_value(ev, entry.value);
  std::string_view name = ast_ident_text(ident);
  if (name == "is") {
    SourceDiagnostic w = SourceDiagnostic::warning(
        ident.span(), "`is` will likely become a keyword in future versions and will not be allowed as an identifier");
    w.with_hint("rename this variable to avoid future errors");
    w.with_hint("try `is_` instead");
    ev.warn(std::move(w));
  }
  scope_insert_entry(ev.scopes.top, Str(name), std::move(entry));
}

Result<ScriptValue> eval_let_binding(Evaluator& ev, const SyntaxNode& node) {
  ScriptValue value = ScriptValue::none();
  if (auto init = ast_let_binding_kind(node)) {
    auto v = eval_expr(ev, *init);
    if (!v) return v;
    value = std::move(*v);
  }
  if (ev.pending_flow) return ScriptValue::none();
  AstLetBindingKind kind = ast_binding_pattern(node);
  if (kind.tag == AstLetBindingKind::kClosure) {
    bind_variable(ev, *kind.node, ScopeEntry::ordinary(std::move(value), kind.node->span()));
    return ScriptValue::none();
  }
  auto pattern = ast_pattern_from_node(*kind.node);
  if (!pattern) return ScriptValue::none();
  if (auto r = destructure_define(ev, *pattern, std::move(value)); !r) return std::unexpected(std::move(r.error()));
  return ScriptValue::none();
}

Result<ScriptValue> eval_destruct_assignment(Evaluator& ev, const SyntaxNode& node) {
  auto v = eval_expr(ev, ast_last_expr(node));
  if (!v) return v;
  if (auto r = destructure_assign(ev, ast_first_pattern(node), std::move(*v)); !r) return std::unexpected(std::move(r.error()));
  return ScriptValue::none();
}

}  // namespace setmark
