// Array computations: sums, joins, zips, flatten, dedup, sorting and the operations
// driven by a function.
#include "library/foundations/array_compute.hpp"

#include <gtest/gtest.h>

#include "helpers.hpp"
#include "test_values.hpp"

namespace setmark {
namespace {

using testing::show;

// The element type lets plain literals of different kinds convert in place, as in vals({1, "a"}).
// An initializer list has const elements, so each one is copied into the array.
Array vals(std::initializer_list<ScriptValue> xs) {
  Array a;
  for (const auto& x : xs) a.push_back(x);
  return a;
}
// The repr of an array, or of a result ("error: " and the message).
std::string rep(const Array& a) { return array_repr(a); }
// Lets a test compare success and failure as text. Array results go to the overload above; other
// types are wrapped in a ScriptValue first, so a bool reads "true" or "false". Only the first
// error is shown.
template <class T>
std::string rep(const Result<T>& r) {
  if (!r) return "error: " + r.error()[0].message.str();
  if constexpr (std::is_same_v<T, Array>) return rep(*r);
  else return repr_value(ScriptValue(*r));
}

// Two different spans let a test tell which place an error points to: the function that was passed
// in, or the call itself.
const Span kFnSpan = Span::from_number(1, 42);
const Span kCallSpan = Span::from_number(1, 43);

ScriptCallable fn(std::function<Result<ScriptValue>(CowVec<ScriptValue>)> f) {
  return ScriptCallable{std::move(f), kFnSpan};
}
// Key or test that fails on the int 3.
Result<ScriptValue> fail_on_three(const ScriptValue& v) {
  // The type is tested before the value is read, so items that are not integers pass through. The
  // error has a span of its own, unlike kFnSpan and kCallSpan.
  if (v.is<std::int64_t>() && v.as<std::int64_t>() == 3)
    return fail(Span::from_number(1, 99), "key failed");
  // Any other value is returned unchanged, so as a key function this is the identity.
  return v;
}

TEST(ArraySum, SumAndProduct) {
  SilentSink s;
  EXPECT_EQ(show(array_sum(int_array({1, 2, 3}), std::nullopt, s)), "6");
  // Without a default the sum starts from the first item, not from 0. Starting from 0 would fail
  // here, just as adding 1 and "a" fails below.
  EXPECT_EQ(show(array_sum(vals({"a"}), std::nullopt, s)), "\"a\"");
  EXPECT_EQ(show(array_sum(Array(), ScriptValue(0), s)), "0");
  EXPECT_EQ(show(array_sum(Array(), std::nullopt, s)),
            "error: cannot calculate sum of empty array with no default");
  EXPECT_EQ(show(array_product(int_array({2, 3, 4}), std::nullopt)), "24");
  EXPECT_EQ(show(array_product(Array(), std::nullopt)),
            "error: cannot calculate product of empty array with no default");
  EXPECT_TRUE(show(array_sum(vals({1, "a"}), std::nullopt, s)).starts_with("error: cannot add"));
}

TEST(ArrayJoin, SeparatorsAndLast) {
  SilentSink s;
  struct Case {
    Array items;
    // An absent option and an explicit none are separate inputs, and for sep both must join
    // without a separator: "a" and "b" give "ab".
    std::optional<ScriptValue> sep, last;
    std::string want;
  } cases[] = {
      {vals({"a", "b", "c"}), ScriptValue(", "), ScriptValue(" and "), "\"a, b and c\""},
      {vals({"a", "b", "c"}), ScriptValue(", "), std::nullopt, "\"a, b, c\""},
      {vals({"a"}), ScriptValue(", "), ScriptValue(" and "), "\"a\""},
      {Array(), ScriptValue(", "), std::nullopt, "none"},
      {vals({"a", "b"}), std::nullopt, std::nullopt, "\"ab\""},
      {vals({"a", "b"}), ScriptValue::none(), std::nullopt, "\"ab\""},
      {vals({ScriptValue(int_array({1})), ScriptValue(int_array({2}))}), std::nullopt, std::nullopt, "(1, 2)"},
  };
  // last replaces the final separator only, so three items give "a, b and c" and a single item
  // uses neither. An empty array gives none, not an empty string, and arrays are joined end to
  // end.
  for (const auto& c : cases) EXPECT_EQ(show(array_join(c.items, c.sep, c.last, s)), c.want) << c.want;
  // Joining is stricter than summing: array_sum adds integers, but array_join refuses them.
  EXPECT_TRUE(show(array_join(int_array({1, 2}), std::nullopt, std::nullopt, s)).starts_with("error: cannot join"));
}

TEST(ArrayRearrange, IntersperseFlattenRevSplitChunksWindows) {
  SilentSink s;
  EXPECT_EQ(rep(array_intersperse(Array(), ScriptValue(0))), "()");
  EXPECT_EQ(rep(array_intersperse(int_array({1}), ScriptValue(0))), "(1,)");
  // Separators go between items only, so three items become five, while an empty or one-item array
  // stays as it is.
  EXPECT_EQ(rep(array_intersperse(int_array({1, 2, 3}), ScriptValue(0))), "(1, 0, 2, 0, 3)");
  // Nests arrays three deep and ends with an empty one, which must vanish without leaving an item
  // behind.
  Array nested = vals({1, ScriptValue(vals({2, ScriptValue(int_array({3, 4}))})), ScriptValue(Array())});
  EXPECT_EQ(rep(*array_flatten(nested)), "(1, 2, 3, 4)");
  EXPECT_EQ(rep(array_rev(int_array({1, 2, 3}))), "(3, 2, 1)");
  // Each separator ends a part, so two of them make three parts, with empty ones at the ends. By
  // the same count an empty array gives one empty part.
  EXPECT_EQ(rep(array_split(int_array({1, 2, 1}), ScriptValue(1), s)), "((), (2,), ())");
  EXPECT_EQ(rep(array_split(Array(), ScriptValue(1), s)), "((),)");
  EXPECT_EQ(rep(array_chunks(int_array({1, 2, 3, 4, 5}), 2, false)), "((1, 2), (3, 4), (5,))");
  // With exact set, the leftover 5 is dropped silently and is not an error.
  EXPECT_EQ(rep(array_chunks(int_array({1, 2, 3, 4, 5}), 2, true)), "((1, 2), (3, 4))");
  EXPECT_EQ(rep(array_chunks(Array(), 2, false)), "()");
  EXPECT_EQ(rep(*array_windows(int_array({1, 2, 3}), 2)), "((1, 2), (2, 3))");
  // A window longer than the array yields no windows instead of a shorter one.
  EXPECT_EQ(rep(*array_windows(int_array({1, 2}), 3)), "()");
  EXPECT_EQ(rep(*array_enumerate(int_array({7, 8}), -1)), "((-1, 7), (0, 8))");
  // The first index would be INT64_MAX and the second one past it, so numbering two items from
  // here must fail.
  EXPECT_EQ(array_enumerate(int_array({7, 8}), INT64_MAX).error().message.str(), "array index is too large");
  EXPECT_TRUE(array_contains(int_array({1, 2}), ScriptValue(2.0), s));
  EXPECT_FALSE(array_contains(int_array({1, 2}), ScriptValue("2"), s));
}

TEST(ArrayRearrange, FlattenDeepNestingNeedsNoStack) {
  ScriptValue v = ScriptValue(int_array({1}));
  // Each pass wraps the value in another one-item array, ending 100000 levels above the innermost
  // (1,).
  for (int i = 0; i < 100000; ++i) v = ScriptValue(vals({v}));
  // A flatten that called itself once per level would need 100000 stack frames here.
  EXPECT_EQ(rep(*array_flatten(v.as<Array>())), "(1,)");
  // Release the nesting iteratively as well.
  while (v.is<Array>() && !v.as<Array>().empty() && v.as<Array>()[0].is<Array>()) {
    // inner keeps the next level alive while the assignment drops the outer one. Each pass thus
    // frees one level, where destroying v in one go would nest a destructor call per level.
    ScriptValue inner = v.as<Array>()[0];
    v = std::move(inner);
  }
}

TEST(ArrayZip, PairsAndExactLengths) {
  std::pair<Array, Span> one[] = {{int_array({4, 5}), Span::from_number(1, 7)}};
  // Without exact the shortest array sets the length, so the 3 has no partner and is left out.
  EXPECT_EQ(rep(array_zip(int_array({1, 2, 3}), one, false)), "((1, 4), (2, 5))");
  auto exact = array_zip(int_array({1, 2, 3}), one, true);
  ASSERT_FALSE(exact);
  EXPECT_EQ(exact.error()[0].message.str(), "second array has different length (2) from first array (3)");
  EXPECT_EQ(exact.error()[0].span, Span::from_number(1, 7));
  EXPECT_EQ(rep(array_zip(int_array({1, 2, 3}), {}, false)), "((1,), (2,), (3,))");
  std::pair<Array, Span> two[] = {{int_array({4}), Span::from_number(1, 7)}, {int_array({5, 6}), Span::from_number(1, 8)}};
  EXPECT_EQ(rep(array_zip(int_array({1, 2}), two, false)), "((1, 4, 5),)");
  std::pair<Array, Span> three[] = {{int_array({4}), Span::from_number(1, 7)},
                                    {int_array({5, 6}), Span::from_number(1, 8)},
                                    {int_array({1, 2, 3}), Span::from_number(1, 9)}};
  // The lengths 1, 2 and 3 are checked against 2. Both mismatches are reported, in argument order
  // and each at its own array's span, and the matching second array adds no error. With several
  // arrays the message also drops the word "second".
  auto errs = array_zip(int_array({1, 2}), three, true);
  ASSERT_FALSE(errs);
  ASSERT_EQ(errs.error().size(), 2u);
  EXPECT_EQ(errs.error()[0].message.str(), "array has different length (1) from first array (2)");
  EXPECT_EQ(errs.error()[1].message.str(), "array has different length (3) from first array (2)");
  EXPECT_EQ(errs.error()[1].span, Span::from_number(1, 9));
}

TEST(ArrayDedup, FirstOfEqualKeysStays) {
  SilentSink s;
  EXPECT_EQ(rep(array_dedup(vals({1, 1.0, 2}), nullptr, s)), "(1, 2)");
  int calls = 0;
  auto parity = fn([&](CowVec<ScriptValue> a) -> Result<ScriptValue> {
    ++calls;
    return ScriptValue(a[0].as<std::int64_t>() % 2);
  });
  // The keys are 1, 1, 0, 0, 1, so the first odd item and the first even item remain.
  EXPECT_EQ(rep(array_dedup(int_array({1, 3, 2, 4, 5}), &parity, s)), "(1, 2)");
  EXPECT_GT(calls, 5);  // keys of kept items are computed again per comparison
  auto failing = fn([](CowVec<ScriptValue> a) { return fail_on_three(a[0]); });
  EXPECT_EQ(rep(array_dedup(int_array({1, 2, 3}), &failing, s)), "error: key failed");
}

TEST(ArraySort, StableAndFailuresAfterTheEnd) {
  EXPECT_EQ(rep(array_sorted(int_array({3, 1, 2}), nullptr, kCallSpan)), "(1, 2, 3)");
  EXPECT_EQ(rep(array_sorted(Array(), nullptr, kCallSpan)), "()");
  // Stability: sort pairs by their first item only.
  auto first = fn([](CowVec<ScriptValue> a) -> Result<ScriptValue> { return a[0].as<Array>()[0]; });
  Array pairs;
  // Since 7 leaves 1 when divided by 3, the keys run 0, 1, 2, 0, 1, 2 and each occurs 20 times.
  // The second item records the original position.
  for (int i = 0; i < 60; ++i) pairs.push_back(ScriptValue(int_array({(i * 7) % 3, i})));
  auto sorted = array_sorted(pairs, &first, kCallSpan);
  ASSERT_TRUE(sorted);
  for (std::size_t i = 1; i < sorted->size(); ++i) {
    const Array& p = (*sorted)[i - 1].as<Array>();
    const Array& q = (*sorted)[i].as<Array>();
    // Neighbours must either rise in key or, with equal keys, rise in original position. The
    // second case is what proves stability.
    ASSERT_TRUE(p[0].as<std::int64_t>() < q[0].as<std::int64_t>() ||
                (p[0].as<std::int64_t>() == q[0].as<std::int64_t>() &&
                 p[1].as<std::int64_t>() < q[1].as<std::int64_t>()));
  }
  auto mixed = array_sorted(vals({1, "a"}), nullptr, kCallSpan);
  ASSERT_FALSE(mixed);
  // With no key function involved, a failed comparison is reported at the call.
  EXPECT_EQ(mixed.error()[0].span, kCallSpan);
  EXPECT_EQ(mixed.error()[0].message.str(), "cannot compare string and integer");
  auto failing = fn([](CowVec<ScriptValue> a) { return fail_on_three(a[0]); });
  auto r = array_sorted(int_array({5, 3, 1, 4, 2}), &failing, kCallSpan);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error()[0].message.str(), "key failed");
}

TEST(ArraySort, InconsistentComparisonStillFinishes) {
  // A comparison that answers at random must neither loop nor lose items.
  for (std::size_t n : {5u, 21u, 100u, 1000u}) {
    std::vector<ScriptValue> items;
    // The values are 0 to n - 1, so each one doubles as its own index into seen.
    for (std::size_t i = 0; i < n; ++i) items.push_back(ScriptValue(std::int64_t(i)));
    // The fixed start makes the answers the same in every run, so a failure can be repeated.
    std::uint64_t state = 12345;
    stable_sort_values(items, [&](const ScriptValue&, const ScriptValue&) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      // Takes a higher bit because bit 0 would merely alternate: multiplier and increment are both
      // odd.
      return (state >> 33) & 1;
    });
    std::vector<bool> seen(n);
    for (const auto& v : items) seen[std::size_t(v.as<std::int64_t>())] = true;
    // A lost item leaves its slot false, even if another item was duplicated in its place.
    for (bool b : seen) EXPECT_TRUE(b);
  }
}

