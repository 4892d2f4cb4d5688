/*
 * Turns numbers into text and lays out lists of ready-made parts. The float functions share two
 * digit writers, one in exponent form and one in plain decimals, and deal with NaN and infinity
 * before calling them. The repr form writes an ASCII minus, while display and base conversion use
 * kMinusSign. No function keeps state or reports an error, so callers must respect the stated
 * ranges.
 */
#include "library/foundations/number_text.hpp"

#include <charconv>
#include <cmath>

namespace setmark {

// Expects a finite x, since the split needs an 'e'. The library writes 1e+16 and 1.5e-07; dropping
// the plus and the leading zeros gives 1e16 and 1.5e-7.
std::string float_exponent_form(double x) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string s(buf, r.ptr);
  auto e = s.find('e');
  std::string mant = s.substr(0, e);
  std::string exp = s.substr(e + 1);
  bool neg = !exp.empty() && exp[0] == '-';
  if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.erase(0, 1);
  while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
  return mant + "e" + (neg ? "-" : "") + exp;
}

std::string plain_float_digits(double x) {
  // The longest fixed forms fit: the largest double has 309 integer digits, and 5e-324 takes 326
  // characters.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::string repr_float(double x, std::optional<std::uint8_t> digits, bool force_separator,
                       std::string_view unit) {
  // From 2^53 on a double has no fractional part, so rounding is skipped there. With two digits,
  // 2.346 becomes 234.6, then 235, then 2.35.
  if (digits && std::isfinite(x) && *digits <= 14 && std::fabs(x) < 9007199254740992.0) {
    if (*digits == 0) {
      x = std::round(x);
    } else {
      double p = std::pow(10.0, *digits);
      x = std::round(x * p) / p;
    }
  }
  std::string m = unit.empty() ? "" : " * 1";
  if (std::isnan(x)) return "float.nan" + m + std::string(unit);
  if (std::isinf(x)) return (x < 0 ? "-float.inf" : "float.inf") + m + std::string(unit);
  std::string s;
  if (force_separator) {
    double a = std::fabs(x);
    // Only the forced form switches to an exponent: 1e16 stays short and 0.00005 gives 5e-5, while
    // zero is exempt and gives 0.0.
    if (a >= 1e16 || (a < 1e-4 && a != 0.0)) {
      s = float_exponent_form(x);
    } else {
      s = plain_float_digits(x);
      if (s.find('.') == std::string::npos) s += ".0";
    }
  } else {
    s = plain_float_digits(x);
  }
  return s + std::string(unit);
}

std::string display_float(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? std::string(kMinusSign) + "\u221E" : "\u221E";
  if (x < 0) return std::string(kMinusSign) + plain_float_digits(-x);
  // Negative zero is not below zero, so it arrives here and is replaced by plain zero to lose its
  // sign.
  return plain_float_digits(x == 0.0 ? 0.0 : x);
}

std::string format_int_in_base(std::int64_t n, std::uint32_t base) {
  if (n == 0) return "0";
  char buf[67];
  int pos = 67;
  bool neg = n < 0;
  std::int64_t v = n;
  // Work on the negative value so that the smallest integer needs no special case.
  if (!neg) v = -v;
  // Remainders of a negative v are zero or negative, hence the negation. For -255 in base 16 this
  // writes f twice, last digit first.
  while (v != 0) {
    int d = int(-(v % std::int64_t(base)));
    buf[--pos] = char(d < 10 ? '0' + d : 'a' + d - 10);
    v /= std::int64_t(base);
  }
  std::string out;
  if (neg) out = kMinusSign;
  out.append(buf + pos, std::size_t(67 - pos));
  return out;
}

namespace {
std::string_view trim_ws(std::string_view s) {
  auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return s;
}
}  // namespace

std::string format_paren_list(std::span<const std::string> parts, bool trailing_comma) {
  // Counts bytes of the parts and their ", " separators, not the trailing comma.
  std::size_t width = 0;
  for (const auto& p : parts) width += p.size();
  if (!parts.empty()) width += 2 * (parts.size() - 1);
  std::string list;
  list.reserve(width + 2);
  if (width <= 50) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i) list += ", ";
      list += parts[i];
    }
    if (trailing_comma) list += ",";
  } else {
    for (const auto& p : parts) {
      list += trim_ws(p);
      list += ",\n";
    }
  }
  // A short list still goes multi-line when a part contains a line break. Each line is indented by
  // two, so nested lists shift further at each level.
  if (list.find('\n') == std::string::npos) return "(" + list + ")";
  std::string out = "(\n";
  std::size_t start = 0;
  while (start < list.size()) {
    std::size_t nl = list.find('\n', start);
    std::size_t end = nl == std::string::npos ? list.size() : nl;
    std::string_view line(list.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out += "  ";
    out += line;
    out += "\n";
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  out += ")";
  return out;
}

std::string join_str_list(std::span<const std::string> parts, std::string_view last) {
  std::string out;
  if (parts.empty()) return out;
  if (parts.size() == 1) return parts[0];
  if (parts.size() == 2) return parts[0] + " " + std::string(last) + " " + parts[1];
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i + 1 == parts.size()) {
      out += ", ";
      out += last;
      out += " ";
    } else if (i) {
      out += ", ";
    }
    out += parts[i];
  }
  return out;
}

std::string u128_text(unsigned __int128 v) {
  if (v == 0) return "0";
  std::string s;
  while (v) {
    s.insert(s.begin(), char('0' + int(v % 10)));
    v /= 10;
  }
  return s;
}

}  // namespace setmark
