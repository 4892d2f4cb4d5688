// Calls, methods, arguments, closures with their captures, and the closure call.
#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <fmt/format.h>

#include "eval/rules.hpp"
#include "eval/evaluator.hpp"
#include "eval/markup_elements.hpp"
#include "utils/stack.hpp"
#include "library/foundations/arg_instances.hpp"
#include "library/foundations/args.hpp"
#include "library/foundations/cast.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/type_desc.hpp"
#include "library/foundations/type_record.hpp"
#include "realize/route.hpp"

namespace setmark {

using K = SyntaxKind;
using E = AstExprKind;

namespace {

// Strips field accesses from the outside in until something else is left, so for `a.b.c(..)` the
// test is made on `a`. A math identifier at the root makes the whole chain a math callee, and
// eval_func_call then accepts a callee that is no function.
bool callee_in_math(AstExpr callee) {
  while (callee.kind == E::FieldAccess) callee = ast_first_expr(*callee.node);
  return callee.kind == E::MathIdent;
}

// Builds the error for a method found neither on the type nor, for content, on its element. Hints
// are tried in order: a function stored under that dictionary key comes first and ends the search,
// then a plain field of the same name. For `d.f(1)` with a function under `f`, only the
// parentheses hint is given.
SourceDiagnostic no_method_error(const ScriptValue& target, const SyntaxNode& method) {
  std::string_view name = ast_ident_text(method);
  std::string message =
      target.is<Content>()
          ? fmt::format("element {} has no method `{}`", content_element_data(target.as<Content>()).name, name)
          : fmt::format("type {} has no method `{}`", value_type_long_name(target), name);
  SourceDiagnostic d = SourceDiagnostic::error(method.span(), message);
  if (target.is<Dictionary>()) {
    const ScriptValue* v = target.as<Dictionary>().get(name);
    if (v && v->is<Function>()) {
      d.with_hint(fmt::format(
          "to call the function stored in the dictionary, surround the field access with parentheses, e.g. `(dict.{})(..)`",
          name));
      return d;
    }
  }
  // The null evaluator keeps scope_field from issuing a deprecation warning, since the lookup here
  // only asks whether the field exists.
  if (field_of_value(nullptr, target, name, method.span()))
    d.with_hint(fmt::format("did you mean to access the field `{}`?", name));
  return d;
}

// The outcome of a method call: a finished value, or a callee with its arguments.
struct MethodOutcome {
  // Set only when an in-place array or dictionary method has already run. In that case the callee
  // and args stay empty, so eval_func_call has to test this field before it reads the other two.
  std::optional<ScriptValue> resolved;
  ScriptValue callee;
  Arguments args;
};

// Handles `target.method(..)` for eval_func_call. An in-place method on an array or dictionary
// runs here to its end. Otherwise the callee is looked up in the scope of the target's type, then,
// for content, in the scope of its element, while symbols, functions, types and modules fall back
// to a plain field. Evaluation errors are passed on unchanged.
Result<MethodOutcome> resolve_method_call(Evaluator& ev, const SyntaxNode& access, const SyntaxNode& args_node,
                                          Span call_span) {
  AstExpr target_expr = ast_first_expr(access);
  const SyntaxNode& method = ast_field_access_field(access);
  std::string_view name = ast_ident_text(method);
  ScriptValue target;
  Arguments args;
  // These names may change their target, so the target is wanted as a place and not as a copy. The
  // arguments are evaluated first: their code can run anything, and no script code may run between
  // getting the pointer from eval_place and using it.
  if (name == "push" || name == "pop" || name == "insert" || name == "remove") {
    auto a = eval_call_arguments(ev, args_node);
    if (!a) return std::unexpected(std::move(a.error()));
    if (a->span.is_detached()) a->span = call_span;
    auto place = eval_place(ev, target_expr);
    if (!place) return std::unexpected(std::move(place.error()));
    if ((*place)->is<Array>() || (*place)->is<Dictionary>()) {
      auto r = call_in_place_method(**place, name, std::move(*a), call_span);
      // An in-place method never passes through call_function, so the tracing that eval_func_call
      // does for ordinary calls is repeated here.
      if (!r) {
        return std::unexpected(trace_call_errors(std::move(r.error()), Tracepoint{Tracepoint::Kind::Call, Str(name), call_span},
                                                 call_span, ev.engine.world));
      }
      return MethodOutcome{std::move(*r), {}, {}};
    }
    // The name is one of the four but the target is neither an array nor a dictionary, so this
    // goes on as an ordinary method call. The arguments are kept as they are, because evaluating
    // them again would repeat their side effects.
    target = **place;
    args = std::move(*a);
  } else {
    // For every other name the target is evaluated before the arguments, which is the order they
    // have in the source.
    auto t = eval_expr(ev, target_expr);
    if (!t) return std::unexpected(std::move(t.error()));
    target = std::move(*t);
    auto a = eval_call_arguments(ev, args_node);
    if (!a) return std::unexpected(std::move(a.error()));
    if (a->span.is_detached()) a->span = call_span;
    args = std::move(*a);
  }
  const ScopeEntry* entry = type_scope(value_kind_type_record(target)).get(name);
  if (!entry) {
    switch (target.kind()) {
      case ValueKind::Symbol: case ValueKind::Function: case ValueKind::Type: case ValueKind::Module: {
        // The type has no such method, but these values can hold callables as fields, such as a
        // function in a module. The field becomes the callee and the target is not added to the
        // arguments, unlike for a real method below.
        auto f = field_of_value(&ev, target, name, method.span());
        if (!f) return std::unexpected(message_error_at_span(method.span(), f.error().view()));
        return MethodOutcome{std::nullopt, std::move(*f), std::move(args)};
      }
      case ValueKind::Content:
        entry = content_element_data(target.as<Content>()).scope.get().get(name);
        break;
      default: break;
    }
    if (!entry) return std::unexpected(wrap_single_diagnostic(no_method_error(target, method)));
  }
  // A method is a function whose first parameter is the target, so `x.f(1)` becomes a call of `f`
  // with `x, 1`. The argument gets the span of the target expression, so an error about it points
  // there.
  insert_positional_argument(args, 0, target_expr.node->span(), std::move(target));
  if (entry->deprecation) ev.warn(method.span(), *entry->deprecation);
  return MethodOutcome{std::nullopt, entry->value, std::move(args)};
}

// Adds a hint to a failed cast to a function when the callee is a plain identifier that hides a
// global name. After `let list = (1, 2)`, the call `list(..)` fails and the hint names `std.list`.
// Other callees get the message back unchanged.
HintedMessage shadowed_library_hint(Evaluator& ev, AstExpr callee, HintedMessage m) {
  if (callee.kind == E::Ident && ev.scopes.shadows_global(ast_ident_text(*callee.node)))
    m.hints.push_back(Str(fmt::format("use `std.{}` to access the shadowed standard library function",
                                      ast_ident_text(*callee.node))));
  return m;
}

Content symbol_content(std::string_view text) { return content_from_element(SymbolElem{Str(text)}); }

// A math call of something that is no function: the callee, then its arguments
// between parentheses, separated by commas (named arguments are dropped).
Result<ScriptValue> math_call_as_content(ScriptValue callee, Span callee_span, Arguments args, bool trailing_comma) {
  auto items = take_all_positional_content(args);
  if (!items) return std::unexpected(std::move(items.error()));
  Content body;
  for (std::size_t i = 0; i < items->size(); ++i) {
    if (i > 0) body = content_join(std::move(body), symbol_content(","));
    body = content_join(std::move(body), std::move((*items)[i]));
  }
  if (trailing_comma) body = content_join(std::move(body), symbol_content(","));
  Content head = display_value(std::move(callee));
  // A value without a position of its own takes the callee's, so later errors about it can still
  // be placed. An existing span is kept.
  if (head.span.is_detached()) head.span = callee_span;
  Content group = content_from_element(LrElem{
      std::nullopt, content_join(content_join(symbol_content("("), std::move(body)), symbol_content(")"))});
  group.span = args.span;
  return ScriptValue(content_join(std::move(head), std::move(group)));
}

}  // namespace

// Unlike plain_error_at_span, this goes through attach_root_hints, so use it for messages that may
// need those hints. Both return a list, ready to be returned as an error.
DiagnosticList message_error_at_span(Span span, std::string_view message) {
  return attach_root_hints(span, message);
}

DiagnosticList plain_error_at_span(Span span, std::string_view message) {
  return wrap_single_diagnostic(SourceDiagnostic::error(span, message));
}

// Runs a call in four steps: check the depth, get callee and arguments, cast the callee to a
// function, call it. A field access callee goes through resolve_method_call, which may already
// return the final value. In math, a callee that is no function is typeset with its arguments
// instead of being an error.
Result<ScriptValue> eval_func_call(Evaluator& ev, const SyntaxNode& node) {
  AstExpr callee = ast_first_expr(node);
  const SyntaxNode& args_node = ast_call_args(node);
  Span call_span = node.span();
  bool in_math = callee_in_math(callee);
  // Checked before callee and arguments are evaluated, since nested calls in them would go deeper
  // still. A recursion without end stops here with an error at the call.
  if (auto depth = check_call_depth(ev.engine.route); !depth)
    return std::unexpected(message_error_at_span(call_span, depth.error()));

  ScriptValue callee_value;
  Arguments args;
  if (callee.kind == E::FieldAccess) {
    auto outcome = resolve_method_call(ev, *callee.node, args_node, call_span);
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    // An in-place method has already done its work and its result needs no call.
    if (outcome->resolved) return std::move(*outcome->resolved);
    callee_value = std::move(outcome->callee);
    args = std::move(outcome->args);
  } else {
    // The callee is evaluated before the arguments, so when both would fail the callee's error is
    // the one reported.
    auto c = eval_expr(ev, callee);
    if (!c) return c;
    callee_value = std::move(*c);
    auto a = eval_call_arguments(ev, args_node);
    if (!a) return std::unexpected(std::move(a.error()));
    if (a->span.is_detached()) a->span = call_span;
    args = std::move(*a);
  }

  // Only a math call of a non-function still needs the callee after the cast.
  auto func = in_math ? cast_function(callee_value) : cast_function(std::move(callee_value));
  if (!func && in_math) return math_call_as_content(std::move(callee_value), callee.node->span(), std::move(args),
                                                    ast_args_trailing_comma(args_node));
  if (!func) {
    HintedMessage m = shadowed_library_hint(ev, callee, std::move(func.error()));
    return std::unexpected(hinted_message_to_error(callee.node->span(), std::move(m)));
  }
  // Both paths above have already replaced a detached span with that of the call. This line
  // therefore matters only when the call has no position either, and then the function's span
  // stands in.
  if (args.span.is_detached()) args.span = func->span;
  // With room on the stack the call runs here, without wrapping it for a new segment.
  Result<ScriptValue> result = ScriptValue::none();
  // The result goes out through a captured reference because the same lambda may run on another
  // stack segment. It moves the arguments away, so it must run exactly once, as the two branches
  // below ensure.
  auto call = [&] { result = call_function(*func, ev.engine, *ev.context, std::move(args)); };
  if (stack_remaining() >= kStackRedZone) call();
  else run_with_stack(call);
  if (!result) {
    auto name = function_name(*func);
    // An anonymous function gives a tracepoint with an empty name. The name is read from `func`,
    // which is still whole here because the call moved only the arguments.
    Tracepoint point{Tracepoint::Kind::Call, name ? Str(*name) : Str(), call_span};
    return std::unexpected(trace_call_errors(std::move(result.error()), point, call_span, ev.engine.world));
  }
  return result;
}

// Turns the argument syntax into a flat list in source order, evaluating from left to right and
// stopping at the first error. `f(1, ..(2, 3), a: 4)` gives the items 1, 2, 3 and `a: 4`. Repeated
// names are all kept here, and the span of the list is left for the caller to set.
Result<Arguments> eval_call_arguments(Evaluator& ev, const SyntaxNode& args_node) {
  Arguments out;
  for (const SyntaxNode& child : args_node.children()) {
    auto arg = ast_param_from_node(child);
    // Children that are not arguments, such as punctuation, give nothing and are passed over.
    if (!arg) continue;
    if (arg->tag == AstArg::kNamed) {
      AstExpr value = ast_last_expr(child);
      auto v = eval_expr(ev, value);
      if (!v) return std::unexpected(std::move(v.error()));
      // Two spans are stored: that of the value alone and that of the whole `name: value` pair.
      out.items.push_back(Argument{Str(ast_ident_text(ast_first_ident(child))), std::move(*v), value.node->span(), child.span()});
    } else if (arg->tag == AstArg::kSpread) {
      auto v = eval_expr(ev, ast_first_expr(child));
      if (!v) return std::unexpected(std::move(v.error()));
      Span s = child.span();
      switch (v->kind()) {
        // Spreading none adds nothing, so an optional set of arguments can be spread without a
        // test.
        case ValueKind::None: break;
        case ValueKind::Array:
          // Elements of a spread array have no syntax of their own in this call, so each one takes
          // the span of the whole spread.
          for (const ScriptValue& x : v->as<Array>()) out.items.push_back(Argument{std::nullopt, x, s, s});
          break;
        case ValueKind::Dictionary:
          // Each dictionary entry becomes a named argument, with its key as the name.
          for (const DictEntry& e : v->as<Dictionary>()) out.items.push_back(Argument{e.key, e.value, s, s});
          break;
        case ValueKind::Arguments:
          // Items of an argument list are copied whole. They keep their names and the spans of the
          // call they were first written in, so an error can point at the original argument.
          for (const Argument& a : v->as<Arguments>().items) out.items.push_back(a);
          break;
        default:
          return std::unexpected(plain_error_at_span(s, fmt::format("cannot spread {}", value_type_long_name(*v))));
      }
    } else {
      // A tag that is neither named nor spread is the expression's own kind, so it is cast back
      // and the child is evaluated directly.
      auto v = eval_expr(ev, AstExpr{AstExprKind(arg->tag), &child});
      if (!v) return std::unexpected(std::move(v.error()));
      out.items.push_back(Argument{std::nullopt, std::move(*v), child.span(), child.span()});
    }
  }
  return out;
}

// Gives the bytes a span covers. A span that carries a raw range answers by itself, and any other
// has to be resolved through its source file. The result is empty without an environment, without
// a file id or when the source cannot be had, so callers must test it.
std::optional<std::pair<std::size_t, std::size_t>> span_byte_range(const CompileEnvironment* env, Span span) {
  if (auto r = span.range()) return std::pair<std::size_t, std::size_t>(r->first, r->second);
  auto id = span.id();
  if (!id || !env) return std::nullopt;
  auto source = env->source_file(*id);
  if (!source) return std::nullopt;
  return source_span_range(*source, span);
}

// Adds the call to the trace of each error that lies outside it. With a call at bytes 10 to 30, an
// error at 15 to 20 in the same file is left alone, as it already points into the call, while one
// at 5 to 12 or in another file gets the point.
DiagnosticList trace_call_errors(DiagnosticList errors, Tracepoint point, Span call_span, const CompileEnvironment* env) {
  auto call = span_byte_range(env, call_span);
  // Without a range for the call nothing can be compared, so the errors are returned without a
  // trace.
  if (!call) return errors;
  for (SourceDiagnostic& d : errors.as_mut_span()) {
    if (d.span.id() == call_span.id()) {
      auto r = span_byte_range(env, d.span);
      if (r && r->first >= call->first && r->second <= call->second) continue;
    }
    d.trace.push_back(point);
  }
  return errors;
}

// --- Closures -------------------------------------------------------------------------

namespace {

// A name that a closure's body reads from outside it, and whether the read is in math.
struct OuterRead {
  Str name;
  bool math;
};

// Walks a closure's syntax for the names it reads from outside, in order of reading. The
// walk depends on the syntax alone; the scope it captures from is asked afterwards.
class CaptureCollector {
 public:
  std::vector<OuterRead> take() { return std::move(reads_); }

