/*
 * Integer, root, angle and fraction computations that report failure as a message without a
 * position. The integer functions accumulate with overflow-checked steps, and factorial,
 * permutation and binomial work in unsigned 64 bits before fit narrows the result to the signed
 * range.
 */
#include "library/foundations/calc.hpp"

#include <cmath>

namespace setmark {

namespace {

std::unexpected<HintedMessage> result_too_large() {
  return std::unexpected(HintedMessage{"the result is too large", {}});
}
std::expected<std::int64_t, HintedMessage> fit(std::uint64_t v) {
  if (v > std::uint64_t(INT64_MAX)) return result_too_large();
  return std::int64_t(v);
}
// Truncating remainder that cannot trap on the smallest integer divided by -1.
std::int64_t safe_rem(std::int64_t x, std::int64_t y) { return y == -1 ? 0 : x % y; }
// Negating in unsigned arithmetic avoids signed overflow; the smallest integer comes back
// unchanged.
std::int64_t wrapping_abs(std::int64_t x) {
  return x < 0 ? std::int64_t(std::uint64_t(0) - std::uint64_t(x)) : x;
}

}  // namespace

std::expected<std::int64_t, HintedMessage> calc_fact(std::uint64_t number) {
  std::uint64_t r = 1;
  // 20! is the largest that fits. The step to 21 overflows, so a huge number still ends the loop
  // early.
  for (std::uint64_t i = 2; i <= number; ++i)
    if (__builtin_mul_overflow(r, i, &r)) return result_too_large();
  return fit(r);
}

std::expected<std::int64_t, HintedMessage> calc_perm(std::uint64_t base, std::uint64_t numbers) {
  if (numbers > base) return 0;
  std::uint64_t r = 1;
  // Multiplies the top `numbers` factors: base 5 and numbers 2 give 4 * 5 = 20. With numbers 0 the
  // loop is empty and the result 1; the i != 0 test covers base + 1 wrapping to zero.
  for (std::uint64_t i = base - numbers + 1; i <= base && i != 0; ++i) {
    if (__builtin_mul_overflow(r, i, &r)) return result_too_large();
    // Incrementing past the largest value would wrap to zero, so the loop is left here.
    if (i == UINT64_MAX) break;
  }
  return fit(r);
}

std::expected<std::int64_t, HintedMessage> calc_binom(std::uint64_t n, std::uint64_t k) {
  if (k > n) return 0;
  // Choosing k or n - k items gives the same count, so the smaller one shortens the loop.
  if (n - k < k) k = n - k;
  std::uint64_t r = 1, m = n;
  for (std::uint64_t i = 1; i <= k; ++i, --m) {
    if (__builtin_mul_overflow(r, m, &r)) return result_too_large();
    // The division is exact, since r is a binomial coefficient after each round. For n = 5, k = 2,
    // r goes 5 / 1 = 5, then 5 * 4 / 2 = 10.
    r /= i;
  }
  return fit(r);
}

std::int64_t calc_gcd(std::int64_t a, std::int64_t b) {
  std::int64_t x = a, y = b;
  while (y != 0) {
    // Remainders take the sign of x, so the last one may be negative: 12 and -18 end at -6, and
    // the return makes it 6.
    std::int64_t t = safe_rem(x, y);
    x = y;
    y = t;
  }
  return wrapping_abs(x);
}

std::expected<std::int64_t, HintedMessage> calc_lcm(std::int64_t a, std::int64_t b) {
  if (a == b) return wrapping_abs(a);
  if (a == 0 || b == 0) return 0;
  std::int64_t g = calc_gcd(a, b);
  // Dividing before multiplying keeps the intermediate small: for 4 and 6, g is 2, q is 2 and the
  // result 12.
  std::int64_t q = g == -1 ? -a : a / g;  // g is never -1 here; keeps the division safe
  std::int64_t r;
  if (__builtin_mul_overflow(q, b, &r) || r == INT64_MIN) return result_too_large();
  return r < 0 ? -r : r;
}

std::expected<double, HintedMessage> calc_sqrt(const ScriptValue& value) {
  double x = value.is<std::int64_t>() ? double(value.as<std::int64_t>()) : value.as<double>();
  if (x < 0) return std::unexpected(HintedMessage{"cannot take square root of negative number", {}});
  return std::sqrt(x);
}

std::expected<Angle, HintedMessage> calc_asin(double x) {
  if (std::fabs(x) > 1) return std::unexpected(HintedMessage{"value must be between -1 and 1", {}});
  return Angle{std::asin(x)};
}
std::expected<Angle, HintedMessage> calc_acos(double x) {
  if (std::fabs(x) > 1) return std::unexpected(HintedMessage{"value must be between -1 and 1", {}});
  return Angle{std::acos(x)};
}
// std::atan2 takes y first, so the arguments are swapped; x = 0, y = 1 gives a quarter turn.
Angle calc_atan2(double x, double y) { return Angle{std::atan2(y, x)}; }

ScriptValue calc_fract(const ScriptValue& value) {
  if (value.is<std::int64_t>()) return ScriptValue(std::int64_t(0));
  if (auto f = value.get_if<double>()) return ScriptValue(*f - std::trunc(*f));
  const Decimal& d = value.as<Decimal>();
  // The digits below the point, keeping the scale and the sign.
  unsigned __int128 m = d.magnitude(), p = 1;
  // p becomes 10 to the power of the scale. For -12.345 the magnitude is 12345 and the scale 3, so
  // 12345 % 1000 = 345 gives -0.345.
  for (std::uint32_t i = 0; i < d.scale(); ++i) p *= 10;
  return ScriptValue(Decimal::from_parts(m % p, d.scale(), d.negative()));
}

}  // namespace setmark
