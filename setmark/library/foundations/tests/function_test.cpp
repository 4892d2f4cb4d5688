// Function values: call dispatch of the five forms, pre-applied arguments, casts to
// functions, names, equality, closure hashes and `where`.
#include "library/foundations/function.hpp"

#include <gtest/gtest.h>

#include "library/foundations/cast.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/type_desc.hpp"
#include "syntax/file.hpp"
#include "syntax/parser.hpp"
#include "syntax/source.hpp"
#include "call_args.hpp"

namespace setmark {
namespace {

// What the recording routines saw last.
struct Seen {
  std::vector<std::string> items;  // "name=value" or "value"
  Span span;
  // Also raised by routines that do not call note(), in which case items and span keep their
  // former contents.
  int calls = 0;
};
// The routines are plain function pointers with no state of their own, so they report through this
// global. The FunctionCall fixture clears it before each of its tests.
Seen g_seen;

// Replaces the items of the previous call and keeps the order of arrival. Each value must be an
// integer, as it is read with as<std::int64_t>().
void note(const Arguments& args) {
  g_seen.items.clear();
  for (const auto& a : args.items)
    g_seen.items.push_back((a.name ? a.name->str() + "=" : std::string()) + std::to_string(a.value.as<std::int64_t>()));
  g_seen.span = args.span;
  ++g_seen.calls;
}

// Records every argument and takes them all; returns their count.
Result<ScriptValue> take_all(EngineContext&, const CallContext&, Arguments& args) {
  // Recording and counting must come before the clear. Emptying the list then leaves nothing for
  // the leftover check in call_function() to reject.
  note(args);
  auto n = std::int64_t(args.items.size());
  args.items.clear();
  return ScriptValue(n);
}
// Takes the first positional argument only and doubles it.
Result<ScriptValue> double_first(EngineContext&, const CallContext&, Arguments& args) {
  // Skips named arguments and leaves them in the list, which gives the leftover check something to
  // find. With fill: 1 and 21 it returns 42 and fill stays behind.
  ++g_seen.calls;
  for (std::size_t i = 0; i < args.items.size(); ++i) {
    if (args.items[i].name) continue;
    // The number is read out first because erase() removes the element that holds it.
    auto v = args.items[i].value.as<std::int64_t>();
    args.items.erase(i);
    return ScriptValue(v * 2);
  }
  return fail(args.span, "missing argument: value");
}
// Leaves its arguments untouched and fails at span 77, a number that no argument here uses, so a
// test can tell this error from a leftover one.
Result<ScriptValue> always_fails(EngineContext&, const CallContext&, Arguments&) {
  return fail(Span::from_number(1, 77), "routine failed");
}

// Tests compare native() with the addresses of these records, so they live at namespace scope for
// the whole run.
const NativeFunctionRecord kTakeAll{.call = &take_all, .name = "take-all"};
const NativeFunctionRecord kDouble{.call = &double_first, .name = "double"};
const NativeFunctionRecord kFails{.call = &always_fails, .name = "fails"};

// Takes only the first "body" argument. Other arguments stay in the list, and call_function() has
// to report them after construction.
Result<Content> construct_ok(EngineContext&, Arguments& args) {
  ++g_seen.calls;
  for (std::size_t i = 0; i < args.items.size(); ++i)
    if (args.items[i].name && args.items[i].name->view() == "body") {
      // erase() shifts the later items down, so the loop stops here instead of going on with an
      // outdated index.
      args.items.erase(i);
      break;
    }
  return Content{};
}
// Maps a field name to its number, body to 0 and level to 1. An empty result means the element has
// no such field, which `where` turns into an error.
std::optional<std::uint8_t> field_of(std::string_view name) {
  if (name == "body") return 0;
  if (name == "level") return 1;
  return std::nullopt;
}
const ElementRecord kElem{.name = "heading", .construct = &construct_ok, .field_id = &field_of};

// Doubles each byte of its first argument, so "ab" gives "aabb", and fails when called without
// arguments. The counter is mutable because call() is const, and it lets a test see whether the
// plug-in ran.
struct DoublingPlugin final : PluginFunction {
  std::string export_name = "double";
  mutable int calls = 0;
  std::string_view name() const override { return export_name; }
  std::expected<Bytes, Str> call(std::span<const Bytes> args) const override {
    ++calls;
    // The test at the end of PluginArgumentsAreBytes expects this failure text to come back as a
    // diagnostic with two hints.
    if (args.empty()) return std::unexpected(Str("failed to load file (access denied)"));
    std::string out;
    for (char c : args[0].view()) out += std::string(2, c);
    return Bytes(out);
  }
  // Equality and hash both rest on the export name alone, so plug-ins that compare equal also hash
  // equal.
  bool equals(const PluginFunction& other) const override { return other.name() == name(); }
  void hash(HasherOps& h) const override { h.write_str(export_name); }
};

// Looks at the first diagnostic only; a test that cares about the number of errors or their spans
// has to check these itself.
std::string first_message(const Result<ScriptValue>& r) {
  return r ? std::string("ok") : r.error()[0].message.str();
}

class FunctionCall : public ::testing::Test {
 protected:
  // Without this reset, the call counts and recorded items of an earlier test would leak into the
  // next one.
  void SetUp() override { g_seen = {}; }
  EngineContext engine;
  CallContext ctx;
};

TEST_F(FunctionCall, NativeLeftoversFailAtTheirSpan) {
  struct Case {
    Arguments args;
    std::string expect;  // result or message
    std::uint64_t span;  // span number of the error, 0 for none
  };
  // In the second row 21 is doubled and 5 stays behind, so the computed 42 is dropped and the call
  // fails at span 9. In the third row the named argument comes first and is still the one left
  // over.
  std::vector<Case> cases;
  cases.push_back({arguments_at({positional_at(21)}), "42", 0});
  cases.push_back({arguments_at({positional_at(21), positional_at(5, 9)}), "unexpected argument", 9});
  cases.push_back({arguments_at({named_at("fill", 1, 4), positional_at(21)}), "unexpected argument: fill", 4});
  for (auto& c : cases) {
    auto r = call_function(native_function(kDouble), engine, ctx, c.args);
    if (c.span == 0) {
      ASSERT_TRUE(r) << c.expect;
      EXPECT_EQ(std::to_string(r->as<std::int64_t>()), c.expect);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().size(), 1u);
      EXPECT_EQ(r.error()[0].message.view(), c.expect);
      EXPECT_EQ(r.error()[0].span, Span::from_number(1, c.span));
    }
  }
}

TEST_F(FunctionCall, NativeFailureIsReturnedWithoutLeftoverCheck) {
  // The argument x is never taken, yet the only thing reported is the routine's own error at 77,
  // not "unexpected argument: x" at 3.
  auto r = call_function(native_function(kFails), engine, ctx, arguments_at({named_at("x", 1, 3)}));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error()[0].message.view(), "routine failed");
  EXPECT_EQ(r.error()[0].span, Span::from_number(1, 77));
}

