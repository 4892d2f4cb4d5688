/*
 * Formats dates and times through display, which parses an optional pattern and then applies it,
 * and compares the text. Failures of either step come back with the same "error: " prefix, so the
 * one table holds results, pattern errors and formatting errors side by side.
 */
#include <gtest/gtest.h>

#include "helpers.hpp"
#include "library/foundations/datetime_format.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

// The value must hold a datetime, since it is unwrapped without a check.
std::string display(const ScriptValue& v, std::optional<std::string_view> pattern) {
  std::optional<DatetimePattern> p;
  if (pattern) {
    auto parsed = parse_datetime_format(*pattern);
    if (!parsed) return "error: " + parsed.error().message.str();
    p = std::move(*parsed);
  }
  // A null pattern selects the default layout, which shows just the parts the value has: date,
  // time or both.
  auto r = format_datetime(v.as<Datetime>(), p ? &*p : nullptr);
  return r ? *r : "error: " + r.error().message.str();
}

TEST(DatetimeDisplay, Table) {
  ScriptValue day = date(2024, 3, 1);
  ScriptValue both = ScriptValue(*datetime_construct(2024, 3, 1, 13, 5, 9));
  struct C {
    ScriptValue v;
    std::optional<std::string_view> pattern;
    std::string expected;
  };
  // 1 March 2024 is day 31 + 29 + 1 = 61 of a leap year, hence 061. It is a Friday, which is 5
  // both when Monday counts as 1 and when Sunday counts as 0. Hour 13 becomes 01 on the 12-hour
  // clock. An optional group does not hide a missing hour. Error positions count from 0, so in
  // "[month repr:tiny]" the modifier starts at 7.
  const C cases[] = {
      {day, std::nullopt, "2024-03-01"},
      {time_of_day(7, 5, 0), std::nullopt, "07:05:00"},
      {both, std::nullopt, "2024-03-01 13:05:09"},
      {day, "[day].[month].[year repr:last_two]", "01.03.24"},
      {day, "[weekday], [month repr:long] [day padding:none]", "Friday, March 1"},
      {day, "[weekday repr:short] [month repr:short]", "Fri Mar"},
      {day, "[weekday repr:monday] [weekday repr:sunday one_indexed:false]", "5 5"},
      {day, "[ordinal] [week_number]", "061 09"},
      {both, "[hour repr:12]:[minute] [period case:lower]", "01:05 pm"},
      {day, "[year sign:mandatory]", "+2024"},
      {day, "\\[[year]\\]", "[2024]"},
      {day, "[hour]", "error: failed to format datetime (insufficient information)"},
      {day, "[optional [[hour]]]", "error: failed to format datetime (insufficient information)"},
      {day, "[first [[month repr:long]] [[month]]]", "March"},
      {day, "[year", "error: missing closing bracket for bracket at index 0"},
      {day, "[foo]", "error: invalid component name 'foo' at index 1"},
      {day, "[month repr:tiny]", "error: invalid modifier 'repr:tiny' at index 7"},
      {day, "[]", "error: expected component name at index 1"},
      {day, "a\\b", "error: expected valid escape sequence at index 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(display(c.v, c.pattern), c.expected) << c.pattern.value_or("auto");
}

}  // namespace
