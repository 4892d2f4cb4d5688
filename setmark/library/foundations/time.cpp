/*
 * Implements calendar dates, times of day and durations, and the arithmetic between them. A date
 * is stored as a year and a one-based day of that year; shifting, subtracting and finding the
 * weekday go through a count of days from 1970-01-01. A duration holds seconds and nanoseconds
 * whose signs must not conflict, which normalized restores after a calculation. Failed arithmetic
 * usually gives an empty optional, while construction and subtraction of datetimes return messages
 * meant for the user.
 */
#include "library/foundations/time.hpp"

#include <fmt/format.h>

#include <cmath>

#include "library/foundations/value_error.hpp"

namespace setmark {

namespace {

// Lengths in a common year; month_len supplies the 29th of February.
constexpr std::uint32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Needs m from 1 to 12, since it indexes the table without a check.
std::uint32_t month_len(std::int32_t year, std::uint32_t m) {
  return m == 2 && is_leap_year(year) ? 29 : kMonthDays[m - 1];
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, std::uint32_t m, std::uint32_t d) {
  // Years are counted from March here, so January and February belong to the year before and the
  // leap day falls at the very end.
  y -= m <= 2;
  // Rounds down for negative years as well: y = -1 gives era -1, where plain division would give 0
  // and leave yoe negative.
  std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  std::int64_t yoe = y - era * 400;
  // The day within the March-based year, from 0. The factor 153 / 5 follows the month lengths from
  // March on: 1 March gives 0 and 1 January gives (1530 + 2) / 5 = 306.
  std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days separate 0000-03-01 from 1970-01-01. For
  // 1970-01-01 itself, era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil: it undoes the epoch shift, finds the era, then the year, month
// and day within it.
void civil_from_days(std::int64_t z, std::int64_t& y, std::uint32_t& m, std::uint32_t& d) {
  z += 719468;
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term matters only on the final day of
  // an era: doe = 146096 gives 145999 / 365 = 399, where without it the result would be 400.
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  d = std::uint32_t(doy - (153 * mp + 2) / 5 + 1);
  // mp counts months from March, so 0 to 9 are March to December, and 10 and 11 are January and
  // February, for which the next line moves the year on by one.
  m = std::uint32_t(mp < 10 ? mp + 3 : mp - 9);
  y += m <= 2;
}

constexpr std::int64_t kNanos = 1'000'000'000;

}  // namespace

bool is_leap_year(std::int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Returns nothing for a date that does not exist. The month is tested before month_len is called,
// since an invalid one would index outside the table.
std::optional<CalendarDate> date_from_ymd(std::int32_t year, std::uint32_t month,
                                          std::uint32_t day) {
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 ||
      day > month_len(year, month))
    return std::nullopt;
  // Adds the lengths of the earlier months to the day: 1 March 2024 gives 1 + 31 + 29 = 61.
  std::uint32_t ord = day;
  for (std::uint32_t m = 1; m < month; ++m) ord += month_len(year, m);
  return CalendarDate{year, std::uint16_t(ord), is_leap_year(year)};
}

// Takes month lengths off the ordinal until the rest fits in a month. For 61 in a leap year, 31
// and 29 leave 1, so the answer is March. An ordinal past the end of the year yields 12.
std::uint32_t date_month(const CalendarDate& d) {
  std::uint32_t left = d.ordinal;
  for (std::uint32_t m = 1; m <= 12; ++m) {
    std::uint32_t n = month_len(d.year, m);
    if (left <= n) return m;
    left -= n;
  }
  return 12;
}

// The same walk as date_month, returning what is left over as the day; the two must stay in step.
std::uint32_t date_day(const CalendarDate& d) {
  std::uint32_t left = d.ordinal;
  for (std::uint32_t m = 1; m <= 12; ++m) {
    std::uint32_t n = month_len(d.year, m);
    if (left <= n) return left;
    left -= n;
  }
  return left;
}

std::int64_t date_to_days(const CalendarDate& d) {
  // The ordinal starts at 1, so 1 January must add nothing.
  return days_from_civil(d.year, 1, 1) + d.ordinal - 1;
}

std::optional<CalendarDate> date_from_days(std::int64_t days) {
  // Outside roughly ±10000 years there is nothing to find.
  if (days < -4'000'000 || days > 4'000'000) return std::nullopt;
  std::int64_t y;
  std::uint32_t m, dd;
  civil_from_days(days, y, m, dd);
  if (y < kMinYear || y > kMaxYear) return std::nullopt;
  return date_from_ymd(std::int32_t(y), m, dd);
}

std::uint32_t date_weekday(const CalendarDate& d) {
  // 1970-01-01 was a Thursday (4).
  std::int64_t z = date_to_days(d);
  // The remainder is negative for days before 1970, hence the added 7; the 3 makes day 0 a
  // Thursday when Monday is 0. Day -1 gives (-1 + 7 + 3) % 7 = 2, a Wednesday.
  std::int64_t w = ((z % 7) + 7 + 3) % 7;  // 0 = Monday
  return std::uint32_t(w + 1);
}

// Builds a date, a time or both from optional parts. Each half must be given in full or left out
// entirely, and the time is checked first, so its error wins when both halves are wrong.
std::expected<Datetime, HintedMessage> datetime_construct(
    std::optional<std::int64_t> year, std::optional<std::int64_t> month,
    std::optional<std::int64_t> day, std::optional<std::int64_t> hour,
    std::optional<std::int64_t> minute, std::optional<std::int64_t> second) {
  std::optional<TimeOfDay> time;
  if (hour) {
    if (!minute || !second) return value_error("time is incomplete");
    // The range test comes before the casts to 8 bits, where an hour of 256 would otherwise turn
    // into 0.
    if (*hour < 0 || *hour >= 24 || *minute < 0 || *minute >= 60 || *second < 0 || *second >= 60)
      return value_error("time is invalid");
    time = TimeOfDay{std::uint8_t(*hour), std::uint8_t(*minute), std::uint8_t(*second), 0};
  } else if (minute || second) {
    return value_error("time is incomplete");
  }
  std::optional<CalendarDate> date;
  if (year) {
    if (!month || !day) return value_error("date is incomplete");
    // A coarse range test on the 64-bit values, so that the casts below cannot wrap. date_from_ymd
    // then rejects days that the particular month lacks, such as 30 February.
    if (*year < kMinYear || *year > kMaxYear || *month < 1 || *month > 12 || *day < 1 || *day > 31)
      return value_error("date is invalid");
    date = date_from_ymd(std::int32_t(*year), std::uint32_t(*month), std::uint32_t(*day));
    if (!date) return value_error("date is invalid");
  } else if (month || day) {
    return value_error("date is incomplete");
  }
  if (date && time) return Datetime{Datetime::Form::DateTime, *date, *time};
  if (date) return Datetime{Datetime::Form::Date, *date, {}};
  if (time) return Datetime{Datetime::Form::Time, {}, *time};
  return value_error("at least one of date or time must be fully specified");
}

// A value of the Time form has no meaningful date, so this getter and the two after it return
// nothing for it.
std::optional<std::uint32_t> datetime_month(const Datetime& d) {
  if (d.form == Datetime::Form::Time) return std::nullopt;
  return date_month(d.date);
}
std::optional<std::uint32_t> datetime_day(const Datetime& d) {
  if (d.form == Datetime::Form::Time) return std::nullopt;
  return date_day(d.date);
}
std::optional<std::uint32_t> datetime_weekday(const Datetime& d) {
  if (d.form == Datetime::Form::Time) return std::nullopt;
  return date_weekday(d.date);
}

std::string_view datetime_form_name(Datetime::Form f) {
  switch (f) {
    case Datetime::Form::Date: return "date";
    case Datetime::Form::Time: return "time";
    case Datetime::Form::DateTime: return "datetime";
  }
  return "datetime";
}

// Adds all units up in seconds and gives up on the first overflow, even if a later part of
// opposite sign would have brought the total back into range.
std::optional<Duration> duration_from_parts(std::int64_t seconds, std::int64_t minutes,
                                            std::int64_t hours, std::int64_t days,
                                            std::int64_t weeks) {
  std::int64_t total = seconds, p;
  const std::pair<std::int64_t, std::int64_t> parts[] = {
      {minutes, 60}, {hours, 3600}, {days, 86400}, {weeks, 604800}};
  for (auto [n, unit] : parts) {
    if (__builtin_mul_overflow(n, unit, &p) || __builtin_add_overflow(total, p, &total))
      return std::nullopt;
  }
  return Duration{total, 0};
}

namespace {
// Turns any pair of seconds and nanoseconds into the stored form. For -3 s and 1,500,000,000 ns,
// the carry gives -2 s and 500,000,000 ns, and matching the signs gives -1 s and -500,000,000 ns.
// Empty if the carry overflows.
std::optional<Duration> normalized(std::int64_t secs, std::int64_t nanos) {
  // Carry whole seconds out of the nanoseconds, then match the signs.
  std::int64_t carry = nanos / kNanos;
  nanos %= kNanos;
  if (__builtin_add_overflow(secs, carry, &secs)) return std::nullopt;
  if (secs > 0 && nanos < 0) {
    --secs;
    nanos += kNanos;
  } else if (secs < 0 && nanos > 0) {
    ++secs;
    nanos -= kNanos;
  }
  return Duration{secs, std::int32_t(nanos)};
}
}  // namespace

std::optional<Duration> duration_add(Duration a, Duration b) {
  std::int64_t s;
  if (__builtin_add_overflow(a.seconds, b.seconds, &s)) return std::nullopt;
  return normalized(s, std::int64_t(a.nanoseconds) + b.nanoseconds);
}

std::optional<Duration> duration_neg(Duration a) {
  // INT64_MIN has no positive counterpart, so negating it would overflow.
  if (a.seconds == INT64_MIN) return std::nullopt;
  return Duration{-a.seconds, -a.nanoseconds};
}

std::optional<Duration> duration_from_secs_f64(double secs) {
  // The limit lies just under 2^63, which keeps the cast to a 64-bit integer defined; infinities
  // and NaN are refused too.
  if (!std::isfinite(secs) || std::fabs(secs) >= 9.2e18) return std::nullopt;
  double whole = std::trunc(secs);
  double frac = secs - whole;
  // Rounding can reach a full second: 0.9999999999 becomes 1,000,000,000 ns, which normalized
  // carries over to 1 s.
  std::int64_t nanos = std::int64_t(std::llround(frac * 1e9));
  return normalized(std::int64_t(whole), nanos);
}

std::optional<Datetime> datetime_add_duration(const Datetime& d, Duration by) {
  Datetime out = d;
  // Moves the time of day, writes it to out and returns how many days were crossed, negative when
  // going back.
  auto shift_time = [&](std::int64_t secs_in_day, std::int64_t nanos) {
    std::int64_t t = std::int64_t(d.time.hour) * 3600 + d.time.minute * 60 + d.time.second;
    std::int64_t n = std::int64_t(d.time.nanosecond) + nanos;
    t += secs_in_day;
    // One step of carry is enough, because both nanosecond parts are smaller than a second in
    // size.
    if (n < 0) {
      n += kNanos;
      --t;
    } else if (n >= kNanos) {
      n -= kNanos;
      ++t;
    }
    // Rounds down so that the time left over is not negative: t = -1 gives a shift of -1 and
    // leaves 86399, which is 23:59:59.
    std::int64_t day_shift = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
    t -= day_shift * 86400;
    out.time = TimeOfDay{std::uint8_t(t / 3600), std::uint8_t(t / 60 % 60), std::uint8_t(t % 60),
                         std::uint32_t(n)};
    return day_shift;
  };
  switch (d.form) {
    case Datetime::Form::Date: {
      // A plain date moves by whole days only, and the division drops the rest toward zero: 36
      // hours move it by one day, 23 hours by none.
      auto nd = date_from_days(date_to_days(d.date) + by.seconds / 86400);
      if (!nd) return std::nullopt;
      out.date = *nd;
      return out;
    }
    case Datetime::Form::Time:
      // The day shift is ignored, so a bare time wraps around midnight: 23:00 plus two hours is
      // 01:00.
      shift_time(by.seconds % 86400, by.nanoseconds);
      return out;
    case Datetime::Form::DateTime: {
      // Quotient and remainder both round toward zero, so together they make up the full duration.
      // Taking an hour from 1 March 2024, 00:30 gives zero whole days, and shift_time returns -1
      // with 23:30, which lands on 29 February.
      std::int64_t extra = shift_time(by.seconds % 86400, by.nanoseconds);
      auto nd = date_from_days(date_to_days(d.date) + by.seconds / 86400 + extra);
      if (!nd) return std::nullopt;
      out.date = *nd;
      return out;
    }
  }
  return std::nullopt;
}

// Subtracts by adding the negated duration, so one that cannot be negated fails as an out-of-range
// result does.
std::optional<Datetime> datetime_sub_duration(const Datetime& d, Duration by) {
  auto n = duration_neg(by);
  if (!n) return std::nullopt;
  return datetime_add_duration(d, *n);
}

// Both values must have the same form; a date and a datetime cannot be subtracted. The parts the
// form lacks are skipped and count as zero.
std::expected<Duration, HintedMessage> datetime_difference(const Datetime& a, const Datetime& b) {
  if (a.form != b.form)
    return value_error(fmt::format("cannot subtract {} from {}", datetime_form_name(b.form),
                           datetime_form_name(a.form)));
  std::int64_t secs = 0, nanos = 0;
  if (a.form != Datetime::Form::Time)
    secs += (date_to_days(a.date) - date_to_days(b.date)) * 86400;
  if (a.form != Datetime::Form::Date) {
    auto tod = [](const TimeOfDay& t) {
      return std::int64_t(t.hour) * 3600 + t.minute * 60 + t.second;
    };
    secs += tod(a.time) - tod(b.time);
    nanos = std::int64_t(a.time.nanosecond) - b.time.nanosecond;
  }
  // Differences between calendar years are far too small to overflow 64-bit seconds, so the result
  // is read without a check.
  return *normalized(secs, nanos);
}

// Callers must pass two values of the same form, since only a's form decides which parts are
// compared. Within a year the ordinal alone orders the dates, so month and day are not worked out.
std::strong_ordering datetime_cmp_same_form(const Datetime& a, const Datetime& b) {
  if (a.form != Datetime::Form::Time) {
    if (auto c = a.date.year <=> b.date.year; c != 0) return c;
    if (auto c = a.date.ordinal <=> b.date.ordinal; c != 0) return c;
  }
  if (a.form != Datetime::Form::Date) {
    auto ta = std::tuple(a.time.hour, a.time.minute, a.time.second, a.time.nanosecond);
    auto tb = std::tuple(b.time.hour, b.time.minute, b.time.second, b.time.nanosecond);
    return ta <=> tb;
  }
  return std::strong_ordering::equal;
}

}  // namespace setmark
