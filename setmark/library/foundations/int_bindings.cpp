/*
 * Binds the script types int and float to native code: conversion, bit operations, byte conversion
 * and the float checks. A call routine takes its operands out of Arguments, fills in defaults for
 * absent named ones, runs a plain C++ operation and wraps the result in a ScriptValue, or turns a
 * failure into an error at the call's span. Static records pair each routine with a function that
 * builds its parameter list. The method tables over these records feed both the type scopes and
 * the lookups by name, and install_int_float_bindings attaches scopes and constructors to the two
 * kinds.
 */
#include "library/foundations/int_bindings.hpp"
#include "library/foundations/binding_support.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/construct.hpp"
#include "library/foundations/decimal.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/int_bytes.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/type_desc.hpp"

namespace setmark {

namespace {

// Describes the same five kinds that cast_int_convertible tests for, and serves both the
// constructor's parameter and the mismatch error. A kind added to the cast must be added here too.
AcceptedInput int_convertible_input() {
  return accepted_union({accepted_kind(ValueKind::Int), accepted_kind(ValueKind::Bool), accepted_kind(ValueKind::Float), accepted_kind(ValueKind::Decimal),
                         accepted_kind(ValueKind::Str)});
}

// A text of decimal digits after one leading minus (either "-" or U+2212) and one more
// optional sign; a second minus cancels the first. Overflow is an invalid integer, except
// for the smallest int written with a leading minus.
CastResult<std::int64_t> parse_int_text(std::string_view text) {
  auto invalid = [&] { return value_error("invalid integer: " + std::string(text)); };
  std::string_view rest = text;
  bool negative = false;
  if (rest.starts_with("-")) {
    negative = true;
    rest.remove_prefix(1);
  } else if (rest.starts_with("\u2212")) {
    negative = true;
    rest.remove_prefix(3);
  }
  // The magnitude 2^63 does not fit in an int64, so from_chars would report overflow; this case
  // has to be caught before parsing. The match is on the exact text: "-+9223372036854775808" is
  // still invalid.
  if (negative && rest == "9223372036854775808") return std::numeric_limits<std::int64_t>::min();
  std::string_view digits = rest;
  bool inner_negative = false;
  // The second sign may also be a plus: "+5" gives 5, "-+5" gives -5 and "--5" gives 5. A minus
  // found here always follows a leading one, since a lone minus was stripped above.
  if (digits.starts_with("+") || digits.starts_with("-")) {
    inner_negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // from_chars itself accepts a leading minus, so without this test "+-5" would parse as -5. A
  // text with nothing left after its signs also stops here.
  if (digits.empty() || digits.front() == '+' || digits.front() == '-') return invalid();
  std::int64_t out = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  // Checking the end position rejects trailing characters, as in "12a" or "1.5", where from_chars
  // succeeds on the digits in front.
  if (ec != std::errc() || end != digits.data() + digits.size()) return invalid();
  // The parsed value lies between 0 and the int64 maximum, so neither negation can overflow.
  if (inner_negative) out = -out;
  return negative ? -out : out;
}

// Drops the fraction by dividing the unsigned magnitude by ten once per decimal place: magnitude
// 12999 at scale 3 leaves 12. The sign is applied last, so -12.999 becomes -12.
CastResult<std::int64_t> decimal_to_int(const Decimal& d) {
  unsigned __int128 m = d.magnitude();
  for (std::uint32_t i = 0; i < d.scale(); ++i) m /= 10;
  // A negative number may reach one further than a positive one, because the int64 range is -2^63
  // to 2^63 - 1.
  auto limit = (unsigned __int128)std::numeric_limits<std::int64_t>::max() + (d.negative() ? 1 : 0);
  if (m > limit) return value_error("number too large");
  // Subtracting one before negating keeps the smallest int reachable: for m = 2^63 it computes
  // -(2^63 - 1) - 1. For m = 0, as from -0.5, m - 1 wraps to all ones, converts to -1, and the
  // result is 0.
  if (d.negative()) return std::int64_t(-(std::int64_t)(m - 1) - 1);
  return std::int64_t(m);
}

}  // namespace

CastResult<std::int64_t> cast_int_convertible(ScriptValue v) {
  if (const auto* i = v.get_if<std::int64_t>()) return *i;
  if (const auto* b = v.get_if<bool>()) return std::int64_t(*b ? 1 : 0);
  if (const auto* f = v.get_if<double>()) {
    // NaN becomes 0 and must be handled first, since it would fail the range test below and come
    // back as too large.
    if (std::isnan(*f)) return std::int64_t(0);
    double t = std::trunc(*f);
    // Both bounds are exact as doubles. The upper one is excluded because 2^63 is one past the
    // largest int64, and converting an out-of-range double is undefined. Infinities fail here as
    // well.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0)) return value_error("number too large");
    return std::int64_t(t);
  }
  if (const auto* d = v.get_if<Decimal>()) return decimal_to_int(*d);
  if (const auto* s = v.get_if<Str>()) return parse_int_text(s->view());
  return std::unexpected(cast_mismatch_error(int_convertible_input(), v));
}

namespace {

// The byte order: "big" or "little" (the default).
constexpr NameChoice kEndians[] = {
    {"big", "Big-endian byte order: The highest-value byte is at the beginning of the\nbytes."},
    {"little", "Little-endian byte order: The lowest-value byte is at the beginning of\nthe bytes."},
};
// Turns the choice into a flag by its position in kEndians, where "little" is entry 1. Reordering
// that table would silently swap the byte orders.
CastResult<bool> cast_little_endian(ScriptValue v) {
  auto i = cast_name_index(v, kEndians);
  if (!i) return std::unexpected(std::move(i.error()));
  return *i == 1;
}

// ---------------------------------------------------------------- int

RoutineResult i_construct(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional<cast_int_convertible>(args, "value"));
  SETMARK_DONE();
  return ScriptValue(value);
}
// The operation is a template argument, so every instance has the plain NativeCallRoutine
// signature and a record can point at it.
template <std::int64_t (*Op)(std::int64_t)>
RoutineResult i_unary(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, require_positional<cast_int>(args, "self"));
  SETMARK_DONE();
  return ScriptValue(Op(self));
}
template <std::int64_t (*Op)(std::int64_t, std::int64_t)>
RoutineResult i_binary(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, require_positional<cast_int>(args, "self"));
  SETMARK_TRY(rhs, require_positional<cast_int>(args, "rhs"));
  SETMARK_DONE();
  return ScriptValue(Op(self, rhs));
}
RoutineResult i_lshift(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, require_positional<cast_int>(args, "self"));
  SETMARK_TRY(shift, require_positional_nonnegative_int_bounded(args, "shift"));
  SETMARK_DONE();
  auto r = int_bit_lshift(self, shift);
  if (!r) return std::unexpected(attach_root_hints(args.span, r.error().message.view()));
  return ScriptValue(*r);
}
RoutineResult i_rshift(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, require_positional<cast_int>(args, "self"));
  SETMARK_TRY(shift, require_positional_nonnegative_int_bounded(args, "shift"));
  SETMARK_TRY(logical, take_named_bool(args, "logical"));
  SETMARK_DONE();
  // Without `logical` the shift is arithmetic: -8 shifted by 1 gives -4, while a logical shift of
  // -1 by 60 gives 15.
  return ScriptValue(int_bit_rshift(self, shift, logical.value_or(false)));
}
// Takes no self: the bytes are the operand. With the options absent they are read as little-endian
// and signed, so the single byte 0xFF gives -1 and, with `signed` false, 255.
RoutineResult i_from_bytes(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(bytes, require_positional_bytes(args, "bytes"));
  SETMARK_TRY(little, take_named<cast_little_endian>(args, "endian"));
  SETMARK_TRY(is_signed, take_named_bool(args, "signed"));
  SETMARK_DONE();
  auto r = int_from_bytes(bytes, little.value_or(true), is_signed.value_or(true));
  if (!r) return std::unexpected(attach_root_hints(args.span, r.error().message.view()));
  return ScriptValue(*r);
}
RoutineResult i_to_bytes(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, require_positional<cast_int>(args, "self"));
  SETMARK_TRY(little, take_named<cast_little_endian>(args, "endian"));
  SETMARK_TRY(size, take_named_nonnegative_int(args, "size"));
  SETMARK_DONE();
  // Eight bytes by default, enough for a whole int64. A smaller size keeps the low-order bytes:
  // 258 at size 1 gives the byte 2.
  auto r = int_to_bytes(self, little.value_or(true), size.value_or(8));
  if (!r) return std::unexpected(hinted_message_to_error(args.span, std::move(r.error())));
  return ScriptValue(std::move(*r));
}

