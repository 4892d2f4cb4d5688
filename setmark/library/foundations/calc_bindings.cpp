/*
 * Implements the native functions of the calc library and makes them available by name and by
 * installation. Each c_ routine pulls its arguments out of Arguments through a cast, runs
 * SETMARK_DONE, and then computes, returning either a ScriptValue or a diagnostic placed at the
 * span of the argument or of the call. Routines that accept mixed number kinds load them into Num,
 * and those that combine several numbers mostly let common_kind choose between integer, float and
 * decimal arithmetic. The p_ builders describe the same arguments for documentation, and a
 * NativeFunctionRecord ties a routine to its name, texts and builder. The kNatives table gathers
 * the records and feeds both the lookup and the one-time installation.
 */
#include "library/foundations/calc_bindings.hpp"
#include "library/foundations/binding_support.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <variant>

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/calc.hpp"
#include "library/foundations/decimal.hpp"
#include "library/foundations/diag_hints.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/foundation_errors.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/int_bindings.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/param_desc.hpp"
#include "utils/round.hpp"

namespace setmark {

namespace {

// The accepted-input helpers serve both the cast errors and the parameter descriptions, so a
// change here alters the reported types and the documented types together. The casts below test
// their kinds by hand and have to be kept in step.
AcceptedInput num_input() { return join_accepted_inputs(accepted_kind(ValueKind::Int), accepted_kind(ValueKind::Float)); }
AcceptedInput num_dec_input() { return accepted_union({accepted_kind(ValueKind::Int), accepted_kind(ValueKind::Float), accepted_kind(ValueKind::Decimal)}); }
AcceptedInput angle_input() { return accepted_union({accepted_kind(ValueKind::Int), accepted_kind(ValueKind::Float), accepted_kind(ValueKind::Angle)}); }

// Builds an error that carries a message and an empty hint list. Errors that already exist as a
// HintedMessage go straight to hinted_message_to_error instead, which keeps their hints.
DiagnosticList error_at(Span span, std::string_view message) { return hinted_message_to_error(span, HintedMessage{CowString(message), {}}); }

// ---------------------------------------------------------------- casts

// An int or a float, as a float.
CastResult<double> cast_number(ScriptValue v) {
  // The kind is lost here, and an int beyond 2^53 may be rounded to the nearest double. Routines
  // that must tell ints from floats use cast_int_or_float or cast_num.
  if (const auto* i = v.get_if<std::int64_t>()) return double(*i);
  if (const auto* f = v.get_if<double>()) return *f;
  return std::unexpected(cast_mismatch_error(num_input(), v));
}
// An int, float or decimal, kept as it is.
CastResult<ScriptValue> cast_number_or_decimal(ScriptValue v) {
  if (v.is<std::int64_t>() || v.is<double>() || v.is<Decimal>()) return v;
  return std::unexpected(cast_mismatch_error(num_dec_input(), v));
}
// An int or float in radians, or an angle.
CastResult<double> cast_number_or_angle(ScriptValue v) {
  // An Angle already stores radians, so it needs no conversion, and a bare number is taken to be
  // radians as well.
  if (const auto* a = v.get_if<Angle>()) return a->rad.v;
  if (const auto* i = v.get_if<std::int64_t>()) return double(*i);
  if (const auto* f = v.get_if<double>()) return *f;
  return std::unexpected(cast_mismatch_error(angle_input(), v));
}
// The absolute value of a signed quantity, of the input's kind.
CastResult<ScriptValue> cast_signed_quantity(ScriptValue v) {
  // The work of abs is done inside the cast, so a refused value and a wrong kind both come back to
  // c_abs through the same require_positional call.
  if (const auto* i = v.get_if<std::int64_t>()) {
    // The smallest int64 is -2^63, and its magnitude is one more than the largest int64. Negating
    // it would be signed overflow, so it has to be refused before the next line.
    if (*i == std::numeric_limits<std::int64_t>::min()) return value_error("the result is too large");
    return ScriptValue(*i < 0 ? -*i : *i);
  }
  if (const auto* f = v.get_if<double>()) return ScriptValue(std::fabs(*f));
  if (const auto* l = v.get_if<Length>()) {
    // A length with only an absolute or only an em part has a magnitude; one with both has none.
    if (l->em.v != 0.0 && l->abs.v != 0.0) return value_error("cannot take absolute value of this length");
    // At most one part is nonzero at this point, so taking both magnitudes is the same as dropping
    // the sign of the whole length: an absolute part of -3 with an em part of 0 becomes 3 and 0.
    return ScriptValue(Length{std::fabs(l->abs.v), std::fabs(l->em.v)});
  }
  if (const auto* a = v.get_if<Angle>()) return ScriptValue(Angle{std::fabs(a->rad.v)});
  if (const auto* r = v.get_if<Ratio>()) return ScriptValue(Ratio{std::fabs(r->v.v)});
  if (const auto* f = v.get_if<Fraction>()) return ScriptValue(Fraction{std::fabs(f->v.v)});
  if (const auto* d = v.get_if<Decimal>()) return ScriptValue(d->negative() ? d->negated() : *d);
  // This list has to name the kinds tested above, and p_abs repeats it for the documentation. A
  // kind added to the cast belongs in all three places.
  return std::unexpected(cast_mismatch_error(
      accepted_union({accepted_kind(ValueKind::Int), accepted_kind(ValueKind::Float), accepted_kind(ValueKind::Length), accepted_kind(ValueKind::Angle),
                      accepted_kind(ValueKind::Ratio), accepted_kind(ValueKind::Fraction), accepted_kind(ValueKind::Decimal)}),
      v));
}

ScriptValue angle_value(double rad) { return ScriptValue(Angle{rad}); }
RoutineResult result_too_large_at(Span span) { return std::unexpected(attach_root_hints(span, "the result is too large")); }

// ---------------------------------------------------------------- routines

RoutineResult c_abs(EngineContext&, const CallContext&, Arguments& args) {
  // The value returned by the cast is already the absolute value, so nothing is left to compute
  // here.
  SETMARK_TRY(value, require_positional<cast_signed_quantity>(args, "value"));
  SETMARK_DONE();
  return value;
}
RoutineResult c_sqrt(EngineContext&, const CallContext&, Arguments& args) {
  // The argument is taken uncast so that calc_sqrt receives the original ScriptValue, with its int
  // or float kind intact, and so that the span is at hand for a failure. The kind check that a
  // cast would do is therefore written out below.
  SETMARK_TRY(value, require_positional_spanned<cast_any>(args, "value"));
  if (!value.value.is<std::int64_t>() && !value.value.is<double>())
    return std::unexpected(hinted_message_to_error(value.span, cast_mismatch_error(num_input(), value.value)));
  SETMARK_DONE();
  auto r = calc_sqrt(value.value);
  if (!r) return std::unexpected(hinted_message_to_error(value.span, std::move(r.error())));
  return ScriptValue(*r);
}
template <double (*Op)(double)>
RoutineResult c_trig(EngineContext&, const CallContext&, Arguments& args) {
  // The operation is a template argument, so each instantiation has the plain routine signature
  // that a record can point to, with no state to carry along.
  SETMARK_TRY(angle, require_positional<cast_number_or_angle>(args, "angle"));
  SETMARK_DONE();
  return ScriptValue(Op(angle));
}
// These wrappers exist because std::sin and its siblings are overloaded. Each wrapper is a single
// function of type double(double), which can be named as a template argument of c_trig or
// c_hyperbolic.
double op_sin(double x) { return std::sin(x); }
double op_cos(double x) { return std::cos(x); }
double op_tan(double x) { return std::tan(x); }
double op_sinh(double x) { return std::sinh(x); }
double op_cosh(double x) { return std::cosh(x); }
double op_tanh(double x) { return std::tanh(x); }
template <std::expected<Angle, HintedMessage> (*Op)(double)>
RoutineResult c_arc(EngineContext&, const CallContext&, Arguments& args) {
  // The span is kept because Op can refuse its input, and the error should point at the value and
  // not at the whole call.
  SETMARK_TRY(value, require_positional_spanned<cast_number>(args, "value"));
  SETMARK_DONE();
  auto r = Op(value.value);
  if (!r) return std::unexpected(hinted_message_to_error(value.span, std::move(r.error())));
  return ScriptValue(*r);
}
RoutineResult c_atan(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional<cast_number>(args, "value"));
  SETMARK_DONE();
  // The arctangent is defined for every real number, so unlike c_arc this routine has no failure
  // to report after the cast.
  return angle_value(std::atan(value));
}
RoutineResult c_atan2(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(x, require_positional<cast_number>(args, "x"));
  SETMARK_TRY(y, require_positional<cast_number>(args, "y"));
  SETMARK_DONE();
  // The order is x and then y, matching the order of the script arguments. std::atan2 takes y
  // first, so the two are easy to confuse when this call is changed.
  return ScriptValue(calc_atan2(x, y));
}
template <double (*Op)(double)>
RoutineResult c_hyperbolic(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional_float(args, "value"));
  SETMARK_DONE();
  return ScriptValue(Op(value));
}
RoutineResult c_fact(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(number, require_positional_nonnegative_int(args, "number"));
  SETMARK_DONE();
  auto r = calc_fact(number);
  // The error from calc_fact is dropped, and the common message is reported at the call span
  // instead.
  if (!r) return result_too_large_at(args.span);
  return ScriptValue(*r);
}
template <std::expected<std::int64_t, HintedMessage> (*Op)(std::uint64_t, std::uint64_t)>
RoutineResult c_combinatoric(EngineContext&, const CallContext&, Arguments& args, std::string_view a, std::string_view b) {
  // The argument names come in as parameters because perm and binom share this body but name their
  // arguments differently. Those two extra parameters also mean it cannot be stored in a record
  // directly, so c_perm and c_binom wrap it.
  SETMARK_TRY(x, require_positional_nonnegative_int(args, a));
  SETMARK_TRY(y, require_positional_nonnegative_int(args, b));
  SETMARK_DONE();
  auto r = Op(x, y);
  if (!r) return result_too_large_at(args.span);
  return ScriptValue(*r);
}
RoutineResult c_perm(EngineContext& e, const CallContext& c, Arguments& args) {
  return c_combinatoric<&calc_perm>(e, c, args, "base", "numbers");
}
RoutineResult c_binom(EngineContext& e, const CallContext& c, Arguments& args) {
  return c_combinatoric<&calc_binom>(e, c, args, "n", "k");
}
RoutineResult c_gcd(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(a, require_positional<cast_int>(args, "a"));
  SETMARK_TRY(b, require_positional<cast_int>(args, "b"));
  SETMARK_DONE();
  return ScriptValue(calc_gcd(a, b));
}
RoutineResult c_lcm(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(a, require_positional<cast_int>(args, "a"));
  SETMARK_TRY(b, require_positional<cast_int>(args, "b"));
  SETMARK_DONE();
  auto r = calc_lcm(a, b);
  // Here the message of calc_lcm itself is passed on, whereas the factorial and the combinatoric
  // routines replace theirs with a fixed text.
  if (!r) return std::unexpected(attach_root_hints(args.span, r.error().message.view()));
  return ScriptValue(*r);
}
RoutineResult c_fract(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional<cast_number_or_decimal>(args, "value"));
  SETMARK_DONE();
  return calc_fract(value);
}
template <bool (*Op)(std::int64_t)>
RoutineResult c_parity(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional<cast_int>(args, "value"));
  SETMARK_DONE();
  return ScriptValue(Op(value));
}
// The first of the values that is `less` (min) or not (max) than every other.
template <bool Less>
RoutineResult c_min_max(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(values, take_all_positional_values(args));
  SETMARK_DONE();
  // The loop below starts from values[0], so an empty list has to be turned away first.
  if (values.empty()) return std::unexpected(error_at(args.span, "expected at least one value"));
  std::size_t best = 0;
  for (std::size_t i = 1; i < values.size(); ++i) {
    // The candidate is compared with the best so far, and a pair that cannot be compared ends the
    // call with an error at the candidate's span. A single value is returned without any
    // comparison.
    auto order = compare_values(values[i].value, values[best].value);
    if (!order) return std::unexpected(hinted_message_to_error(values[i].span, std::move(order.error())));
    // The comparison is strict, so among equal values the earliest one is kept. For min over 3, 1
    // and 1, best moves to index 1 and stays there, which matters when equal values differ in
    // kind.
    if (Less ? *order == std::strong_ordering::less : *order == std::strong_ordering::greater) best = i;
  }
  return std::move(values[best].value);
}