TEST(ArrayPredicates, BoolResultsAndCastError) {
  auto even = fn([](CowVec<ScriptValue> a) -> Result<ScriptValue> { return ScriptValue(a[0].as<std::int64_t>() % 2 == 0); });
  Array a = int_array({1, 2, 3, 4});
  EXPECT_EQ(rep(array_all(a, even)), "false");
  // On an empty array all is true and any is false, without the function being called.
  EXPECT_EQ(rep(array_all(Array(), even)), "true");
  EXPECT_EQ(rep(array_any(a, even)), "true");
  EXPECT_EQ(rep(array_any(Array(), even)), "false");
  EXPECT_EQ(repr_value(*array_find(a, even).value()), "2");
  EXPECT_EQ(*array_position(a, even).value(), 1);
  // No match is a success holding an empty optional, not an error, so value() is taken first and
  // the optional tested after it.
  EXPECT_FALSE(array_position(int_array({1}), even).value());
  EXPECT_EQ(rep(array_filter(a, even)), "(2, 4)");
  auto none = fn([](CowVec<ScriptValue>) -> Result<ScriptValue> { return ScriptValue::none(); });
  auto r = array_filter(a, none);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error()[0].message.str(), "expected boolean, found none");
  // A test function that returns something other than a boolean is blamed at the function's span,
  // not at the item.
  EXPECT_EQ(r.error()[0].span, kFnSpan);
}

