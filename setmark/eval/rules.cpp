/*
 * Turns set rules into style lists and show rules into recipes, and styles the content that
 * follows with either. eval_style_rule picks the evaluator by node kind, and a show rule whose
 * transform is a set rule calls the set rule evaluator in turn. Failures travel back as Result
 * errors placed at the expression at fault. Separate helpers join runs of style lists and search
 * content for state or counter updates.
 */
#include "eval/rules.hpp"

#include <fmt/format.h>

#include "library/foundations/args.hpp"
#include "library/foundations/cast.hpp"
#include "library/foundations/casts.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/regex.hpp"
#include "library/foundations/selector.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark {

namespace {

// There is no truthiness: a condition such as `if 1` is an error placed at the condition, not a
// true value.
Result<bool> eval_condition(Evaluator& ev, AstExpr cond) {
  auto v = eval_expr(ev, cond);
  if (!v) return std::unexpected(std::move(v.error()));
  if (!v->is<bool>()) {
    return std::unexpected(hinted_message_to_error(
        cond.node->span(), cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Bool), *v)));
  }
  return v->as<bool>();
}

}  // namespace

Result<Styles> eval_set_rule(Evaluator& ev, const SyntaxNode& node) {
  // The condition comes first. When it is false the rule gives an empty list, and neither the
  // target nor the arguments are evaluated, so errors in them do not show.
  if (auto cond = ast_set_rule_condition(node)) {
    auto b = eval_condition(ev, *cond);
    if (!b) return std::unexpected(std::move(b.error()));
    if (!*b) return Styles{};
  }
  AstExpr target = ast_first_expr(node);
  auto tv = eval_expr(ev, target);
  if (!tv) return std::unexpected(std::move(tv.error()));
  auto func = cast_function(std::move(*tv));
  if (!func) return std::unexpected(hinted_message_to_error(target.node->span(), std::move(func.error())));
  // Closures are functions too, so a successful cast is not enough. This check is also what makes
  // the static_cast of the record to ElementRecord below valid.
  if (func->form != Function::Form::Element) {
    return std::unexpected(wrap_single_diagnostic(SourceDiagnostic::error(
        target.node->span(), "only element functions can be used in set rules")));
  }
  const auto* element = static_cast<const ElementRecord*>(func->record);
  auto args = eval_call_arguments(ev, ast_call_args(node));
  if (!args) return std::unexpected(std::move(args.error()));
  // Errors about the arguments as a whole need a position, so a detached span is replaced by that
  // of the rule.
  if (args->span.is_detached()) args->span = node.span();
  // An element without a set hook consumes no arguments, so whatever was passed counts as left
  // over and is refused. With none passed, the rule has no effect.
  if (!element->set) {
    if (auto left = reject_leftover_arguments(std::move(*args)); !left) return std::unexpected(std::move(left.error()));
    return Styles{};
  }
  // The hook takes its arguments out of args, and what remains afterwards is unexpected. A bad
  // value for a known argument is therefore reported before an unknown argument.
  auto styles = element->set(ev.engine, *args);
  if (!styles) return std::unexpected(std::move(styles.error()));
  if (auto left = reject_leftover_arguments(std::move(*args)); !left) return std::unexpected(std::move(left.error()));
  return styles_flag_properties(styles_set_span(std::move(*styles), node.span()));
}

namespace {

// Block spacing set by a show rule on paragraphs no longer reaches them.
void warn_par_block_spacing(Evaluator& ev, const ShowRecipe& recipe) {
  const Styles* styles = std::get_if<Styles>(&recipe.transform.v);
  if (!styles || !recipe.selector) return;
  // An element function, or an element selector with field filters (`par.where(..)`).
  const ElementRecord* selected = nullptr;
  // Both `par` and `par.where(..)` reach the same element record. Other selector kinds leave
  // selected null and give no warning.
  if (recipe.selector->is<Function>()) selected = recipe.selector->as<Function>().element();
  else if (const Selector* s = selector_of(*recipe.selector); s && s->kind == Selector::Kind::Elem)
    selected = s->element;
  if (!selected || selected->name != "par") return;
  for (const StyleEntry& e : styles_entries(*styles)) {
    const StyleProperty* p = e.property();
    if (!p || p->element->name != "block") continue;
    std::string field = element_field_name(*p->element, p->field);
    if (field != "above" && field != "below") continue;
    SourceDiagnostic d = SourceDiagnostic::warning(recipe.span, "`show par: set block(spacing: ..)` has no effect anymore");
    d.with_hint("write `set par(spacing: ..)` instead");
    d.with_hint("this is specific to paragraphs as they are not considered blocks anymore");
    ev.warn(std::move(d));
    // One warning per rule is enough, even when the list sets both `above` and `below`.
    return;
  }
}

}  // namespace

