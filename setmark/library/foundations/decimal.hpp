// Decimal: exact base-10 fixed point, a 96-bit magnitude, a scale of 0 to 28 and a sign.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace setmark {

class Decimal {
 public:
  static constexpr std::uint32_t kMaxScale = 28;

  constexpr Decimal() = default;
  static Decimal from_int(std::int64_t v);
  // From a magnitude below 2^96 (no check beyond an assertion), scale and sign.
  static Decimal from_parts(unsigned __int128 magnitude, std::uint32_t scale, bool negative);
  // Decimal notation: optional sign, digits, optional fraction. Excess fraction digits
  // are rounded; a too large integer part or other text gives nothing.
  static std::optional<Decimal> parse(std::string_view text);
  // The shortest decimal that reads back as the float; NaN, infinities and magnitudes
  // beyond the range give nothing.
  static std::optional<Decimal> from_double(double x);

  unsigned __int128 magnitude() const;
  std::uint32_t scale() const { return (flags_ >> 16) & 0xFF; }
  bool negative() const { return (flags_ & 0x80000000u) != 0; }
  bool is_zero() const { return lo_ == 0 && mid_ == 0 && hi_ == 0; }
  // The 16-byte form: flags word, then low, middle and high words.
  std::uint32_t flags_word() const { return flags_; }
  std::uint32_t lo() const { return lo_; }
  std::uint32_t mid() const { return mid_; }
  std::uint32_t hi() const { return hi_; }

  Decimal negated() const;
  std::optional<double> to_double() const;
  // Digits with a "." before the scale's fractional digits; ASCII "-" for negatives.
  std::string to_string() const;

  friend std::optional<Decimal> checked_add(const Decimal& a, const Decimal& b);
  friend std::optional<Decimal> checked_sub(const Decimal& a, const Decimal& b);
  friend std::optional<Decimal> checked_mul(const Decimal& a, const Decimal& b);
  // Nothing on division by zero or when the quotient leaves the range.
  friend std::optional<Decimal> checked_div(const Decimal& a, const Decimal& b);
  // Numeric order: 1.5 and 1.50 are equal.
  friend std::strong_ordering decimal_cmp(const Decimal& a, const Decimal& b);
  friend bool decimal_num_eq(const Decimal& a, const Decimal& b) {
    return decimal_cmp(a, b) == std::strong_ordering::equal;
  }
  // Same magnitude, scale and sign.
  friend bool operator==(const Decimal&, const Decimal&) = default;

 private:
  std::uint32_t flags_ = 0;  // scale in bits 16-23, sign in bit 31
  std::uint32_t lo_ = 0, mid_ = 0, hi_ = 0;
};

// Euclidean division: q with a = b * q + r and 0 <= r < |b|; nothing on overflow or zero.
std::optional<Decimal> decimal_div_euclid(const Decimal& a, const Decimal& b);
// Rounding to a number of fractional digits (negative: to the 10^|d| place), halves
// away from zero; nothing when the result leaves the range.
std::optional<Decimal> decimal_round_digits(const Decimal& x, std::int32_t digits);
// The remainder of the truncated division (the dividend's sign), exact; nothing on a
// zero divisor.
std::optional<Decimal> checked_rem(const Decimal& a, const Decimal& b);
// x to an integer power by repeated squaring (a negative power divides 1 by it);
// nothing when a step leaves the range.
std::optional<Decimal> checked_powi(const Decimal& x, std::int64_t exponent);
// Truncation toward zero to an integer, or nothing when it does not fit 64 bits.
std::optional<std::int64_t> decimal_to_i64(const Decimal& x);

// Plain decimal text, negative numbers with U+2212.
std::string decimal_display(const Decimal& d);
// decimal("1.50")
std::string repr_decimal(const Decimal& d);

}  // namespace setmark
