/*
 * Turns script values into the text that shows them as code. repr_value switches on the kind:
 * simple kinds are written in place or by the helper for their type, colors, gradients and tilings
 * go through kind hooks, and dynamic values write themselves. Arrays and dictionaries call
 * repr_value again for their items, with no limit here on depth or item count.
 */
#include "library/foundations/repr.hpp"

#include <numbers>
#include <vector>

#include <fmt/format.h>

#include "library/foundations/number_text.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/str.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark {

// The em part is tested first, so a length with both parts zero is written as its pt part and the
// result is never empty. The absolute part is divided by kUnitsPerPt because it is stored in that
// finer unit.
std::string repr_length(const Length& l) {
  std::string abs = repr_float(l.abs.v / kUnitsPerPt, 2, false, "pt");
  std::string em = repr_float(l.em.v, 2, false, "em");
  if (l.em.v == 0.0) return abs;
  if (l.abs.v == 0.0) return em;
  return abs + " + " + em;
}
std::string repr_ratio(const Ratio& r) { return repr_float(r.v.v * 100.0, 2, false, "%"); }
// The angle is stored in radians; dividing by pi/180 gives degrees, so pi/2 is written as 90.
std::string repr_angle(const Angle& a) {
  return repr_float(a.rad.v / (std::numbers::pi / 180.0), 2, false, "deg");
}
std::string repr_fraction(const Fraction& f) { return repr_float(f.v.v, 2, false, "fr"); }
// Both parts, also when one is zero, so the repr reads back as a relative length.
std::string repr_relative(const Relative& r) { return repr_ratio(r.rel) + " + " + repr_length(r.abs); }

// Splits the seconds greedily: 90061 gives days: 1, hours: 1, minutes: 1, seconds: 1. Units with a
// count of zero are left out. Division truncates toward zero, so a negative duration keeps its
// sign in every part: -90 gives minutes: -1, seconds: -30.
std::string repr_duration(const Duration& d) {
  std::vector<std::string> parts;
  std::int64_t s = d.seconds;
  struct Unit {
    std::int64_t secs;
    const char* name;
  };
  // Must stay ordered from largest to smallest, since each unit takes what it can and leaves the
  // rest to the next. Seconds are not listed; they are the final remainder.
  static constexpr Unit kUnits[] = {
      {604800, "weeks"}, {86400, "days"}, {3600, "hours"}, {60, "minutes"}};
  for (const auto& u : kUnits) {
    std::int64_t n = s / u.secs;
    if (n != 0) {
      parts.push_back(fmt::format("{}: {}", u.name, n));
      s -= n * u.secs;
    }
  }
  if (s != 0) parts.push_back(fmt::format("seconds: {}", s));
  return "duration" + format_paren_list(parts, false);
}

std::string repr_datetime(const Datetime& d) {
  std::vector<std::string> parts;
  if (d.form != Datetime::Form::Time) {
    parts.push_back(fmt::format("year: {}", d.date.year));
    parts.push_back(fmt::format("month: {}", date_month(d.date)));
    parts.push_back(fmt::format("day: {}", date_day(d.date)));
  }
  // The two tests exclude rather than select: a form that is neither Time nor Date passes both and
  // shows the date fields followed by the time fields.
  if (d.form != Datetime::Form::Date) {
    parts.push_back(fmt::format("hour: {}", d.time.hour));
    parts.push_back(fmt::format("minute: {}", d.time.minute));
    parts.push_back(fmt::format("second: {}", d.time.second));
  }
  return "datetime" + format_paren_list(parts, false);
}

std::string repr_value(const ScriptValue& v) {
  switch (v.kind()) {
    case ValueKind::None: return "none";
    case ValueKind::Auto: return "auto";
    case ValueKind::Bool: return v.as<bool>() ? "true" : "false";
    case ValueKind::Int: return std::to_string(v.as<std::int64_t>());
    case ValueKind::Float: return repr_float(v.as<double>(), std::nullopt, true, "");
    case ValueKind::Length: return repr_length(v.as<Length>());
    case ValueKind::Angle: return repr_angle(v.as<Angle>());
    case ValueKind::Ratio: return repr_ratio(v.as<Ratio>());
    case ValueKind::Relative: return repr_relative(v.as<Relative>());
    case ValueKind::Fraction: return repr_fraction(v.as<Fraction>());
    case ValueKind::Color: case ValueKind::Gradient: return installed_kind_hooks(v.kind()).repr(v);
    case ValueKind::Tiling:
      // The hook runs only when one is set and the tiling carries a record; otherwise a fixed
      // placeholder is shown.
      if (const auto& repr = kind_hooks(ValueKind::Tiling).repr; repr && v.as<Tiling>().record) return repr(v);
      return "<tiling>";
    case ValueKind::Version: {
      std::vector<std::string> parts;
      for (auto p : v.as<Version>().parts) parts.push_back(std::to_string(p));
      return "version" + format_paren_list(parts, false);
    }
    case ValueKind::Str: return repr_str(v.as<Str>().view());
    case ValueKind::Label:
      return "<" + std::string(pico_str_resolve(v.as<Label>().name).view()) + ">";
    case ValueKind::Datetime: return repr_datetime(v.as<Datetime>());
    case ValueKind::Decimal: return repr_decimal(v.as<Decimal>());
    case ValueKind::Duration: return repr_duration(v.as<Duration>());
    case ValueKind::Array: {
      std::vector<std::string> parts;
      for (const auto& item : v.as<Array>()) parts.push_back(repr_value(item));
      // The flag marks a one-item array, the case where plain parentheses alone would look like
      // grouping.
      return format_paren_list(parts, parts.size() == 1);
    }
    case ValueKind::Dictionary: {
      const auto& d = v.as<Dictionary>();
      // An empty dictionary has its own spelling, so that it differs from an empty array.
      if (d.empty()) return "(:)";
      std::vector<std::string> parts;
      for (const auto& e : d) {
        // Keys that read as identifiers stay bare.
        bool ident = !e.key.empty();
        for (char c : e.key.view())
          if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'))
            ident = false;
        // ident is already false for an empty key, so the first character exists when it is read
        // here. A key such as 2nd is quoted.
        if (ident && std::isdigit(static_cast<unsigned char>(e.key.view()[0]))) ident = false;
        parts.push_back((ident ? e.key.str() : repr_str(e.key.view())) + ": " +
                        repr_value(e.value));
      }
      return format_paren_list(parts, false);
    }
    case ValueKind::Type: return std::string(v.as<TypeRef>().record->name);
    case ValueKind::Dynamic: return v.as<DynamicValue>().payload->repr();
    default: return "<" + std::string(value_type_long_name(v)) + ">";
  }
}

}  // namespace setmark