TEST_F(FunctionCall, WithFunctionsStackArgumentsInnermostFirst) {
  Function inner = function_with(native_function(kTakeAll), arguments_at({positional_at(1), named_at("a", 2)}));
  Function outer = function_with(inner, arguments_at({positional_at(3)}));
  // The list is built from the inside out: 1 and a=2 from inner, 3 from outer, then 4 and b=5 from
  // the call. Named arguments keep their place among the positional ones.
  auto r = call_function(outer, engine, ctx, arguments_at({positional_at(4), named_at("b", 5)}, Span::from_number(1, 40)));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->as<std::int64_t>(), 5);
  EXPECT_EQ(g_seen.items, (std::vector<std::string>{"1", "a=2", "3", "4", "b=5"}));
  EXPECT_EQ(g_seen.span, Span::from_number(1, 40));
}

TEST_F(FunctionCall, WithFunctionTakesTheInnerSpanWhenTheCallHasNone) {
  Function f = native_function(kTakeAll);
  // The call below has no span of its own, so the routine must see 12, taken from the wrapped
  // function.
  f.span = Span::from_number(1, 12);
  Function w = function_with(f, arguments_at({positional_at(1)}));
  ASSERT_TRUE(call_function(w, engine, ctx, arguments_at({})));
  EXPECT_EQ(g_seen.span, Span::from_number(1, 12));
  // Pre-applied arguments stay for the next call.
  ASSERT_TRUE(call_function(w, engine, ctx, arguments_at({positional_at(2)})));
  EXPECT_EQ(g_seen.items, (std::vector<std::string>{"1", "2"}));
}

