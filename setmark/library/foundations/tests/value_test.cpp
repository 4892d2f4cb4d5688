/*
 * Covers the script value type itself: the order of its kinds, their type records, copy-on-write
 * sharing, and how it behaves when nested very deeply. The deep tests build their values in a
 * loop, moving each level into the next, and then free, compare or hash the whole chain, which
 * would exhaust the stack if any of those steps recursed per level. A separate test at the end
 * checks how a symbol's modifiers select its character.
 */
#include <gtest/gtest.h>

#include "helpers.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/regex.hpp"
#include "library/foundations/value_hash.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

// The numeric index of each kind is fixed, from 0 for none to 29 for dynamic values. Value hashes
// feed this index, so a new or moved kind changes more than this table. A regex is held as a
// dynamic value but still reports its own type name.
TEST(ScriptValue, KindsInFixedOrder) {
  struct Case {
    ScriptValue value;
    ValueKind kind;
    int index;
    const char* long_name;
  };
  const Case cases[] = {
      {ScriptValue::none(), ValueKind::None, 0, "none"},
      {ScriptValue::auto_(), ValueKind::Auto, 1, "auto"},
      {ScriptValue(true), ValueKind::Bool, 2, "boolean"},
      {ScriptValue(1), ValueKind::Int, 3, "integer"},
      {ScriptValue(1.5), ValueKind::Float, 4, "float"},
      {pt_value(1), ValueKind::Length, 5, "length"},
      {angle_value(1), ValueKind::Angle, 6, "angle"},
      {ratio_value(0.5), ValueKind::Ratio, 7, "ratio"},
      {relative_value(0.5, 1, 0), ValueKind::Relative, 8, "relative length"},
      {fraction_value(1), ValueKind::Fraction, 9, "fraction"},
      {ScriptValue(Color{}), ValueKind::Color, 10, "color"},
      {ScriptValue(Gradient{}), ValueKind::Gradient, 11, "gradient"},
      {ScriptValue(Tiling{}), ValueKind::Tiling, 12, "tiling"},
      {ScriptValue(Symbol{}), ValueKind::Symbol, 13, "symbol"},
      {version_value({1, 2}), ValueKind::Version, 14, "version"},
      {ScriptValue("a"), ValueKind::Str, 15, "string"},
      {ScriptValue(Bytes("a")), ValueKind::Bytes, 16, "bytes"},
      {label_value("intro"), ValueKind::Label, 17, "label"},
      {date(2024, 3, 1), ValueKind::Datetime, 18, "datetime"},
      {dec("1.5"), ValueKind::Decimal, 19, "decimal"},
      {ScriptValue(Duration{}), ValueKind::Duration, 20, "duration"},
      {ScriptValue(Content{}), ValueKind::Content, 21, "content"},
      {ScriptValue(Styles{}), ValueKind::Styles, 22, "styles"},
      {array_value({}), ValueKind::Array, 23, "array"},
      {ScriptValue(Dictionary{}), ValueKind::Dictionary, 24, "dictionary"},
      {ScriptValue(Function{}), ValueKind::Function, 25, "function"},
      {ScriptValue(Arguments{}), ValueKind::Arguments, 26, "arguments"},
      {type_value(ValueKind::Int), ValueKind::Type, 27, "type"},
      {ScriptValue(Module{}), ValueKind::Module, 28, "module"},
      {regex_value(*compile_regex("a")), ValueKind::Dynamic, 29, "regex"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.kind(), c.kind);
    EXPECT_EQ(int(c.value.kind()), c.index);
    EXPECT_EQ(value_type_long_name(c.value), c.long_name) << c.index;
  }
}

TEST(ScriptValue, TypeRecords) {
  EXPECT_EQ(kind_type_record(ValueKind::Relative).title, "Relative Length");
  EXPECT_EQ(kind_type_record(ValueKind::Str).name, "str");
  // Stops before 29, the dynamic kind, whose type name comes from the value it holds. Among the
  // kinds visited, only tiling has a search keyword.
  for (int k = 0; k < 29; ++k) {
    const auto& r = kind_type_record(ValueKind(k));
    if (ValueKind(k) == ValueKind::Tiling) {
      ASSERT_EQ(r.keywords.size(), 1u);
      EXPECT_EQ(r.keywords[0], "pattern");
    } else {
      EXPECT_TRUE(r.keywords.empty()) << r.name;
    }
  }
}

TEST(ScriptValue, ScalarsNeverHoldNaN) {
  // 0 × infinity is NaN: a length makes it 0, a float keeps it.
  auto len = mul_values(pt_value(0), ScriptValue(INFINITY));
  ASSERT_TRUE(len);
  EXPECT_EQ(len->as<Length>().abs.v, 0.0);
  // The same product of zero and infinity as above, but with a float on the left: here NaN is a
  // legitimate result and must survive.
  auto f = mul_values(ScriptValue(0.0), ScriptValue(INFINITY));
  ASSERT_TRUE(f);
  EXPECT_TRUE(std::isnan(f->as<double>()));
}