// These builders describe the defaults in the parameter lists, while the routines apply theirs
// through value_or. The two must be changed together, or the described default would differ from
// the one used.
ScriptValue default_little() { return ScriptValue("little"); }
ScriptValue default_size() { return ScriptValue(std::int64_t(8)); }

ParameterList pi_construct() {
  return {param_positional(int_convertible_input(), "value", "The value that should be converted to an integer.")};
}
ParameterList pi_self() { return {param_self(ValueKind::Int)}; }
ParameterList pi_binary() {
  return {param_self(ValueKind::Int), param_positional(accepted_kind(ValueKind::Int), "rhs", "The right-hand operand of the bitwise operation.")};
}
ParameterRecord shift_param() {
  return param_positional(accepted_kind(ValueKind::Int), "shift", "The amount of bits to shift. Must not be negative.");
}
ParameterList pi_lshift() { return {param_self(ValueKind::Int), shift_param()}; }
ParameterList pi_rshift() {
  return {param_self(ValueKind::Int), shift_param(),
          param_named(accepted_kind(ValueKind::Bool), "logical", "Toggles whether a logical (unsigned) right shift should be performed instead of arithmetic right shift.", &default_false)};
}
// Used by the int and float byte conversions alike. The allowed names come from kEndians, the
// table cast_little_endian searches, so description and cast work from the same words.
ParameterRecord endian_param() {
  return param_named(names_input(kEndians), "endian", "The endianness of the conversion.", &default_little);
}
ParameterList pi_from_bytes() {
  return {param_positional(accepted_kind(ValueKind::Bytes), "bytes", "The bytes that should be converted to an integer."), endian_param(),
          param_named(accepted_kind(ValueKind::Bool), "signed", "Whether the bytes should be treated as a signed integer.", &default_true)};
}
ParameterList pi_to_bytes() {
  return {param_self(ValueKind::Int), endian_param(),
          param_named(accepted_kind(ValueKind::Int), "size", "The size in bytes of the resulting bytes (must be at least zero).", &default_size)};
}

