/*
 * Does decimal arithmetic on a sign, a 96-bit integer magnitude and a scale of up to 28 places,
 * the value being magnitude / 10^scale. Parsing, addition, multiplication, division and remainder
 * work on a 384-bit intermediate integer and pass it with its scale to one shared step that rounds
 * it back into the 96-bit form. Where a lost tail could decide the rounding, a flag for it travels
 * along. Operands that must line up are first raised to the larger of their two scales, after
 * which integer operations are enough. Results that do not fit and zero divisors come back as
 * nullopt.
 */
#include "library/foundations/decimal.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "library/foundations/number_text.hpp"
#include "library/foundations/str.hpp"
#include "utils/siphash.hpp"

namespace setmark {
namespace {

constexpr u128 kMax96 = (u128(1) << 96) - 1;

// Fixed-width unsigned integer for exact intermediate results (up to 384 bits).
struct Wide {
  // Limbs are stored least significant first, so limb i carries the weight 2^(32 * i).
  static constexpr int kLimbs = 12;
  std::array<std::uint32_t, kLimbs> w{};

  static Wide of(u128 v) {
    Wide r;
    for (int i = 0; i < 4; ++i) r.w[i] = std::uint32_t(v >> (32 * i));
    return r;
  }
  bool is_zero() const {
    for (auto x : w)
      if (x) return false;
    return true;
  }
  bool fits96() const {
    for (int i = 3; i < kLimbs; ++i)
      if (w[i]) return false;
    return true;
  }
  u128 low128() const {
    u128 r = 0;
    for (int i = 3; i >= 0; --i) r = (r << 32) | w[i];
    return r;
  }
  // Returns false when the product overflows.
  bool mul_small(std::uint32_t m) {
    // The largest product plus carry is (2^32 - 1)^2 + 2^32 - 1, which still fits 64 bits. On
    // overflow the limbs are left holding the truncated product, so a false result means the value
    // must be discarded.
    std::uint64_t carry = 0;
    for (auto& x : w) {
      std::uint64_t p = std::uint64_t(x) * m + carry;
      x = std::uint32_t(p);
      carry = p >> 32;
    }
    return carry == 0;
  }
  // Divides in place from the top limb down and returns the remainder. Since rem stays below d,
  // each partial quotient fits one limb.
  std::uint32_t divmod_small(std::uint32_t d) {
    std::uint64_t rem = 0;
    for (int i = kLimbs - 1; i >= 0; --i) {
      std::uint64_t cur = (rem << 32) | w[i];
      w[i] = std::uint32_t(cur / d);
      rem = cur % d;
    }
    return std::uint32_t(rem);
  }
  void add(const Wide& o) {
    std::uint64_t carry = 0;
    for (int i = 0; i < kLimbs; ++i) {
      std::uint64_t s = std::uint64_t(w[i]) + o.w[i] + carry;
      w[i] = std::uint32_t(s);
      carry = s >> 32;
    }
  }
  void sub(const Wide& o) {  // requires *this >= o
    std::int64_t borrow = 0;
    for (int i = 0; i < kLimbs; ++i) {
      std::int64_t s = std::int64_t(w[i]) - o.w[i] - borrow;
      borrow = s < 0;
      w[i] = std::uint32_t(s + (borrow ? (std::int64_t(1) << 32) : 0));
    }
  }
  friend int cmp(const Wide& a, const Wide& b) {
    for (int i = kLimbs - 1; i >= 0; --i)
      if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
  }
  // Gives 0 for zero and 3 for 5 (binary 101). The limb test also keeps __builtin_clz away from 0,
  // for which it is undefined.
  int bit_length() const {
    for (int i = kLimbs - 1; i >= 0; --i)
      if (w[i]) return 32 * i + 32 - __builtin_clz(w[i]);
    return 0;
  }
  bool bit(int i) const { return (w[i / 32] >> (i % 32)) & 1; }
  void shl1() {
    // Runs from the top down because each limb takes in the highest bit of its lower neighbour
    // before that neighbour is shifted.
    for (int i = kLimbs - 1; i > 0; --i) w[i] = (w[i] << 1) | (w[i - 1] >> 31);
    w[0] <<= 1;
  }
  bool mul_pow10(std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i)
      if (!mul_small(10)) return false;
    return true;
  }
};

// Quotient and remainder by shift and subtract.
void divmod(const Wide& a, const Wide& b, Wide& q, Wide& r) {
  // The outputs are cleared before the inputs are read, so q and r must be objects other than a
  // and b. The divisor must not be zero; callers test for that first.
  q = Wide{};
  r = Wide{};
  for (int i = a.bit_length() - 1; i >= 0; --i) {
    r.shl1();
    if (a.bit(i)) r.w[0] |= 1;
    // r is below b before each shift, so one subtraction at most restores that. For 7 / 2 the bits
    // 1, 1, 1 make r 1, then 3 - 2 = 1, then 3 - 2 = 1, which gives q = 3 and r = 1.
    if (cmp(r, b) >= 0) {
      r.sub(b);
      q.w[i / 32] |= 1u << (i % 32);
    }
  }
}

Wide pow10_wide(std::uint32_t n) {
  Wide p = Wide::of(1);
  p.mul_pow10(n);
  return p;
}

enum class Rounding { HalfEven, HalfAwayFromZero };

// Brings an exact magnitude at some scale (plus a sticky flag for a dropped nonzero
// remainder) into 96 bits and a scale of at most 28, rounding dropped digits.
std::optional<Decimal> normalize(Wide m, std::int64_t scale, bool negative, bool sticky,
                                 Rounding mode = Rounding::HalfEven) {
  while (true) {
    if (scale < 0) {
      if (!m.mul_pow10(std::uint32_t(-scale))) return std::nullopt;
      scale = 0;
    }
    if (m.fits96() && scale <= Decimal::kMaxScale) {
      return Decimal::from_parts(m.low128(), std::uint32_t(scale), negative);
    }
    // Digits to drop: at least enough to fit the scale, then one at a time for size.
    std::uint32_t drop = scale > Decimal::kMaxScale ? std::uint32_t(scale - Decimal::kMaxScale) : 1;
    // With the scale at 0 there are no decimal places left to give up, so a magnitude still over
    // 96 bits cannot be represented.
    if (std::int64_t(drop) > scale) return std::nullopt;  // integer part too large
    Wide q, r;
    Wide p = pow10_wide(drop);
    divmod(m, p, q, r);
    // Comparing twice the remainder with the divisor finds the half without a fraction: dropping
    // one digit from 125 leaves r = 5, and 10 against 10 is a tie.
    Wide twice = r;
    twice.shl1();
    int c = cmp(twice, p);
    bool up = false;
    // A tie with sticky set is really just above the half, because something nonzero was cut off
    // below it, so it goes up without the even rule.
    if (c > 0 || (c == 0 && sticky)) up = true;
    else if (c == 0)
      up = mode == Rounding::HalfAwayFromZero || (q.w[0] & 1);
    if (!r.is_zero()) sticky = true;
    if (up) {
      q.add(Wide::of(1));
      sticky = false;  // the rounding consumed the remainder
    }
    m = q;
    scale -= drop;
    if (up && m.fits96() && scale <= Decimal::kMaxScale)
      return Decimal::from_parts(m.low128(), std::uint32_t(scale), negative);
    if (up) sticky = true;
  }
}

// Requires to_scale >= d.scale(), or the unsigned difference wraps. 96 bits times 10^28 needs
// about 190 bits, so the multiplication cannot overflow here.
Wide scaled(const Decimal& d, std::uint32_t to_scale) {
  Wide m = Wide::of(d.magnitude());
  m.mul_pow10(to_scale - d.scale());
  return m;
}

}  // namespace