TEST(ScriptValue, DeeplyNestedValuesAreFreedWithoutRecursion) {
  // A million levels of arrays and dictionaries in turn: dropping the outermost frees
  // every level without one stack frame per level.
  ScriptValue v = array_value({});
  for (int i = 0; i < 1000000; ++i) {
    // Odd rounds wrap the value in a dictionary and even rounds in an array, so freeing has to
    // pass from one container type to the other at every level.
    if (i % 2) {
      Dictionary d;
      d.insert(Str("k"), std::move(v));
      v = ScriptValue(std::move(d));
    } else {
      Array a;
      // Moving keeps a single owner for each level, so dropping the outermost one really releases
      // the whole chain.
      a.push_back(std::move(v));
      v = ScriptValue(std::move(a));
    }
  }
  // This assignment drops the last owner and sets off the whole release; a recursive release would
  // crash here.
  v = ScriptValue::none();
  EXPECT_EQ(v.kind(), ValueKind::None);
}

TEST(ScriptValue, DeeplyNestedValuesCompareAndHash) {
  // Equality, ordering and hashing walk 200,000 levels without overflowing the stack.
  auto nest = [](std::int64_t leaf) {
    ScriptValue v(leaf);
    for (int i = 0; i < 200000; ++i) {
      Array a;
      a.push_back(std::move(v));
      v = ScriptValue(std::move(a));
    }
    return v;
  };
  // a and b are built separately and share no buffers, so equality cannot be settled by comparing
  // pointers. c differs only in its innermost integer, which forces each walk down to the last
  // level.
  ScriptValue a = nest(1), b = nest(1), c = nest(2);
  SilentSink sink;
  EXPECT_TRUE(values_equal(a, b, sink));
  EXPECT_FALSE(values_equal(a, c, sink));
  auto order = compare_values(a, c);
  ASSERT_TRUE(order);
  // The arrays have one element each at every level, so the order is decided by the leaves, 1
  // before 2.
  EXPECT_EQ(*order, std::strong_ordering::less);
  EXPECT_EQ(script_value_hash(a), script_value_hash(b));
  EXPECT_NE(script_value_hash(a), script_value_hash(c));
}

// Copying a value shares its array buffer. Asking for mutable access through b must detach it
// first, so the push leaves a with two elements.
TEST(ScriptValue, CopyOnWriteArrays) {
  ScriptValue a = array_value({1, 2});
  ScriptValue b = a;
  EXPECT_TRUE(a.as<Array>().shares_with(b.as<Array>()));
  b.as_mut<Array>().push_back(3);
  EXPECT_EQ(a.as<Array>().size(), 2u);
  EXPECT_EQ(b.as<Array>().size(), 3u);
  // An array held once grows in its own buffer.
  Array solo;
  // Reserving room first rules out a reallocation for lack of space, so a changed address after
  // the second push could only mean a needless copy.
  solo.reserve(8);
  solo.push_back(1);
  const ScriptValue* before = solo.data();
  solo.push_back(2);
  EXPECT_EQ(solo.data(), before);
}

TEST(ScriptValue, DictionaryKeepsInsertionOrder) {
  Dictionary d;
  d.insert("b", 1);
  d.insert("a", 2);
  // Inserting an existing key replaces its value where it stands: "b" stays first and now holds 3,
  // and the size remains 2.
  d.insert("b", 3);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d.begin()->key.view(), "b");
  EXPECT_EQ(d.begin()->value.as<std::int64_t>(), 3);
  Dictionary copy = d;
  // A copied dictionary shares storage until it is written to, so adding "c" must not show up in
  // d.
  copy.insert("c", 4);
  EXPECT_EQ(d.size(), 2u);
}

}  // namespace

namespace {

TEST(ScriptValue, SymbolCharacter) {
  // Each variant pairs dot-separated modifiers with a character. The first has no modifiers and is
  // what a plain use of the symbol gives.
  static constexpr setmark::SymbolVariant kArrow[] = {
      {"", U'\u2192'}, {"l", U'\u2190'}, {"l.double", U'\u21D0'}, {"double", U'\u21D2'}};
  setmark::Symbol single{setmark::Symbol::Form::Single, U'x', {}, nullptr};
  EXPECT_EQ(setmark::symbol_char(single), U'x');
  setmark::Symbol list{setmark::Symbol::Form::Static, 0, kArrow, nullptr};
  EXPECT_EQ(setmark::symbol_char(list), U'\u2192');
  // Builds a symbol of the Shared form, which keeps its variant list and the modifiers applied so
  // far, and returns the character they select.
  auto with = [&](std::initializer_list<const char*> mods) {
    auto m = std::make_shared<setmark::SymbolModified>();
    m->origin = kArrow;
    for (auto x : mods) m->applied.push_back(setmark::CowString(x));
    return setmark::symbol_char(setmark::Symbol{setmark::Symbol::Form::Shared, 0, {}, m});
  };
  EXPECT_EQ(with({"l"}), U'\u2190');
  EXPECT_EQ(with({"double"}), U'\u21D2');
  // Modifiers match as a set: "double" followed by "l" still finds the variant written "l.double".
  EXPECT_EQ(with({"double", "l"}), U'\u21D0');
  // A modifier that no variant has leaves the symbol on its first character.
  EXPECT_EQ(with({"nope"}), U'\u2192');
}

}  // namespace