Result<ShowRecipe> eval_show_rule(Evaluator& ev, const SyntaxNode& node) {
  ShowRecipe recipe;
  recipe.span = node.span();
  // Without a selector the field stays empty, which is how the recipe tells `show: ..` from `show
  // x: ..`.
  if (auto sel = ast_pair_value(node)) {
    auto v = eval_expr(ev, *sel);
    if (!v) return std::unexpected(std::move(v.error()));
    ScriptValue s = std::move(*v);
    // A type or symbol that stands for an element function is replaced by that function. If the
    // cast fails or gives another form, the value stays as it was and the selector check below
    // decides.
    if (s.is<TypeRef>() || s.is<Symbol>()) {
      if (auto f = cast_function(s); f && f->form == Function::Form::Element) s = ScriptValue(*f);
    }
    // The check is run for its error alone; the recipe keeps the value itself, not the checked
    // selector.
    if (auto checked = show_selector_from_value(s); !checked)
      return std::unexpected(hinted_message_to_error(sel->node->span(), std::move(checked.error())));
    recipe.selector = std::move(s);
  }
  AstExpr transform = ast_last_expr(node);
  if (transform.kind == AstExprKind::SetRule) {
    auto styles = eval_set_rule(ev, *transform.node);
    if (!styles) return std::unexpected(std::move(styles.error()));
    recipe.transform.v = std::move(*styles);
    // Must run after the selector and transform are both stored, since it reads them from the
    // recipe.
    warn_par_block_spacing(ev, recipe);
    return recipe;
  }
  auto v = eval_expr(ev, transform);
  if (!v) return std::unexpected(std::move(v.error()));
  switch (v->kind()) {
    case ValueKind::None: case ValueKind::Symbol: case ValueKind::Str: case ValueKind::Content:
      recipe.transform.v = display_value(std::move(*v));
      break;
    case ValueKind::Function: case ValueKind::Type: {
      auto f = cast_function(std::move(*v));
      if (!f) return std::unexpected(hinted_message_to_error(transform.node->span(), std::move(f.error())));
      recipe.transform.v = std::move(*f);
      break;
    }
    // The message lists content and function only. None, symbols and strings were already accepted
    // above and turned into content.
    default: {
      AcceptedInput acc = accepted_union({AcceptedInput::of_kind(ValueKind::Content), AcceptedInput::of_kind(ValueKind::Function)});
      return std::unexpected(hinted_message_to_error(transform.node->span(), cast_mismatch_error(acc, *v)));
    }
  }
  return recipe;
}

Result<StyleRule> eval_style_rule(Evaluator& ev, const SyntaxNode& node) {
  if (node.kind() == SyntaxKind::SetRule) {
    auto s = eval_set_rule(ev, node);
    if (!s) return std::unexpected(std::move(s.error()));
    return StyleRule(std::move(*s));
  }
  auto r = eval_show_rule(ev, node);
  if (!r) return std::unexpected(std::move(r.error()));
  return StyleRule(std::move(*r));
}

Result<Content> apply_style_rule(Evaluator& ev, StyleRule rule, Content rest) {
  if (auto* s = std::get_if<Styles>(&rule)) return content_styled_with_list(std::move(rest), std::move(*s));
  return content_styled_with_recipe(std::move(rest), ev.engine, *ev.context, std::move(std::get<ShowRecipe>(rule)));
}

// The run is innermost first and the result outermost first, so it is read backwards: {A, B, C}
// starts from C, then appends B and A. The lists are moved from, and the run is left empty for
// reuse.
Styles merge_style_run(std::vector<Styles>& run) {
  if (run.empty()) return Styles{};
  Styles out = std::move(run.back());
  for (std::size_t k = run.size() - 1; k-- > 0;) extend_style_list(out, std::move(run[k]));
  run.clear();
  return out;
}

Content content_sequence_from_vec(std::vector<Content> items) { return sequence_from_contents(std::move(items)); }

namespace {

// Declared early because the two overloads call each other.
bool holds_state_update(const ScriptValue& v, std::size_t depth);

bool holds_state_update(const Content& c, std::size_t depth) {
  // Bounds the recursion: anything nested more than 256 levels deep counts as holding no update.
  if (depth > 256) return false;
  std::string_view name = content_element_data(c).name;
  if (name == "state-update" || name == "counter-update") return true;
  if (auto* kids = content_sequence_children(c)) {
    for (const Content& k : *kids)
      if (holds_state_update(k, depth + 1)) return true;
    return false;
  }
  if (auto* s = content_as_styled(c)) return holds_state_update(s->child, depth + 1);
  // Elements that are neither sequences nor styled are searched through their fields. For a box
  // around a counter update, the body is checked at depth 1 and matches by element name.
  for (const auto& field : c.ops->fields(content_payload(c)))
    if (holds_state_update(field.value, depth + 1)) return true;
  return false;
}

// Content keeps the depth it was given, as the caller has already counted the step, while array
// items go one deeper. Other kinds of value, dictionaries included, are not searched.
bool holds_state_update(const ScriptValue& v, std::size_t depth) {
  if (const Content* c = v.get_if<Content>()) return holds_state_update(*c, depth);
  if (const Array* a = v.get_if<Array>())
    for (const ScriptValue& item : *a)
      if (holds_state_update(item, depth + 1)) return true;
  return false;
}

}  // namespace

// The content itself or anything nested in its fields (`box(counter("x").update(1))`).
bool content_holds_state_update(const Content& content) { return holds_state_update(content, 0); }

}  // namespace setmark
