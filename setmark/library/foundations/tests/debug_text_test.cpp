#include <gtest/gtest.h>

#include <numbers>

#include "helpers.hpp"
#include "library/foundations/debug_text.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

TEST(DebugText, Table) {
  Dictionary d;
  d.insert("k\"", 1.0);
  Arguments args;
  args.items.push_back(Argument{std::nullopt, 1, {}, {}});
  args.items.push_back(Argument{Str("x"), "a", {}, {}});
  struct C {
    ScriptValue v;
    const char* expected;
  };
  const C cases[] = {
      {ScriptValue::none(), "None"},
      {ScriptValue::auto_(), "Auto"},
      {angle_value(std::numbers::pi / 2), "90.0deg"},
      {ratio_value(0.5), "50.0%"},
      {fraction_value(1), "1.0fr"},
      {pt_value(12), "12pt"},
      {array_value({}), "[]"},
      {ScriptValue(Dictionary{}), "{}"},
      {ScriptValue(Styles{}), "Styles []"},
      {"a\"b", "\"a\\\"b\""},
      {ScriptValue(Bytes("xyz")), "Bytes(3)"},
      {ScriptValue(d), "{\"k\\\"\": 1.0}"},
      {ScriptValue(args), "[1, \"x\": \"a\"]"},
      {type_value(ValueKind::Int), "Type(integer)"},
      {ScriptValue(Duration{90, 5}), "Duration { seconds: 90, nanoseconds: 5 }"},
      {date(2024, 3, 1), "Date(2024-03-01)"},
      {dec("1.50"), "Decimal(1.50)"},
      {version_value({1, 2}), "Version([1, 2])"},
      {ScriptValue(std::nan("")), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(debug_format_script_value(c.v), c.expected);
}

}  // namespace