// A record holds OnceSlots, which can be neither copied nor moved, so native_record's result has
// to be constructed in place here. The records are static because the method table and the lookups
// hand out pointers to them.
const NativeFunctionRecord kIntConstruct = native_record(&i_construct, "int", "Construct", "Converts a value to an integer.", &pi_construct);
const NativeFunctionRecord kSignum = native_record(&i_unary<&int_signum>, "signum", "Signum", "Calculates the sign of an integer.", &pi_self);
const NativeFunctionRecord kBitNot = native_record(&i_unary<&int_bit_not>, "bit-not", "Bitwise NOT", "Calculates the bitwise NOT of an integer.", &pi_self);
const NativeFunctionRecord kBitAnd = native_record(&i_binary<&int_bit_and>, "bit-and", "Bitwise AND", "Calculates the bitwise AND between two integers.", &pi_binary);
const NativeFunctionRecord kBitOr = native_record(&i_binary<&int_bit_or>, "bit-or", "Bitwise OR", "Calculates the bitwise OR between two integers.", &pi_binary);
const NativeFunctionRecord kBitXor = native_record(&i_binary<&int_bit_xor>, "bit-xor", "Bitwise XOR", "Calculates the bitwise XOR between two integers.", &pi_binary);
const NativeFunctionRecord kLshift = native_record(&i_lshift, "bit-lshift", "Bitwise Left Shift", "Shifts the operand's bits to the left by the specified amount.", &pi_lshift);
const NativeFunctionRecord kRshift = native_record(&i_rshift, "bit-rshift", "Bitwise Right Shift", "Shifts the operand's bits to the right by the specified amount.", &pi_rshift);
const NativeFunctionRecord kFromBytes = native_record(&i_from_bytes, "from-bytes", "From Bytes", "Converts bytes to an integer.", &pi_from_bytes);
const NativeFunctionRecord kToBytes = native_record(&i_to_bytes, "to-bytes", "To Bytes", "Converts an integer to bytes.", &pi_to_bytes);

// Both int_scope and int_method_record read this table, so a new method needs a record and an
// entry here. The constructor is left out because it is attached to the type, not defined in its
// scope.
const NativeFunctionRecord* const kIntMethods[] = {&kSignum, &kBitNot, &kBitAnd, &kBitOr, &kBitXor,
                                                   &kLshift, &kRshift, &kFromBytes, &kToBytes};

// ---------------------------------------------------------------- float

RoutineResult f_construct(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional<float_construct>(args, "value"));
  SETMARK_DONE();
  return ScriptValue(value);
}
Result<double> take_float_self(Arguments& args) { return require_positional_float(args, "self"); }
RoutineResult f_is_nan(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_float_self(args));
  SETMARK_DONE();
  return ScriptValue(bool(std::isnan(self)));
}
RoutineResult f_is_infinite(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_float_self(args));
  SETMARK_DONE();
  return ScriptValue(bool(std::isinf(self)));
}
RoutineResult f_signum(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_float_self(args));
  SETMARK_DONE();
  // copysign takes the sign bit, so 0.0 gives 1.0 and -0.0 gives -1.0, unlike int_signum, which
  // gives 0 for 0. NaN is passed through, as copysign alone would turn it into 1.0 or -1.0.
  return ScriptValue(std::isnan(self) ? self : std::copysign(1.0, self));
}
RoutineResult f_from_bytes(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(bytes, require_positional_bytes(args, "bytes"));
  SETMARK_TRY(little, take_named<cast_little_endian>(args, "endian"));
  SETMARK_DONE();
  auto r = float_from_bytes(bytes, little.value_or(true));
  if (!r) return std::unexpected(attach_root_hints(args.span, r.error().message.view()));
  return ScriptValue(*r);
}
RoutineResult f_to_bytes(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_float_self(args));
  SETMARK_TRY(little, take_named<cast_little_endian>(args, "endian"));
  SETMARK_TRY(size, take_named_u32(args, "size"));
  SETMARK_DONE();
  auto r = float_to_bytes(self, little.value_or(true), size.value_or(8));
  if (!r) return std::unexpected(attach_root_hints(args.span, r.error().message.view()));
  return ScriptValue(std::move(*r));
}

