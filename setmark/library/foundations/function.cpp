#include "library/foundations/function.hpp"

#include <fmt/format.h>

#include "library/foundations/def_placeholder.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/type_desc.hpp"
#include "library/foundations/value_hash.hpp"
#include "syntax/ast.hpp"
#include "utils/fatal.hpp"
#include "utils/timing.hpp"

namespace setmark {

FunctionHooks& function_hooks() {
  static FunctionHooks hooks;
  return hooks;
}

Function native_function(const NativeFunctionRecord& record) {
  return Function{Function::Form::Native, &record, nullptr, Span::detached()};
}

Function element_function(const ElementRecord& record) {
  return Function{Function::Form::Element, &record, nullptr, Span::detached()};
}

Function plugin_function(std::shared_ptr<const PluginFunction> plugin) {
  return Function{Function::Form::Plugin, nullptr, std::move(plugin), Span::detached()};
}

Function closure_into_function(Closure closure) {
  auto block = std::make_shared<ClosureRecord>();
  block->closure = std::move(closure);
  return Function{Function::Form::Closure, nullptr, std::move(block), Span::detached()};
}

Function function_with(Function self, Arguments args) {
  Span span = self.span;
  auto block = std::make_shared<WithRecord>(WithRecord{std::move(self), std::move(args)});
  return Function{Function::Form::With, nullptr, std::move(block), span};
}

namespace {

// The first argument left over after a native call or construction fails the call.
Result<void> reject_leftovers(const Arguments& args) {
  if (args.items.empty()) return {};
  const Argument& a = args.items[0];
  if (a.name) return std::unexpected(wrap_single_diagnostic(
                  SourceDiagnostic::error(a.span, fmt::format("unexpected argument: {}", a.name->view()))));
  return std::unexpected(wrap_single_diagnostic(SourceDiagnostic::error(a.span, "unexpected argument")));
}

Result<ScriptValue> call_plugin(const PluginFunction& plugin, Arguments args) {
  std::vector<Bytes> buffers;
  CowVec<Argument> rest;
  for (const Argument& a : args.items) {
    if (a.name) {
      rest.push_back(a);
      continue;
    }
    if (const Bytes* b = a.value.get_if<Bytes>()) {
      buffers.push_back(*b);
      continue;
    }
    return std::unexpected(
        hinted_message_to_error(a.value_span, cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Bytes), a.value)));
  }
  auto out = plugin.call(buffers);
  if (!out) return std::unexpected(attach_root_hints(args.span, out.error().view()));
  args.items = std::move(rest);
  if (auto r = reject_leftovers(args); !r) return std::unexpected(std::move(r.error()));
  return ScriptValue(std::move(*out));
}

}  // namespace

Result<ScriptValue> call_function(const Function& func, EngineContext& engine, const CallContext& context,
                                  Arguments args) {
  TimedScope timing("func call", func.span, TimingDetail::Full);
  switch (func.form) {
    case Function::Form::Native: {
      const NativeFunctionRecord* rec = func.native();
      invariant(rec && rec->call, "native function without a call routine");
      auto r = rec->call(engine, context, args);
      if (!r) return r;
      if (auto ok = reject_leftovers(args); !ok) return std::unexpected(std::move(ok.error()));
      return r;
    }
    case Function::Form::Element: {
      const ElementRecord* rec = func.element();
      invariant(rec != nullptr, "element function without a record");
      // Elements that markup builds but whose library is not there yet.
      if (!rec->construct) return std::unexpected(not_available_error(args.span, rec->name));
      auto r = rec->construct(engine, args);
      if (!r) return std::unexpected(std::move(r.error()));
      if (auto ok = reject_leftovers(args); !ok) return std::unexpected(std::move(ok.error()));
      return ScriptValue(std::move(*r));
    }
    case Function::Form::Closure: {
      invariant(engine.routines && engine.routines->call_closure, "closures are called through the evaluator");
      return engine.routines->call_closure(engine, func, func.closure()->closure, context, std::move(args));
    }
    case Function::Form::Plugin: return call_plugin(*func.plugin(), std::move(args));
    case Function::Form::With: {
      // Nested with-functions stack their arguments innermost first, then the call's own;
      // the chain is walked once, so a long chain costs its total argument count.
      std::vector<const WithRecord*> chain;
      const Function* inner = &func;
      Span span = args.span;
      for (; inner->form == Function::Form::With; inner = &inner->with()->inner) {
        chain.push_back(inner->with());
        if (span.is_detached()) span = inner->with()->inner.span;
      }
      std::size_t total = args.items.size();
      for (const WithRecord* w : chain) total += w->args.items.size();
      Arguments merged;
      merged.span = span;
      if (total == args.items.size()) {
        merged.items = std::move(args.items);
      } else if (chain.size() == 1 && args.items.empty()) {
        merged.items = chain[0]->args.items;  // shared, not copied
      } else {
        merged.items.reserve(total);
        for (std::size_t k = chain.size(); k-- > 0;)
          for (const Argument& a : chain[k]->args.items) merged.items.push_back(a);
        if (args.items.is_unique()) {
          for (Argument& a : args.items.as_mut_span()) merged.items.push_back(std::move(a));
        } else {
          for (const Argument& a : args.items) merged.items.push_back(a);
        }
      }
      return call_function(*inner, engine, context, std::move(merged));
    }
  }
  fatal("function of an unknown form");
}