// ---------------------------------------------------------------- operations on numbers

// An int, a float or a decimal, keeping its kind.
using Num = std::variant<std::int64_t, double, Decimal>;
// Unpacks the script value into a variant, so that the numeric routines can branch on the kind and
// pick exact arithmetic where it exists.
CastResult<Num> cast_num(ScriptValue v) {
  if (const auto* i = v.get_if<std::int64_t>()) return Num(*i);
  if (const auto* f = v.get_if<double>()) return Num(*f);
  if (const auto* d = v.get_if<Decimal>()) return Num(*d);
  return std::unexpected(cast_mismatch_error(num_dec_input(), v));
}
// An int or a float (no decimal), keeping its kind.
CastResult<Num> cast_int_or_float(ScriptValue v) {
  // Pow and exp use this for the exponent. Keeping the int kind lets c_pow choose repeated
  // multiplication over floating-point power, and leaving out decimals lets exponent_error assume
  // that a non-int is a double.
  if (const auto* i = v.get_if<std::int64_t>()) return Num(*i);
  if (const auto* f = v.get_if<double>()) return Num(*f);
  return std::unexpected(cast_mismatch_error(num_input(), v));
}
bool is_float(const Num& n) { return std::holds_alternative<double>(n); }
bool is_decimal(const Num& n) { return std::holds_alternative<Decimal>(n); }
// Ints beyond 2^53 may be rounded. The arithmetic routines deal with decimals before they get here
// or have them ruled out by common_kind, so the fallback of 0.0 for a failed decimal conversion
// does not enter their results.
double as_float(const Num& n) {
  if (const auto* i = std::get_if<std::int64_t>(&n)) return double(*i);
  if (const auto* d = std::get_if<Decimal>(&n)) return d->to_double().value_or(0.0);
  return std::get<double>(n);
}
// An int or decimal as a decimal (ints convert exactly).
Decimal as_decimal(const Num& n) {
  if (const auto* i = std::get_if<std::int64_t>(&n)) return Decimal::from_int(*i);
  // std::get throws if the number is a float. Callers first establish through common_kind that the
  // numbers compute as decimals, which rules floats out.
  return std::get<Decimal>(n);
}
bool is_zero(const Num& n) {
  // Decimals are tested exactly, without a detour through double, where a tiny nonzero value could
  // be lost. For ints the conversion is harmless, since a nonzero int never becomes 0.0. A float
  // of -0.0 counts as zero.
  if (const auto* d = std::get_if<Decimal>(&n)) return d->is_zero();
  return as_float(n) == 0.0;
}
bool is_normal_or_zero(double x) { return std::isfinite(x) && (x == 0.0 || std::isnormal(x)); }

