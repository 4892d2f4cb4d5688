/*
 * Pins down which script values must hash alike and which must differ. Most checks compare 128-bit
 * results from script_value_hash, while two tests work on Hasher128 directly to fix the stream of
 * words a value feeds and to show that both hashing entry points feed the same one. The last test
 * covers the hash that bytes values store with their shared data.
 */
#include <gtest/gtest.h>

#include "helpers.hpp"
#include "library/foundations/regex.hpp"
#include "library/foundations/value_hash.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

u128 h(const ScriptValue& v) { return script_value_hash(v); }

// Pairs that are easily confused must not collide. The arrays ("ab", "c") and ("a", "bc") hold the
// same characters in total, so the boundaries between elements have to count. Decimals keep their
// trailing zeros, 1 and 1.0 differ by kind, and dictionaries with equal entries differ by
// insertion order.
TEST(ValueHash, FeedsTellValuesApart) {
  Dictionary ab, ba;
  ab.insert("a", 1);
  ab.insert("b", 2);
  ba.insert("b", 2);
  ba.insert("a", 1);
  struct Pair {
    const char* what;
    ScriptValue a, b;
  };
  const Pair different[] = {
      {"none/auto", ScriptValue::none(), ScriptValue::auto_()},
      {"empty array/dict", array_value({}), ScriptValue(Dictionary{})},
      {"0.0/-0.0", 0.0, -0.0},
      {"1/1.0", 1, 1.0},
      {"ab,c/a,bc", array_value({"ab", "c"}), array_value({"a", "bc"})},
      {"1.5/1.50", dec("1.5"), dec("1.50")},
      {"dict order", ScriptValue(ab), ScriptValue(ba)},
      {"bytes", ScriptValue(Bytes("ab")), ScriptValue(Bytes("ac"))},
      {"date/time", date(2024, 1, 1), time_of_day(0, 0, 0)},
  };
  for (const auto& p : different) EXPECT_NE(h(p.a), h(p.b)) << p.what;
  // Each side is built separately, so equal hashes must come from the content and not from a
  // shared buffer or object.
  const Pair same[] = {
      {"bytes", ScriptValue(Bytes("ab")), ScriptValue(Bytes("ab"))},
      {"regex", regex_value(*compile_regex("a+")), regex_value(*compile_regex("a+"))},
      {"str inline/heap copy", ScriptValue(std::string(20, 'x')), ScriptValue(Str(std::string(20, 'x')))},
  };
  for (const auto& p : same) EXPECT_EQ(h(p.a), h(p.b)) << p.what;
}

// Colours hash through their library's hook (a closure that captures one hashes it).
TEST(ValueHash, ColoursHashByTheirComponents) {
  ScriptValue red(Color{3, {1.0f, 0.25f, 0.2f, 1.0f}});
  ScriptValue blue(Color{3, {0.0f, 0.45f, 0.85f, 1.0f}});
  EXPECT_EQ(h(red), h(ScriptValue(Color{3, {1.0f, 0.25f, 0.2f, 1.0f}})));
  EXPECT_NE(h(red), h(blue));
  // The difference between two colours must also reach the hash of an array that holds them.
  EXPECT_NE(h(array_value({red})), h(array_value({blue})));
}

// The same mixed array is fed once straight into a Hasher128 and once through the Hasher128Ops
// adapter. Equal results mean that the two paths write the same words in the same order.
TEST(ValueHash, OneStreamForBothHashers) {
  ScriptValue v = array_value({1, "a", dec("2.5"), date(2024, 3, 1), regex_value(*compile_regex("x"))});
  Hasher128 direct;
  hash_script_value(v, direct);
  Hasher128 inner;
  Hasher128Ops ops(inner);
  hash_script_value_dyn(v, ops);
  EXPECT_EQ(direct.finish(), inner.finish());
}

TEST(ValueHash, NoneFeedsOnlyItsKind) {
  Hasher128 expected;
  expected.write_u64(0);
  EXPECT_EQ(h(ScriptValue::none()), expected.finish());
  Hasher128 empty;
  // An empty array feeds its kind index, 23, and then a zero. Renumbering ValueKind would
  // therefore change these hashes.
  empty.write_u64(23);
  empty.write_u64(0);
  EXPECT_EQ(h(array_value({})), empty.finish());
}

TEST(ValueHash, BytesHashOnce) {
  Bytes b("payload");
  u128 first = b.content_hash();
  // The first content_hash call leaves its result in the shared source, where later calls and
  // eq_by_cached_hash can use it.
  EXPECT_EQ(b.src->hash.load(), first);
  EXPECT_EQ(b.content_hash(), first);
  EXPECT_TRUE(eq_by_cached_hash(b, Bytes("payload")));
}

}  // namespace