CastResult<Function> cast_function(ScriptValue value) {
  switch (value.kind()) {
    case ValueKind::Function: return std::move(value.as_mut<Function>());
    case ValueKind::Type: {
      auto f = type_constructor(*value.as<TypeRef>().record);
      if (!f) return std::unexpected(HintedMessage{std::move(f.error()), {}});
      return std::move(*f);
    }
    case ValueKind::Symbol: {
      char32_t c = symbol_char(value.as<Symbol>());
      if (auto hook = function_hooks().symbol_function)
        if (auto f = hook(c)) return std::move(*f);
      Str text;
      text.push_char(c);
      return std::unexpected(HintedMessage{Str(fmt::format("symbol {} is not callable", text.view())), {}});
    }
    default: return std::unexpected(cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Function), value));
  }
}

std::optional<std::string_view> function_name(const Function& func) {
  const Function* f = &func;
  while (f->form == Function::Form::With) f = &f->with()->inner;
  switch (f->form) {
    case Function::Form::Native: return f->native()->name;
    case Function::Form::Element: return f->element()->name;
    case Function::Form::Plugin: return f->plugin()->name();
    case Function::Form::Closure: {
      // Only a closure defined with a name (`let f(x) = ..`) starts with its name.
      const SyntaxNode& node = f->closure()->closure.node;
      if (!node.is_inner() || node.kind() != SyntaxKind::Closure) return std::nullopt;
      if (const SyntaxNode* name = ast_first_child_ident(node)) return name->text();
      return std::nullopt;
    }
    case Function::Form::With: break;
  }
  return std::nullopt;
}

std::string func_name_display(const Function& func) {
  auto name = function_name(func);
  return fmt::format("Func({})", name ? *name : std::string_view(".."));
}

namespace {

bool args_equal(const Arguments& a, const Arguments& b) {
  SilentSink sink;
  std::vector<const ScriptValue*> pa, pb;
  Dictionary na, nb;
  for (const Argument& x : a.items) {
    if (x.name) na.insert(*x.name, x.value);
    else pa.push_back(&x.value);
  }
  for (const Argument& x : b.items) {
    if (x.name) nb.insert(*x.name, x.value);
    else pb.push_back(&x.value);
  }
  if (pa.size() != pb.size() || na.size() != nb.size()) return false;
  for (std::size_t i = 0; i < pa.size(); ++i)
    if (!values_equal(*pa[i], *pb[i], sink)) return false;
  for (const DictEntry& e : na) {
    const ScriptValue* other = nb.get(e.key.view());
    if (!other || !values_equal(e.value, *other, sink)) return false;
  }
  return true;
}

constexpr std::uint64_t kClosureHashKey = 0x636c6f7375726521ull;

}  // namespace

u128 closure_cached_hash(const ClosureRecord& block) {
  return block.hash.get_or_compute([&] {
    const Closure& c = block.closure;
    Hasher128 h;
    h.write_u64(kClosureHashKey);
    h.write_u128(syntax_node_hash(c.node));
    h.write_length_prefix(c.defaults.size());
    for (const ScriptValue& v : c.defaults) hash_script_value(v, h);
    hash_scope(c.captured, h);
    h.write_u64(c.num_pos_params);
    u128 v = h.finish();
    return v == 0 ? u128(1) : v;
  });
}

