/*
 * Binds the script types `datetime` and `duration` to the C++ date and time functions. Routines
 * unpack their arguments, call a time function and wrap the outcome as a script value; failures
 * become errors placed at the call's span. Native function records tie the routines to names, docs
 * and parameter lists, and two tables of records feed the type scopes. install_time_bindings
 * registers accessor functions, not finished scopes, so a scope is built when something first asks
 * for it.
 */
#include "library/foundations/time_bindings.hpp"
#include "library/foundations/binding_support.hpp"

#include <mutex>

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/datetime_format.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/time.hpp"
#include "library/foundations/type_desc.hpp"

namespace setmark {

namespace {

// A month: an int from 0 to 255 as any byte-sized field, then from 1 to 12.
CastResult<std::int64_t> cast_month(ScriptValue v) {
  auto i = cast_u8(std::move(v));
  if (!i) return std::unexpected(std::move(i.error()));
  // 0 and 13 fit a byte, so they get past cast_u8 and fail here; 300 has already failed there with
  // that function's own error.
  if (*i < 1 || *i > 12) return value_error("month is invalid");
  return *i;
}
// A pattern of `display`: auto, or a format description.
CastResult<std::optional<DatetimePattern>> cast_pattern(ScriptValue v) {
  // The inner empty optional stands for auto; d_display turns it into a null pattern pointer.
  if (v.is<AutoValue>()) return std::optional<DatetimePattern>();
  auto s = cast_str(v);
  // The error is built anew so that it names both str and auto. `v` went into cast_str without a
  // move because it is needed again here.
  if (!s) return std::unexpected(cast_mismatch_error(join_accepted_inputs(accepted_kind(ValueKind::Str), accepted_kind(ValueKind::Auto)), v));
  auto p = parse_datetime_format(s->view());
  if (!p) return std::unexpected(std::move(p.error()));
  return std::optional<DatetimePattern>(std::move(*p));
}

// An absent component becomes none, not 0, so a date without a time can be told from midnight.
ScriptValue opt_int(std::optional<std::int64_t> v) { return v ? ScriptValue(*v) : ScriptValue::none(); }
// d_get takes only getters that return a 64-bit optional, while the calendar helpers return a
// 32-bit one. An empty value stays empty.
std::optional<std::int64_t> widen(std::optional<std::uint32_t> v) {
  if (!v) return std::nullopt;
  return std::int64_t(*v);
}

// ---------------------------------------------------------------- datetime

RoutineResult d_construct(EngineContext&, const CallContext&, Arguments& args) {
  // The names read here must match those in pd_construct. All six stay optional at this point;
  // which combinations are acceptable is left to datetime_construct.
  SETMARK_TRY(year32, take_named_bounded_int(args, "year"));
  SETMARK_TRY(month, take_named<cast_month>(args, "month"));
  SETMARK_TRY(day, take_named_u8(args, "day"));
  SETMARK_TRY(hour, take_named_u8(args, "hour"));
  SETMARK_TRY(minute, take_named_u8(args, "minute"));
  SETMARK_TRY(second, take_named_u8(args, "second"));
  SETMARK_DONE();
  // Just the byte-sized fields need this: cast_month already yields 64 bits, and the year is
  // widened separately below.
  auto w = [](std::optional<std::uint8_t> v) -> std::optional<std::int64_t> {
    if (!v) return std::nullopt;
    return std::int64_t(*v);
  };
  std::optional<std::int64_t> year;
  if (year32) year = *year32;
  // The byte casts let hour: 25 through, so the real range checks happen in this call. It looks at
  // the time part before the date part, which decides whose error is reported when both are bad.
  auto r = datetime_construct(year, month, w(day), w(hour), w(minute), w(second));
  if (!r) return std::unexpected(hinted_message_to_error(args.span, std::move(r.error())));
  return ScriptValue(*r);
}
RoutineResult d_display(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, require_positional_datetime(args, "self"));
  SETMARK_TRY(pattern, take_positional<cast_pattern>(args));
  SETMARK_DONE();
  // An optional inside an optional: the outer one is empty when the argument is left out, the
  // inner one when it is auto. Both give a null pointer, so format_datetime sees a single case.
  // The pointer refers into the local `pattern` and must not outlive this call.
  const DatetimePattern* p = pattern && *pattern ? &**pattern : nullptr;
  auto r = format_datetime(self, p);
  if (!r) return std::unexpected(hinted_message_to_error(args.span, std::move(r.error())));
  return ScriptValue(Str(*r));
}
// The getter is a template argument, so each instance is a plain function with the native call
// signature and needs no stored state to know its field.
template <std::optional<std::int64_t> (*Get)(const Datetime&)>
RoutineResult d_get(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, require_positional_datetime(args, "self"));
  SETMARK_DONE();
  return opt_int(Get(self));
}
// Form::DateTime satisfies both this test and has_time.
bool has_date(const Datetime& d) { return d.form != Datetime::Form::Time; }
bool has_time(const Datetime& d) { return d.form != Datetime::Form::Date; }
// The form must be checked first: a time without a date still carries the default CalendarDate,
// and its year would come back as 1970.
std::optional<std::int64_t> get_year(const Datetime& d) {
  if (!has_date(d)) return std::nullopt;
  return d.date.year;
}
// A date stores a year and an ordinal, not a month or a day, so these three go through helpers
// that derive them; ordinal 32, for instance, is 1 February. The helpers return optionals
// themselves, hence no form check here.
std::optional<std::int64_t> get_month(const Datetime& d) { return widen(datetime_month(d)); }
std::optional<std::int64_t> get_weekday(const Datetime& d) { return widen(datetime_weekday(d)); }
std::optional<std::int64_t> get_day(const Datetime& d) { return widen(datetime_day(d)); }
std::optional<std::int64_t> get_ordinal(const Datetime& d) {
  if (!has_date(d)) return std::nullopt;
  return d.date.ordinal;
}
// The same guard for the time part: a plain date holds a default hour of 0, which would read as
// midnight.
std::optional<std::int64_t> get_hour(const Datetime& d) {
  if (!has_time(d)) return std::nullopt;
  return d.time.hour;
}
std::optional<std::int64_t> get_minute(const Datetime& d) {
  if (!has_time(d)) return std::nullopt;
  return d.time.minute;
}
std::optional<std::int64_t> get_second(const Datetime& d) {
  if (!has_time(d)) return std::nullopt;
  return d.time.second;
}