// The kind two or three numbers compute in: all ints as ints, a decimal (with ints) as
// decimals, a float (with ints) as floats; a decimal with a float is refused.
enum class NumberKind { Int, Float, Decimal };
// Takes pointers so that callers can mix plain and spanned numbers without copying them. The
// numbers need only live for the duration of the call. An int with a float gives Float, and an int
// with a decimal gives Decimal.
std::expected<NumberKind, DiagnosticList> common_kind(std::initializer_list<const Num*> nums, Span span) {
  bool any_float = false, any_decimal = false;
  for (const Num* n : nums) {
    any_float |= is_float(*n);
    any_decimal |= is_decimal(*n);
  }
  // Refusing the mix here is what allows callers to use as_float and as_decimal freely afterwards,
  // once they know the kind.
  if (any_float && any_decimal) return std::unexpected(hinted_message_to_error(span, decimal_float_mix_error()));
  return any_decimal ? NumberKind::Decimal : any_float ? NumberKind::Float : NumberKind::Int;
}

// A float brought to an int after `op`: NaN gives 0, a magnitude of 2^63 or more fails.
std::optional<std::int64_t> float_to_int(double x) {
  if (std::isnan(x)) return std::int64_t(0);
  // Converting an out-of-range double to an integer is undefined behaviour, so the range is tested
  // first. The bound is written as 2^63 because that is exactly representable as a double, while
  // the largest int64 is not. By this test -2^63 is refused as well.
  if (std::fabs(x) >= 9223372036854775808.0) return std::nullopt;
  return std::int64_t(x);
}
enum class ToInt { Floor, Ceil, Trunc };
double float_op(double x, ToInt op) {
  return op == ToInt::Floor ? std::floor(x) : op == ToInt::Ceil ? std::ceil(x) : std::trunc(x);
}
// A decimal rounded by `op` to an int: truncation, then one step away from zero when
// `op` rounds past the truncated value.
std::optional<std::int64_t> decimal_to_int(const Decimal& d, ToInt op) {
  // This truncates toward zero, and the fraction is then examined to see whether a further step is
  // due. That relies on calc_fract returning a Decimal when it is given one.
  auto t = decimal_to_i64(d);
  if (!t) return std::nullopt;
  if (calc_fract(ScriptValue(d)).as<Decimal>().is_zero() || op == ToInt::Trunc) return *t;
  // Truncation already moved toward zero, so floor has to step only for negative values and ceil
  // only for positive ones. For -2.5 the truncated value is -2: floor adds -1 and gives -3, while
  // ceil adds 0 and gives -2. For 2.5, ceil gives 2 + 1 = 3.
  std::int64_t step = op == ToInt::Floor ? (d.negative() ? -1 : 0) : (d.negative() ? 0 : 1);
  std::int64_t out;
  // The step can leave the range when the truncated value is already at the end of int64, so the
  // addition is checked.
  if (__builtin_add_overflow(*t, step, &out)) return std::nullopt;
  return out;
}
std::optional<std::int64_t> num_to_int(const Num& n, ToInt op) {
  // An int is returned untouched, which avoids a trip through double that could alter large
  // values. Floats are rounded first and converted afterwards, so the range check applies to the
  // rounded number.
  if (const auto* i = std::get_if<std::int64_t>(&n)) return *i;
  if (const auto* d = std::get_if<Decimal>(&n)) return decimal_to_int(*d, op);
  return float_to_int(float_op(std::get<double>(n), op));
}

