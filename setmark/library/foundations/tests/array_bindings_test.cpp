// The array and dictionary methods as native calls: argument taking, own copies,
// messages at the call's span.
#include "library/foundations/array_bindings.hpp"

#include <gtest/gtest.h>

#include "element_args.hpp"
#include "helpers.hpp"
#include "test_values.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/type_desc.hpp"

namespace setmark {
namespace {

// Runs one native with a fresh engine and context, so no state passes from one call to the next,
// and gives its result or its first error as text. rec must not be null, as it is dereferenced
// unchecked.
std::string call_record(const NativeFunctionRecord* rec, std::initializer_list<Argument> items) {
  EngineContext engine;
  CallContext ctx;
  Arguments args = testing::args_of(items);
  auto r = call_function(native_function(*rec), engine, ctx, std::move(args));
  if (!r) {
    std::string out = "error: " + r.error()[0].message.str();
    // Hints are added behind the message, so an expected error without a "(hint: ...)" part also
    // asserts that the error carries no hint.
    for (const auto& h : r.error()[0].hints) out += " (hint: " + h.str() + ")";
    return out;
  }
  return repr_script_value_text(*r);
}
// The lookup covers more than the methods in the type's scope: "array", the conversion to an
// array, is found here too, although the scope order test does not list it among the 33 names.
std::string arr(std::string_view m, std::initializer_list<Argument> items) {
  const NativeFunctionRecord* r = array_method_record(m);
  EXPECT_TRUE(r) << m;
  return call_record(r, items);
}
std::string dict(std::string_view m, std::initializer_list<Argument> items) {
  return call_record(dict_method_record(m), items);
}

// Stands in for a script function with one integer parameter. The value is copied out before the
// list is cleared; clearing marks the argument as taken, since arguments that stay behind are
// reported as unexpected.
Result<ScriptValue> is_even(EngineContext&, const CallContext&, Arguments& args) {
  auto v = args.items[0].value.as<std::int64_t>();
  args.items.clear();
  return ScriptValue(v % 2 == 0);
}
// Follows the same take-then-clear order as is_even. It serves both as the mapping function of map
// and as the key function of sorted.
Result<ScriptValue> negate(EngineContext&, const CallContext&, Arguments& args) {
  auto v = args.items[0].value.as<std::int64_t>();
  args.items.clear();
  return ScriptValue(-v);
}
// Both records have static storage, so they outlive the function values that the tests make from
// them.
const NativeFunctionRecord kEven{.call = &is_even, .name = "even"};
const NativeFunctionRecord kNeg{.call = &negate, .name = "neg"};

// The receiver is passed as the first positional argument in these rows. Index limits differ by
// method: insert accepts an index equal to the length, so 2 in (1, 2) appends, while 3 and -3 are
// out of bounds. slice with start 4 on three items fails as well, but at with index 5 gives the
// default when there is one.
TEST(ArrayMethods, TableOfCalls) {
  // Many rows share this value, some of them with push, insert-like changes or remove. Later rows
  // still expect (1, 2, 3), so they would fail if a changing method reached through to it.
  ScriptValue a123(int_array({1, 2, 3}));
  // As a sort key, negate turns 1, 2, 3 into -1, -2, -3, so sorted puts 3 first. The result (3, 2,
  // 1) holds the original items, not the keys.
  ScriptValue f_even(native_function(kEven)), f_neg(native_function(kNeg));
  // Some rows sit at the edge of a range. A single argument to range is the end, counted from 0;
  // with 5, 0 and step -2 the values are 5, 3, 1 and the end is left out. enumerate starting at
  // INT64_MAX can number its first item, but the second would overflow, so the whole call fails.
  struct Case {
    // Equality crosses integer and float: contains finds 2.0 in (1, 2, 3), and dedup keeps just
    // the first of 1 and 1.0. In to-dict a repeated key takes the later value, so two pairs for
    // "a" leave 2. The exact flag means different things: zip reports unequal lengths as an error,
    // while chunks drops the short rest.
    std::string got, want;
  } cases[] = {
      {arr("len", {testing::positional_arg(a123)}), "3"},
      {arr("len", {testing::positional_arg(a123), testing::positional_arg(1)}), "error: unexpected argument"},
      {arr("at", {testing::positional_arg(int_array({10, 20, 30})), testing::positional_arg(3)}),
       "error: array index out of bounds (index: 3, len: 3) and no default value was specified"},
      {arr("at", {testing::positional_arg(int_array({10, 20, 30})), testing::positional_arg(-1)}), "30"},
      {arr("at", {testing::positional_arg(int_array({10, 20, 30})), testing::positional_arg(5), testing::named_arg("default", 0)}), "0"},
      {arr("at", {testing::positional_arg(a123)}), "error: missing argument: index"},
      {arr("first", {testing::positional_arg(Array())}), "error: array is empty"},
      {arr("last", {testing::positional_arg(Array())}), "error: array is empty"},
      {arr("pop", {testing::positional_arg(Array())}), "error: array is empty"},
      {arr("pop", {testing::positional_arg(int_array({1, 2}))}), "2"},
      {arr("push", {testing::positional_arg(a123), testing::positional_arg(4)}), "none"},
      {arr("insert", {testing::positional_arg(int_array({1, 2})), testing::positional_arg(2), testing::positional_arg(9)}), "none"},
      {arr("insert", {testing::positional_arg(int_array({1, 2})), testing::positional_arg(3), testing::positional_arg(9)}), "error: array index out of bounds (index: 3, len: 2)"},
      {arr("insert", {testing::positional_arg(int_array({1, 2})), testing::positional_arg(-3), testing::positional_arg(9)}), "error: array index out of bounds (index: -3, len: 2)"},
      {arr("remove", {testing::positional_arg(a123), testing::positional_arg(7), testing::named_arg("default", ScriptValue::none())}), "none"},
      {arr("remove", {testing::positional_arg(a123), testing::positional_arg(-1)}), "3"},
      {arr("slice", {testing::positional_arg(a123), testing::positional_arg(1)}), "(2, 3)"},
      {arr("slice", {testing::positional_arg(a123), testing::positional_arg(0), testing::positional_arg(ScriptValue::none()), testing::named_arg("count", 2)}), "(1, 2)"},
      {arr("slice", {testing::positional_arg(a123), testing::positional_arg(4)}), "error: array index out of bounds (index: 4, len: 3)"},
      {arr("contains", {testing::positional_arg(a123), testing::positional_arg(2.0)}), "true"},
      {arr("find", {testing::positional_arg(a123), testing::positional_arg(f_even)}), "2"},
      {arr("find", {testing::positional_arg(int_array({1})), testing::positional_arg(f_even)}), "none"},
      {arr("position", {testing::positional_arg(a123), testing::positional_arg(f_even)}), "1"},
      {arr("range", {testing::positional_arg(5)}), "(0, 1, 2, 3, 4)"},
      {arr("range", {testing::positional_arg(5), testing::positional_arg(0), testing::named_arg("step", -2)}), "(5, 3, 1)"},
      {arr("range", {testing::positional_arg(5), testing::named_arg("step", 0)}), "error: number must not be zero"},
      {arr("range", {}), "error: missing argument: end"},
      {arr("filter", {testing::positional_arg(a123), testing::positional_arg(f_even)}), "(2,)"},
      {arr("map", {testing::positional_arg(a123), testing::positional_arg(f_neg)}), "(-1, -2, -3)"},
      {arr("enumerate", {testing::positional_arg(int_array({7, 8})), testing::named_arg("start", -1)}), "((-1, 7), (0, 8))"},
      {arr("enumerate", {testing::positional_arg(int_array({7, 8})), testing::named_arg("start", INT64_MAX)}), "error: array index is too large"},
      {arr("zip", {testing::positional_arg(a123), testing::positional_arg(int_array({4, 5}))}), "((1, 4), (2, 5))"},
      {arr("zip", {testing::positional_arg(a123), testing::positional_arg(int_array({4, 5})), testing::named_arg("exact", true)}),
       "error: second array has different length (2) from first array (3)"},
      {arr("zip", {testing::positional_arg(a123)}), "((1,), (2,), (3,))"},
      {arr("sum", {testing::positional_arg(a123)}), "6"},
      {arr("sum", {testing::positional_arg(Array())}), "error: cannot calculate sum of empty array with no default"},
      {arr("product", {testing::positional_arg(Array()), testing::named_arg("default", 1)}), "1"},
      {arr("any", {testing::positional_arg(a123), testing::positional_arg(f_even)}), "true"},
      {arr("all", {testing::positional_arg(a123), testing::positional_arg(f_even)}), "false"},
      {arr("flatten", {testing::positional_arg(array_value({1, array_value({2})}))}), "(1, 2)"},
      {arr("rev", {testing::positional_arg(a123)}), "(3, 2, 1)"},
      {arr("split", {testing::positional_arg(int_array({1, 2, 1})), testing::positional_arg(1)}), "((), (2,), ())"},
      {arr("join", {testing::positional_arg(array_value({"a", "b", "c"})), testing::positional_arg(", "), testing::named_arg("last", " and ")}), "\"a, b and c\""},
      {arr("join", {testing::positional_arg(array_value({"a", "b"})), testing::positional_arg(ScriptValue::none())}), "\"ab\""},
      {arr("intersperse", {testing::positional_arg(a123), testing::positional_arg(0)}), "(1, 0, 2, 0, 3)"},
      {arr("chunks", {testing::positional_arg(int_array({1, 2, 3, 4, 5})), testing::positional_arg(2)}), "((1, 2), (3, 4), (5,))"},
      {arr("chunks", {testing::positional_arg(int_array({1, 2, 3, 4, 5})), testing::positional_arg(2), testing::named_arg("exact", true)}), "((1, 2), (3, 4))"},
      {arr("chunks", {testing::positional_arg(a123), testing::positional_arg(0)}), "error: number must be positive"},
      {arr("windows", {testing::positional_arg(a123), testing::positional_arg(2)}), "((1, 2), (2, 3))"},
      {arr("sorted", {testing::positional_arg(int_array({3, 1, 2}))}), "(1, 2, 3)"},
      {arr("sorted", {testing::positional_arg(int_array({1, 2, 3})), testing::named_arg("key", f_neg)}), "(3, 2, 1)"},
      {arr("sorted", {testing::positional_arg(array_value({1, "a"}))}), "error: cannot compare string and integer"},
      {arr("dedup", {testing::positional_arg(array_value({1, 1.0, 2}))}), "(1, 2)"},
      {arr("to-dict", {testing::positional_arg(array_value({array_value({"a", 1}), array_value({"a", 2})}))}), "(a: 2)"},
      {arr("to-dict", {testing::positional_arg(array_value({array_value({1, 2})}))}), "error: expected key of type str, found integer"},
      {arr("reduce", {testing::positional_arg(Array()), testing::positional_arg(f_neg)}), "none"},
      {arr("array", {testing::positional_arg(ScriptValue(Bytes(std::string("AB"))))}), "(65, 66)"},
      {arr("array", {testing::positional_arg(version_value({1, 2}))}), "(1, 2)"},
      {arr("array", {testing::positional_arg(1)}), "error: expected array, bytes, or version, found integer"},
      {arr("len", {testing::positional_arg(1)}), "error: expected array, found integer"},
  };
  // The calls have already run by now, because got is filled while the table is built. A mismatch
  // does not end the loop, so one run shows every row that differs.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// A native call gets its array by value, so the caller sees the return value but not the change:
// push gives none, and remove gives the item it took out.
TEST(ArrayMethods, ChangingMethodsActOnTheirOwnCopy) {
  Array a = int_array({1, 2, 3});
  EXPECT_EQ(arr("push", {testing::positional_arg(ScriptValue(a)), testing::positional_arg(4)}), "none");
  EXPECT_EQ(a.size(), 3u);
  // Index 0 still holds 1 and the size stays 3, so neither this removal nor the push before it
  // reached the local array.
  EXPECT_EQ(arr("remove", {testing::positional_arg(ScriptValue(a)), testing::positional_arg(0)}), "1");
  EXPECT_EQ(a.size(), 3u);
}

TEST(ArrayMethods, ScopeOrderAndTypeParts) {
  // The order counts as well as the set, since the loop below compares slot by slot. Adding or
  // moving a method means changing this list, and a new count must also go into the size check and
  // the loop bound.
  const char* names[] = {"len", "first", "last", "at", "push", "pop", "insert", "remove", "slice",
                         "contains", "find", "position", "range", "filter", "map", "enumerate", "zip",
                         "fold", "sum", "product", "any", "all", "flatten", "rev", "split", "join",
                         "intersperse", "chunks", "windows", "sorted", "dedup", "to-dict", "reduce"};
  const Scope& s = array_type_scope();
  // Has to end the test on a mismatch, because the loop reads 33 slots without looking at the size
  // again.
  ASSERT_EQ(s.size(), 33u);
  for (std::size_t i = 0; i < 33; ++i) EXPECT_EQ(s.slots()[i].name.str(), names[i]);
  EXPECT_EQ(dict_type_scope().size(), 7u);
  // Slots count from 0, so this is the fifth of the seven dictionary methods.
  EXPECT_EQ(dict_type_scope().slots()[4].name.str(), "keys");
  // The checks above ask the two collection scopes directly. Those below go through the value kind
  // instead, and they come after this call, which sets up the bindings they look up.
  install_collection_bindings();
  EXPECT_TRUE(type_scope(kind_type_record(ValueKind::Array)).contains("zip"));
  auto ctor = type_constructor(kind_type_record(ValueKind::Dictionary));
  ASSERT_TRUE(ctor);
  const auto& params = array_method_record("slice")->params.get();
  // The four are the receiver, two positions and count. A row in the table of calls uses them all:
  // the array, 0, none and count: 2 give (1, 2). The size is asserted first because index 3 is
  // read next.
  ASSERT_EQ(params.size(), 4u);
  EXPECT_EQ(params[3].name, "count");
  // count must be marked as named, since a third plain argument after the receiver would otherwise
  // be ambiguous to readers of the parameter list.
  EXPECT_TRUE(params[3].named);
}

TEST(DictMethods, TableOfCalls) {
  Dictionary d;
  // "b" goes in before "a" on purpose for the checks: keys, values and pairs must come out in
  // insertion order, and sorted keys would give "a" first.
  d.insert(Str("b"), ScriptValue(1));
  d.insert(Str("a"), ScriptValue(2));
  // The rows share this one value, made from a copy of d. The rows for keys, values and pairs come
  // after those that remove "b" and insert "c", and they still expect the two first entries.
  ScriptValue dv(d);
  struct Case {
    // With a missing key, both at and remove fall back to a given default. Without one their
    // messages differ: at adds that no default value was specified, and remove names just the key.
    std::string got, want;
  } cases[] = {
      {dict("len", {testing::positional_arg(dv)}), "2"},
      {dict("at", {testing::positional_arg(dv), testing::positional_arg("a")}), "2"},
      {dict("at", {testing::positional_arg(dv), testing::positional_arg("x")}),
       "error: dictionary does not contain key \"x\" and no default value was specified"},
      {dict("at", {testing::positional_arg(dv), testing::positional_arg("x"), testing::named_arg("default", 5)}), "5"},
      {dict("remove", {testing::positional_arg(dv), testing::positional_arg("x")}), "error: dictionary does not contain key \"x\""},
      {dict("remove", {testing::positional_arg(dv), testing::positional_arg("x"), testing::named_arg("default", 5)}), "5"},
      {dict("remove", {testing::positional_arg(dv), testing::positional_arg("b")}), "1"},
      {dict("insert", {testing::positional_arg(dv), testing::positional_arg("c"), testing::positional_arg(3)}), "none"},
      {dict("insert", {testing::positional_arg(dv), testing::positional_arg("c")}), "error: missing argument: value"},
      {dict("keys", {testing::positional_arg(dv)}), "(\"b\", \"a\")"},
      {dict("values", {testing::positional_arg(dv)}), "(1, 2)"},
      {dict("pairs", {testing::positional_arg(dv)}), "((\"b\", 1), (\"a\", 2))"},
      {dict("at", {testing::positional_arg(dv), testing::positional_arg(1)}), "error: expected string, found integer"},
      {dict("dictionary", {testing::positional_arg(1)}), "error: expected module, found integer"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // Checked after all rows have run, so it covers the removals and insertions together: none of
  // them may change the local dictionary.
  EXPECT_EQ(d.size(), 2u);
}

}  // namespace
}  // namespace setmark