// No defaults are given, unlike in pu_construct, because a missing field has a meaning of its own:
// it is not the same as 0.
ParameterList pd_construct() {
  return {param_named(accepted_kind(ValueKind::Int), "year", "The year of the datetime."),
          param_named(accepted_kind(ValueKind::Int), "month", "The month of the datetime."),
          param_named(accepted_kind(ValueKind::Int), "day", "The day of the datetime."),
          param_named(accepted_kind(ValueKind::Int), "hour", "The hour of the datetime."),
          param_named(accepted_kind(ValueKind::Int), "minute", "The minute of the datetime."),
          param_named(accepted_kind(ValueKind::Int), "second", "The second of the datetime.")};
}
ParameterList pd_self() { return {param_self(ValueKind::Datetime)}; }
ParameterList pd_display() {
  return {param_self(ValueKind::Datetime),
          param_optional(join_accepted_inputs(accepted_kind(ValueKind::Str), accepted_kind(ValueKind::Auto)), "pattern",
                         "The format used to display the datetime.", &default_auto)};
}

const NativeFunctionRecord kDatetime = native_record(&d_construct, "datetime", "Construct", "Creates a new datetime.", &pd_construct);
const NativeFunctionRecord kDisplay = native_record(&d_display, "display", "Display", "Displays the datetime in a specified format.", &pd_display);
const NativeFunctionRecord kYear = native_record(&d_get<&get_year>, "year", "Year", "The year if it was specified, or `{none}` for times without a date.", &pd_self);
const NativeFunctionRecord kMonth = native_record(&d_get<&get_month>, "month", "Month", "The month if it was specified, or `{none}` for times without a date.", &pd_self);
const NativeFunctionRecord kWeekday = native_record(&d_get<&get_weekday>, "weekday", "Weekday", "The weekday (counting Monday as 1) or `{none}` for times without a date.", &pd_self);
const NativeFunctionRecord kDay = native_record(&d_get<&get_day>, "day", "Day", "The day if it was specified, or `{none}` for times without a date.", &pd_self);
const NativeFunctionRecord kHour = native_record(&d_get<&get_hour>, "hour", "Hour", "The hour if it was specified, or `{none}` for dates without a time.", &pd_self);
const NativeFunctionRecord kMinute = native_record(&d_get<&get_minute>, "minute", "Minute", "The minute if it was specified, or `{none}` for dates without a time.", &pd_self);
const NativeFunctionRecord kSecond = native_record(&d_get<&get_second>, "second", "Second", "The second if it was specified, or `{none}` for dates without a time.", &pd_self);
const NativeFunctionRecord kOrdinal = native_record(&d_get<&get_ordinal>, "ordinal", "Ordinal", "The ordinal (day of the year), or `{none}` for times without a date.", &pd_self);

// The scope receives the methods in this order, after `today`. A new method needs both a record
// above and an entry here; the record alone does not make it reachable.
const NativeFunctionRecord* const kDatetimeMethods[] = {&kDisplay, &kYear,   &kMonth,  &kWeekday, &kDay,
                                                        &kHour,    &kMinute, &kSecond, &kOrdinal};

