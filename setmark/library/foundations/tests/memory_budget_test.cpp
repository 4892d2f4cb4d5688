// Growth past the memory budget is the operation's "… is too large" error, checked
// before allocating; within the budget the same operations give their value.
#include <gtest/gtest.h>

#include "helpers.hpp"
#include "library/foundations/array.hpp"
#include "library/foundations/array_compute.hpp"
#include "library/foundations/str.hpp"
#include "utils/memory_budget.hpp"

namespace setmark {
namespace {

using testing::show;

// Holds 0 to n - 1, so ints(10) is ten values. Callers choose n so that a result ends at the
// 100-value limit or goes beyond it.
Array ints(int n) {
  Array a;
  for (int i = 0; i < n; ++i) a.push_back(ScriptValue(std::int64_t(i)));
  return a;
}

std::string outcome(const OpResult<Array>& r) { return r ? "len " + std::to_string(r->size()) : "error: " + r.error().message.str(); }
std::string outcome(const OpResult<Str>& r) { return r ? "len " + std::to_string(r->size()) : "error: " + r.error().message.str(); }
// The error has to be handled first, because the kind tests below read the value through r. A
// length stands for the contents, which keeps the expected text short for results of 100 values.
std::string outcome(const ValueResult& r) {
  if (!r) return "error: " + r.error().message.str();
  if (r->is<Str>()) return "len " + std::to_string(r->as<Str>().size());
  if (r->is<Array>()) return "len " + std::to_string(r->as<Array>().size());
  return show(r);
}

TEST(MemoryBudget, OperationsStopAtTheBudget) {
  // Room for 100 values, or that many bytes of text.
  MemoryBudgetScope budget(100 * sizeof(ScriptValue));
  SilentSink sink;
  // The same number as the budget, here counted in bytes of text: "ab" repeated bytes / 2 times
  // fills it exactly, and one more repeat is two bytes over.
  const std::size_t bytes = 100 * sizeof(ScriptValue);
  Array nested;
  // Twenty arrays of ten flatten to 200 values, twice the limit. The first ten of them flatten to
  // exactly 100, which is still accepted.
  for (int i = 0; i < 20; ++i) nested.push_back(ScriptValue(ints(10)));
  Str half(std::string(bytes / 2, 'a'));
  struct Case {
    // Each got is worked out while the array is being initialised, so the budget scope and the
    // sink have to exist before it.
    std::string what, got, want;
  } cases[] = {
      {"range within", outcome(array_range(0, 100, 1)), "len 100"},
      {"range past", outcome(array_range(0, 101, 1)), "error: array is too large"},
      {"range of the whole int span", outcome(array_range(INT64_MIN, INT64_MAX, 1)), "error: array is too large"},
      {"repeat within", outcome(array_repeat(ints(10), 10)), "len 100"},
      {"repeat past", outcome(array_repeat(ints(10), 11)), "error: cannot repeat this array 11 times"},
      {"flatten past", outcome(array_flatten(nested)), "error: array is too large"},
      {"flatten within", outcome(array_flatten(array_from_slice(nested.as_span().subspan(0, 10)))), "len 100"},
      {"array + array past", outcome(add_values(ScriptValue(ints(60)), ScriptValue(ints(41)), sink)),
       "error: array is too large"},
      {"array + array within", outcome(add_values(ScriptValue(ints(60)), ScriptValue(ints(40)), sink)), "len 100"},
      {"string repeat within", outcome(str_repeat("ab", bytes / 2)), "len " + std::to_string(bytes)},
      {"string repeat past", outcome(str_repeat("ab", bytes / 2 + 1)),
       "error: cannot repeat this string " + std::to_string(bytes / 2 + 1) + " times"},
      {"string + string within", outcome(add_values(ScriptValue(half), ScriptValue(half), sink)), "len " + std::to_string(bytes)},
      {"string join past", outcome(join_values(ScriptValue(half), ScriptValue(Str(std::string(bytes / 2 + 1, 'b'))), sink)),
       "error: string is too large"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;

  Array grown;
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(array_push(grown, ScriptValue(std::int64_t(i))));
  // Push number 101 has to report the error and leave the 100 values in place.
  auto past = array_push(grown, ScriptValue(2));
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message.str(), "array is too large");
  EXPECT_EQ(grown.size(), 100u);
  // The size alone would not show over-allocation: a buffer that doubled from 64 to 128 slots also
  // holds 100 values, but takes more room than the budget gives.
  EXPECT_LE(grown.capacity(), 100u) << "the buffer never grows past the budget";
}

TEST(MemoryBudget, TheScopeRestoresTheBudgetBefore) {
  std::size_t outer = memory_budget();
  {
    MemoryBudgetScope inner(1234);
    EXPECT_EQ(memory_budget(), 1234u);
  }
  EXPECT_EQ(memory_budget(), outer);
  // Also shows that no scope from an earlier test in this process is still in force.
  EXPECT_EQ(outer, kDefaultMemoryBudget);
}

// Reversing keeps grapheme clusters whole, in ASCII (CR LF stays one cluster) and beyond.
TEST(StrRev, ClustersStayWhole) {
  EXPECT_EQ(str_rev("abc").view(), "cba");
  EXPECT_EQ(str_rev("a\r\nb").view(), "b\r\na");
  EXPECT_EQ(str_rev("").view(), "");
  // The combining accent cc 81 has to stay behind its e. The expected literal is split because the
  // a would otherwise be read as one more hex digit of the escape.
  EXPECT_EQ(str_rev("ae\xcc\x81z").view(), "ze\xcc\x81" "a");
  EXPECT_EQ(str_rev("x\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbdy").view(), "y\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbdx");
}

}  // namespace
}  // namespace setmark