// The checks that an exponent passes, at its span.
std::optional<DiagnosticList> exponent_error(const Spanned<Num>& exponent) {
  // Int exponents are limited to the 32-bit range, and float exponents must be zero or normal. The
  // Num must not hold a Decimal, because the other branch reads a double without asking.
  if (const auto* i = std::get_if<std::int64_t>(&exponent.value)) {
    if (*i > std::numeric_limits<std::int32_t>::max() || *i < std::numeric_limits<std::int32_t>::min())
      return error_at(exponent.span, "exponent is too large");
  } else if (!is_normal_or_zero(std::get<double>(exponent.value))) {
    return error_at(exponent.span, "exponent may not be infinite, subnormal, or NaN");
  }
  return std::nullopt;
}
RoutineResult not_real(Span span) { return std::unexpected(error_at(span, "the result is not a real number")); }

RoutineResult c_pow(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(base, require_positional<cast_num>(args, "base"));
  SETMARK_TRY(exponent, require_positional_spanned<cast_int_or_float>(args, "exponent"));
  SETMARK_DONE();
  Span span = args.span;
  // This comes before the exponent checks and covers every mix of kinds, including a decimal base
  // with an int 0 and a float base of -0.0.
  if (as_float(exponent.value) == 0.0 && is_zero(base))
    return std::unexpected(error_at(span, "zero to the power of zero is undefined"));
  if (auto e = exponent_error(exponent)) return std::unexpected(std::move(*e));
  const auto* ie = std::get_if<std::int64_t>(&exponent.value);
  if (const auto* d = std::get_if<Decimal>(&base)) {
    // A decimal base is raised only to an int. The refusal depends on the exponent's kind and not
    // on its value, so even 2.0 is rejected here.
    if (!ie) return std::unexpected(hinted_message_to_error(span, decimal_float_mix_error()));
    auto r = checked_powi(*d, *ie);
    if (!r) return result_too_large_at(span);
    return ScriptValue(*r);
  }
  const auto* ib = std::get_if<std::int64_t>(&base);
  // An int base with a non-negative int exponent stays exact. A negative exponent falls through to
  // the float path, so 2 to the power -1 gives 0.5.
  if (ib && ie && *ie >= 0) {
    std::int64_t result = 1, b = *ib;
    // This is exponentiation by squaring, in which b holds the base raised to successive powers of
    // two and result collects those whose bit is set. For 3 to the power 5, result becomes 3, b
    // grows to 9 and then 81, and the last bit gives 3 * 81 = 243.
    for (std::int64_t e = *ie; e > 0; e >>= 1) {
      if (e & 1)
        if (__builtin_mul_overflow(result, b, &result)) return result_too_large_at(span);
      // The square is skipped on the last round because nothing would use it, and its overflow
      // would reject results that fit. For (-2)^63 the final b is 2^32 and result reaches exactly
      // -2^63, while squaring b once more would overflow.
      if (e > 1 && __builtin_mul_overflow(b, b, &b)) return result_too_large_at(span);
    }
    return ScriptValue(result);
  }
  double x = as_float(base), y = as_float(exponent.value);
  // For a base of e or 2 the dedicated functions replace the general pow. The comparisons are
  // exact, so only the double equal to std::numbers::e takes the first path.
  double r = x == std::numbers::e ? std::exp(y) : x == 2.0 ? std::exp2(y) : std::pow(x, y);
  // A negative base with a fractional exponent, such as -1 to the power 0.5, produces NaN and is
  // reported here. An infinite result is not caught and is returned as it is.
  if (std::isnan(r)) return not_real(span);
  return ScriptValue(r);
}
RoutineResult c_exp(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(exponent, require_positional_spanned<cast_int_or_float>(args, "exponent"));
  SETMARK_DONE();
  if (auto e = exponent_error(exponent)) return std::unexpected(std::move(*e));
  double r = std::exp(as_float(exponent.value));
  if (std::isnan(r)) return not_real(args.span);
  return ScriptValue(r);
}
RoutineResult c_ln(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional_spanned<cast_number>(args, "value"));
  SETMARK_DONE();
  // The logarithm of zero is minus infinity and that of a negative number is NaN, so both are
  // refused up front with an error at the argument.
  if (value.value <= 0.0) return std::unexpected(error_at(value.span, "value must be strictly positive"));
  double r = std::log(value.value);
  if (std::isinf(r)) return std::unexpected(error_at(args.span, "result close to -inf"));
  return ScriptValue(r);
}
RoutineResult c_log(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional_spanned<cast_number>(args, "value"));
  SETMARK_TRY(base, take_named_spanned<cast_float_or_int>(args, "base"));
  SETMARK_DONE();
  // The fallback of 10 is applied here, and default_ten states the same value for the parameter
  // description. The two have to change together.
  double b = base ? base->value : 10.0, x = value.value;
  if (x <= 0.0) return std::unexpected(error_at(value.span, "value must be strictly positive"));
  // isnormal rejects zero, subnormal, infinite and NaN bases in one test. Negative bases and a
  // base of 1 pass it and are dealt with after the division.
  if (!std::isnormal(b))
    return std::unexpected(error_at(base ? base->span : Span::detached(), "base may not be zero, NaN, infinite, or subnormal"));
  double r = b == std::numbers::e ? std::log(x) : b == 2.0 ? std::log2(x) : b == 10.0 ? std::log10(x) : std::log(x) / std::log(b);
  // A base of 1 divides by log(1) = 0, and a negative base makes the denominator NaN. Both leave a
  // result that is not finite and are reported here.
  if (!std::isfinite(r)) return not_real(args.span);
  return ScriptValue(r);
}
RoutineResult c_root(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(radicand, require_positional_float(args, "radicand"));
  SETMARK_TRY(index, require_positional_int(args, "index"));
  SETMARK_DONE();
  std::int64_t n = index.value;
  // The index is used as a divisor below, so zero has to be refused first.
  if (n == 0) return std::unexpected(error_at(index.span, "cannot take the 0th root of a number"));
  // The test is written as a negation so that a NaN radicand also takes this path and comes out of
  // pow as NaN, instead of reaching the branch for negative numbers.
  if (!(radicand < 0.0)) return ScriptValue(std::pow(radicand, 1.0 / double(n)));
  // Comparing with 0 and not with 1 keeps negative odd indices right, since -3 % 2 is -1 in C++.
  if (n % 2 == 0)
    return std::unexpected(error_at(index.span, "negative numbers do not have a real nth root when n is even"));
  // std::pow returns NaN for a negative base with a fractional exponent, so the root is taken of
  // the magnitude and the sign is put back. For -8 and index 3 this is -(8^(1/3)), about -2.
  return ScriptValue(-std::pow(-radicand, 1.0 / double(n)));
}
template <ToInt Op>
RoutineResult c_to_int(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional<cast_num>(args, "value"));
  SETMARK_DONE();
  auto r = num_to_int(value, Op);
  if (!r) return result_too_large_at(args.span);
  return ScriptValue(*r);
}
RoutineResult c_round(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional<cast_num>(args, "value"));
  SETMARK_TRY(digits_arg, take_named_int(args, "digits"));
  SETMARK_DONE();
  std::int64_t digits = digits_arg.value_or(0);
  // Clamping comes before the narrowing cast, because a plain cast would wrap: 40000 digits would
  // turn negative, whereas here they become 32767.
  auto d16 = std::int16_t(std::clamp<std::int64_t>(digits, std::numeric_limits<std::int16_t>::min(),
                                                    std::numeric_limits<std::int16_t>::max()));
  if (const auto* i = std::get_if<std::int64_t>(&value)) {
    auto r = round_int_to_digits(*i, d16);
    if (!r) return result_too_large_at(args.span);
    return ScriptValue(*r);
  }
  if (const auto* f = std::get_if<double>(&value)) return ScriptValue(round_to_digits(*f, d16));
  // Decimals take a wider digit count, so it is clamped again from the original value and not from
  // d16.
  auto d32 = std::int32_t(std::clamp<std::int64_t>(digits, std::numeric_limits<std::int32_t>::min(),
                                                    std::numeric_limits<std::int32_t>::max()));
  auto r = decimal_round_digits(std::get<Decimal>(value), d32);
  if (!r) return result_too_large_at(args.span);
  return ScriptValue(*r);
}
RoutineResult c_clamp(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional<cast_num>(args, "value"));
  SETMARK_TRY(lo, require_positional<cast_num>(args, "min"));
  SETMARK_TRY(hi, require_positional_spanned<cast_num>(args, "max"));
  SETMARK_DONE();
  auto bounds = common_kind({&lo, &hi.value}, args.span);
  if (!bounds) return std::unexpected(std::move(bounds.error()));
  // The bounds are compared in their own common kind, before the value plays any part. A NaN bound
  // makes the float comparison false and so counts as unordered.
  bool ordered = *bounds == NumberKind::Decimal ? decimal_cmp(as_decimal(lo), as_decimal(hi.value)) != std::strong_ordering::greater
                 : *bounds == NumberKind::Int   ? std::get<std::int64_t>(lo) <= std::get<std::int64_t>(hi.value)
                                          : as_float(lo) <= as_float(hi.value);
  // This check also guards the std::clamp call below, whose behaviour is undefined when the upper
  // bound is less than the lower one.
  if (!ordered) return std::unexpected(error_at(hi.span, "max must be greater than or equal to min"));
  // The kind is worked out again with the value included, and it decides the kind of the result
  // even when no bound applies. Clamping the int 5 between 0.0 and 10 returns the float 5.0.
  auto kind = common_kind({&value, &lo, &hi.value}, args.span);
  if (!kind) return std::unexpected(std::move(kind.error()));
  switch (*kind) {
    case NumberKind::Int:
      return ScriptValue(std::clamp(std::get<std::int64_t>(value), std::get<std::int64_t>(lo), std::get<std::int64_t>(hi.value)));
    case NumberKind::Decimal: {
      Decimal v = as_decimal(value), l = as_decimal(lo), h = as_decimal(hi.value);
      if (decimal_cmp(v, l) == std::strong_ordering::less) return ScriptValue(l);
      if (decimal_cmp(v, h) == std::strong_ordering::greater) return ScriptValue(h);
      return ScriptValue(v);
    }
    case NumberKind::Float: {
      double v = as_float(value), l = as_float(lo), h = as_float(hi.value);
      // Both comparisons are false for a NaN value, so NaN passes through unchanged.
      return ScriptValue(v < l ? l : v > h ? h : v);
    }
  }
  // The switch returns for each NumberKind, so this line only gives the function a final return.
  // The same closing line appears in the division helpers.
  return ScriptValue::none();
}

