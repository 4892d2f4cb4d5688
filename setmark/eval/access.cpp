// Places: the writable slots that assignments and in-place methods write through.
#include <fmt/format.h>

#include "eval/evaluator.hpp"
#include "library/foundations/arg_instances.hpp"
#include "library/foundations/args.hpp"
#include "library/foundations/array.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/dict.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark {

namespace {

DiagnosticList no_method(const ScriptValue& v, std::string_view method, Span span) {
  return attach_root_hints(span, fmt::format("type {} has no method `{}`", value_type_long_name(v), method));
}

template <class T>
Result<T> op_at(std::expected<T, HintedMessage> r, Span span) {
  if (r) {
    if constexpr (std::is_void_v<T>) return {};
    else return std::move(*r);
  }
  if (r.error().hints.empty()) return std::unexpected(attach_root_hints(span, r.error().message.view()));
  return std::unexpected(hinted_message_to_error(span, std::move(r.error())));
}

Result<Str> take_key(Arguments& args) { return require_positional<cast_str>(args, "key"); }
Result<std::int64_t> take_index(Arguments& args) { return require_positional<cast_int>(args, "index"); }

}  // namespace

Result<ScriptValue*> eval_place(Evaluator& ev, AstExpr expr) {
  while (expr.kind == AstExprKind::Parenthesized) expr = ast_first_expr(*expr.node);
  const SyntaxNode& n = *expr.node;
  switch (expr.kind) {
    case AstExprKind::Ident: {
      std::string_view name = ast_ident_text(n);
      if (ev.traced_span && *ev.traced_span == n.span()) {
        if (auto found = ev.scopes.get(name)) trace_value(ev, (*found)->value);
      }
      auto entry = ev.scopes.get_mut(name);
      if (!entry) return std::unexpected(hinted_message_to_error(n.span(), std::move(entry.error())));
      auto slot = scope_entry_value_mut(**entry);
      if (!slot) return std::unexpected(hinted_message_to_error(n.span(), std::move(slot.error())));
      return *slot;
    }
    case AstExprKind::FieldAccess: {
      auto dict = access_dict_of_field(ev, n);
      if (!dict) return std::unexpected(std::move(dict.error()));
      auto slot = dict_at_mut_hinted(**dict, ast_ident_text(ast_field_access_field(n)));
      if (!slot) return std::unexpected(hinted_message_to_error(n.span(), std::move(slot.error())));
      return *slot;
    }
    case AstExprKind::FuncCall: {
      AstExpr callee = ast_first_expr(n);
      if (callee.kind == AstExprKind::FieldAccess) {
        std::string_view method = ast_ident_text(ast_field_access_field(*callee.node));
        if (method == "at" || method == "first" || method == "last") {
          auto args = eval_call_arguments(ev, ast_call_args(n));
          if (!args) return std::unexpected(std::move(args.error()));
          if (args->span.is_detached()) args->span = n.span();
          auto target = eval_place(ev, ast_first_expr(*callee.node));
          if (!target) return target;
          auto slot = call_accessor_method(**target, method, std::move(*args), n.span());
          if (!slot) {
            return std::unexpected(trace_call_errors(std::move(slot.error()),
                                                     Tracepoint{Tracepoint::Kind::Call, Str(method), n.span()},
                                                     n.span(), ev.engine.world));
          }
          return slot;
        }
      }
      break;
    }
    default: break;
  }
  auto v = eval_expr(ev, expr);
  if (!v) return std::unexpected(std::move(v.error()));
  return std::unexpected(plain_error_at_span(n.span(), "cannot mutate a temporary value"));
}

Result<Dictionary*> access_dict_of_field(Evaluator& ev, const SyntaxNode& field_access) {
  AstExpr target = ast_first_expr(field_access);
  auto place = eval_place(ev, target);
  if (!place) return std::unexpected(std::move(place.error()));
  ScriptValue& v = **place;
  if (v.is<Dictionary>()) return &v.as_mut<Dictionary>();
  std::string_view name = value_type_long_name(v);
  Span span = target.node->span();
  switch (v.kind()) {
    case ValueKind::Symbol: case ValueKind::Content: case ValueKind::Function: case ValueKind::Module:
      return std::unexpected(plain_error_at_span(span, fmt::format("cannot mutate fields on {}", name)));
    default: break;
  }
  if (name == "alignment" || name == "stroke" || name == "relative length" || name == "version" || name == "length") {
    SourceDiagnostic d = SourceDiagnostic::error(span, fmt::format("fields on {} are not yet mutable", name));
    d.with_hint(fmt::format("try creating a new {} with the updated field value instead", name));
    return std::unexpected(wrap_single_diagnostic(std::move(d)));
  }
  return std::unexpected(plain_error_at_span(span, fmt::format("{} does not have accessible fields", name)));
}