// ---------------------------------------------------------------- duration

RoutineResult u_construct(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(seconds, take_named_int(args, "seconds"));
  SETMARK_TRY(minutes, take_named_int(args, "minutes"));
  SETMARK_TRY(hours, take_named_int(args, "hours"));
  SETMARK_TRY(days, take_named_int(args, "days"));
  SETMARK_TRY(weeks, take_named_int(args, "weeks"));
  SETMARK_DONE();
  // Omitted parts count as 0, so a call without arguments gives the zero span. Parts may have
  // opposite signs: hours: 1 with minutes: -30 gives 1800 seconds. A total past the 64-bit range,
  // such as weeks: 20000000000000, comes back empty and becomes the error below.
  auto d = duration_from_parts(seconds.value_or(0), minutes.value_or(0), hours.value_or(0), days.value_or(0),
                               weeks.value_or(0));
  if (!d) return std::unexpected(hinted_message_to_error(args.span, HintedMessage{"value is too large", {}}));
  return ScriptValue(*d);
}
// The result is the whole span as a float in one unit, not a clock component: for 90 seconds,
// `minutes` gives 1.5 and `seconds` gives 90.0.
template <double (*Unit)(Duration)>
RoutineResult u_unit(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, require_positional_duration(args, "self"));
  SETMARK_DONE();
  return ScriptValue(Unit(self));
}

// These defaults must agree with the value_or(0) calls in u_construct, which supply the number
// when an argument is missing.
ParameterList pu_construct() {
  return {param_named(accepted_kind(ValueKind::Int), "seconds", "The number of seconds.", &default_int_0),
          param_named(accepted_kind(ValueKind::Int), "minutes", "The number of minutes.", &default_int_0),
          param_named(accepted_kind(ValueKind::Int), "hours", "The number of hours.", &default_int_0),
          param_named(accepted_kind(ValueKind::Int), "days", "The number of days.", &default_int_0),
          param_named(accepted_kind(ValueKind::Int), "weeks", "The number of weeks.", &default_int_0)};
}
ParameterList pu_self() { return {param_self(ValueKind::Duration)}; }

const NativeFunctionRecord kDuration = native_record(&u_construct, "duration", "Construct", "Creates a new duration.", &pu_construct);
const NativeFunctionRecord kSeconds = native_record(&u_unit<&duration_seconds>, "seconds", "Seconds", "The duration expressed in seconds.", &pu_self);
const NativeFunctionRecord kMinutes = native_record(&u_unit<&duration_minutes>, "minutes", "Minutes", "The duration expressed in minutes.", &pu_self);
const NativeFunctionRecord kHours = native_record(&u_unit<&duration_hours>, "hours", "Hours", "The duration expressed in hours.", &pu_self);
const NativeFunctionRecord kDays = native_record(&u_unit<&duration_days>, "days", "Days", "The duration expressed in days.", &pu_self);
const NativeFunctionRecord kWeeks = native_record(&u_unit<&duration_weeks>, "weeks", "Weeks", "The duration expressed in weeks.", &pu_self);

const NativeFunctionRecord* const kDurationMethods[] = {&kSeconds, &kMinutes, &kHours, &kDays, &kWeeks};

Scope datetime_scope() {
  Scope s = library_scope_new();
  scope_define_native_function(s, datetime_today_record());
  for (const auto* r : kDatetimeMethods) scope_define_native_function(s, *r);
  return s;
}
Scope duration_scope() {
  Scope s = library_scope_new();
  for (const auto* r : kDurationMethods) scope_define_native_function(s, *r);
  return s;
}

}  // namespace

// scope_once keeps the built scope so that a reference can be returned; calling datetime_scope
// directly would make a fresh Scope each time.
const Scope& define_datetime_type_scope() { return *scope_once<&datetime_scope>(); }
const NativeFunctionRecord& datetime_constructor_record() { return kDatetime; }
const Scope& define_duration_type_scope() { return *scope_once<&duration_scope>(); }
const NativeFunctionRecord& duration_constructor_record() { return kDuration; }

// call_once lets repeated or concurrent calls register a single time. The lambdas capture nothing,
// so they convert to the plain function pointers that KindTypeParts holds.
void install_time_bindings() {
  static std::once_flag once;
  std::call_once(once, [] {
    set_kind_type_parts(ValueKind::Datetime, KindTypeParts{[] { return &define_datetime_type_scope(); },
                                                           [] { return &datetime_constructor_record(); }});
    set_kind_type_parts(ValueKind::Duration, KindTypeParts{[] { return &define_duration_type_scope(); },
                                                           [] { return &duration_constructor_record(); }});
  });
}

}  // namespace setmark