// Selects the result wanted from a division. DivEuclid and the two remainders keep the kind the
// numbers compute in, while Quo yields an int for floats and decimals too.
enum class DivOp { Rem, DivEuclid, RemEuclid, Quo };
RoutineResult div_ints(DivOp op, std::int64_t a, std::int64_t b, Span span) {
  // The one quotient that overflows; every remainder of it is 0.
  bool overflow = a == std::numeric_limits<std::int64_t>::min() && b == -1;
  // C++ division truncates and the remainder takes the sign of the dividend. Both operators are
  // undefined for the overflowing pair, so neither may be evaluated for it. The divisor must be
  // nonzero, which c_division has checked.
  std::int64_t q = overflow ? 0 : a / b, r = overflow ? 0 : a % b;
  switch (op) {
    case DivOp::Rem: return ScriptValue(r);
    // Adds the magnitude of the divisor when the remainder is negative: -7 by 3 leaves -1, which
    // becomes 2. A negative divisor is subtracted and not negated first, since negating the
    // smallest int64 would overflow.
    case DivOp::RemEuclid: return ScriptValue(r < 0 ? (b < 0 ? r - b : r + b) : r);
    case DivOp::DivEuclid:
      if (overflow) return result_too_large_at(span);
      // Moves the quotient so that it matches the remainder of RemEuclid. For -7 by 3, q goes from
      // -2 to -3, and -3 * 3 + 2 is -7. For -7 by -3, q goes from 2 to 3, and 3 * -3 + 2 is again
      // -7.
      return ScriptValue(r < 0 ? (b > 0 ? q - 1 : q + 1) : q);
    case DivOp::Quo:
      if (overflow) return result_too_large_at(span);
      return ScriptValue(q);
  }
  return ScriptValue::none();
}
RoutineResult div_floats(DivOp op, double a, double b, Span span) {
  // fmod keeps the sign of the dividend, as the integer operator does, so the Euclidean cases
  // below correct a negative remainder in the same way.
  double r = std::fmod(a, b);
  switch (op) {
    case DivOp::Rem: return ScriptValue(r);
    case DivOp::RemEuclid: return ScriptValue(r < 0.0 ? r + std::fabs(b) : r);
    case DivOp::DivEuclid: {
      double q = std::trunc(a / b);
      // For -7.5 by 2 the remainder is -1.5 and the truncated quotient is -3, which moves to -4.
      // RemEuclid gives 0.5 for the same pair, and -4 * 2 + 0.5 is -7.5.
      if (r < 0.0) q = b > 0.0 ? q - 1.0 : q + 1.0;
      return ScriptValue(q);
    }
    case DivOp::Quo: {
      // The floored quotient must fit an int: -7.5 by 2 gives -4, and an infinite or very large
      // quotient is reported as too large. A NaN quotient becomes 0 through float_to_int.
      auto q = float_to_int(std::floor(a / b));
      if (!q) return result_too_large_at(span);
      return ScriptValue(*q);
    }
  }
  return ScriptValue::none();
}
RoutineResult div_decimals(DivOp op, const Decimal& a, const Decimal& b, Span span) {
  // Both remainder cases report a failed step with this one message, so it is kept in a lambda.
  auto small = [&] { return RoutineResult(std::unexpected(error_at(span, "dividend too small compared to divisor"))); };
  switch (op) {
    case DivOp::Rem: {
      auto r = checked_rem(a, b);
      if (!r) return small();
      return ScriptValue(*r);
    }
    case DivOp::RemEuclid: {
      auto r = checked_rem(a, b);
      // A negative remainder is lifted by the divisor's magnitude, so -1.5 with divisor 2 becomes
      // 0.5. The sum goes back into r, which lets the next line catch a failure of either step.
      if (r && r->negative()) r = checked_add(*r, b.negative() ? b.negated() : b);
      if (!r) return small();
      return ScriptValue(*r);
    }
    case DivOp::DivEuclid: {
      auto q = decimal_div_euclid(a, b);
      if (!q) return result_too_large_at(span);
      return ScriptValue(*q);
    }
    case DivOp::Quo: {
      auto q = checked_div(a, b);
      // A failed division and a floored quotient outside the int range both end up as an empty
      // optional, so one check covers them.
      std::optional<std::int64_t> i = q ? decimal_to_int(*q, ToInt::Floor) : std::nullopt;
      if (!i) return result_too_large_at(span);
      return ScriptValue(*i);
    }
  }
  return ScriptValue::none();
}
template <DivOp Op>
RoutineResult c_division(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(dividend, require_positional<cast_num>(args, "dividend"));
  SETMARK_TRY(divisor, require_positional_spanned<cast_num>(args, "divisor"));
  SETMARK_DONE();
  // The helpers below rely on a nonzero divisor. The test runs before the kinds are compared, so a
  // zero divisor is reported as such even when the numbers are a decimal and a float.
  if (is_zero(divisor.value)) return std::unexpected(error_at(divisor.span, "divisor must not be zero"));
  auto kind = common_kind({&dividend, &divisor.value}, args.span);
  if (!kind) return std::unexpected(std::move(kind.error()));
  switch (*kind) {
    case NumberKind::Int: return div_ints(Op, std::get<std::int64_t>(dividend), std::get<std::int64_t>(divisor.value), args.span);
    case NumberKind::Float: return div_floats(Op, as_float(dividend), as_float(divisor.value), args.span);
    case NumberKind::Decimal: return div_decimals(Op, as_decimal(dividend), as_decimal(divisor.value), args.span);
  }
  return ScriptValue::none();
}
RoutineResult c_norm(EngineContext&, const CallContext&, Arguments& args) {
  // The fallback of 2 used below, the Euclidean norm, has to agree with default_two in the
  // parameter description.
  SETMARK_TRY(p, take_named_spanned<cast_float_or_int>(args, "p"));
  SETMARK_TRY(values, take_all_positional_float(args));
  SETMARK_DONE();
  double pv = p ? p->value : 2.0;
  if (pv <= 0.0) return std::unexpected(error_at(p ? p->span : Span::detached(), "p must be greater than zero"));
  // With an infinite p the norm is the largest magnitude. The power formula cannot deliver that,
  // because 1 / p would be 0 and pow would return 1.
  if (std::isinf(pv)) {
    double m = 0.0;
    for (double v : values)
      if (std::isnan(v) || std::fabs(v) > m) m = std::fabs(v);
    return ScriptValue(m);
  }
  // Negative zero is the neutral start for a floating-point sum, as adding it changes no value,
  // not even a signed zero. With p = 2, the values 3 and 4 sum to 25 and give 5, and an empty list
  // gives 0.
  double sum = -0.0;
  for (double v : values) sum += std::pow(std::fabs(v), pv);
  return ScriptValue(std::pow(sum, 1.0 / pv));
}