TEST_F(FunctionCall, PreAppliedArgumentsCountAsLeftovers) {
  // The routine uses up the 1 and leaves stray. The call itself passes nothing, so the error shows
  // that pre-applied arguments go through the same check.
  Function w = function_with(native_function(kDouble), arguments_at({positional_at(1), named_at("stray", 2, 6)}));
  auto r = call_function(w, engine, ctx, arguments_at({}));
  EXPECT_EQ(first_message(r), "unexpected argument: stray");
}

TEST_F(FunctionCall, ElementLeftoverFailsAfterConstruction) {
  auto r = call_function(element_function(kElem), engine, ctx, arguments_at({named_at("body", 1), named_at("size", 2, 8)}));
  // A count of one proves that the constructor ran before the leftover size was reported.
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(first_message(r), "unexpected argument: size");
  auto ok = call_function(element_function(kElem), engine, ctx, arguments_at({named_at("body", 1)}));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->kind(), ValueKind::Content);
}

TEST_F(FunctionCall, ElementWithoutConstructorFailsClearly) {
  // The record has no construct pointer. The call must turn that into a message instead of calling
  // through null.
  static const ElementRecord bare{.name = "bare", .title = "Bare"};
  auto r = call_function(element_function(bare), engine, ctx, arguments_at({named_at("body", 1)}));
  EXPECT_EQ(first_message(r), "`bare` is not available yet: its library is not built");
}

Result<ScriptValue> fake_closure_call(EngineContext&, const Function& f, const Closure& c, const CallContext&,
                                      Arguments args) {
  note(args);
  // The two addresses must match: the evaluator receives the closure stored inside the function,
  // not a copy. As f.closure() is dereferenced, f has to be the closure function itself and not
  // the `with` wrapper around it.
  EXPECT_EQ(&f.closure()->closure, &c);
  return ScriptValue(std::int64_t(c.num_pos_params));
}

TEST_F(FunctionCall, ClosuresGoThroughTheEvaluatorRoutine) {
  EngineRoutines routines;
  routines.call_closure = &fake_closure_call;
  // The engine refers to the local routines object, which stays alive until the test ends.
  engine.routines = &routines;
  Closure c;
  c.num_pos_params = 2;
  Function f = function_with(closure_into_function(std::move(c)), arguments_at({positional_at(7)}));
  auto r = call_function(f, engine, ctx, arguments_at({named_at("k", 8)}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->as<std::int64_t>(), 2);
  // The closure routine matches arguments itself: no leftover check here.
  EXPECT_EQ(g_seen.items, (std::vector<std::string>{"7", "k=8"}));
}

TEST_F(FunctionCall, PluginArgumentsAreBytes) {
  auto plugin = std::make_shared<DoublingPlugin>();
  Function f = plugin_function(plugin);
  Arguments a = arguments_at({positional_at(Bytes("ab"))}, Span::from_number(1, 30));
  auto r = call_function(f, engine, ctx, a);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->as<Bytes>().view(), "aabb");

  // An integer is refused at the argument's own span 5, not at the span of the call.
  auto bad = call_function(f, engine, ctx, arguments_at({positional_at(3, 5)}));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error()[0].message.view(), "expected bytes, found integer");
  EXPECT_EQ(bad.error()[0].span, Span::from_number(1, 5));

  // The counter is read just before the call, so the check does not depend on how many calls came
  // earlier.
  int before = plugin->calls;
  auto stray = call_function(f, engine, ctx, arguments_at({positional_at(Bytes("x")), named_at("mode", 1, 6)}));
  EXPECT_EQ(plugin->calls, before + 1);  // the plug-in ran first
  EXPECT_EQ(first_message(stray), "unexpected argument: mode");

  // With no arguments the plug-in itself fails. It knows no spans, so the error is placed at the
  // call's span 31.
  auto denied = call_function(f, engine, ctx, arguments_at({}, Span::from_number(1, 31)));
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error()[0].span, Span::from_number(1, 31));
  ASSERT_EQ(denied.error()[0].hints.size(), 2u);
  EXPECT_EQ(denied.error()[0].hints[0].view(), "cannot read file outside of project root");
}

