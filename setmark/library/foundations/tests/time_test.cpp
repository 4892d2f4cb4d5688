/*
 * Checks datetime construction, the calendar getters, duration repr and duration arithmetic at the
 * edges of their ranges. Tables of inputs with expected text cover construction and repr, and
 * failures are compared as "error: " strings, so the exact wording of the messages is part of what
 * is tested. The last test goes through add_values and sub_values as well as the duration
 * functions, because the value operators add their own messages when a result does not fit.
 */
#include <gtest/gtest.h>

#include "helpers.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

using O = std::optional<std::int64_t>;
constexpr auto N = std::nullopt;

// Rows run from year to second, with N for an absent argument. The row with 29 February 2023 and
// only an hour expects the time message: the time is checked before the date, so the bad date is
// not reported. Hour 24 is rejected, since hours run from 0 to 23.
TEST(Datetime, Constructor) {
  struct C {
    O y, mo, d, h, mi, s;
    const char* expected;
  };
  const C cases[] = {
      {2023, 2, 29, N, N, N, "error: date is invalid"},
      {2024, 2, 29, N, N, N, "datetime(year: 2024, month: 2, day: 29)"},
      {10000, 1, 1, N, N, N, "error: date is invalid"},
      {N, 2, 3, N, N, N, "error: date is incomplete"},
      {N, N, N, N, N, N, "error: at least one of date or time must be fully specified"},
      {N, N, N, 24, 0, 0, "error: time is invalid"},
      {2023, 2, 29, 5, N, N, "error: time is incomplete"},
      {N, N, N, 1, 2, 3, "datetime(hour: 1, minute: 2, second: 3)"},
      {2024, 3, 1, 1, 2, 3,
       "datetime(\n  year: 2024,\n  month: 3,\n  day: 1,\n  hour: 1,\n  minute: 2,\n  second: 3,\n)"},
  };
  for (const auto& c : cases) {
    auto r = datetime_construct(c.y, c.mo, c.d, c.h, c.mi, c.s);
    std::string got = r ? repr_value(ScriptValue(*r)) : "error: " + r.error().message.str();
    EXPECT_EQ(got, c.expected);
  }
}

// 1 March 2024 is day 31 + 29 + 1 = 61 of its year and a Friday, which is 5 when Monday is 1. A
// time of day has no date, so its day getter gives nothing.
TEST(Datetime, Getters) {
  auto d = date(2024, 3, 1).as<Datetime>();
  EXPECT_EQ(*datetime_weekday(d), 5u);
  EXPECT_EQ(*datetime_month(d), 3u);
  EXPECT_EQ(*datetime_day(d), 1u);
  EXPECT_EQ(d.date.ordinal, 61);
  EXPECT_FALSE(datetime_day(time_of_day(1, 0, 0).as<Datetime>()));
  EXPECT_EQ(*datetime_weekday(date(-1, 1, 1).as<Datetime>()), date_weekday(*date_from_ymd(-1, 1, 1)));
}

TEST(Duration, Repr) {
  struct C {
    std::int64_t seconds;
    const char* expected;
  };
  const C cases[] = {
      {0, "duration()"},
      {3600, "duration(hours: 1)"},
      {-90, "duration(minutes: -1, seconds: -30)"},
      {9 * 86400 + 90, "duration(weeks: 1, days: 2, minutes: 1, seconds: 30)"},
      {604800 + 2 * 86400 + 3 * 3600 + 4 * 60 + 5,
       "duration(\n  weeks: 1,\n  days: 2,\n  hours: 3,\n  minutes: 4,\n  seconds: 5,\n)"},
  };
  for (const auto& c : cases) EXPECT_EQ(repr_duration(Duration{c.seconds, 0}), c.expected);
  auto half = duration_from_secs_f64(0.5);
  // The repr counts whole seconds only, so half a second prints as an empty duration while
  // as_seconds still returns 0.5.
  EXPECT_EQ(repr_duration(*half), "duration()");
  EXPECT_EQ(half->as_seconds(), 0.5);
  // Weeks are the last argument; INT64_MAX of them overflows once multiplied by 604800.
  EXPECT_FALSE(duration_from_parts(0, 0, 0, 0, INT64_MAX));
  EXPECT_DOUBLE_EQ(duration_weeks(Duration{86400, 0}), 1.0 / 7.0);
  EXPECT_DOUBLE_EQ(duration_minutes(Duration{90, 0}), 1.5);
}

TEST(Duration, Normalisation) {
  // The parts of a result must not have opposite signs: 1 s plus -500,000,000 ns becomes 0 s and
  // 500,000,000 ns. The next case is its mirror image below zero.
  auto r = duration_add(Duration{1, 0}, Duration{0, -500'000'000});
  EXPECT_EQ(*r, (Duration{0, 500'000'000}));
  auto n = duration_add(Duration{-1, 0}, Duration{0, 500'000'000});
  EXPECT_EQ(*n, (Duration{0, -500'000'000}));
  EXPECT_FALSE(duration_add(Duration{INT64_MAX, 0}, Duration{1, 0}));
  SilentSink sink;
  EXPECT_EQ(show(add_values(ScriptValue(Duration{INT64_MAX, 0}), ScriptValue(Duration{1, 0}), sink)),
            "error: overflow when adding durations");
  EXPECT_EQ(show(add_values(date(9999, 12, 31), hours(24), sink)), "error: overflow adding duration to date");
  EXPECT_EQ(show(add_values(hours(24), date(9999, 12, 31), sink)), "error: overflow adding duration to date");
  EXPECT_EQ(show(sub_values(date(-9999, 1, 1), hours(24))), "error: overflow subtracting duration from date");
  // Adding an hour at 23:00 carries into the year 10000, past the last allowed year. A value with
  // a time of day reports this with a different message from a plain date.
  auto last_moment = ScriptValue(*datetime_construct(9999, 12, 31, 23, 0, 0));
  EXPECT_EQ(show(add_values(last_moment, hours(1), sink)), "error: resulting value is out of range");
  EXPECT_EQ(show(sub_values(ScriptValue(*datetime_construct(-9999, 1, 1, 0, 0, 0)), hours(1))),
            "error: resulting value is out of range");
}

}  // namespace
