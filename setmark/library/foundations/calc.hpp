// The computations of the calculation module that work on plain numbers.
#pragma once
#include <cstdint>
#include <expected>

#include "library/foundations/value.hpp"

namespace setmark {

// Each fails with "the result is too large" past the signed 64-bit range.
std::expected<std::int64_t, HintedMessage> calc_fact(std::uint64_t number);
std::expected<std::int64_t, HintedMessage> calc_perm(std::uint64_t base, std::uint64_t numbers);
std::expected<std::int64_t, HintedMessage> calc_binom(std::uint64_t n, std::uint64_t k);
std::int64_t calc_gcd(std::int64_t a, std::int64_t b);
std::expected<std::int64_t, HintedMessage> calc_lcm(std::int64_t a, std::int64_t b);
// "cannot take square root of negative number" (to be reported at the value).
std::expected<double, HintedMessage> calc_sqrt(const ScriptValue& value);
// asin and acos: "value must be between -1 and 1"; a NaN result is the angle 0.
std::expected<Angle, HintedMessage> calc_asin(double x);
std::expected<Angle, HintedMessage> calc_acos(double x);
Angle calc_atan2(double x, double y);
// int 0, x - trunc(x) for floats, the fractional part of a decimal.
ScriptValue calc_fract(const ScriptValue& value);
inline bool calc_even(std::int64_t v) { return (v & 1) == 0; }
inline bool calc_odd(std::int64_t v) { return (v & 1) == 1; }

}  // namespace setmark