// Reuses take_all only to have a valid routine; the cast test compares the record's address and
// never calls it.
const NativeFunctionRecord kIntCtor{.call = &take_all, .name = "int"};
// The type parts take a function that returns the record, not the record itself.
const NativeFunctionRecord* int_ctor() { return &kIntCtor; }

TEST(FunctionCast, ValuesBecomeFunctions) {
  auto f = cast_function(ScriptValue(native_function(kDouble)));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->native(), &kDouble);

  struct Case {
    ScriptValue value;
    std::string message;
  };
  // No row may succeed: three types without a constructor, a symbol without a function, and two
  // plain values. The hints must stay empty as well.
  std::vector<Case> cases = {
      {type_value(ValueKind::Bool), "type boolean does not have a constructor"},
      {type_value(ValueKind::Content), "type content does not have a constructor"},
      {type_value(ValueKind::Module), "type module does not have a constructor"},
      {ScriptValue(Symbol{Symbol::Form::Single, U'x', {}, {}}), "symbol x is not callable"},
      {ScriptValue(12), "expected function, found integer"},
      {ScriptValue("text"), "expected function, found string"},
  };
  for (auto& c : cases) {
    auto r = cast_function(c.value);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().message.view(), c.message);
    EXPECT_TRUE(r.error().hints.empty());
  }

  // The constructor is registered for the kind globally and removed before the assertions, since a
  // failing ASSERT leaves the test at once and would otherwise keep it registered for later tests.
  set_kind_type_parts(ValueKind::Int, {nullptr, &int_ctor});
  auto ctor = cast_function(type_value(ValueKind::Int));
  set_kind_type_parts(ValueKind::Int, {});
  ASSERT_TRUE(ctor);
  EXPECT_EQ(ctor->native(), &kIntCtor);
  // A constructor reached through a type value has no source position.
  EXPECT_TRUE(ctor->span.is_detached());
}

TEST(FunctionCast, SymbolsUseTheSymbolHook) {
  // The hook is shared by the whole process. It is put back before the first ASSERT, so an early
  // return cannot leave the test's lambda installed.
  auto saved = function_hooks().symbol_function;
  function_hooks().symbol_function = [](char32_t c) -> std::optional<Function> {
    if (c == U'\u0302') return native_function(kDouble);
    return std::nullopt;
  };
  // The lambda knows U+0302 only, so this symbol casts to kDouble while y gets the same message as
  // a symbol without any function.
  auto f = cast_function(ScriptValue(Symbol{Symbol::Form::Single, U'\u0302', {}, {}}));
  auto g = cast_function(ScriptValue(Symbol{Symbol::Form::Single, U'y', {}, {}}));
  function_hooks().symbol_function = saved;
  ASSERT_TRUE(f);
  EXPECT_EQ(f->native(), &kDouble);
  ASSERT_FALSE(g);
  EXPECT_EQ(g.error().message.view(), "symbol y is not callable");
}