// ---------------------------------------------------------------- parameters

ParameterList p_value(AcceptedInput in) { return {param_positional(std::move(in), "value", "The value.")}; }
ParameterList p_abs() {
  return p_value(accepted_union({accepted_kind(ValueKind::Int), accepted_kind(ValueKind::Float), accepted_kind(ValueKind::Length), accepted_kind(ValueKind::Angle),
                                 accepted_kind(ValueKind::Ratio), accepted_kind(ValueKind::Fraction), accepted_kind(ValueKind::Decimal)}));
}
ParameterList p_number() { return p_value(num_input()); }
ParameterList p_float() { return p_value(accepted_kind(ValueKind::Float)); }
ParameterList p_int() { return p_value(accepted_kind(ValueKind::Int)); }
ParameterList p_num_dec() { return p_value(num_dec_input()); }
ParameterList p_angle() { return {param_positional(angle_input(), "angle", "The angle whose value to calculate.")}; }
ParameterList p_atan2() {
  return {param_positional(num_input(), "x", "The X coordinate."), param_positional(num_input(), "y", "The Y coordinate.")};
}
ParameterList p_fact() { return {param_positional(accepted_kind(ValueKind::Int), "number", "The number whose factorial to calculate. Must be non-negative.")}; }
ParameterList p_perm() {
  return {param_positional(accepted_kind(ValueKind::Int), "base", "The base number. Must be non-negative."),
          param_positional(accepted_kind(ValueKind::Int), "numbers", "The number of permutations. Must be non-negative.")};
}
ParameterList p_binom() {
  return {param_positional(accepted_kind(ValueKind::Int), "n", "The upper coefficient. Must be non-negative."),
          param_positional(accepted_kind(ValueKind::Int), "k", "The lower coefficient. Must be non-negative.")};
}
ParameterList p_gcd_lcm() {
  return {param_positional(accepted_kind(ValueKind::Int), "a", "The first integer."),
          param_positional(accepted_kind(ValueKind::Int), "b", "The second integer.")};
}
// Any kind is accepted because the description cannot say which values are comparable. c_min_max
// finds that out when it compares them.
ParameterList p_values() { return {param_variadic(AcceptedInput::any(), "values", "The sequence of values.")}; }

