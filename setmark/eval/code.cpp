// Expression dispatch, literals, identifiers, blocks, collections and field access.
#include <fmt/format.h>

#include "eval/rules.hpp"
#include "eval/evaluator.hpp"
#include "library/foundations/args.hpp"
#include "library/foundations/cascade.hpp"
#include "library/foundations/cast.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/foundations_funcs.hpp"
#include "library/foundations/casts.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/dict.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/type_desc.hpp"
#include "library/foundations/type_record.hpp"
#include "library/symbols/symbols.hpp"

namespace setmark {

using K = SyntaxKind;
using E = AstExprKind;

namespace {

// Error for a set or show rule that reaches the dispatcher. eval_code_sequence picks rules out of
// its own items before evaluating them, so one that gets here stands elsewhere, for instance as an
// argument.
DiagnosticList rule_placement_error(Span span, std::string_view keyword) {
  return wrap_single_diagnostic(SourceDiagnostic::error(
      span, fmt::format("{} is only allowed directly in code and content blocks", keyword)));
}

// Evaluates one expression kind; the dispatcher adds span and trace.
Result<ScriptValue> dispatch(Evaluator& ev, AstExpr e) {
  const SyntaxNode& n = *e.node;
  switch (e.kind) {
    case E::Text: case E::Space: case E::Linebreak: case E::Parbreak: case E::SmartQuote:
    case E::Strong: case E::Emph: case E::Raw: case E::Link: case E::Ref: case E::Heading:
    case E::ListItem: case E::EnumItem: case E::TermItem: case E::Equation:
      return eval_markup_expr(ev, e);
    case E::Escape: return ScriptValue(Symbol{Symbol::Form::Single, ast_escape_char(n), {}, {}});
    case E::Shorthand: return ScriptValue(Symbol{Symbol::Form::Single, ast_shorthand_char(n), {}, {}});
    case E::MathShorthand:
      return ScriptValue(Symbol{Symbol::Form::Single, ast_math_shorthand_char(n), {}, {}});
    case E::Label: return label_value(ast_label_name(n));
    case E::Math: case E::MathText: case E::MathIdent: case E::MathAlignPoint:
    case E::MathDelimited: case E::MathAttach: case E::MathPrimes: case E::MathFrac: case E::MathRoot:
      return eval_math_expr(ev, e);
    case E::Ident: return eval_ident(ev, n);
    case E::None: return ScriptValue::none();
    case E::Auto: return ScriptValue::auto_();
    case E::Bool: return ScriptValue(ast_bool_value(n));
    case E::Int: return ScriptValue(ast_int_value(n));
    case E::Float: return ScriptValue(ast_float_value(n));
    case E::Numeric: {
      auto [v, unit] = ast_numeric_value(n);
      return numeric_with_unit_to_value(v, unit);
    }
    case E::Str: return ScriptValue(ast_str_value(n));
    case E::CodeBlock: return eval_code_block(ev, n);
    case E::ContentBlock: {
      auto c = eval_content_block(ev, n);
      if (!c) return std::unexpected(std::move(c.error()));
      return ScriptValue(std::move(*c));
    }
    // Goes back through eval_expr and not dispatch, so the inner expression gets its own span and
    // trace before the outer one is handled.
    case E::Parenthesized: return eval_expr(ev, ast_first_expr(n));
    case E::Array: return eval_array(ev, n);
    case E::Dict: return eval_dict(ev, n);
    case E::Unary: return eval_unary(ev, n);
    case E::Binary: return eval_binary(ev, n);
    case E::FieldAccess: return eval_field_access(ev, n);
    case E::FuncCall: return eval_func_call(ev, n);
    case E::Closure: return eval_closure(ev, n);
    case E::LetBinding: return eval_let_binding(ev, n);
    case E::DestructAssignment: return eval_destruct_assignment(ev, n);
    case E::SetRule: return std::unexpected(rule_placement_error(n.span(), "set"));
    case E::ShowRule: return std::unexpected(rule_placement_error(n.span(), "show"));
    case E::Contextual: return eval_contextual(ev, n);
    case E::Conditional: return eval_conditional(ev, n);
    case E::WhileLoop: return eval_while_loop(ev, n);
    case E::ForLoop: return eval_for_loop(ev, n);
    case E::ModuleImport: return eval_module_import(ev, n);
    case E::ModuleInclude: {
      return eval_module_include(ev, n);
    }
    case E::LoopBreak:
      // Only the first signal is kept: one that is already pending must not be replaced by a later
      // one met on the way out. The expression itself gives none, and the sequence around it stops
      // when it sees the signal.
      if (!ev.pending_flow) ev.pending_flow = FlowSignal{FlowSignal::Kind::Break, n.span(), {}, false};
      return ScriptValue::none();
    case E::LoopContinue:
      if (!ev.pending_flow) ev.pending_flow = FlowSignal{FlowSignal::Kind::Continue, n.span(), {}, false};
      return ScriptValue::none();
    case E::FuncReturn: return eval_func_return(ev, n);
  }
  return ScriptValue::none();
}

}  // namespace

// The single entry for evaluating an expression. It attaches the expression's span to the result
// and records the value when this is the traced span. Evaluators of sub-expressions should call
// this and not dispatch, or both steps are skipped for them.
Result<ScriptValue> eval_expr(Evaluator& ev, AstExpr e) {
  Span span = e.node->span();
  auto r = dispatch(ev, e);
  if (!r) return r;
  value_attach_span(*r, span);
  if (ev.traced_span && *ev.traced_span == span) trace_value(ev, *r);
  return r;
}

// An unknown name becomes an error at the identifier, with the hints from the lookup kept. A
// deprecated entry warns at each use but still gives its value.
Result<ScriptValue> eval_ident(Evaluator& ev, const SyntaxNode& ident) {
  auto found = ev.scopes.get(ast_ident_text(ident));
  if (!found) return std::unexpected(hinted_message_to_error(ident.span(), std::move(found.error())));
  const ScopeEntry& entry = **found;
  if (entry.deprecation) ev.warn(ident.span(), *entry.deprecation);
  return entry.value;
}

// Runs the body in a scope of its own, so names it binds are gone after the block. Only the joined
// value and a pending signal get out.
Result<ScriptValue> eval_code_block(Evaluator& ev, const SyntaxNode& block) {
  ev.scopes.enter();
  AstChildrenIter cursor(ast_code_block_body(block));
  auto r = eval_code_sequence(ev, cursor);
  if (!r) return r;
  ev.scopes.exit();
  return r;
}

Result<Content> eval_content_block(Evaluator& ev, const SyntaxNode& block) {
  ev.scopes.enter();
  AstChildrenIter cursor(ast_markup_child(block));
  auto r = eval_markup(ev, cursor);
  if (!r) return r;
  ev.scopes.exit();
  return r;
}

namespace {

// Joins `value` to `output` at `span`; a failure is an error there.
Result<void> join_into(Evaluator& ev, ScriptValue& output, ScriptValue value, Span span) {
  SinkWarningReporter reporter(ev.sink(), span);
  ReporterDeprecationSink dep(reporter);
  auto joined = join_values(std::move(output), std::move(value), dep);
  if (!joined) return std::unexpected(attach_root_hints(span, joined.error().message.view()));
  output = std::move(*joined);
  return {};
}

// Warns for `[a]` followed by `return 1`, where the content is lost. It stays silent for a bare
// return, which keeps the output, for a return marked conditional, and when the output so far is
// not content.
void warn_discarded_content(Evaluator& ev, const FlowSignal& signal, const ScriptValue& output) {
  if (signal.kind != FlowSignal::Kind::Return || !signal.value || signal.conditional) return;
  if (!output.is<Content>()) return;
  SourceDiagnostic w = SourceDiagnostic::warning(signal.span, "this return unconditionally discards the content before it");
  w.with_hint("try omitting the `return` to automatically join all values");
  if (content_holds_state_update(output.as<Content>()))
    w.with_hint("state/counter updates are content that must end up in the document to have an effect");
  ev.warn(std::move(w));
}

}  // namespace

// Evaluates the items in order and joins their values, stopping early once a signal is pending.
// Rules do not recurse into the rest of the block but open frames, so a long row of rules needs no
// deeper native stack. Any rule makes the result content.
Result<ScriptValue> eval_code_sequence(Evaluator& ev, AstChildrenIter& cursor) {
  // A signal from before is set aside, since the checks below must react only to signals raised by
  // this sequence. It is put back afterwards and then takes precedence over a newer one.
  std::optional<FlowSignal> saved = std::move(ev.pending_flow);
  ev.pending_flow.reset();
  ScriptValue output = ScriptValue::none();
  // A rule styles everything after it: the output before it waits in a frame while the
  // rest is evaluated, and the frames are closed innermost first at the end.
  struct Frame {
    ScriptValue output;
    StyleRule rule;
    Span span;
  };
  std::vector<Frame> frames;
  while (auto next = cursor.next()) {
    AstExpr e = *next;
    if (e.kind == E::Space) continue;
    Span span = e.node->span();
    if (e.kind == E::SetRule || e.kind == E::ShowRule) {
      auto rule = eval_style_rule(ev, *e.node);
      if (!rule) return std::unexpected(std::move(rule.error()));
      // The rule's own expressions raised a signal, so the rule is dropped and nothing after it is
      // evaluated. Frames that are already open are still closed below.
      if (ev.pending_flow) break;
      // For `x; set A; y; set B; z` the frames hold `x` with A and `y` with B, and the output ends
      // as `z`. Closing styles `z` with B, joins it to `y`, styles that with A and joins it to
      // `x`.
      frames.push_back(Frame{std::move(output), std::move(*rule), span});
      output = ScriptValue::none();
      continue;
    }
    auto r = eval_expr(ev, e);
    if (!r) return r;
    if (auto j = join_into(ev, output, std::move(*r), span); !j) return std::unexpected(std::move(j.error()));
    if (ev.pending_flow) {
      warn_discarded_content(ev, *ev.pending_flow, output);
      break;
    }
  }
  if (saved) ev.pending_flow = std::move(saved);
  // Set rules in a row (nothing joined between them) style one result: their lists are
  // merged and applied once.
  std::vector<Styles> run;
  // The test comes before the decrement, so the unsigned index runs from the last frame down to 0
  // without wrapping.
  for (std::size_t k = frames.size(); k-- > 0;) {
    Frame& f = frames[k];
    Content rest = display_value(std::move(output));
    if (auto* styles = std::get_if<Styles>(&f.rule)) {
      run.push_back(std::move(*styles));
      // Nothing stands between this rule and the one before it, and both are set rules, so styling
      // waits for that frame. For `set A; set B; z` the list of B is held back at k = 1 and
      // applied together with A at k = 0. A show rule in front ends the run.
      if (f.output.is<NoneValue>() && k > 0 && std::holds_alternative<Styles>(frames[k - 1].rule)) {
        output = ScriptValue(std::move(rest));
        continue;
      }
      rest = content_styled_with_list(std::move(rest), merge_style_run(run));
    } else {
      // Rules other than style lists may fail when applied, and then the whole sequence fails,
      // including output already gathered in outer frames.
      auto styled = apply_style_rule(ev, std::move(f.rule), std::move(rest));
      if (!styled) return std::unexpected(std::move(styled.error()));
      rest = std::move(*styled);
    }
    output = std::move(f.output);
    if (auto j = join_into(ev, output, ScriptValue(std::move(rest)), f.span); !j) return std::unexpected(std::move(j.error()));
    // The check in the main loop saw only the output since the last rule. Content from before the
    // rule comes back into view here, so it is tested again.
    if (ev.pending_flow) warn_discarded_content(ev, *ev.pending_flow, output);
  }
  return output;
}

// Builds the array from left to right and stops at the first error. `(1, ..(2, 3), ..none)` gives
// 1, 2, 3: an array is spread element by element, none adds nothing, and any other value is an
// error at the spread.
Result<ScriptValue> eval_array(Evaluator& ev, const SyntaxNode& node) {
  Array out;
  for (const SyntaxNode& child : node.children()) {
    auto item = ast_array_item_from_node(child);
    if (!item) continue;
    if (item->tag != AstArrayItem::kSpread) {
      auto v = eval_expr(ev, AstExpr{AstExprKind(item->tag), &child});
      if (!v) return v;
      out.push_back(std::move(*v));
      continue;
    }
    auto v = eval_expr(ev, ast_first_expr(child));
    if (!v) return v;
    if (v->is<NoneValue>()) continue;
    if (v->is<Array>()) {
      for (const ScriptValue& x : v->as<Array>()) out.push_back(x);
      continue;
    }
    return std::unexpected(wrap_single_diagnostic(SourceDiagnostic::error(
        child.span(), fmt::format("cannot spread {} into array", value_type_long_name(*v)))));
  }
  return ScriptValue(std::move(out));
}

// Evaluates the entries in source order. A failing expression ends the work at once, while keys
// that are not strings are gathered so that all of them are reported together.
Result<ScriptValue> eval_dict(Evaluator& ev, const SyntaxNode& node) {
  Dictionary out;
  DiagnosticList key_errors;
  for (const SyntaxNode& child : node.children()) {
    if (child.is_error()) continue;
    switch (child.kind()) {
      case K::Named: {
        auto v = eval_expr(ev, ast_last_expr(child));
        if (!v) return v;
        out.insert(Str(ast_ident_text(ast_first_ident(child))), std::move(*v));
        break;
      }
      case K::Keyed: {
        AstExpr key_expr = ast_first_expr(child);
        auto k = eval_expr(ev, key_expr);
        if (!k) return k;
        Str key;
        auto cast = cast_str(std::move(*k));
        if (cast) key = std::move(*cast);
        else extend_diagnostic_list(key_errors, hinted_message_to_error(key_expr.node->span(), std::move(cast.error())));
        auto v = eval_expr(ev, ast_last_expr(child));
        if (!v) return v;
        out.insert(std::move(key), std::move(*v));
        break;
      }
      case K::Spread: {
        auto v = eval_expr(ev, ast_first_expr(child));
        if (!v) return v;
        if (v->is<NoneValue>()) break;
        if (v->is<Dictionary>()) {
          for (const DictEntry& e : v->as<Dictionary>()) out.insert(e.key, e.value);
          break;
        }
        return std::unexpected(wrap_single_diagnostic(SourceDiagnostic::error(
            child.span(), fmt::format("cannot spread {} into dictionary", value_type_long_name(*v)))));
      }
      default: break;
    }
  }
  if (!key_errors.empty()) return std::unexpected(std::move(key_errors));
  return ScriptValue(std::move(out));
}

namespace {

// Shared lookup for functions, modules and types. A null scope counts as a miss, and a null `ev`
// turns the deprecation warning off. The message comes from a callback, so it is formatted only
// when the field is missing.
std::expected<ScriptValue, Str> scope_field(Evaluator* ev, const Scope* scope, std::string_view field,
                                            Span span, const std::function<std::string()>& missing) {
  const ScopeEntry* entry = scope ? scope->get(field) : nullptr;
  if (!entry) return std::unexpected(Str(missing()));
  if (entry->deprecation && ev) ev->warn(span, *entry->deprecation);
  return entry->value;
}

}  // namespace

// Reads a field from any kind of value. Errors are bare messages without a position, which the
// caller has to attach. Pass a null `ev` to test for a field without warnings, as no_method_error
// does.
std::expected<ScriptValue, Str> field_of_value(Evaluator* ev, const ScriptValue& value,
                                               std::string_view field, Span span) {
  switch (value.kind()) {
    case ValueKind::Dictionary: {
      auto r = dict_at(value.as<Dictionary>(), field);
      if (!r) return std::unexpected(Str(r.error().message));
      return **r;
    }
    case ValueKind::Function: {
      const Function& f = value.as<Function>();
      const Scope* scope = function_scope(f);
      if (!scope) return std::unexpected(Str("cannot access fields on user-defined functions"));
      return scope_field(ev, scope, field, span, [&] {
        auto name = function_name(f);
        return name ? fmt::format("function `{}` does not contain field `{}`", *name, field)
                    : fmt::format("function does not contain field `{}`", field);
      });
    }
    case ValueKind::Module: {
      const Module& m = value.as<Module>();
      return scope_field(ev, &module_scope(m), field, span, [&] {
        return m.name ? fmt::format("module `{}` does not contain `{}`", m.name->view(), field)
                      : fmt::format("module does not contain `{}`", field);
      });
    }
    case ValueKind::Type: {
      const TypeRecord& t = *value.as<TypeRef>().record;
      return scope_field(ev, &type_scope(t), field, span, [&] {
        return fmt::format("type {} does not contain field `{}`", t.long_name, field);
      });
    }
    case ValueKind::Version: {
      const auto& parts = value.as<Version>().parts;
      // Maps the name to an index, with 99 for an unknown one so that it fails the size test. For
      // a version with parts 1 and 4, `minor` gives 4, while `patch` has index 2 and ends in the
      // error.
      std::size_t i = field == "major" ? 0 : field == "minor" ? 1 : field == "patch" ? 2 : 99;
      if (i < parts.size()) return ScriptValue(std::int64_t(parts[i]));
      return std::unexpected(Str("unknown version component"));
    }
    case ValueKind::Symbol: {
      auto s = symbol_with_modifier(value.as<Symbol>(), field);
      if (!s) return std::unexpected(s.error().message);
      return ScriptValue(std::move(*s));
    }
    case ValueKind::Content: return content_field_or_error(value.as<Content>(), field);
    default: return value_field_access(value, field);
  }
}

// Tries the ordinary field first, so an entry in a function's scope wins over a settable field of
// the same name. Only after a miss on an element function are the styles asked, and if they give
// nothing the first error is reported.
Result<ScriptValue> eval_field_access(Evaluator& ev, const SyntaxNode& node) {
  auto target = eval_expr(ev, ast_first_expr(node));
  if (!target) return target;
  const SyntaxNode& field = ast_field_access_field(node);
  std::string_view name = ast_ident_text(field);
  auto r = field_of_value(&ev, *target, name, field.span());
  if (r) return std::move(*r);
  // An element function's settable field reads what the set rules in force give it.
  if (const Function* f = target->get_if<Function>(); f && f->form == Function::Form::Element) {
    const auto* element = static_cast<const ElementRecord*>(f->record);
    std::optional<std::uint8_t> id = element->field_id ? element->field_id(name) : std::nullopt;
    if (id && element->field_from_styles) {
      auto chain = context_styles(*ev.context);
      static const StyleCascade no_styles;
      // Without a context the lookup still runs, on an empty cascade, to learn whether the field
      // can be read from styles at all. If it can, the missing context is the error to report. If
      // not, the ordinary field error below fits better.
      auto value = element->field_from_styles(*id, chain && *chain ? **chain : no_styles);
      if (value) {
        if (!chain) return std::unexpected(hinted_message_to_error(field.span(), std::move(chain.error())));
        return std::move(*value);
      }
    }
  }
  return std::unexpected(attach_root_hints(field.span(), r.error().view()));
}

}  // namespace setmark