  // Adds a name to the reads unless the closure has bound it by that point. The order of visit and
  // bind in each case must follow the order of evaluation: binding too early would miss a capture,
  // and binding too late would capture a name that the closure defines itself.
  void visit(const SyntaxNode& n) {
    auto e = ast_expr_from_node(n);
    if (e) {
      switch (e->kind) {
        case E::Ident: capture(ast_ident_text(n), false); return;
        case E::MathIdent: capture(ast_ident_text(n), true); return;
        // Names bound in a block end with it, so a read after the block can be an outside read
        // again.
        case E::CodeBlock: case E::ContentBlock:
          inner_.enter();
          for (const SyntaxNode& c : n.children()) visit(c);
          inner_.exit();
          return;
        // Only the target is a read. In `a.b` the `b` names a field and must not be captured as a
        // variable.
        case E::FieldAccess: visit(*ast_first_expr(n).node); return;
        case E::Closure: {
          const SyntaxNode& params = ast_closure_params(n);
          // Defaults are visited before the parameters are bound, because eval_closure evaluates
          // them in the defining scope. In `(x: x) => x` the default reads the outer `x`, and the
          // body reads the parameter.
          for (const SyntaxNode& p : params.children())
            if (!p.is_error() && p.kind() == K::Named) visit(*ast_last_expr(p).node);
          inner_.enter();
          // The closure's own name counts as bound inside, since run_closure defines it for each
          // call.
          if (const SyntaxNode* name = ast_first_child_ident(n)) bind(ast_ident_text(*name));
          for (const SyntaxNode& p : params.children()) {
            auto item = ast_destructuring_item_from_node(p);
            if (!item) continue;
            if (item->tag == AstDestructuringItem::kNamed) bind(ast_ident_text(ast_first_ident(p)));
            else if (item->tag == AstDestructuringItem::kSpread) {
              // A sink without a name, or one followed by something other than an identifier,
              // binds nothing.
              if (auto b = ast_first_expr_opt(p); b && b->kind == E::Ident) bind(ast_ident_text(*b->node));
            } else {
              for (const SyntaxNode* id : ast_pattern_bindings(*ast_pattern_from_node(p))) bind(ast_ident_text(*id));
            }
          }
          visit(*ast_last_expr(n).node);
          inner_.exit();
          return;
        }
        case E::LetBinding: {
          // The initializer comes before the names, so `let x = x + 1` captures the outer `x` and
          // later reads of `x` stay inside.
          if (auto init = ast_let_binding_kind(n)) visit(*init->node);
          for (const SyntaxNode* id : ast_binding_kind_names(ast_binding_pattern(n))) bind(ast_ident_text(*id));
          return;
        }
        case E::ForLoop: {
          // The iterable is evaluated outside the loop's scope, so `for x in x` reads an outer `x`
          // first.
          visit(*ast_for_iterable(n).node);
          inner_.enter();
          for (const SyntaxNode* id : ast_pattern_bindings(ast_first_pattern(n))) bind(ast_ident_text(*id));
          visit(*ast_last_expr(n).node);
          inner_.exit();
          return;
        }
        case E::ModuleImport: {
          // The source of an import is itself an expression and can read outer names. Only a list
          // of items binds names here. Other forms bind none in this walk, so names read after
          // them are still looked up outside.
          visit(*ast_first_expr(n).node);
          if (auto imports = ast_import_imports(n); imports && imports->kind == AstImports::Kind::Items) {
            for (const SyntaxNode& item : imports->items->children()) {
              if (item.is_error()) continue;
              if (item.kind() == K::ImportItemPath || item.kind() == K::RenamedImportItem)
                bind(ast_ident_text(ast_import_item_bound_name(item)));
            }
          }
          return;
        }
        default: break;
      }
    }
    // In `name: value` the name is a label and no read, so only the value is walked.
    if (!n.is_error() && n.kind() == K::Named) {
      visit(*ast_last_expr(n).node);
      return;
    }
    for (const SyntaxNode& c : n.children()) visit(c);
  }

