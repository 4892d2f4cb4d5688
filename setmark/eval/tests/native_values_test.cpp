// The natives of the value types, called from code: str, int, float, bytes, range and
// calc. Each case is a snippet and the repr of its value or the text of its errors.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"

namespace setmark::test {
namespace {

// Evaluates short code snippets and compares the returned string exactly: the repr of the value,
// or the error message without a position. One parameterized test serves each of the tables, which
// differ only in the natives they exercise. As the repr is compared, the result's type counts too:
// a float result reads 4.0 where an integer reads 4.
class NativeValuesTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(NativeValuesTest, EvaluatesToTheExpectedReprOrError) {
  // The snippet is added to the failure text because the two compared strings do not say which
  // code gave them.
  EXPECT_EQ(eval_code(GetParam().code), GetParam().expected) << GetParam().code;
}

// Lengths and indexes count UTF-8 bytes: the flag is two code points of four bytes, so its length
// is 8 though it is one cluster, and index 1 of "äb" falls inside the two-byte ä. A default covers
// an index out of bounds, not one off a character boundary. Negative indexes count from the end,
// so slice(-3, count: 2) of "abcdef" starts at 3 and gives "de". An end before the start gives an
// empty string, but an end past the length is an error.
const CodeCase kStr[] = {
    {R"("abc".len())", "3"},
    {R"("abc".replace(regex("b+"), "-"))", R"("a-c")"},
    {R"("x1y22".matches(regex("[0-9]+")).len())", "2"},
    {R"(regex("("))", "error: missing ): ("},
    {R"("🇩🇪".len())", "8"},
    {R"("🇩🇪".clusters().len())", "1"},
    {R"("a,b".split(","))", R"(("a", "b"))"},
    {R"(" a  b ".split())", R"(("a", "b"))"},
    {R"("abcdef".slice(-3, count: 2))", R"("de")"},
    {R"("abc".slice(1, 99))", "error: string index out of bounds (index: 99, len: 3)"},
    {R"("abc".at(3))", "error: no default value was specified and string index out of bounds (index: 3, len: 3)"},
    {R"("abc".at(3, default: 0))", "0"},
    {R"("".first())", "error: string is empty"},
    {R"("abc".rev())", R"("cba")"},
    {R"("abc".slice(2, 1))", R"("")"},
    {R"("abc".at(-3))", R"("a")"},
    {R"("äb".at(1, default: 0))", "error: string index 1 is not a character boundary"},
    {R"("abc".contains(1))", "error: expected string or regex, found integer"},
    {R"("abc".split(1))", "error: expected string, regex, or none, found integer"},
    {R"(str.from-unicode(-1))", "error: number must be at least zero"},
    {R"(str.from-unicode(97))", R"("a")"},
    {R"("ab".to-unicode())", "error: expected exactly one character"},
    {R"("a-b-c".replace("-", "+", count: 1))", R"("a+b-c")"},
    {R"("ab".replace("b", m => upper(m.text)))", R"("aB")"},
    {R"("ab".replace("b", m => 1))", "error: expected string, found integer"},
    {R"("abc".contains("bc"))", "true"},
    {R"("abc".position("c"))", "2"},
    {R"("  x ".trim())", R"("x")"},
    {R"("a".to-unicode())", "97"},
    {R"(str.from-unicode(55296))", "error: 0xd800 is not a valid codepoint"},
    {R"("abc".len(1))", "error: unexpected argument"},
    {R"(str(255, base: 16))", R"("ff")"},
    {R"(str(-5))", "\"\u22125\""},
    {R"(str(1.5, base: 2))", "error: base is only supported for integers"},
    {R"(str(5, base: 40))", "error: base must be between 2 and 36"},
    {R"(str(true))", "error: expected integer, float, decimal, version, bytes, label, type, or string, found boolean"},
};
// The first argument becomes the prefix of the test names and must differ from the other
// instantiations of this suite; rows are numbered in table order, so inserting one renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Str, NativeValuesTest, ::testing::ValuesIn(kStr));

// Conversion to an integer cuts toward zero, so -2.9 gives -2. Shifting 1 left by 63 lands on the
// sign bit and gives the smallest integer; by 64 it is an error. A logical right shift treats -8
// as 2^64 - 8, whose half is 9223372036854775804, while the arithmetic one fills with the sign, so
// a shift by 100 leaves -1. to-bytes writes eight bytes, least significant first unless told
// otherwise.
const CodeCase kNumbers[] = {
    {R"(int("5"))", "5"},
    {R"(int("−12"))", "-12"},
    {R"(int(2.9))", "2"},
    {R"(int(-2.9))", "-2"},
    {R"(int(true))", "1"},
    {R"(int("x"))", "error: invalid integer: x"},
    {R"(int(1e300))", "error: number too large"},
    {R"(int(none))", "error: expected integer, boolean, float, decimal, or string, found none"},
    {R"(int("99999999999999999999"))", "error: invalid integer: 99999999999999999999"},
    {R"(float("1.5"))", "1.5"},
    {R"(float(" 1"))", "error: invalid float:  1"},
    {R"(float.nan.is-nan())", "true"},
    {R"((-2.5).signum())", "-1.0"},
    {R"(5.bit-lshift(2))", "20"},
    {R"(1.bit-lshift(63))", "-9223372036854775808"},
    {R"(1.bit-lshift(64))", "error: the result is too large"},
    {R"(1.bit-lshift(-1))", "error: number must be at least zero"},
    {R"((-8).bit-rshift(1, logical: true))", "9223372036854775804"},
    {R"((-8).bit-rshift(100))", "-1"},
    {R"(0.bit-not())", "-1"},
    {R"((-7).signum())", "-1"},
    {R"(12.bit-and(10))", "8"},
    {R"(array(1.to-bytes(endian: "big")))", "(0, 0, 0, 0, 0, 0, 0, 1)"},
    {R"(array(1.to-bytes()))", "(1, 0, 0, 0, 0, 0, 0, 0)"},
    {R"(int.from-bytes(bytes((1, 1))))", "257"},
    {R"(1.to-bytes(endian: "middle"))", R"(error: expected "big" or "little")"},
};
INSTANTIATE_TEST_SUITE_P(Numbers, NativeValuesTest, ::testing::ValuesIn(kNumbers));

// The é takes two bytes, so "héllo" has 6. An explicit default of none is returned as the value,
// which differs from giving no default, where the index is an error. As with strings, an end
// before the start gives an empty slice.
const CodeCase kBytes[] = {
    {R"(bytes("héllo").len())", "6"},
    {R"(bytes((10, 20, 30, 40)).at(-1))", "40"},
    {R"(bytes((10, 20)).at(2))", "error: byte index out of bounds (index: 2, len: 2) and no default value was specified"},
    {R"(bytes((10, 20)).at(2, default: none))", "none"},
    {R"(array(bytes((10, 20, 30, 40)).slice(1, count: 2)))", "(20, 30)"},
    {R"(bytes((10, 20, 30, 40)).slice(2, 1).len())", "0"},
    {R"(bytes((10, 20)).slice(start: 1))", "error: the argument `start` is positional (hint: try removing `start:`)"},
};
INSTANTIATE_TEST_SUITE_P(Bytes, NativeValuesTest, ::testing::ValuesIn(kBytes));

// The end is excluded in both directions: from 1 by 2 the next value after 3 would be 5, the end
// itself. A zero step is refused even where the range would be empty. A single positional argument
// is the end, so that is the one reported missing.
const CodeCase kRange[] = {
    {R"(range(3))", "(0, 1, 2)"},
    {R"(range(1, 5, step: 2))", "(1, 3)"},
    {R"(range(5, 1, step: -2))", "(5, 3)"},
    {R"(range(0, step: 0))", "error: number must not be zero"},
    {R"(range())", "error: missing argument: end"},
};
INSTANTIATE_TEST_SUITE_P(Range, NativeValuesTest, ::testing::ValuesIn(kRange));

const CodeCase kCalcNatives[] = {
    {R"(calc.abs(-2))", "2"},
    {R"(calc.abs(-2.5pt))", "2.5pt"},
    {R"(calc.abs(-1em))", "1em"},
    {R"(calc.abs(1pt - 1em))", "error: cannot take absolute value of this length"},
    {R"(calc.abs(-9223372036854775807 - 1))", "error: the result is too large"},
    {R"(calc.sqrt(-1))", "error: cannot take square root of negative number"},
    {R"(calc.sqrt(16))", "4.0"},
    {R"(calc.asin(1.0000001))", "error: value must be between -1 and 1"},
    {R"(calc.atan2(-1, 0))", "180deg"},
    {R"(calc.fact(0))", "1"},
    {R"(calc.fact(20))", "2432902008176640000"},
    {R"(calc.fact(21))", "error: the result is too large"},
    {R"(calc.fact(-1))", "error: number must be at least zero"},
    {R"(calc.perm(5, 2))", "20"},
    {R"(calc.binom(63, 31))", "error: the result is too large"},
    {R"(calc.gcd(-12, 18))", "6"},
    {R"(calc.lcm(-4, 6))", "12"},
    {R"(calc.fract(-1.25))", "-0.25"},
    {R"(calc.fract(5))", "0"},
    {R"(calc.odd(-3))", "true"},
    {R"(calc.even(0))", "true"},
    {R"(calc.min(3, 1, 2))", "1"},
    {R"(calc.max(1pt, 3pt))", "3pt"},
    {R"(calc.min())", "error: expected at least one value"},
    {R"(calc.max(1, "a"))", "error: cannot compare string and integer"},
    {R"(calc.gcd(1, 2, 3))", "error: unexpected argument"},
    {R"(calc.sin(90deg))", "1.0"},
    {R"(calc.pow(2, 10))", "1024"},
    {R"(calc.pow(2, 63))", "error: the result is too large"},
    {R"(calc.pow(2, -1))", "0.5"},
    {R"(calc.pow(0, 0))", "error: zero to the power of zero is undefined"},
    {R"(calc.pow(2, 3, 4))", "error: unexpected argument"},
    {R"(calc.log(100))", "2.0"},
    {R"(calc.log(0))", "error: value must be strictly positive"},
    {R"(calc.ln(-1))", "error: value must be strictly positive"},
    {R"(calc.root(-8.0, 3))", "-2.0"},
    {R"(calc.root(-8.0, 2))", "error: negative numbers do not have a real nth root when n is even"},
    {R"(calc.floor(-1.5))", "-2"},
    {R"(calc.ceil(1.2))", "2"},
    {R"(calc.floor(decimal("-1.5")))", "-2"},
    {R"(calc.ceil(decimal("1.25")))", "2"},
    {R"(calc.trunc(decimal("-1.9")))", "-1"},
    {R"(calc.floor(decimal("3")))", "3"},
    {R"(calc.fract(decimal("-1.25")))", "decimal(\"-0.25\")"},
    {R"(calc.atan2(0, 1))", "90deg"},
    {R"(calc.acos(float.nan))", "0deg"},
    {R"(calc.lcm(0, 5))", "0"},
    {R"(calc.log(8, base: 2))", "3.0"},
    {R"(calc.trunc(1e30))", "error: the result is too large"},
    {R"(calc.round(1.5))", "2.0"},
    {R"(calc.round(3.14159, digits: 2))", "3.14"},
    {R"(calc.round(decimal("-2.345"), digits: 2))", "decimal(\"-2.35\")"},
    {R"(calc.round(decimal("2.5")))", "decimal(\"3\")"},
    {R"(calc.round(decimal("-0.4")))", "decimal(\"0\")"},
    {R"(calc.clamp(5, 0, 3))", "3"},
    {R"(calc.clamp(5, 3, 0))", "error: max must be greater than or equal to min"},
    {R"(calc.rem(-7, 3))", "-1"},
    {R"(calc.rem-euclid(-7, 3))", "2"},
    {R"(calc.div-euclid(-7, 3))", "-3"},
    {R"(calc.quo(-7, 2))", "-3"},
    {R"(calc.rem(1, 0))", "error: divisor must not be zero"},
    {R"(calc.div-euclid(-9223372036854775807 - 1, -1))", "error: the result is too large"},
    {R"(calc.norm(3.0, 4.0))", "5.0"},
    {R"(calc.norm(p: 0, 1.0))", "error: p must be greater than zero"},
};
INSTANTIATE_TEST_SUITE_P(Calc, NativeValuesTest, ::testing::ValuesIn(kCalcNatives));

// 2023 is no leap year, so February 29 fails as a date, while month 13 is reported as a bad month.
// Weekdays count from Monday as 1: 1 March 2024 was a Friday, hence 5. A date without a time gives
// none for its hour. Durations convert to a float of the whole span, so 12 hours are 0.5 days.
// Decimal addition keeps the trailing zero of 1.10.
const CodeCase kTimeNatives[] = {
    {R"(datetime(year: 2023, month: 2, day: 29))", "error: date is invalid"},
    {R"(datetime(year: 2024, month: 13, day: 1))", "error: month is invalid"},
    {R"(datetime(year: 2024, month: 3, day: 1).weekday())", "5"},
    {R"(datetime(year: 2024, month: 3, day: 1).hour())", "none"},
    {R"(datetime(year: 2024, month: 3, day: 1).display())", R"("2024-03-01")"},
    {R"(datetime(hour: 1))", "error: time is incomplete"},
    {R"(duration(minutes: 1, seconds: 30).seconds())", "90.0"},
    {R"(duration(hours: 12).days())", "0.5"},
    {R"(decimal("1.10") + decimal(2))", "decimal(\"3.10\")"},
    {R"(decimal("x"))", "error: invalid decimal: x"},
    {R"(decimal(float.inf))", "error: float is not a valid decimal: float.inf"},
    {R"(int(decimal("-2.7")))", "-2"},
};
INSTANTIATE_TEST_SUITE_P(Time, NativeValuesTest, ::testing::ValuesIn(kTimeNatives));

}  // namespace
}  // namespace setmark::test