// The magnitude must already fit 96 bits, since higher bits are dropped. The scale sits from bit
// 16 of the flags and the sign in bit 31; a zero magnitude never gets the sign.
Decimal Decimal::from_parts(u128 magnitude, std::uint32_t scale, bool negative) {
  Decimal d;
  d.lo_ = std::uint32_t(magnitude);
  d.mid_ = std::uint32_t(magnitude >> 32);
  d.hi_ = std::uint32_t(magnitude >> 64);
  d.flags_ = (scale << 16) | (negative && magnitude != 0 ? 0x80000000u : 0);
  return d;
}

Decimal Decimal::from_int(std::int64_t v) {
  // Adding 1 before negating keeps INT64_MIN in range: -(v + 1) is 2^63 - 1, and the last 1 is
  // added in unsigned arithmetic.
  u128 mag = v < 0 ? u128(-(v + 1)) + 1 : u128(v);
  return from_parts(mag, 0, v < 0);
}

u128 Decimal::magnitude() const { return (u128(hi_) << 64) | (u128(mid_) << 32) | lo_; }

Decimal Decimal::negated() const {
  if (is_zero()) return *this;
  Decimal d = *this;
  d.flags_ ^= 0x80000000u;
  return d;
}

// Collects the digits as one integer and counts those after the point, so "1.25" becomes 125 at
// scale 2. Text without a digit, such as "", "-" or ".", gives nullopt.
std::optional<Decimal> Decimal::parse(std::string_view t) {
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  Wide m;
  std::int64_t scale = 0;
  bool digits = false, point = false, sticky = false;
  std::uint32_t frac_digits = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    // Underscores are skipped once a digit has been seen: "1_000" is read, "_1" is refused.
    if (c == '_' && digits) continue;
    if (c < '0' || c > '9') return std::nullopt;
    digits = true;
    if (point) {
      // Digits far beyond the scale only matter for rounding.
      if (frac_digits > 60) {
        if (c != '0') sticky = true;
        continue;
      }
      ++frac_digits;
      ++scale;
    }
    if (!m.mul_small(10)) return std::nullopt;
    m.add(Wide::of(std::uint32_t(c - '0')));
    // A 96-bit integer part followed by 61 fractional digits stays under 300 bits, so this limit
    // stops only numbers that are out of range anyway. It also leaves room for the next
    // multiplication by 10.
    if (m.bit_length() > 300) return std::nullopt;
  }
  if (!digits) return std::nullopt;
  return normalize(m, scale, neg, sticky);
}