 private:
  // Only the presence of a name matters to this walk, so each one is defined with a none value.
  void bind(std::string_view name) { inner_.top.define(Str(name), ScriptValue::none()); }
  // Whether the closure binds the name itself; most names it meets are not bound there, so
  // the lookup asks the scopes directly instead of making the stack's error for a miss.
  bool bound_inside(std::string_view name) const {
    if (inner_.top.get(name)) return true;
    return std::any_of(inner_.pushed.begin(), inner_.pushed.end(), [&](const Scope& s) { return s.get(name); });
  }
  void capture(std::string_view name, bool math) {
    if (!bound_inside(name)) reads_.push_back(OuterRead{Str(name), math});
  }

  ScopeStack inner_;
  std::vector<OuterRead> reads_;
};

// The reads that decide the captured scope: a name read one way only is looked up once
// (every lookup of it gives the same entry); a name read both in code and in math keeps
// every read, since the last one found decides its entry.
std::vector<OuterRead> deciding_reads(std::vector<OuterRead> reads) {
  std::unordered_map<std::string_view, std::uint8_t> ways;  // bit 1 code, bit 2 math
  for (const OuterRead& r : reads) ways[r.name.view()] |= r.math ? 2 : 1;
  std::unordered_set<std::string_view> kept;
  std::erase_if(reads, [&](const OuterRead& r) {
    return ways[r.name.view()] != 3 && !kept.insert(r.name.view()).second;
  });
  return reads;
}

// The deciding reads of closures met on this thread, by syntax record; an entry holds its
// node so that the record stays the same while it is kept.
class ReadsCache {
 public:
  // The returned reference lasts only until a later call, which may clear the entries or refill
  // `uncached_`. collect_captures is done with it before it asks again.
  const std::vector<OuterRead>& of(const SyntaxNode& node) {
    if (!node.is_inner()) return walk(node);
    const void* key = node.children().data();
    // The address of the children is only a quick key. The record is compared as well, so an entry
    // under the same address but for another record is not taken for this node.
    if (auto it = index_.find(key); it != index_.end() && entries_[it->second].node.shares_record_with(node))
      return entries_[it->second].reads;
    // A full cache is emptied at once. The index goes with the entries because it holds positions
    // in them, and a position left behind would point at the wrong entry.
    if (entries_.size() >= kLimit) index_.clear(), entries_.clear();
    entries_.push_back(Entry{node, deciding_reads(collect(node))});
    index_[key] = entries_.size() - 1;
    return entries_.back().reads;
  }