ParameterList pf_construct() {
  return {param_positional(accepted_union({accepted_kind(ValueKind::Float), accepted_kind(ValueKind::Bool), accepted_kind(ValueKind::Int),
                                           accepted_kind(ValueKind::Decimal), accepted_kind(ValueKind::Ratio), accepted_kind(ValueKind::Str)}),
                           "value", "The value that should be converted to a float.")};
}
ParameterList pf_self() { return {param_self(ValueKind::Float)}; }
ParameterList pf_from_bytes() {
  return {param_positional(accepted_kind(ValueKind::Bytes), "bytes", "The bytes that should be converted to a float."), endian_param()};
}
ParameterList pf_to_bytes() {
  return {param_self(ValueKind::Float), endian_param(),
          param_named(accepted_kind(ValueKind::Int), "size", "The size of the resulting bytes.", &default_size)};
}

const NativeFunctionRecord kFloatConstruct = native_record(&f_construct, "float", "Construct", "Converts a value to a float.", &pf_construct);
const NativeFunctionRecord kIsNan = native_record(&f_is_nan, "is-nan", "Is Nan", "Checks if a float is not a number.", &pf_self);
const NativeFunctionRecord kIsInfinite = native_record(&f_is_infinite, "is-infinite", "Is Infinite", "Checks if a float is infinite.", &pf_self);
const NativeFunctionRecord kFloatSignum = native_record(&f_signum, "signum", "Signum", "Calculates the sign of a floating point number.", &pf_self);

const NativeFunctionRecord kFloatFromBytes = native_record(&f_from_bytes, "from-bytes", "From Bytes", "Interprets bytes as a float.", &pf_from_bytes);
const NativeFunctionRecord kFloatToBytes = native_record(&f_to_bytes, "to-bytes", "To Bytes", "Converts a float to bytes.", &pf_to_bytes);

const NativeFunctionRecord* const kFloatMethods[] = {&kIsNan, &kIsInfinite, &kFloatSignum, &kFloatFromBytes, &kFloatToBytes};

Scope int_scope() {
  Scope s = library_scope_new();
  for (const auto* r : kIntMethods) scope_define_native_function(s, *r);
  return s;
}
Scope float_scope() {
  Scope s = library_scope_new();
  scope_define_value(s, "inf", ScriptValue(std::numeric_limits<double>::infinity()));
  scope_define_value(s, "nan", ScriptValue(std::numeric_limits<double>::quiet_NaN()));
  for (const auto* r : kFloatMethods) scope_define_native_function(s, *r);
  return s;
}

// Taking the array by reference keeps its length N, which the range loop needs. Names are compared
// exactly, and an unknown one gives null.
template <std::size_t N>
const NativeFunctionRecord* find_in(const NativeFunctionRecord* const (&records)[N], std::string_view name) {
  for (const auto* r : records)
    if (r->name == name) return r;
  return nullptr;
}

}  // namespace

const Scope& build_int_scope() { return *scope_once<&int_scope>(); }
const NativeFunctionRecord& int_constructor_record() { return kIntConstruct; }
const Scope& float_type_scope() { return *scope_once<&float_scope>(); }
const NativeFunctionRecord& float_constructor_record() { return kFloatConstruct; }
const NativeFunctionRecord* int_method_record(std::string_view name) {
  return name == "int" ? &kIntConstruct : find_in(kIntMethods, name);
}
const NativeFunctionRecord* float_method_record(std::string_view name) {
  return name == "float" ? &kFloatConstruct : find_in(kFloatMethods, name);
}

// call_once makes a concurrent second caller wait until both kinds are set, so no caller returns
// with half the setup done.
void install_int_float_bindings() {
  static std::once_flag once;
  std::call_once(once, [] {
    set_kind_type_parts(ValueKind::Int, KindTypeParts{[] { return &build_int_scope(); },
                                                      [] { return &int_constructor_record(); }});
    set_kind_type_parts(ValueKind::Float, KindTypeParts{[] { return &float_type_scope(); },
                                                        [] { return &float_constructor_record(); }});
  });
}

}  // namespace setmark