bool func_eq(const Function& a_in, const Function& b_in) {
  // With-functions are compared level by level without recursion.
  const Function* pa = &a_in;
  const Function* pb = &b_in;
  while (pa->form == Function::Form::With && pb->form == Function::Form::With) {
    if (pa->shared == pb->shared) return true;
    if (!args_equal(pa->with()->args, pb->with()->args)) return false;
    pa = &pa->with()->inner;
    pb = &pb->with()->inner;
  }
  const Function& a = *pa;
  const Function& b = *pb;
  if (a.form != b.form) return false;
  switch (a.form) {
    case Function::Form::Native:
    case Function::Form::Element: return a.record == b.record;
    case Function::Form::Closure:
      return a.shared == b.shared || closure_cached_hash(*a.closure()) == closure_cached_hash(*b.closure());
    case Function::Form::Plugin: return a.shared == b.shared || a.plugin()->equals(*b.plugin());
    case Function::Form::With:
      return func_eq(a.with()->inner, b.with()->inner) && args_equal(a.with()->args, b.with()->args);
  }
  return false;
}

const Scope* function_scope(const Function& func) {
  const Function* f = &func;
  while (f->form == Function::Form::With) f = &f->with()->inner;
  if (auto n = f->native()) return &n->scope.get();
  if (auto e = f->element()) return &e->scope.get();
  return nullptr;
}

std::expected<ScriptValue, Str> function_where_impl(const Function& self, Arguments args) {
  Dictionary named;
  for (const Argument& a : args.items)
    if (a.name) named.insert(*a.name, a.value);
  args.items.clear();
  const ElementRecord* elem = self.element();
  if (!elem) return std::unexpected(Str("`where()` can only be called on element functions"));
  std::vector<FieldFilter> filters;
  filters.reserve(named.size());
  for (const DictEntry& e : named) {
    std::optional<std::uint8_t> id;
    if (e.key.view() == "label") id = kLabelFieldId;
    else if (elem->field_id) id = elem->field_id(e.key.view());
    if (!id) return std::unexpected(Str(fmt::format("element `{}` does not have field `{}`", elem->name, e.key.view())));
    filters.push_back(FieldFilter{*id, e.value});
  }
  auto hook = function_hooks().element_selector;
  if (!hook) return std::unexpected(Str("`where()` needs the introspection library, which is not built yet"));
  return hook(*elem, std::move(filters));
}

namespace {

// Takes `self`: the first positional argument, cast to a function.
Result<Function> take_self(Arguments& args) {
  for (std::size_t i = 0; i < args.items.size(); ++i) {
    if (args.items[i].name) continue;
    Argument a = args.items[i];
    args.items.erase(i);
    auto f = cast_function(std::move(a.value));
    if (!f) return std::unexpected(hinted_message_to_error(a.value_span, std::move(f.error())));
    return std::move(*f);
  }
  return std::unexpected(wrap_single_diagnostic(SourceDiagnostic::error(args.span, "missing argument: self")));
}

}  // namespace

Result<ScriptValue> native_function_with(EngineContext&, const CallContext&, Arguments& args) {
  auto self = take_self(args);
  if (!self) return std::unexpected(std::move(self.error()));
  Arguments rest;
  rest.span = args.span;
  rest.items = std::move(args.items);
  args.items = {};
  return ScriptValue(function_with(std::move(*self), std::move(rest)));
}

Result<ScriptValue> native_function_where(EngineContext&, const CallContext&, Arguments& args) {
  auto self = take_self(args);
  if (!self) return std::unexpected(std::move(self.error()));
  Arguments rest;
  rest.span = args.span;
  rest.items = std::move(args.items);
  args.items = {};
  auto r = function_where_impl(*self, std::move(rest));
  if (!r) return std::unexpected(wrap_single_diagnostic(SourceDiagnostic::error(args.span, r.error().view())));
  return std::move(*r);
}

void hash_function_value(const Function& func, HasherOps& h) {
  // A with-function hashes as its form, its inner function, its arguments and its span;
  // the chain is walked inward first and its arguments written on the way back out.
  std::vector<const Function*> chain;
  const Function* f = &func;
  for (; f->form == Function::Form::With; f = &f->with()->inner) {
    h.write_kind(std::int64_t(f->form));
    chain.push_back(f);
  }
  h.write_kind(std::int64_t(f->form));
  switch (f->form) {
    case Function::Form::Native:
    case Function::Form::Element:
      h.write_u64(std::uint64_t(reinterpret_cast<std::uintptr_t>(f->record)));
      break;
    case Function::Form::Closure: h.write_u128(closure_cached_hash(*f->closure())); break;
    case Function::Form::Plugin: f->plugin()->hash(h); break;
    case Function::Form::With: break;
  }
  h.write_u64(f->span.raw());
  for (std::size_t k = chain.size(); k-- > 0;) {
    // As an arguments value feeds them: their spans locate the errors they give.
    hash_arguments(chain[k]->with()->args, h);
    h.write_u64(chain[k]->span.raw());
  }
}

void install_function_hooks() {
  value_hooks().function_equal = &func_eq;
}

}  // namespace setmark