// The closure nodes of a parsed markup text, in order.
void collect_closures(const SyntaxNode& n, std::vector<SyntaxNode>& out) {
  // A node is added before its children are visited, so an outer closure comes before the closures
  // inside it.
  if (n.kind() == SyntaxKind::Closure) out.push_back(n);
  for (const auto& c : n.children()) collect_closures(c, out);
}
std::vector<SyntaxNode> closures_in(std::string text) {
  // Being static, the file id is created once and shared by every text parsed here.
  static FileId id = file_id_new(std::nullopt, rooted_path_new("/closures.smk"));
  Source s = source_new(id, std::move(text));
  std::vector<SyntaxNode> out;
  collect_closures(s.root(), out);
  return out;
}

Function closure_of(const SyntaxNode& node, ScriptValue captured) {
  // Each call builds a new closure, even for the same node, which lets the equality test compare
  // separate objects with equal contents.
  Closure c;
  c.node = node;
  c.num_pos_params = 1;
  // y is the name that the sample bodies `x + y` use without declaring it as a parameter.
  c.captured.define("y", std::move(captured));
  return closure_into_function(std::move(c));
}

TEST(FunctionNames, ByForm) {
  auto nodes = closures_in("#let f(x) = x + y\n#let g = (x) => x + y\n#let f(x) = x + y\n");
  ASSERT_EQ(nodes.size(), 3u);
  // `#let f(x)` names the closure itself, while the second one is anonymous: being bound to g
  // gives it no name, so it shows as "..". A `with` wrapper shows the name of what it wraps, and a
  // closure without a node has none.
  EXPECT_EQ(func_name_display(closure_of(nodes[0], 1)), "Func(f)");
  EXPECT_EQ(func_name_display(closure_of(nodes[1], 1)), "Func(..)");
  EXPECT_EQ(func_name_display(native_function(kDouble)), "Func(double)");
  EXPECT_EQ(func_name_display(element_function(kElem)), "Func(heading)");
  EXPECT_EQ(func_name_display(function_with(element_function(kElem), {})), "Func(heading)");
  EXPECT_EQ(func_name_display(plugin_function(std::make_shared<DoublingPlugin>())), "Func(double)");
  EXPECT_EQ(function_name(closure_into_function(Closure{})), std::nullopt);
}

TEST(FunctionEquality, ByForm) {
  auto nodes = closures_in("#let f(x) = x + y\n#let g = (x) => x + y\n#let f(x) = x + y\n");
  Function a = closure_of(nodes[0], 1);
  Function a_again = closure_of(nodes[0], 1);
  Function a_other_capture = closure_of(nodes[0], 2);
  Function same_text_elsewhere = closure_of(nodes[2], 1);
  // The two functions share no storage, so the equality below must come from comparing node and
  // captures. Changing the captured y from 1 to 2 breaks it, and so does the same text at another
  // place in the file.
  EXPECT_NE(a.shared, a_again.shared);
  EXPECT_TRUE(func_eq(a, a_again));
  EXPECT_FALSE(func_eq(a, a_other_capture));
  EXPECT_FALSE(func_eq(a, same_text_elsewhere));
  // Asking for the hash again must give the same value.
  EXPECT_EQ(closure_cached_hash(*a.closure()), closure_cached_hash(*a.closure()));

  // Spans never take part.
  Function n1 = native_function(kDouble), n2 = native_function(kDouble);
  n2.span = Span::from_number(1, 3);
  EXPECT_TRUE(func_eq(n1, n2));
  EXPECT_FALSE(func_eq(n1, native_function(kTakeAll)));
  EXPECT_FALSE(func_eq(n1, element_function(kElem)));

  // w1 and w2 hold the same arguments with the named ones in other places, and compare equal. In
  // w3 and w4 the positional order 2, 1 against 1, 2 matters. Dropping b makes the lists unequal
  // too.
  Function w1 = function_with(n1, arguments_at({positional_at(1), named_at("a", 2), named_at("b", 3)}));
  Function w2 = function_with(n2, arguments_at({named_at("b", 3), positional_at(1), named_at("a", 2)}));
  Function w3 = function_with(n1, arguments_at({positional_at(2), positional_at(1)}));
  Function w4 = function_with(n1, arguments_at({positional_at(1), positional_at(2)}));
  EXPECT_TRUE(func_eq(w1, w2));
  EXPECT_FALSE(func_eq(w3, w4));
  EXPECT_FALSE(func_eq(w1, function_with(n1, arguments_at({positional_at(1), named_at("a", 2)}))));

  install_function_hooks();
  SilentSink sink;
  EXPECT_TRUE(values_equal(ScriptValue(w1), ScriptValue(w2), sink));
}