 private:
  static constexpr std::size_t kLimit = 512;
  struct Entry {
    SyntaxNode node;
    std::vector<OuterRead> reads;
  };
  static std::vector<OuterRead> collect(const SyntaxNode& node) {
    CaptureCollector c;
    c.visit(node);
    return c.take();
  }
  const std::vector<OuterRead>& walk(const SyntaxNode& node) {
    uncached_ = deciding_reads(collect(node));
    return uncached_;
  }
  std::unordered_map<const void*, std::size_t> index_;
  // A deque keeps references to its elements valid when more are added at the end, so growth does
  // not move entries that were handed out.
  std::deque<Entry> entries_;
  std::vector<OuterRead> uncached_;
};

}  // namespace

// Copies the outer entries that `node` reads into a new scope, each marked with `kind`. Must run
// while `outer` still is the scope stack at the definition, since the closure sees only what is
// stored here when it runs later.
Scope collect_captures(const ScopeStack& outer, const SyntaxNode& node, EntryKind kind) {
  thread_local ReadsCache cache;
  Scope captured;
  for (const OuterRead& r : cache.of(node)) {
    auto found = r.math ? outer.get_in_math(r.name.view()) : outer.get(r.name.view());
    // A name that is not found is left out without an error. The code reading it may never run,
    // and if it does, the lookup at that point reports it.
    if (found) scope_insert_entry(captured, r.name, scope_entry_capture(**found, kind));
  }
  return captured;
}

// Builds the function value without running the body. Defaults are evaluated once, now, in the
// defining scope, and stored in parameter order for run_closure. `(a, (b, c), ..r, d: 1)` gives
// two positional parameters, the pattern counting as one, and one default.
Result<ScriptValue> eval_closure(Evaluator& ev, const SyntaxNode& node) {
  Closure closure;
  const SyntaxNode& params = ast_closure_params(node);
  for (const SyntaxNode& p : params.children()) {
    auto item = ast_destructuring_item_from_node(p);
    if (!item) continue;
    if (item->tag == AstDestructuringItem::kNamed) {
      auto v = eval_expr(ev, ast_last_expr(p));
      if (!v) return v;
      closure.defaults.push_back(std::move(*v));
    } else if (item->tag != AstDestructuringItem::kSpread) {
      ++closure.num_pos_params;
    }
  }
  closure.captured = collect_captures(ev.scopes, node, EntryKind::CapturedByFunction);
  closure.node = node;
  Function f = closure_into_function(std::move(closure));
  f.span = params.span();
  return ScriptValue(std::move(f));
}

namespace {

// The stacks of pushed scopes that closure calls on this thread have finished with,
// emptied but keeping their room, so that a call's nested blocks need not grow a new one.
class PushedScopesPool {
 public:
  std::vector<Scope> take() {
    if (spare_.empty()) return {};
    std::vector<Scope> v = std::move(spare_.back());
    spare_.pop_back();
    return v;
  }
  // Clearing destroys the scopes and the values in them but keeps the buffer. Buffers without room
  // are not worth storing, and those over kMaxRoom or beyond kMaxSpare are dropped, so one very
  // deep call does not hold memory for the rest of the thread.
  void give(std::vector<Scope>&& v) {
    v.clear();
    if (v.capacity() != 0 && v.capacity() <= kMaxRoom && spare_.size() < kMaxSpare) spare_.push_back(std::move(v));
  }

