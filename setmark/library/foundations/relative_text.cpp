/*
 * Writes floats, and ratios paired with lengths, as debug text. debug_float_element chooses
 * between plain and exponent notation and tidies the digits from std::to_chars; the ratio texts
 * are built on it. A zero part is dropped from a pair, and when both are zero the length remains.
 */
#include "library/foundations/relative_text.hpp"

#include <charconv>
#include <cmath>

#include "library/foundations/debug_text.hpp"

namespace setmark {

namespace {

std::string shortest(double x, std::chars_format format) {
  char buf[64];
  // Without a precision, to_chars gives the shortest digits that read back as the same double. In
  // the range used for each format they fit in 64 characters.
  auto r = std::to_chars(buf, buf + sizeof buf, x, format);
  return std::string(buf, r.ptr);
}

std::string ratio_text(double ratio) { return debug_float_element(ratio * 100.0) + "%"; }

}  // namespace

std::string debug_float_element(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  double mag = std::fabs(x);
  if (mag >= 1e16 || (mag != 0.0 && mag < 1e-4)) {
    std::string s = shortest(x, std::chars_format::scientific);
    std::size_t e = s.find('e');
    std::string mantissa = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    bool negative = !exp.empty() && exp[0] == '-';
    // to_chars writes an exponent sign and at least two digits: 1e+16 becomes 1e16, and 1.5e-05
    // becomes 1.5e-5.
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.erase(0, 1);
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    return mantissa + "e" + (negative ? "-" : "") + exp;
  }
  std::string s = shortest(x, std::chars_format::fixed);
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

std::string debug_relative(const Relative& r) {
  std::string length = debug_format_script_value(ScriptValue(r.abs));
  if (r.rel.v.v == 0.0) return length;
  if (r.abs.is_zero()) return ratio_text(r.rel.v.v);
  return ratio_text(r.rel.v.v) + " + " + length;
}

std::string debug_resolved_relative(double ratio, double abs) {
  std::string length = debug_float_element(abs / kUnitsPerPt) + "pt";
  if (ratio == 0.0) return length;
  if (abs == 0.0) return ratio_text(ratio);
  return ratio_text(ratio) + " + " + length;
}

}  // namespace setmark