ParameterList p_pow() {
  return {param_positional(num_dec_input(), "base", "The base of the power."),
          param_positional(num_input(), "exponent", "The exponent of the power.")};
}
ParameterList p_exp() { return {param_positional(num_input(), "exponent", "The exponent of the power.")}; }
ParameterList p_root() {
  return {param_positional(accepted_kind(ValueKind::Float), "radicand", "The expression to take the root of."),
          param_positional(accepted_kind(ValueKind::Int), "index", "Which root of the radicand to take.")};
}
// Defaults are given to param_named as functions and not as values. c_log and c_norm do not call
// them but apply their own fallback, so these only describe it.
ScriptValue default_ten() { return ScriptValue(10.0); }
ScriptValue default_two() { return ScriptValue(2.0); }
ParameterList p_log() {
  return {param_positional(num_input(), "value", "The number whose logarithm to calculate. Must be strictly positive."),
          param_named(accepted_kind(ValueKind::Float), "base", "The base of the logarithm. May not be zero.", &default_ten)};
}
ParameterList p_round() {
  return {param_positional(num_dec_input(), "value", "The number to round."),
          param_named(accepted_kind(ValueKind::Int), "digits", "The number of decimal places.", &default_int_0)};
}
ParameterList p_clamp() {
  return {param_positional(num_dec_input(), "value", "The number to clamp."),
          param_positional(num_dec_input(), "min", "The inclusive minimum value."),
          param_positional(num_dec_input(), "max", "The inclusive maximum value.")};
}
ParameterList p_division() {
  return {param_positional(num_dec_input(), "dividend", "The dividend."),
          param_positional(num_dec_input(), "divisor", "The divisor.")};
}
// The named p stands ahead of the variadic values, the same order in which c_norm takes them.
ParameterList p_norm() {
  return {param_named(accepted_kind(ValueKind::Float), "p", "The p value to calculate the p-norm of.", &default_two),
          param_variadic(accepted_kind(ValueKind::Float), "values", "The sequence of values from which to calculate the p-norm.")};
}
// The array has static storage, so the record below can refer to it for the whole run of the
// program.
constexpr std::string_view kRemEuclidKeywords[] = {"modulo", "modulus"};