Result<ScriptValue> call_in_place_method(ScriptValue& target, std::string_view method, Arguments args, Span span) {
  ScriptValue result = ScriptValue::none();
  if (target.is<Array>()) {
    Array& a = target.as_mut<Array>();
    if (method == "pop") {
      auto r = op_at(array_pop(a), span);
      if (!r) return r;
      result = std::move(*r);
    } else if (method == "push") {
      auto v = require_positional<cast_any>(args, "value");
      if (!v) return std::unexpected(std::move(v.error()));
      if (auto r = op_at(array_push(a, std::move(*v)), span); !r) return std::unexpected(std::move(r.error()));
    } else if (method == "insert") {
      auto i = take_index(args);
      if (!i) return std::unexpected(std::move(i.error()));
      auto v = require_positional<cast_any>(args, "value");
      if (!v) return std::unexpected(std::move(v.error()));
      if (auto r = op_at(array_insert(a, *i, std::move(*v)), span); !r) return std::unexpected(std::move(r.error()));
    } else if (method == "remove") {
      auto i = take_index(args);
      if (!i) return std::unexpected(std::move(i.error()));
      auto def = take_named_value(args, "default");
      if (!def) return std::unexpected(std::move(def.error()));
      auto r = op_at(array_remove(a, *i, std::move(*def)), span);
      if (!r) return r;
      result = std::move(*r);
    } else {
      return std::unexpected(no_method(target, method, span));
    }
  } else if (target.is<Dictionary>()) {
    Dictionary& d = target.as_mut<Dictionary>();
    if (method == "insert") {
      auto k = take_key(args);
      if (!k) return std::unexpected(std::move(k.error()));
      auto v = require_positional<cast_any>(args, "value");
      if (!v) return std::unexpected(std::move(v.error()));
      dict_insert(d, std::move(*k), std::move(*v));
    } else if (method == "remove") {
      auto k = take_key(args);
      if (!k) return std::unexpected(std::move(k.error()));
      auto def = take_named_value(args, "default");
      if (!def) return std::unexpected(std::move(def.error()));
      auto r = op_at(dict_remove_or_default(d, k->view(), std::move(*def)), span);
      if (!r) return r;
      result = std::move(*r);
    } else {
      return std::unexpected(no_method(target, method, span));
    }
  } else {
    return std::unexpected(no_method(target, method, span));
  }
  if (auto left = reject_leftover_arguments(std::move(args)); !left) return std::unexpected(std::move(left.error()));
  return result;
}

Result<ScriptValue*> call_accessor_method(ScriptValue& target, std::string_view method, Arguments args, Span span) {
  ScriptValue* slot = nullptr;
  if (target.is<Array>()) {
    Array& a = target.as_mut<Array>();
    if (method == "first" || method == "last") {
      auto r = op_at(method == "first" ? array_first_mut(a) : array_last_mut(a), span);
      if (!r) return r;
      slot = *r;
    } else if (method == "at") {
      auto i = take_index(args);
      if (!i) return std::unexpected(std::move(i.error()));
      auto r = op_at(array_at_mut(a, *i), span);
      if (!r) return r;
      slot = *r;
    } else {
      return std::unexpected(no_method(target, method, span));
    }
  } else if (target.is<Dictionary>() && method == "at") {
    auto k = take_key(args);
    if (!k) return std::unexpected(std::move(k.error()));
    auto r = dict_at_mut_hinted(target.as_mut<Dictionary>(), k->view());
    if (!r) return std::unexpected(hinted_message_to_error(span, std::move(r.error())));
    slot = *r;
  } else {
    return std::unexpected(no_method(target, method, span));
  }
  if (auto left = reject_leftover_arguments(std::move(args)); !left) return std::unexpected(std::move(left.error()));
  return slot;
}

}  // namespace setmark