TEST(ArrayFunctions, MapFoldReduce) {
  auto twice = fn([](CowVec<ScriptValue> a) -> Result<ScriptValue> { return ScriptValue(a[0].as<std::int64_t>() * 2); });
  auto add = fn([](CowVec<ScriptValue> a) -> Result<ScriptValue> {
    SilentSink s;
    auto r = add_values(a[0], a[1], s);
    return *r;
  });
  EXPECT_EQ(rep(array_map(int_array({1, 2}), twice)), "(2, 4)");
  // The start value comes first: 10 + 1 + 2 + 3 gives 16, and for an empty array it is the result.
  EXPECT_EQ(rep(array_fold(int_array({1, 2, 3}), ScriptValue(10), add)), "16");
  EXPECT_EQ(rep(array_fold(Array(), ScriptValue(10), add)), "10");
  EXPECT_EQ(rep(array_reduce(int_array({1, 2, 3}), add)), "6");
  // reduce starts from the first item, so an empty array leaves it nothing to return but none.
  EXPECT_EQ(rep(array_reduce(Array(), add)), "none");
  auto failing = fn([](CowVec<ScriptValue> a) { return fail_on_three(a[0]); });
  // The 1 maps without trouble, but the failure on 3 replaces the whole result and no partial
  // array comes back.
  EXPECT_EQ(rep(array_map(int_array({1, 3}), failing)), "error: key failed");
}

}  // namespace
}  // namespace setmark
