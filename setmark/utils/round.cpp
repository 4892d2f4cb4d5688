/*
 * Rounds floats and integers with halves going away from zero; negative digits round to tens,
 * hundreds and so on.
 */
#include "utils/round.hpp"

#include <cmath>

namespace setmark {

double round_to_digits(double x, std::int16_t digits) {
  if (std::isnan(x) || std::isinf(x)) return x;
  if (digits < 0) {
    if (digits < -308) return std::copysign(0.0, x);
    double m = std::pow(10.0, double(-digits));
    return std::round(x / m) * m;
  }
  // From 2^53 on, a double has no fractional part left to round.
  if (digits > 14 || std::fabs(x) >= 9007199254740992.0) return x;
  if (digits == 0) return std::round(x);
  double m = std::pow(10.0, double(digits));
  return std::round(x * m) / m;
}

std::optional<std::int64_t> round_int_to_digits(std::int64_t value, std::int16_t digits) {
  if (digits >= 0) return value;
  int k = -int(digits);
  if (k >= 20) return 0;
  std::int64_t p = 1;
  // Stops one power short to keep the deciding digit: 1250 at -2 gives t = 125, d = 5, r = 120 +
  // 10 and the result 1300.
  for (int i = 0; i < k - 1; ++i) p *= 10;
  std::int64_t t = value / p;
  if (t == 0) return 0;
  std::int64_t d = t % 10;
  std::int64_t r = t - d;
  if (d > 4 || d < -4) {
    std::int64_t step = t < 0 ? -10 : 10;
    if (__builtin_add_overflow(r, step, &r)) return std::nullopt;
  }
  std::int64_t out;
  if (__builtin_mul_overflow(r, p, &out)) return std::nullopt;
  return out;
}

}  // namespace setmark