 private:
  static constexpr std::size_t kMaxSpare = 16;
  static constexpr std::size_t kMaxRoom = 64;
  std::vector<std::vector<Scope>> spare_;
};

PushedScopesPool& pushed_scopes_pool() {
  thread_local PushedScopesPool pool;
  return pool;
}

// Gives the evaluator's pushed scopes back to the pool when the call ends.
struct PushedScopesReturn {
  ScopeStack& scopes;
  ~PushedScopesReturn() { pushed_scopes_pool().give(std::move(scopes.pushed)); }
};

}  // namespace

// Runs a closure body in a fresh evaluator: set up scopes, bind the name, bind parameters in
// order, fill the sink, reject what is left, evaluate, then settle a pending return.
// eval_contextual stores a bare expression as the node, which runs here as a body without name or
// parameters.
Result<ScriptValue> run_closure(EngineContext& caller, const Function& func, const Closure& closure,
                                const CallContext& context, Arguments args) {
  const SyntaxNode& syntax = closure.node;
  bool is_closure = syntax.is_inner() && syntax.kind() == K::Closure;
  const SyntaxNode* name = is_closure ? ast_first_child_ident(syntax) : nullptr;
  const SyntaxNode* params = is_closure ? &ast_closure_params(syntax) : nullptr;
  AstExpr body = is_closure ? ast_last_expr(syntax) : ast_expr_from_node(syntax).value_or(ast_default_expr());

  ScopeStack scopes(std::nullopt);
  // The captured entries are the ground scope and nothing of the caller's scopes is passed in, so
  // a closure reads names as they were where it was defined.
  scopes.top = closure.captured;
  scopes.pushed = pushed_scopes_pool().take();
  EngineContext engine = caller;
  // The engine is a copy, so the longer route applies to this call only and the caller's stays as
  // it was.
  engine.route = route_push_segment(caller.route);
  Evaluator ev(engine, context, std::move(scopes), body.node->span());
  // Declared after `ev`, so it is destroyed first, while the scopes it refers to still exist.
  // Being a destructor, it also covers the early error returns below.
  PushedScopesReturn give_back{ev.scopes};
  // Lets the body call itself. The capture walk leaves this name out, so without the binding a
  // recursive call would not find it.
  if (name) bind_variable(ev, *name, ScopeEntry::ordinary(ScriptValue(func), name->span()));

  std::size_t count = 0;
  for (const Argument& a : args.items)
    if (!a.name) ++count;
  std::optional<std::size_t> sink_size;
  // The positional arguments beyond the declared parameters belong to the sink. With `(a, ..r, b)`
  // called as `f(1, 2, 3, 4)`, four minus two leaves 2, so `a` is 1, the sink takes 2 and 3, and
  // `b` is 4. With too few arguments it stays empty, which avoids unsigned wraparound, and a
  // required parameter reports the lack.
  if (count >= closure.num_pos_params) sink_size = count - closure.num_pos_params;

  bool sink_seen = false;
  const SyntaxNode* sink_ident = nullptr;
  std::vector<Argument> sink_positional;
  std::size_t next_default = 0;
  if (params) {
    for (const SyntaxNode& p : params->children()) {
      auto item = ast_destructuring_item_from_node(p);
      if (!item) continue;
      if (item->tag == std::uint8_t(E::Ident)) {
        auto v = require_positional<cast_any>(args, ast_ident_text(p));
        if (!v) return std::unexpected(std::move(v.error()));
        bind_variable(ev, p, ScopeEntry::ordinary(std::move(*v), p.span()));
      } else if (item->tag == AstDestructuringItem::kSpread) {
        sink_seen = true;
        if (auto b = ast_first_expr_opt(p); b && b->kind == E::Ident) sink_ident = b->node;
        if (sink_size) {
          auto taken = take_leading_positionals(args, *sink_size);
          if (!taken) return std::unexpected(std::move(taken.error()));
          sink_positional = std::move(*taken);
        }
      } else if (item->tag == AstDestructuringItem::kNamed) {
        ScriptValue def = next_default < closure.defaults.size() ? closure.defaults[next_default] : ScriptValue::none();
        // Advances even when the caller gives a value, because defaults are matched to named
        // parameters by position alone.
        ++next_default;
        const SyntaxNode& pname = ast_first_ident(p);
        auto given = take_named_value(args, ast_ident_text(pname));
        if (!given) return std::unexpected(std::move(given.error()));
        bind_variable(ev, pname, ScopeEntry::ordinary(*given ? std::move(**given) : std::move(def), pname.span()));
      } else {
        auto v = require_positional<cast_any>(args, "pattern parameter");
        if (!v) return std::unexpected(std::move(v.error()));
        // The pattern is taken apart at once, so its names are bound before the next parameter is
        // handled.
        if (auto r = destructure_define(ev, *ast_pattern_from_node(p), std::move(*v)); !r)
          return std::unexpected(std::move(r.error()));
      }
    }
  }
  if (sink_seen) {
    // The positional arguments are used up by now, so what remains are named ones that no
    // parameter took. Taking them here also lets a sink without a name swallow them, where the
    // check below would otherwise reject them.
    Arguments rest = take_remaining_arguments(args);
    if (sink_ident) {
      for (Argument& a : sink_positional) rest.items.push_back(std::move(a));
      rest.span = args.span;
      bind_variable(ev, *sink_ident, ScopeEntry::ordinary(ScriptValue(std::move(rest)), sink_ident->span()));
    }
  }
  // With a sink the list is already drained. Without one, a surplus positional argument or an
  // unknown name becomes an error here, before the body runs.
  if (auto left = reject_leftover_arguments(std::move(args)); !left) return std::unexpected(std::move(left.error()));

  auto out = eval_expr(ev, body);
  if (!out) return out;
  if (ev.pending_flow) {
    FlowSignal& s = *ev.pending_flow;
    // A return with a value replaces whatever the body joined up to then, while a bare return
    // keeps that joined output as the result.
    if (s.kind == FlowSignal::Kind::Return) {
      if (s.value) return std::move(*s.value);
      return out;
    }
    // A break or continue that reaches this point found no loop within the body, and it must not
    // act on a loop around the call.
    return std::unexpected(wrap_single_diagnostic(flow_signal_forbidden_error(s)));
  }
  return out;
}

// Wraps the body in content that carries a function and evaluates nothing yet. The captures are
// taken now because the scopes at this place will be gone when the body runs.
Result<ScriptValue> eval_contextual(Evaluator& ev, const SyntaxNode& node) {
  AstExpr body = ast_first_expr(node);
  Closure closure;
  closure.captured = collect_captures(ev.scopes, *body.node, EntryKind::CapturedByContext);
  closure.node = *body.node;
  Function f = closure_into_function(std::move(closure));
  f.span = body.node->span();
  return ScriptValue(context_content_new(std::move(f)));
}

}  // namespace setmark
