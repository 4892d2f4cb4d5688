// The array and dictionary methods as native calls: argument taking, own copies,
// messages at the call's span.
#include "library/foundations/array_bindings.hpp"

#include <gtest/gtest.h>

#include "helpers.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/type_desc.hpp"

namespace setmark {
namespace {

const Span kCall = Span::from_number(1, 500);

Argument pos(ScriptValue v) { return Argument{std::nullopt, std::move(v), Span::from_number(1, 501), Span::from_number(1, 501)}; }
Argument nam(std::string_view n, ScriptValue v) {
  return Argument{Str(n), std::move(v), Span::from_number(1, 502), Span::from_number(1, 502)};
}
Array ints(std::initializer_list<std::int64_t> xs) {
  Array a;
  for (auto x : xs) a.push_back(ScriptValue(x));
  return a;
}

std::string call(const NativeFunctionRecord* rec, std::initializer_list<Argument> items) {
  EngineContext engine;
  CallContext ctx;
  Arguments args;
  args.span = kCall;
  for (const auto& a : items) args.items.push_back(a);
  auto r = call_function(native_function(*rec), engine, ctx, std::move(args));
  if (!r) {
    std::string out = "error: " + r.error()[0].message.str();
    for (const auto& h : r.error()[0].hints) out += " (hint: " + h.str() + ")";
    return out;
  }
  return repr_script_value_text(*r);
}
std::string arr(std::string_view m, std::initializer_list<Argument> items) {
  const NativeFunctionRecord* r = array_method_record(m);
  EXPECT_TRUE(r) << m;
  return call(r, items);
}
std::string dict(std::string_view m, std::initializer_list<Argument> items) {
  return call(dict_method_record(m), items);
}

Result<ScriptValue> is_even(EngineContext&, const CallContext&, Arguments& args) {
  auto v = args.items[0].value.as<std::int64_t>();
  args.items.clear();
  return ScriptValue(v % 2 == 0);
}
Result<ScriptValue> negate(EngineContext&, const CallContext&, Arguments& args) {
  auto v = args.items[0].value.as<std::int64_t>();
  args.items.clear();
  return ScriptValue(-v);
}
const NativeFunctionRecord kEven{.call = &is_even, .name = "even"};
const NativeFunctionRecord kNeg{.call = &negate, .name = "neg"};

TEST(ArrayMethods, TableOfCalls) {
  ScriptValue a123(ints({1, 2, 3}));
  ScriptValue f_even(native_function(kEven)), f_neg(native_function(kNeg));
  struct Case {
    std::string got, want;
  } cases[] = {
      {arr("len", {pos(a123)}), "3"},
      {arr("len", {pos(a123), pos(1)}), "error: unexpected argument"},
      {arr("at", {pos(ints({10, 20, 30})), pos(3)}),
       "error: array index out of bounds (index: 3, len: 3) and no default value was specified"},
      {arr("at", {pos(ints({10, 20, 30})), pos(-1)}), "30"},
      {arr("at", {pos(ints({10, 20, 30})), pos(5), nam("default", 0)}), "0"},
      {arr("at", {pos(a123)}), "error: missing argument: index"},
      {arr("first", {pos(Array())}), "error: array is empty"},
      {arr("last", {pos(Array())}), "error: array is empty"},
      {arr("pop", {pos(Array())}), "error: array is empty"},
      {arr("pop", {pos(ints({1, 2}))}), "2"},
      {arr("push", {pos(a123), pos(4)}), "none"},
      {arr("insert", {pos(ints({1, 2})), pos(2), pos(9)}), "none"},
      {arr("insert", {pos(ints({1, 2})), pos(3), pos(9)}), "error: array index out of bounds (index: 3, len: 2)"},
      {arr("insert", {pos(ints({1, 2})), pos(-3), pos(9)}), "error: array index out of bounds (index: -3, len: 2)"},
      {arr("remove", {pos(a123), pos(7), nam("default", ScriptValue::none())}), "none"},
      {arr("remove", {pos(a123), pos(-1)}), "3"},
      {arr("slice", {pos(a123), pos(1)}), "(2, 3)"},
      {arr("slice", {pos(a123), pos(0), pos(ScriptValue::none()), nam("count", 2)}), "(1, 2)"},
      {arr("slice", {pos(a123), pos(4)}), "error: array index out of bounds (index: 4, len: 3)"},
      {arr("contains", {pos(a123), pos(2.0)}), "true"},
      {arr("find", {pos(a123), pos(f_even)}), "2"},
      {arr("find", {pos(ints({1})), pos(f_even)}), "none"},
      {arr("position", {pos(a123), pos(f_even)}), "1"},
      {arr("range", {pos(5)}), "(0, 1, 2, 3, 4)"},
      {arr("range", {pos(5), pos(0), nam("step", -2)}), "(5, 3, 1)"},
      {arr("range", {pos(5), nam("step", 0)}), "error: number must not be zero"},
      {arr("range", {}), "error: missing argument: end"},
      {arr("filter", {pos(a123), pos(f_even)}), "(2,)"},
      {arr("map", {pos(a123), pos(f_neg)}), "(-1, -2, -3)"},
      {arr("enumerate", {pos(ints({7, 8})), nam("start", -1)}), "((-1, 7), (0, 8))"},
      {arr("enumerate", {pos(ints({7, 8})), nam("start", INT64_MAX)}), "error: array index is too large"},
      {arr("zip", {pos(a123), pos(ints({4, 5}))}), "((1, 4), (2, 5))"},
      {arr("zip", {pos(a123), pos(ints({4, 5})), nam("exact", true)}),
       "error: second array has different length (2) from first array (3)"},
      {arr("zip", {pos(a123)}), "((1,), (2,), (3,))"},
      {arr("sum", {pos(a123)}), "6"},
      {arr("sum", {pos(Array())}), "error: cannot calculate sum of empty array with no default"},
      {arr("product", {pos(Array()), nam("default", 1)}), "1"},
      {arr("any", {pos(a123), pos(f_even)}), "true"},
      {arr("all", {pos(a123), pos(f_even)}), "false"},
      {arr("flatten", {pos(array_value({1, array_value({2})}))}), "(1, 2)"},
      {arr("rev", {pos(a123)}), "(3, 2, 1)"},
      {arr("split", {pos(ints({1, 2, 1})), pos(1)}), "((), (2,), ())"},
      {arr("join", {pos(array_value({"a", "b", "c"})), pos(", "), nam("last", " and ")}), "\"a, b and c\""},
      {arr("join", {pos(array_value({"a", "b"})), pos(ScriptValue::none())}), "\"ab\""},
      {arr("intersperse", {pos(a123), pos(0)}), "(1, 0, 2, 0, 3)"},
      {arr("chunks", {pos(ints({1, 2, 3, 4, 5})), pos(2)}), "((1, 2), (3, 4), (5,))"},
      {arr("chunks", {pos(ints({1, 2, 3, 4, 5})), pos(2), nam("exact", true)}), "((1, 2), (3, 4))"},
      {arr("chunks", {pos(a123), pos(0)}), "error: number must be positive"},
      {arr("windows", {pos(a123), pos(2)}), "((1, 2), (2, 3))"},
      {arr("sorted", {pos(ints({3, 1, 2}))}), "(1, 2, 3)"},
      {arr("sorted", {pos(ints({1, 2, 3})), nam("key", f_neg)}), "(3, 2, 1)"},
      {arr("sorted", {pos(array_value({1, "a"}))}), "error: cannot compare string and integer"},
      {arr("dedup", {pos(array_value({1, 1.0, 2}))}), "(1, 2)"},
      {arr("to-dict", {pos(array_value({array_value({"a", 1}), array_value({"a", 2})}))}), "(a: 2)"},
      {arr("to-dict", {pos(array_value({array_value({1, 2})}))}), "error: expected key of type str, found integer"},
      {arr("reduce", {pos(Array()), pos(f_neg)}), "none"},
      {arr("array", {pos(ScriptValue(Bytes(std::string("AB"))))}), "(65, 66)"},
      {arr("array", {pos(version_value({1, 2}))}), "(1, 2)"},
      {arr("array", {pos(1)}), "error: expected array, bytes, or version, found integer"},
      {arr("len", {pos(1)}), "error: expected array, found integer"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ArrayMethods, ChangingMethodsActOnTheirOwnCopy) {
  Array a = ints({1, 2, 3});
  EXPECT_EQ(arr("push", {pos(ScriptValue(a)), pos(4)}), "none");
  EXPECT_EQ(a.size(), 3u);
  EXPECT_EQ(arr("remove", {pos(ScriptValue(a)), pos(0)}), "1");
  EXPECT_EQ(a.size(), 3u);
}

TEST(ArrayMethods, ScopeOrderAndTypeParts) {
  const char* names[] = {"len", "first", "last", "at", "push", "pop", "insert", "remove", "slice",
                         "contains", "find", "position", "range", "filter", "map", "enumerate", "zip",
                         "fold", "sum", "product", "any", "all", "flatten", "rev", "split", "join",
                         "intersperse", "chunks", "windows", "sorted", "dedup", "to-dict", "reduce"};
  const Scope& s = array_type_scope();
  ASSERT_EQ(s.size(), 33u);
  for (std::size_t i = 0; i < 33; ++i) EXPECT_EQ(s.slots()[i].name.str(), names[i]);
  EXPECT_EQ(dict_type_scope().size(), 7u);
  EXPECT_EQ(dict_type_scope().slots()[4].name.str(), "keys");
  install_collection_bindings();
  EXPECT_TRUE(type_scope(kind_type_record(ValueKind::Array)).contains("zip"));
  auto ctor = type_constructor(kind_type_record(ValueKind::Dictionary));
  ASSERT_TRUE(ctor);
  const auto& params = array_method_record("slice")->params.get();
  ASSERT_EQ(params.size(), 4u);
  EXPECT_EQ(params[3].name, "count");
  EXPECT_TRUE(params[3].named);
}

TEST(DictMethods, TableOfCalls) {
  Dictionary d;
  d.insert(Str("b"), ScriptValue(1));
  d.insert(Str("a"), ScriptValue(2));
  ScriptValue dv(d);
  struct Case {
    std::string got, want;
  } cases[] = {
      {dict("len", {pos(dv)}), "2"},
      {dict("at", {pos(dv), pos("a")}), "2"},
      {dict("at", {pos(dv), pos("x")}),
       "error: dictionary does not contain key \"x\" and no default value was specified"},
      {dict("at", {pos(dv), pos("x"), nam("default", 5)}), "5"},
      {dict("remove", {pos(dv), pos("x")}), "error: dictionary does not contain key \"x\""},
      {dict("remove", {pos(dv), pos("x"), nam("default", 5)}), "5"},
      {dict("remove", {pos(dv), pos("b")}), "1"},
      {dict("insert", {pos(dv), pos("c"), pos(3)}), "none"},
      {dict("insert", {pos(dv), pos("c")}), "error: missing argument: value"},
      {dict("keys", {pos(dv)}), "(\"b\", \"a\")"},
      {dict("values", {pos(dv)}), "(1, 2)"},
      {dict("pairs", {pos(dv)}), "((\"b\", 1), (\"a\", 2))"},
      {dict("at", {pos(dv), pos(1)}), "error: expected string, found integer"},
      {dict("dictionary", {pos(1)}), "error: expected module, found integer"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_EQ(d.size(), 2u);
}

}  // namespace
}  // namespace setmark