// Returns the element name followed by one (field number, value) pair per filter, so the printed
// result shows which filters arrived and in which order.
ScriptValue fake_selector(const ElementRecord& e, std::vector<FieldFilter> filters) {
  Array fs;
  fs.push_back(ScriptValue(e.name));
  for (auto& f : filters) fs.push_back(value_array_from_pair(ScriptValue(std::int64_t(f.field)), f.value));
  return ScriptValue(fs);
}

TEST(FunctionWhere, FiltersByField) {
  // The results are collected first and checked after the hook is restored, because a failing
  // ASSERT would skip the restoring line.
  auto saved = function_hooks().element_selector;
  function_hooks().element_selector = &fake_selector;
  auto ok = function_where_impl(element_function(kElem),
                                arguments_at({positional_at(9), named_at("level", 2), named_at("label", label_value("x")), named_at("level", 3)}));
  auto not_elem = function_where_impl(native_function(kDouble), arguments_at({named_at("level", 2)}));
  // A wrapped element is refused here, although names and scopes do look through `with`.
  auto with_elem = function_where_impl(function_with(element_function(kElem), {}), arguments_at({}));
  auto unknown = function_where_impl(element_function(kElem), arguments_at({named_at("level", 1), named_at("size", 2)}));
  function_hooks().element_selector = saved;

  ASSERT_TRUE(ok);
  // The later duplicate replaces the earlier value in its place; positionals are ignored.
  EXPECT_EQ(repr_value(*ok), "(\"heading\", (1, 3), (255, <x>))");
  ASSERT_FALSE(not_elem);
  EXPECT_EQ(not_elem.error().view(), "`where()` can only be called on element functions");
  ASSERT_FALSE(with_elem);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().view(), "element `heading` does not have field `size`");
}

TEST(FunctionScope, WithFunctionsAreLookedThrough) {
  // A closure has no scope at all, which differs from the native function below, whose scope
  // exists but is empty.
  EXPECT_EQ(function_scope(closure_into_function(Closure{})), nullptr);
  const Scope* s = function_scope(function_with(native_function(kDouble), {}));
  ASSERT_NE(s, nullptr);
  // Comparing addresses shows that the record's own scope is returned, not a copy.
  EXPECT_EQ(s, &kDouble.scope.get());
  EXPECT_TRUE(s->empty());
}

TEST(FunctionMethods, WithTakesEveryRemainingArgument) {
  EngineContext engine;
  CallContext ctx;
  Function self = native_function(kTakeAll);
  self.span = Span::from_number(1, 50);
  // The method receives its function as the first positional argument and has to take it out
  // before it stores the rest.
  Arguments a = arguments_at({positional_at(ScriptValue(self)), positional_at(1), named_at("k", 2)}, Span::from_number(1, 51));
  auto r = native_function_with(engine, ctx, a);
  ASSERT_TRUE(r);
  // Nothing may remain in the list, or the leftover check after a native call would reject it.
  EXPECT_TRUE(a.items.empty());
  const Function& w = r->as<Function>();
  EXPECT_EQ(w.form, Function::Form::With);
  // The new function takes the span of self, 50, and not the 51 of the call.
  EXPECT_EQ(w.span, Span::from_number(1, 50));
  EXPECT_EQ(w.with()->args.items.size(), 2u);
}

}  // namespace
}  // namespace setmark
