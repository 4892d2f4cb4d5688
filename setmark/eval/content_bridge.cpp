/*
 * Evaluates set and show rules into values that can style content, and answers field access on
 * built-in values. A set rule becomes a list of styles and a show rule becomes a recipe of
 * selector and transform; eval_style_rule puts either into one variant, which apply_style_rule
 * later wraps around the content it is given. Failures in rules return as diagnostics tied to a
 * span, while field lookup returns a plain message and leaves the position to its caller.
 */
#include "eval/content_bridge.hpp"

#include <fmt/format.h>

#include "library/foundations/args.hpp"
#include "library/foundations/cast.hpp"
#include "library/foundations/casts.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/type_record.hpp"
#include "library/symbols/symbols.hpp"

namespace setmark {

namespace {

// There is no truthiness: none, 0 or an empty string is a cast error at the condition's span, not
// false.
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

// The condition is evaluated first, so when it is false neither the target nor the arguments are
// evaluated, and errors in them stay unreported. The result is then an empty style list, not a
// failure.
Result<Styles> eval_set_rule(Evaluator& ev, const SyntaxNode& node) {
  if (auto cond = ast_set_rule_condition(node)) {
    auto b = eval_condition(ev, *cond);
    if (!b) return std::unexpected(std::move(b.error()));
    if (!*b) return Styles{};
  }
  AstExpr target = ast_first_expr(node);
  auto tv = eval_expr(ev, target);
  if (!tv) return std::unexpected(std::move(tv.error()));
  auto func = cast_value_to_function(std::move(*tv));
  if (!func) return std::unexpected(hinted_message_to_error(target.node->span(), std::move(func.error())));
  if (func->form != Function::Form::Element) {
    return std::unexpected(wrap_single_diagnostic(SourceDiagnostic::error(
        target.node->span(), "only element functions can be used in set rules")));
  }
  // The downcast relies on the form check above: only a function of form Element is taken to hold
  // an ElementRecord.
  const auto* element = static_cast<const ElementRecord*>(func->record);
  auto args = eval_call_arguments(ev, ast_call_args(node));
  if (!args) return std::unexpected(std::move(args.error()));
  // Arguments without a position of their own take the rule's span, so later errors about them can
  // still point into the source.
  if (args->span.is_detached()) args->span = node.span();
  // An element without a set routine has nothing to style, yet its arguments are still checked: an
  // empty argument list gives empty styles, and a leftover argument is an error.
  if (!element->set) {
    if (auto left = reject_leftover_arguments(std::move(*args)); !left) return std::unexpected(std::move(left.error()));
    return Styles{};
  }
  auto styles = element->set(ev.engine, *args);
  if (!styles) return std::unexpected(std::move(styles.error()));
  // This must follow the set call, which gets the arguments first; whatever remains afterwards was
  // not accepted by the element.
  if (auto left = reject_leftover_arguments(std::move(*args)); !left) return std::unexpected(std::move(left.error()));
  return styles_flag_properties(styles_set_span(std::move(*styles), node.span()));
}

// The selector stays unset when the rule has none. A function transform is only stored here, not
// called.
Result<ShowRecipe> eval_show_rule(Evaluator& ev, const SyntaxNode& node) {
  ShowRecipe recipe;
  recipe.span = node.span();
  if (auto sel = ast_pair_value(node)) {
    auto v = eval_expr(ev, *sel);
    if (!v) return std::unexpected(std::move(v.error()));
    ScriptValue s = std::move(*v);
    // The cast works on s without moving it, because s is still needed if the cast gives no
    // element function. A symbol then stays a symbol selector, while a type falls through to the
    // mismatch error below.
    if (s.is<TypeRef>() || s.is<Symbol>()) {
      if (auto f = cast_value_to_function(s); f && f->form == Function::Form::Element) s = ScriptValue(*f);
    }
    if (s.is<Function>() && s.as<Function>().form != Function::Form::Element) {
      return std::unexpected(wrap_single_diagnostic(SourceDiagnostic::error(
          sel->node->span(), "only element functions can be used as selectors")));
    }
    // Dynamic values pass as selectors too, although the list of expected kinds in the error
    // doesn't name them.
    if (!(s.is<Function>() || s.is<Label>() || s.is<Str>() || s.is<Symbol>() || s.is<DynamicValue>())) {
      AcceptedInput acc = accepted_union({AcceptedInput::of_kind(ValueKind::Symbol), AcceptedInput::of_kind(ValueKind::Str),
                                          AcceptedInput::of_kind(ValueKind::Label), AcceptedInput::of_kind(ValueKind::Function)});
      return std::unexpected(hinted_message_to_error(sel->node->span(), cast_mismatch_error(acc, s)));
    }
    recipe.selector = std::move(s);
  }
  AstExpr transform = ast_last_expr(node);
  // A nested set rule keeps its own condition: if that is false, the recipe carries empty styles
  // and is still returned.
  if (transform.kind == AstExprKind::SetRule) {
    auto styles = eval_set_rule(ev, *transform.node);
    if (!styles) return std::unexpected(std::move(styles.error()));
    recipe.transform.v = std::move(*styles);
    return recipe;
  }
  auto v = eval_expr(ev, transform);
  if (!v) return std::unexpected(std::move(v.error()));
  switch (v->kind()) {
    case ValueKind::None: case ValueKind::Symbol: case ValueKind::Str: case ValueKind::Content:
      // These values are turned into content once, now, so the recipe holds fixed content instead
      // of something to evaluate per match.
      recipe.transform.v = display_value(std::move(*v));
      break;
    case ValueKind::Function: case ValueKind::Type: {
      // Unlike the selector, the transform may be a function of any form, closures included.
      auto f = cast_value_to_function(std::move(*v));
      if (!f) return std::unexpected(hinted_message_to_error(transform.node->span(), std::move(f.error())));
      recipe.transform.v = std::move(*f);
      break;
    }
    default: {
      AcceptedInput acc = accepted_union({AcceptedInput::of_kind(ValueKind::Content), AcceptedInput::of_kind(ValueKind::Function)});
      return std::unexpected(hinted_message_to_error(transform.node->span(), cast_mismatch_error(acc, *v)));
    }
  }
  return recipe;
}

// Every node kind other than SetRule is treated as a show rule, so the caller must pass only these
// two.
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

Content content_sequence_from_vec(std::vector<Content> items) { return sequence_from_contents(std::move(items)); }

// Looks through nested sequences and styled wrappers only. An update held in a field of some other
// element is not found, and the answer is then false.
bool content_holds_state_update(const Content& content) {
  std::string_view name = content_element_data(content).name;
  if (name == "state-update" || name == "counter-update") return true;
  if (auto* kids = content_sequence_children(content)) {
    for (const Content& k : *kids)
      if (content_holds_state_update(k)) return true;
  }
  if (auto* s = content_as_styled(content)) return content_holds_state_update(s->child);
  return false;
}

std::expected<ScriptValue, Str> value_builtin_field(const ScriptValue& value, std::string_view field) {
  auto no_field = [&] {
    return std::unexpected(Str(fmt::format("{} does not contain field \"{}\"", value_type_long_name(value), field)));
  };
  switch (value.kind()) {
    case ValueKind::Content: {
      const Content& c = value.as<Content>();
      const ElementRecord& rec = content_element_data(c);
      std::optional<std::uint8_t> id = rec.field_id ? rec.field_id(field) : std::nullopt;
      // Content without a label doesn't fail here: the lookup goes on to the element's own fields,
      // and then to the error at the end.
      if (field == "label") {
        if (auto l = content_label(c)) return ScriptValue(*l);
      }
      // Field failures other than the two handled below share the final message with unknown field
      // names.
      if (id && c.ops->field) {
        auto r = c.ops->field(content_payload(c), *id);
        if (r) return std::move(*r);
        if (r.error() == FieldLookupFailure::NotYetKnown)
          return std::unexpected(Str(fmt::format("field \"{}\" in {} is not known at this point", field, rec.name)));
        if (r.error() == FieldLookupFailure::InternalFailure)
          return std::unexpected(Str(fmt::format("internal error when accessing field \"{}\" in {} – this is a bug", field, rec.name)));
      }
      return std::unexpected(Str(fmt::format("{} does not have field \"{}\"", rec.name, field)));
    }
    case ValueKind::Symbol: {
      auto s = symbol_with_modifier(value.as<Symbol>(), field);
      if (!s) return std::unexpected(s.error().message);
      return ScriptValue(std::move(*s));
    }
    case ValueKind::Length: {
      const Length& l = value.as<Length>();
      // For 2pt + 3em, "abs" gives the length 2pt with its em part zeroed, and "em" gives the
      // plain number 3.
      if (field == "abs") return ScriptValue(Length{l.abs, Scalar{0.0}});
      if (field == "em") return ScriptValue(l.em.v);
      return no_field();
    }
    case ValueKind::Relative: {
      const Relative& r = value.as<Relative>();
      // For 50% + 1em, "ratio" gives 50% and "length" gives 1em, which is itself a length whose
      // fields can be read.
      if (field == "ratio") return ScriptValue(r.rel);
      if (field == "length") return ScriptValue(r.abs);
      return no_field();
    }
    case ValueKind::Dynamic:
      return no_field();
    default:
      return std::unexpected(Str(fmt::format("cannot access fields on type {}", value_type_long_name(value))));
  }
}

}  // namespace setmark
