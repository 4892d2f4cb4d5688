// Arrays: the index rule, single-item operations, slices, ranges and repetition.
#include "library/foundations/array.hpp"

#include <gtest/gtest.h>

#include "helpers.hpp"
#include "test_values.hpp"

namespace setmark {
namespace {

using testing::show;

// Reduces a result to text so that results with different payloads can be compared the same way. A
// success becomes "ok" whatever it holds, so this suits checks of failures; the error text comes
// without the "error: " prefix that show gives.
template <class T>
std::string err(const OpResult<T>& r) {
  return r ? "ok" : r.error().message.str();
}

// A negative index counts back from the end: with three items, -1 reads position 3 - 1 = 2, which
// holds 30, and -3 reads position 0. The default takes the place of the error when the index is
// out of bounds, as for index 5. INT64_MIN has no positive counterpart in 64 bits, so it must be
// refused without being negated.
TEST(ArrayIndex, AtReadsWithTheIndexRule) {
  Array a = int_array({10, 20, 30});
  struct Case {
    std::int64_t index;
    std::optional<ScriptValue> dflt;
    std::string want;
  } cases[] = {
      {-1, {}, "30"},
      {-3, {}, "10"},
      {0, {}, "10"},
      {3, {}, "error: array index out of bounds (index: 3, len: 3) and no default value was specified"},
      {-4, {}, "error: array index out of bounds (index: -4, len: 3) and no default value was specified"},
      {5, ScriptValue(0), "0"},
      {INT64_MIN, {}, "error: array index out of bounds (index: -9223372036854775808, len: 3) and no default value was specified"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(array_at(a, c.index, c.dflt)), c.want) << c.index;
}

// The last argument decides whether an index equal to the length counts as valid: 3 of 3 resolves
// with true and fails with false. The start of an empty array is therefore out of bounds when it
// is false.
TEST(ArrayIndex, ResolveBounds) {
  EXPECT_EQ(resolve_array_index(3, 3, true), std::optional<std::size_t>(3));
  EXPECT_EQ(resolve_array_index(3, 3, false), std::nullopt);
  EXPECT_EQ(resolve_array_index(-3, 3, true), std::optional<std::size_t>(0));
  EXPECT_EQ(resolve_array_index(INT64_MIN, 0, true), std::nullopt);
  EXPECT_EQ(resolve_array_index(0, 0, false), std::nullopt);
}

// Inserting at the length appends, so 3 is valid here and 4 is not. Index -1 resolves to 3 - 1 =
// 2, which puts the 9 before the last item rather than after it.
TEST(ArrayMutation, InsertPlacesBeforeTheIndex) {
  struct Case {
    std::int64_t index;
    std::string want;
  } cases[] = {
      {3, "(1, 2, 3, 9)"},
      {0, "(9, 1, 2, 3)"},
      {-1, "(1, 2, 9, 3)"},
      {4, "array index out of bounds (index: 4, len: 3)"},
      {-4, "array index out of bounds (index: -4, len: 3)"},
  };
  for (const auto& c : cases) {
    Array a = int_array({1, 2, 3});
    auto r = array_insert(a, c.index, ScriptValue(9));
    EXPECT_EQ(r ? array_repr(a) : r.error().message.str(), c.want) << c.index;
    // A refused insertion must leave the items as they were.
    if (!r) {
      EXPECT_EQ(array_repr(a), "(1, 2, 3)");
    }
  }
}

// These steps share one array and depend on their order. The first removal takes the 3, which is
// why the later error reports len: 2 and the pop yields 2.
TEST(ArrayMutation, RemovePopAndEmptyErrors) {
  Array a = int_array({1, 2, 3});
  EXPECT_EQ(show(array_remove(a, -1, std::nullopt)), "3");
  EXPECT_EQ(array_repr(a), "(1, 2)");
  EXPECT_EQ(show(array_remove(a, 7, ScriptValue::none())), "none");
  EXPECT_EQ(array_repr(a), "(1, 2)");
  EXPECT_EQ(show(array_remove(a, 7, std::nullopt)),
            "error: array index out of bounds (index: 7, len: 2) and no default value was specified");
  EXPECT_EQ(show(array_pop(a)), "2");
  Array empty;
  EXPECT_EQ(show(array_pop(empty)), "error: array is empty");
  EXPECT_EQ(err(array_first_mut(empty)), "array is empty");
  EXPECT_EQ(err(array_last_mut(empty)), "array is empty");
  EXPECT_EQ(show(array_first(empty)), "error: array is empty");
  // Mutable access takes no default, so its message ends after the length instead of mentioning
  // one.
  EXPECT_EQ(err(array_at_mut(empty, 0)), "array index out of bounds (index: 0, len: 0)");
}

// Both variables start from the same items. Writing through the pointer into b and then pushing to
// b must not show up in a.
TEST(ArrayMutation, ChangesReachOnlyTheChangedHolder) {
  Array a = int_array({1, 2, 3});
  Array b = a;
  **array_at_mut(b, 0) = ScriptValue(7);
  array_push(b, ScriptValue(4));
  EXPECT_EQ(array_repr(a), "(1, 2, 3)");
  EXPECT_EQ(array_repr(b), "(7, 2, 3, 4)");
}

// The end is exclusive, and a count is an alternative way to give it: start 1 with count 5 means
// end 6, and 6 is the index the error reports. A start equal to the length, or an end before the
// start, gives an empty slice.
TEST(ArraySlice, Bounds) {
  Array a = int_array({1, 2, 3});
  struct Case {
    std::int64_t start;
    std::optional<std::int64_t> end, count;
    std::string want;
  } cases[] = {
      {1, {}, {}, "(2, 3)"},
      {-2, {}, {}, "(2, 3)"},
      {2, 1, {}, "()"},
      {3, {}, {}, "()"},
      {4, {}, {}, "array index out of bounds (index: 4, len: 3)"},
      {0, {}, 2, "(1, 2)"},
      {-3, {}, 2, "(1, 2)"},
      {0, 5, {}, "array index out of bounds (index: 5, len: 3)"},
      {1, {}, 5, "array index out of bounds (index: 6, len: 3)"},
  };
  for (const auto& c : cases) {
    auto r = array_slice(a, c.start, c.end, c.count);
    EXPECT_EQ(r ? array_repr(*r) : r.error().message.str(), c.want) << c.start;
  }
}

// A step that points away from the end gives an empty range, while a zero step is an error. From
// INT64_MAX - 1 with step 10 the next value would overflow, so the range has to stop after one
// item.
TEST(ArrayRange, StepsNeverIncludeTheEnd) {
  struct Case {
    std::int64_t start, end, step;
    std::string want;
  } cases[] = {
      {0, 5, 1, "(0, 1, 2, 3, 4)"},
      {2, 5, 1, "(2, 3, 4)"},
      {5, 0, -2, "(5, 3, 1)"},
      {3, 3, 1, "()"},
      {0, 5, -1, "()"},
      {0, 5, 0, "number must not be zero"},
      {INT64_MAX - 1, INT64_MAX, 10, "(9223372036854775806,)"},
      {0, INT64_MAX, 1, "array is too large"},
  };
  for (const auto& c : cases) {
    auto r = array_range(c.start, c.end, c.step);
    EXPECT_EQ(r ? array_repr(*r) : r.error().message.str(), c.want) << c.start << " " << c.end;
  }
}

// The limit is on the resulting item count, not on the factor: an empty array may be repeated
// UINT64_MAX times, but two items times that factor overflow.
TEST(ArrayRepeat, CountsAndOverflow) {
  EXPECT_EQ(array_repr(*array_repeat(int_array({1, 2}), 2)), "(1, 2, 1, 2)");
  EXPECT_EQ(array_repr(*array_repeat(Array(), UINT64_MAX)), "()");
  EXPECT_EQ(err(array_repeat(int_array({1, 2}), UINT64_MAX)),
            "cannot repeat this array 18446744073709551615 times");
  EXPECT_EQ(array_repr(*array_repeat(int_array({1}), 0)), "()");
}

}  // namespace
}  // namespace setmark
