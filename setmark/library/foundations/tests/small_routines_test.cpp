// Small shared routines: scaling with the NaN rule, the access-denied marker, copies of
// selectors, and the pairs a for loop binds over a dictionary.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "helpers.hpp"
#include "library/foundations/diag_hints.hpp"
#include "library/foundations/dict.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/selector.hpp"
#include "library/foundations/element_table.hpp"
#include "utils/scalar.hpp"

namespace setmark {
namespace {

using testing::dict_value;
using testing::int_value;
using testing::str_value;

TEST(ScalarMulAssign, NaNRule) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value, factor, result;
  };
  // A product that would be NaN becomes 0, whether the factor is NaN or infinity meets zero.
  // Infinity times 2 stays infinite. The last product may be -0.0, which compares equal to 0.0, so
  // its sign is not tested.
  const Case cases[] = {{1.5, 2.0, 3.0}, {1.5, nan, 0.0}, {inf, 0.0, 0.0}, {-inf, 0.0, 0.0}, {inf, 2.0, inf}, {0.0, -1.0, 0.0}};
  for (const Case& c : cases) {
    Scalar s(c.value);
    scalar_mul_assign(s, c.factor);
    EXPECT_FALSE(std::isnan(s.v));
    EXPECT_EQ(s.v, c.result) << c.value << " * " << c.factor;
  }
}

TEST(AccessDenied, OnlyTheParenthesisedMarker) {
  EXPECT_TRUE(contains_access_denied("failed to load file (access denied)"));
  EXPECT_TRUE(contains_access_denied("(access denied) at the start"));
  // The parentheses are part of the marker, and the inner spacing must be exact, so neither the
  // bare words nor a doubled space count. The position in the text does not matter.
  EXPECT_FALSE(contains_access_denied("access denied"));
  EXPECT_FALSE(contains_access_denied("(access  denied)"));
  EXPECT_FALSE(contains_access_denied(""));
}

TEST(SelectorCopy, KeepsFiltersAndFlags) {
  const ElementRecord* heading = table_element_record("global", "heading");
  ASSERT_NE(heading, nullptr);
  // The source lives on the heap so that it can be destroyed before the copy is read. If the copy
  // merely borrowed the filters, the checks after the reset would read freed memory.
  auto source = std::make_unique<Selector>(Selector::elem(
      *heading, std::vector<FieldFilter>{{0, str_value("a long text that is shared by reference")}, {1, int_value(2)}}));
  Selector copy = *source;
  EXPECT_TRUE(selector_eq(copy, *source));
  source.reset();  // the copy keeps its values alive
  ASSERT_TRUE(copy.filters);
  ASSERT_EQ(copy.filters->size(), 2u);
  EXPECT_EQ((*copy.filters)[0].value.as<Str>().view(), "a long text that is shared by reference");

  // The flag is false here so that a copy falling back to true would be noticed.
  Selector before = Selector::before(Selector::elem(*heading), Selector::of_label(Label{pico_str_intern("end")}), false);
  Selector before_copy = before;
  EXPECT_FALSE(before_copy.inclusive);
  EXPECT_TRUE(selector_eq(before_copy, before));
}

TEST(DictEntryPair, KeyThenValueAndNoSharingBack) {
  // Empty, short and 40-character keys all have to come through unchanged.
  const std::string long_key(40, 'k');
  ScriptValue dict = dict_value({{"", int_value(1)}, {"k", str_value("short")}, {long_key, testing::array_of({int_value(1), int_value(2)})}});
  // This is a reference into dict, not a copy, so the checks at the end look at the very
  // dictionary that the pairs were made from.
  const Dictionary& d = dict.as<Dictionary>();
  std::vector<ScriptValue> pairs;
  for (const DictEntry& e : d) pairs.push_back(dict_entry_pair_array(e.key, e.value));
  ASSERT_EQ(pairs.size(), 3u);
  // The loop below stops after two entries, so the null is never read. The third pair is checked
  // piece by piece instead.
  const char* expected[] = {"(\"\", 1)", "(\"k\", \"short\")", nullptr};
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(repr_value(pairs[i]), expected[i]);
  // A nested array stays one item; the long key is the same text.
  const Array& third = pairs[2].as<Array>();
  ASSERT_EQ(third.size(), 2u);
  EXPECT_EQ(third[0].as<Str>().view(), long_key);
  EXPECT_EQ(third[1].as<Array>().size(), 2u);

  // Changing a pair leaves the dictionary as it was.
  pairs[1].as_mut<Array>().at_mut(1) = int_value(9);
  // The pair for "k" now holds 9 in its second slot, while the dictionary still gives "short". A
  // loop body may therefore change the pair it is handed without touching the dictionary.
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(repr_value(*d.get("k")), "\"short\"");
  EXPECT_EQ(repr_value(*d.get(long_key)), "(1, 2)");
}

}  // namespace
}  // namespace setmark