std::optional<Decimal> Decimal::from_double(double x) {
  if (!std::isfinite(x)) return std::nullopt;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  if (r.ec != std::errc()) return std::nullopt;
  // Shortest fixed digits read back as the float; beyond 96 bits is out of range.
  std::string_view text(buf, std::size_t(r.ptr - buf));
  std::size_t int_digits = text.find('.');
  if (int_digits == std::string_view::npos) int_digits = text.size();
  if (int_digits > 31) return std::nullopt;
  return parse(text);
}

std::optional<double> Decimal::to_double() const {
  std::string s = to_string();
  double v = std::strtod(s.c_str(), nullptr);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

std::string Decimal::to_string() const {
  std::string digits;
  u128 m = magnitude();
  if (m == 0) digits = "0";
  while (m) {
    digits.insert(digits.begin(), char('0' + int(m % 10)));
    m /= 10;
  }
  std::uint32_t s = scale();
  if (s > 0) {
    // Pads so that one digit remains before the point: magnitude 5 at scale 2 becomes "005" and
    // then "0.05". Trailing zeros of the scale are kept, as in "1.50".
    if (digits.size() <= s) digits.insert(0, s + 1 - digits.size(), '0');
    digits.insert(digits.size() - s, ".");
  }
  if (negative()) digits.insert(0, "-");
  return digits;
}

std::optional<Decimal> checked_add(const Decimal& a, const Decimal& b) {
  // At a common scale the magnitudes add or subtract as integers: 1.5 - 0.25 is 150 - 25 = 125 at
  // scale 2. With unlike signs the smaller is taken from the larger, as Wide has no sign, and the
  // result takes the sign of the larger.
  std::uint32_t s = std::max(a.scale(), b.scale());
  Wide ma = scaled(a, s), mb = scaled(b, s);
  if (a.negative() == b.negative()) {
    ma.add(mb);
    return normalize(ma, s, a.negative(), false);
  }
  int c = cmp(ma, mb);
  if (c == 0) return Decimal::from_parts(0, s, false);
  if (c > 0) {
    ma.sub(mb);
    return normalize(ma, s, a.negative(), false);
  }
  mb.sub(ma);
  return normalize(mb, s, b.negative(), false);
}

std::optional<Decimal> checked_sub(const Decimal& a, const Decimal& b) {
  return checked_add(a, b.negated());
}

std::optional<Decimal> checked_mul(const Decimal& a, const Decimal& b) {
  Wide m = Wide::of(a.magnitude());
  u128 bm = b.magnitude();
  // Multiply by the 96-bit magnitude limb by limb.
  Wide acc;
  for (int limb = 0; limb < 3; ++limb) {
    Wide part = m;
    part.mul_small(std::uint32_t(bm >> (32 * limb)));
    // Moves the partial product up by whole limbs to the weight of its multiplier limb. The full
    // product needs at most 192 bits, so nothing is lost.
    for (int k = 0; k < limb; ++k) {
      for (int i = Wide::kLimbs - 1; i > 0; --i) part.w[i] = part.w[i - 1];
      part.w[0] = 0;
    }
    acc.add(part);
  }
  return normalize(acc, std::int64_t(a.scale()) + b.scale(), a.negative() != b.negative(),
                   false);
}

std::optional<Decimal> checked_div(const Decimal& a, const Decimal& b) {
  if (b.is_zero()) return std::nullopt;
  bool neg = a.negative() != b.negative();
  // a/b = (ma * 10^k / mb) at scale sa - sb + k; k gives one digit beyond the largest
  // scale, so that the last kept digit is rounded.
  std::int64_t natural = std::int64_t(a.scale()) - b.scale();
  // natural lies between -28 and 28, so k lies between 1 and 57 and the quotient always starts at
  // scale 29. The widened dividend stays below 300 bits.
  std::uint32_t k = std::uint32_t(Decimal::kMaxScale + 1 - natural);
  Wide n = Wide::of(a.magnitude());
  n.mul_pow10(k);
  Wide q, r;
  divmod(n, Wide::of(b.magnitude()), q, r);
  std::int64_t scale = natural + k;
  bool sticky = !r.is_zero();
  // Exact results drop the trailing zeros that the extra digits added.
  if (!sticky) {
    // Stops at the scale the operands imply: 1 / 8 shrinks to 0.125, while 6.00 / 2 stays 3.00.
    std::int64_t floor_scale = natural < 0 ? 0 : natural;
    while (scale > floor_scale) {
      Wide t = q;
      if (t.divmod_small(10) != 0) break;
      q = t;
      --scale;
    }
  }
  return normalize(q, scale, neg, sticky);
}

std::strong_ordering decimal_cmp(const Decimal& a, const Decimal& b) {
  bool za = a.is_zero(), zb = b.is_zero();
  if (za && zb) return std::strong_ordering::equal;
  bool na = a.negative() && !za, nb = b.negative() && !zb;
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  std::uint32_t s = std::max(a.scale(), b.scale());
  // Equal values of different scale compare equal: 1 and 1.0 both become 10 at scale 1. For two
  // negatives the order of the magnitudes is reversed afterwards.
  int c = cmp(scaled(a, s), scaled(b, s));
  if (na) c = -c;
  return c < 0 ? std::strong_ordering::less
               : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

std::optional<Decimal> decimal_div_euclid(const Decimal& a, const Decimal& b) {
  if (b.is_zero()) return std::nullopt;
  // Truncated integer quotient of the exact values.
  std::uint32_t s = std::max(a.scale(), b.scale());
  Wide q, r;
  divmod(scaled(a, s), scaled(b, s), q, r);
  bool neg = a.negative() != b.negative();
  // The truncated remainder has the dividend's sign; a negative one moves the quotient
  // one step away from zero whatever the divisor's sign.
  if (!r.is_zero() && a.negative()) q.add(Wide::of(1));
  if (!q.fits96()) return std::nullopt;
  return Decimal::from_parts(q.low128(), 0, neg);
}

std::optional<Decimal> checked_rem(const Decimal& a, const Decimal& b) {
  if (b.is_zero()) return std::nullopt;
  std::uint32_t s = std::max(a.scale(), b.scale());
  Wide q, r;
  divmod(scaled(a, s), scaled(b, s), q, r);
  // The remainder takes the dividend's sign: -7.5 by 2 is 75 mod 20 = 15 at scale 1, so -1.5.
  return normalize(r, s, a.negative(), false);
}

std::optional<Decimal> checked_powi(const Decimal& x, std::int64_t exponent) {
  // Negating in unsigned arithmetic gives the right count even for INT64_MIN.
  std::uint64_t e = exponent < 0 ? 0 - std::uint64_t(exponent) : std::uint64_t(exponent);
  std::optional<Decimal> result = Decimal::from_int(1), base = x;
  for (; e > 0; e >>= 1) {
    if (e & 1) result = checked_mul(*result, *base);
    if (!result) return std::nullopt;
    // Squares only while higher bits remain, so an unneeded last square cannot overflow and fail a
    // result that fits. For exponent 5 the result takes x, then x^4.
    if (e > 1) base = checked_mul(*base, *base);
    if (!base) return std::nullopt;
  }
  if (exponent < 0) return checked_div(Decimal::from_int(1), *result);
  return result;
}

std::optional<Decimal> decimal_round_digits(const Decimal& x, std::int32_t digits) {
  std::uint32_t s = x.scale();
  if (digits >= 0) {
    if (std::uint32_t(digits) >= s) return x;
    Wide m = Wide::of(x.magnitude()), q, r;
    Wide p = pow10_wide(s - std::uint32_t(digits));
    divmod(m, p, q, r);
    Wide twice = r;
    twice.shl1();
    // Ties go away from zero, as the sign is kept apart: 2.345 to 2 digits gives q = 234, r = 5,
    // and 10 >= 10 makes it 2.35, with -2.345 giving -2.35.
    if (cmp(twice, p) >= 0) q.add(Wide::of(1));
    if (!q.fits96()) return std::nullopt;
    return Decimal::from_parts(q.low128(), std::uint32_t(digits), x.negative());
  }
  std::uint32_t up = std::uint32_t(-std::int64_t(digits));
  if (std::uint64_t(s) + up > Decimal::kMaxScale)
    return Decimal::from_parts(0, 0, x.negative());
  Wide m = Wide::of(x.magnitude()), q, r;
  Wide p = pow10_wide(s + up);
  divmod(m, p, q, r);
  Wide twice = r;
  twice.shl1();
  if (cmp(twice, p) >= 0) q.add(Wide::of(1));
  // q counts units of 10^up, so it is scaled back to an integer: 1250 at -2 digits gives 12,
  // rounds to 13 and becomes 1300. This step can exceed 96 bits.
  if (!q.mul_pow10(up) || !q.fits96()) return std::nullopt;
  return Decimal::from_parts(q.low128(), 0, x.negative());
}

std::optional<std::int64_t> decimal_to_i64(const Decimal& x) {
  u128 m = x.magnitude();
  // Cuts the fraction off towards zero, so 2.9 gives 2 and -2.9 gives -2.
  for (std::uint32_t i = 0; i < x.scale(); ++i) m /= 10;
  if (x.negative()) {
    // The negative side reaches one further, to 2^63; negating in 128 bits keeps that case from
    // overflowing.
    if (m > u128(1) << 63) return std::nullopt;
    return std::int64_t(-static_cast<__int128>(m));
  }
  if (m > u128(INT64_MAX)) return std::nullopt;
  return std::int64_t(m);
}

std::string decimal_display(const Decimal& d) {
  std::string s = d.to_string();
  if (!s.empty() && s[0] == '-') s.replace(0, 1, kMinusSign);
  return s;
}

// Keeps the ASCII "-" that `Decimal::parse` accepts, unlike the display form.
std::string repr_decimal(const Decimal& d) { return "decimal(" + repr_str(d.to_string()) + ")"; }

}  // namespace setmark
