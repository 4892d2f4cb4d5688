// Date-times (a date, a time of day, or both) and signed durations.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace setmark {

struct Duration {
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;  // |n| < 1e9, never of the opposite sign to seconds
  friend bool operator==(const Duration&, const Duration&) = default;
  double as_seconds() const { return double(seconds) + double(nanoseconds) / 1e9; }
  bool is_zero() const { return seconds == 0 && nanoseconds == 0; }
};

struct CalendarDate {
  std::int32_t year = 1970;
  std::uint16_t ordinal = 1;  // day of the year, 1-based
  bool leap = false;
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};
struct TimeOfDay {
  std::uint8_t hour = 0, minute = 0, second = 0;
  std::uint32_t nanosecond = 0;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

struct Datetime {
  enum class Form : std::uint8_t { Date = 0, Time = 1, DateTime = 2 };
  Form form = Form::Date;
  CalendarDate date;
  TimeOfDay time;
  friend bool operator==(const Datetime&, const Datetime&) = default;
};

inline constexpr std::int32_t kMinYear = -9999;
inline constexpr std::int32_t kMaxYear = 9999;

bool is_leap_year(std::int32_t year);
// A validated date (year -9999..9999, month 1-12, day within the month), or nothing.
std::optional<CalendarDate> date_from_ymd(std::int32_t year, std::uint32_t month,
                                          std::uint32_t day);
std::uint32_t date_month(const CalendarDate& d);
std::uint32_t date_day(const CalendarDate& d);
// 1-7, Monday is 1.
std::uint32_t date_weekday(const CalendarDate& d);
// Days since 1970-01-01 and back.
std::int64_t date_to_days(const CalendarDate& d);
std::optional<CalendarDate> date_from_days(std::int64_t days);

}  // namespace setmark

#include <expected>
#include <string_view>

#include "utils/diag.hpp"

namespace setmark {

// The constructor's checks: the time part first, then the date part.
std::expected<Datetime, HintedMessage> datetime_construct(
    std::optional<std::int64_t> year, std::optional<std::int64_t> month,
    std::optional<std::int64_t> day, std::optional<std::int64_t> hour,
    std::optional<std::int64_t> minute, std::optional<std::int64_t> second);
std::optional<std::uint32_t> datetime_month(const Datetime& d);
std::optional<std::uint32_t> datetime_day(const Datetime& d);
std::optional<std::uint32_t> datetime_weekday(const Datetime& d);
std::string_view datetime_form_name(Datetime::Form f);

// Seconds plus minutes, hours, days and weeks; nothing past the 64-bit range.
std::optional<Duration> duration_from_parts(std::int64_t seconds, std::int64_t minutes,
                                            std::int64_t hours, std::int64_t days,
                                            std::int64_t weeks);
std::optional<Duration> duration_add(Duration a, Duration b);
// The span in seconds, minutes, hours, days and weeks, as floats.
inline double duration_seconds(Duration d) { return d.as_seconds(); }
inline double duration_minutes(Duration d) { return d.as_seconds() / 60.0; }
inline double duration_hours(Duration d) { return d.as_seconds() / 3600.0; }
inline double duration_days(Duration d) { return d.as_seconds() / 86400.0; }
inline double duration_weeks(Duration d) { return d.as_seconds() / 604800.0; }
std::optional<Duration> duration_neg(Duration a);
// Whole seconds and nanoseconds from a float number of seconds; nothing for NaN,
// infinities and values past the range.
std::optional<Duration> duration_from_secs_f64(double secs);

// A date-time moved by a duration; nothing when the date leaves the supported years.
std::optional<Datetime> datetime_add_duration(const Datetime& d, Duration by);
std::optional<Datetime> datetime_sub_duration(const Datetime& d, Duration by);
// The difference a - b of two date-times of the same form, or the form message.
std::expected<Duration, HintedMessage> datetime_difference(const Datetime& a, const Datetime& b);
// Chronological order; both must have the same form.
std::strong_ordering datetime_cmp_same_form(const Datetime& a, const Datetime& b);

}  // namespace setmark
