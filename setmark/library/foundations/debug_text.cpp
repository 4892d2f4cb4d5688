#include "library/foundations/debug_text.hpp"

#include <fmt/format.h>

#include <cmath>

#include "library/foundations/number_text.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/type_record.hpp"
#include "utils/utf8.hpp"

namespace setmark {

std::string debug_float(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  return repr_float(x, std::nullopt, true, "");
}

std::string debug_str(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    auto d = utf8::decode(s, i);
    switch (d.ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0: out += "\\0"; break;
      default:
        if (d.ch < 0x20 || d.ch == 0x7F) out += fmt::format("\\u{{{:x}}}", std::uint32_t(d.ch));
        else out.append(s.substr(i, d.len));
    }
    i += d.len;
  }
  return out + "\"";
}

namespace {

std::string length_text(const Length& l) {
  std::string abs = plain_float_digits(l.abs.v / kUnitsPerPt) + "pt";
  std::string em = plain_float_digits(l.em.v) + "em";
  if (l.em.v == 0.0) return abs;
  if (l.abs.v == 0.0) return em;
  return abs + " + " + em;
}

std::string ratio_text(const Ratio& r) { return debug_float(r.v.v * 100.0) + "%"; }

std::string date_text(const CalendarDate& d) {
  return fmt::format("{}-{:02}-{:02}", d.year, date_month(d), date_day(d));
}
std::string time_text(const TimeOfDay& t) {
  return fmt::format("{}:{:02}:{:02}.{}", t.hour, t.minute, t.second, t.nanosecond);
}

template <class Items, class F>
std::string list(char open, char close, const Items& items, F each) {
  std::string out(1, open);
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += ", ";
    first = false;
    out += each(item);
  }
  return out + close;
}

// Nesting deeper than this shows as "..". The count is per thread, so it also covers
// values reached through the content library's hooks.
constexpr int kDebugMaxDepth = 256;
thread_local int t_debug_depth = 0;

struct DepthGuard {
  DepthGuard() { ++t_debug_depth; }
  ~DepthGuard() { --t_debug_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

}  // namespace

std::string debug_format_script_value(const ScriptValue& v) {
  DepthGuard guard;
  if (t_debug_depth > kDebugMaxDepth) return "..";
  switch (v.kind()) {
    case ValueKind::None: return "None";
    case ValueKind::Auto: return "Auto";
    case ValueKind::Bool: return v.as<bool>() ? "true" : "false";
    case ValueKind::Int: return std::to_string(v.as<std::int64_t>());
    case ValueKind::Float: return debug_float(v.as<double>());
    case ValueKind::Length: return length_text(v.as<Length>());
    case ValueKind::Angle: return debug_float(v.as<Angle>().rad.v / 0.017453292519943295) + "deg";
    case ValueKind::Ratio: return ratio_text(v.as<Ratio>());
    case ValueKind::Relative: {
      const auto& r = v.as<Relative>();
      if (r.abs.is_zero()) return ratio_text(r.rel);
      if (r.rel.v.v == 0.0) return length_text(r.abs);
      return ratio_text(r.rel) + " + " + length_text(r.abs);
    }
    case ValueKind::Fraction: return debug_float(v.as<Fraction>().v.v) + "fr";
    case ValueKind::Symbol: {
      Str c;
      c.push_char(symbol_char(v.as<Symbol>()));
      return "Symbol(" + debug_str(c.view()) + ")";
    }
    case ValueKind::Version:
      return "Version(" +
             list('[', ']', v.as<Version>().parts, [](std::uint32_t p) { return std::to_string(p); }) +
             ")";
    case ValueKind::Str: return debug_str(v.as<Str>().view());
    case ValueKind::Bytes: return fmt::format("Bytes({})", v.as<Bytes>().size());
    case ValueKind::Label:
      return "Label(" + debug_str(pico_str_resolve(v.as<Label>().name).view()) + ")";
    case ValueKind::Datetime: {
      const auto& d = v.as<Datetime>();
      switch (d.form) {
        case Datetime::Form::Date: return "Date(" + date_text(d.date) + ")";
        case Datetime::Form::Time: return "Time(" + time_text(d.time) + ")";
        case Datetime::Form::DateTime:
          return "Datetime(" + date_text(d.date) + " " + time_text(d.time) + ")";
      }
      return "Datetime";
    }
    case ValueKind::Decimal: return "Decimal(" + v.as<Decimal>().to_string() + ")";
    case ValueKind::Duration:
      return fmt::format("Duration {{ seconds: {}, nanoseconds: {} }}", v.as<Duration>().seconds,
                         v.as<Duration>().nanoseconds);
    case ValueKind::Array:
      return list('[', ']', v.as<Array>(), [](const ScriptValue& x) { return debug_format_script_value(x); });
    case ValueKind::Dictionary:
      return list('{', '}', v.as<Dictionary>(), [](const DictEntry& e) {
        return debug_str(e.key.view()) + ": " + debug_format_script_value(e.value);
      });
    case ValueKind::Arguments:
      return list('[', ']', v.as<Arguments>().items, [](const Argument& a) {
        std::string value = debug_format_script_value(a.value);
        return a.name ? debug_str(a.name->view()) + ": " + value : value;
      });
    case ValueKind::Color: case ValueKind::Gradient: return installed_kind_hooks(v.kind()).debug(v);
    case ValueKind::Type: return "Type(" + std::string(v.as<TypeRef>().record->long_name) + ")";
    case ValueKind::Dynamic: return v.as<DynamicValue>().payload->debug_text();
    case ValueKind::Styles:
      if (!value_hooks().debug_foreign) return "Styles []";
      break;
    default: break;
  }
  if (auto f = value_hooks().debug_foreign) return f(v);
  return std::string(kind_type_record(v.kind()).title);
}

}  // namespace setmark
