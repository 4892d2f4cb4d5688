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
