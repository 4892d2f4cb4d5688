// The string, plug-in function and smart casts.
#include "library/foundations/cast_families.hpp"
#include "library/text/text_case.hpp"

#include <gtest/gtest.h>

#include "library/visualize/paint.hpp"

namespace setmark {
namespace {

// Gives "ok" for a success, otherwise the message, followed by " | " and the first hint if there
// is one. Further hints are not shown, so a comparison through this helper does not cover them.
template <class R>
std::string outcome_with_hint(const R& r) {
  return r ? std::string("ok") : r.error().message.str() + (r.error().hints.empty() ? "" : " | " + r.error().hints[0].str());
}

// A smart result is either auto or a value. For line joins and caps the value is the zero-based
// place in the list of names: "bevel" is third, so 2. A string outside the list gets no found
// clause because its type was right; a value of another type does.
TEST(CastFamilies, SmartNames) {
  auto join = cast_smart_line_join(ScriptValue("bevel"));
  ASSERT_TRUE(join);
  EXPECT_EQ(*join->value, 2u);
  EXPECT_TRUE(cast_smart_line_join(ScriptValue::auto_())->is_auto());
  EXPECT_EQ(outcome_with_hint(cast_smart_line_join(ScriptValue("mitre"))), "expected \"miter\", \"round\", \"bevel\", or auto");
  EXPECT_EQ(outcome_with_hint(cast_smart_line_join(ScriptValue(5))),
            "expected \"miter\", \"round\", \"bevel\", or auto, found integer");
  EXPECT_EQ(*cast_smart_line_cap(ScriptValue("square"))->value, 2u);
  EXPECT_EQ(outcome_with_hint(cast_smart_line_cap(pt_value(1))),
            "expected \"butt\", \"round\", \"square\", or auto, found length");
}

TEST(CastFamilies, SmartTargets) {
  EXPECT_TRUE(cast_smart_paint(ScriptValue(Color{}))->value.has_value());
  EXPECT_EQ(outcome_with_hint(cast_smart_paint(pt_value(2))), "expected color, gradient, tiling, or auto, found length");

  auto pair = cast_auto_or_array(array_value({pt_value(1), pt_value(2)}));
  ASSERT_TRUE(pair);
  // Lengths are stored at 127 units per point, so the second entry, 2pt, is 254.
  EXPECT_EQ(pair->value->second.abs.v, 254.0);
  // Two different failures: a wrong number of entries is reported for the array as a whole, while
  // a bad entry in an array of the right size passes on that entry's own error, hint included.
  EXPECT_EQ(outcome_with_hint(cast_auto_or_array(array_value({pt_value(1)}))), "length array must contain exactly two entries");
  EXPECT_EQ(outcome_with_hint(cast_auto_or_array(array_value({pt_value(1), 2}))),
            "expected length, found integer | a length needs a unit - did you mean 2pt?");
  EXPECT_EQ(outcome_with_hint(cast_auto_or_array(ScriptValue(1))), "expected array or auto, found integer");

  // A symbol is accepted where a string is and arrives as its text.
  auto sym = cast_auto_str_or_bytes(ScriptValue(Symbol{Symbol::Form::Single, U'x', {}, {}}));
  ASSERT_TRUE(sym);
  EXPECT_EQ(std::get<Str>(*sym->value).view(), "x");
  EXPECT_EQ(outcome_with_hint(cast_auto_str_or_bytes(ScriptValue::none())), "expected string, bytes, or auto, found none");
  // Auto and none are separate outcomes here. Auto leaves the outer value unset, whereas none sets
  // it to an empty optional, so both layers have to be checked.
  auto none = cast_auto_none_str_or_bytes(ScriptValue::none());
  ASSERT_TRUE(none);
  ASSERT_FALSE(none->is_auto());
  EXPECT_FALSE(none->value->has_value());
  EXPECT_EQ(outcome_with_hint(cast_auto_none_str_or_bytes(ScriptValue(1))),
            "expected string, bytes, none, or auto, found integer");
}

// None counts as content, which is why it lands in the second alternative. The integer cast does
// not convert floats, not even a whole one such as 12.0.
TEST(CastFamilies, StringsAndFunctions) {
  EXPECT_EQ(std::get<Str>(*cast_str_or_content(ScriptValue("a"))).view(), "a");
  EXPECT_TRUE(std::holds_alternative<Content>(*cast_str_or_content(ScriptValue::none())));
  EXPECT_EQ(outcome_with_hint(cast_str_or_content(ScriptValue(1))), "expected string or content, found integer");
  EXPECT_EQ(outcome_with_hint(cast_int(ScriptValue(12.0))), "expected integer, found float");

  // A native function has the right type but is not a plug-in function, so the message has no
  // found clause. The integer already fails on its type and is told that a function was expected.
  static const NativeFunctionRecord rec{.name = "f"};
  EXPECT_EQ(outcome_with_hint(cast_plugin_function(ScriptValue(native_function(rec)))), "expected plugin function");
  EXPECT_EQ(outcome_with_hint(cast_plugin_function(ScriptValue(1))), "expected function, found integer");
  EXPECT_EQ(repr_str_payload(Str("a\"")).view(), "\"a\\\"\"");
}

}  // namespace
}  // namespace setmark
