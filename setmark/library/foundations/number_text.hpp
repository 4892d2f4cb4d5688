// Text forms of numbers and the parenthesised list that composite reprs share.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "utils/cow_string.hpp"

namespace setmark {

// U+2212, used wherever a number is shown as text or content.
inline constexpr std::string_view kMinusSign = "\u2212";

// The repr of a float: rounded to `digits` when given, the separator forced when asked
// (1.0, 1e16), a unit appended ("12pt", "float.nan * 1pt").
std::string repr_float(double x, std::optional<std::uint8_t> digits, bool force_separator,
                       std::string_view unit);
// Shortest round-trip digits in exponent form: "1e16", "1.5e-7".
std::string float_exponent_form(double x);
// The shortest plain decimal digits (never an exponent) of a finite float's value.
std::string plain_float_digits(double x);
// A float shown as text: "NaN", "∞", "−1.5", "2".
std::string display_float(double x);
// An integer in base 2..36, lower-case digits, U+2212 for negatives.
std::string format_int_in_base(std::int64_t n, std::uint32_t base);

// Decimal digits of an unsigned 128-bit integer.
std::string u128_text(unsigned __int128 v);
// "(a, b)" or the multi-line form once the parts are wider than 50 bytes.
std::string format_paren_list(std::span<const std::string> parts, bool trailing_comma);
// "a", "a or b", "a, b, or c".
std::string join_str_list(std::span<const std::string> parts, std::string_view last);

}  // namespace setmark