// The records have namespace scope and are reached through pointers, from kNatives and from the
// installed definitions, so they must stay at a fixed address for the life of the program.
const NativeFunctionRecord kAbs = native_record(&c_abs, "abs", "Absolute", "Calculates the absolute value of a numeric value.", &p_abs);
const NativeFunctionRecord kSqrt = native_record(&c_sqrt, "sqrt", "Square Root", "Calculates the square root of a number.", &p_number);
const NativeFunctionRecord kSin = native_record(&c_trig<&op_sin>, "sin", "Sine", "Calculates the sine of an angle.", &p_angle);
const NativeFunctionRecord kCos = native_record(&c_trig<&op_cos>, "cos", "Cosine", "Calculates the cosine of an angle.", &p_angle);
const NativeFunctionRecord kTan = native_record(&c_trig<&op_tan>, "tan", "Tangent", "Calculates the tangent of an angle.", &p_angle);
const NativeFunctionRecord kAsin = native_record(&c_arc<&calc_asin>, "asin", "Arcsine", "Calculates the arcsine of a number.", &p_number);
const NativeFunctionRecord kAcos = native_record(&c_arc<&calc_acos>, "acos", "Arccosine", "Calculates the arccosine of a number.", &p_number);
const NativeFunctionRecord kAtan = native_record(&c_atan, "atan", "Arctangent", "Calculates the arctangent of a number.", &p_number);
const NativeFunctionRecord kAtan2 = native_record(&c_atan2, "atan2", "Four-quadrant Arctangent", "Calculates the four-quadrant arctangent of a coordinate.", &p_atan2);
const NativeFunctionRecord kSinh = native_record(&c_hyperbolic<&op_sinh>, "sinh", "Hyperbolic Sine", "Calculates the hyperbolic sine of a hyperbolic angle.", &p_float);
const NativeFunctionRecord kCosh = native_record(&c_hyperbolic<&op_cosh>, "cosh", "Hyperbolic Cosine", "Calculates the hyperbolic cosine of a hyperbolic angle.", &p_float);
const NativeFunctionRecord kTanh = native_record(&c_hyperbolic<&op_tanh>, "tanh", "Hyperbolic Tangent", "Calculates the hyperbolic tangent of an hyperbolic angle.", &p_float);
const NativeFunctionRecord kFact = native_record(&c_fact, "fact", "Factorial", "Calculates the factorial of a number.", &p_fact);
const NativeFunctionRecord kPerm = native_record(&c_perm, "perm", "Permutation", "Calculates a permutation.", &p_perm);
const NativeFunctionRecord kBinom = native_record(&c_binom, "binom", "Binomial", "Calculates a binomial coefficient.", &p_binom);
const NativeFunctionRecord kGcd = native_record(&c_gcd, "gcd", "Greatest Common Divisor", "Calculates the greatest common divisor of two integers.", &p_gcd_lcm);
const NativeFunctionRecord kLcm = native_record(&c_lcm, "lcm", "Least Common Multiple", "Calculates the least common multiple of two integers.", &p_gcd_lcm);
const NativeFunctionRecord kFract = native_record(&c_fract, "fract", "Fractional", "Returns the fractional part of a number.", &p_num_dec);
const NativeFunctionRecord kMin = native_record(&c_min_max<true>, "min", "Minimum", "Determines the minimum of a sequence of values.", &p_values);
const NativeFunctionRecord kMax = native_record(&c_min_max<false>, "max", "Maximum", "Determines the maximum of a sequence of values.", &p_values);
const NativeFunctionRecord kEven = native_record(&c_parity<&calc_even>, "even", "Even", "Determines whether an integer is even.", &p_int);
const NativeFunctionRecord kOdd = native_record(&c_parity<&calc_odd>, "odd", "Odd", "Determines whether an integer is odd.", &p_int);

const NativeFunctionRecord kPow = native_record(&c_pow, "pow", "Power", "Raises a value to some exponent.", &p_pow);
const NativeFunctionRecord kExp = native_record(&c_exp, "exp", "Exponential", "Raises a value to some exponent of e.", &p_exp);
const NativeFunctionRecord kRoot = native_record(&c_root, "root", "Root", "Calculates the real nth root of a number.", &p_root);
const NativeFunctionRecord kLog = native_record(&c_log, "log", "Logarithm", "Calculates the logarithm of a number.", &p_log);
const NativeFunctionRecord kLn = native_record(&c_ln, "ln", "Natural Logarithm", "Calculates the natural logarithm of a number.", &p_number);
const NativeFunctionRecord kFloor = native_record(&c_to_int<ToInt::Floor>, "floor", "Floor", "Rounds a number down to the nearest integer.", &p_num_dec);
const NativeFunctionRecord kCeil = native_record(&c_to_int<ToInt::Ceil>, "ceil", "Ceil", "Rounds a number up to the nearest integer.", &p_num_dec);
const NativeFunctionRecord kTrunc = native_record(&c_to_int<ToInt::Trunc>, "trunc", "Truncate", "Returns the integer part of a number.", &p_num_dec);
const NativeFunctionRecord kRound = native_record(&c_round, "round", "Round", "Rounds a number to the nearest integer.", &p_round);
const NativeFunctionRecord kClamp = native_record(&c_clamp, "clamp", "Clamp", "Clamps a number between a minimum and maximum value.", &p_clamp);
const NativeFunctionRecord kRem = native_record(&c_division<DivOp::Rem>, "rem", "Remainder", "Calculates the remainder of two numbers.", &p_division);
const NativeFunctionRecord kDivEuclid = native_record(&c_division<DivOp::DivEuclid>, "div-euclid", "Euclidean Division", "Performs euclidean division of two numbers.", &p_division);
// This record is written out field by field because it sets search keywords, which the
// native_record calls here do not pass.
const NativeFunctionRecord kRemEuclid{.call = &c_division<DivOp::RemEuclid>, .name = "rem-euclid", .title = "Euclidean Remainder",
                                      .docs = "This calculates the least nonnegative remainder of a division.",
                                      .keywords = kRemEuclidKeywords, .params = &p_division};
const NativeFunctionRecord kQuo = native_record(&c_division<DivOp::Quo>, "quo", "Quotient", "Calculates the quotient (floored division) of two numbers.", &p_division);
const NativeFunctionRecord kNorm = native_record(&c_norm, "norm", "𝑝-Norm", "Calculates the p-norm of a sequence of values.", &p_norm);

// A record takes effect only through this table: one that is defined but not listed is neither
// found by calc_native_record nor installed. Names should be unique, since the lookup stops at the
// first match.
const NativeFunctionRecord* const kNatives[] = {
    &kAbs, &kPow, &kExp, &kSqrt, &kRoot, &kSin, &kCos, &kTan, &kAsin, &kAcos, &kAtan, &kAtan2,
    &kSinh, &kCosh, &kTanh, &kLog, &kLn, &kFact, &kPerm, &kBinom, &kGcd, &kLcm, &kFloor, &kCeil,
    &kTrunc, &kFract, &kRound, &kClamp, &kMin, &kMax, &kEven, &kOdd, &kRem, &kDivEuclid,
    &kRemEuclid, &kQuo, &kNorm,
};

}  // namespace

// Searches the table from front to back and returns nullptr for an unknown name. The result points
// to a static record, so the caller must not free it, and it works whether or not the bindings
// have been installed.
const NativeFunctionRecord* calc_native_record(std::string_view name) {
  for (const auto* r : kNatives)
    if (r->name == name) return r;
  return nullptr;
}

void install_calc_bindings() {
  static std::once_flag once;
  // Repeated or concurrent calls install the definitions once, and a concurrent caller waits until
  // that has finished. If the installation throws, the flag stays unset and the next call starts
  // again from the first record.
  std::call_once(once, [] {
    for (const auto* r : kNatives)
      install_library_definition(LibraryTarget::Calc, r->name, LibraryDefinition{.function = r});
  });
}

}  // namespace setmark
