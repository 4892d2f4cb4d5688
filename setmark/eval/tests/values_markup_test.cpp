// Values, strings, numbers and time as a document meets them: each case is a markup
// file, its plain text (or its errors with positions) and its warnings.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"

namespace setmark::test {
namespace {

// A row of the tables below: a whole markup file and what compiling it must give. Rows fill the
// members by position, so a new field belongs at the end with a default.
struct CodeWarningsCase {
  const char* source;
  // Compared whole: the plain text, or `error: line:column: message` with a hint in parentheses
  // after it. Columns count from 1 and include the `#`, so `#(1 / 0)` fails at 1:3, where the `1`
  // stands.
  const char* expected;
  // A row that leaves this out expects no warnings, so one that newly appears fails the case even
  // when the text is right.
  std::vector<std::string> warnings = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it a failing case is shown as the struct's raw bytes.
void PrintTo(const CodeWarningsCase& c, std::ostream* os) { *os << c.source; }

// One fixture serves the five tables; the prefix given to each INSTANTIATE_TEST_SUITE_P keeps
// their cases apart and must be unique.
class ValuesMarkupTest : public ::testing::TestWithParam<CodeWarningsCase> {};

TEST_P(ValuesMarkupTest, GivesTheTextOrErrorsAndWarnings) {
  const CodeWarningsCase& c = GetParam();
  ModuleRun run = run_markup(c.source, true);
  EXPECT_EQ(run.result, c.expected) << c.source;
  EXPECT_EQ(run.warnings, c.warnings) << c.source;
}

// Operators, equality and ordering.
const CodeWarningsCase kOperators[] = {
    {"#(7 / 2)", "3.5"},
    {"#(9223372036854775807 + 1)", "error: 1:3: value is too large"},
    {"#(1 + \"a\")", "error: 1:3: cannot add integer and string"},
    {"#(1pt < 1em)", "error: 1:3: cannot compare 1pt with 1em"},
    {"#(1 / 0)", "error: 1:3: cannot divide by zero"},
    {"#(1 == 1.0)", "true"},
    {"#(float.nan == float.nan)", "false"},
    {"#(float.nan < 1)", "error: 1:3: cannot compare float.nan with 1.0"},
    {"#repr(float.nan * 1pt)", "0pt"},
    {"#(\"x\" * 100000000000)", "error: 1:3: cannot repeat this string 100000000000 times"},
    {"#((1,) * 100000000000)", "error: 1:3: cannot repeat this array 100000000000 times"},
    {"#(\"ab\" in \"cabd\")", "true"},
    {"#repr(180deg.rad()) #repr((calc.pi * 1rad).deg()) #45deg.deg(1)", "error: 1:62: unexpected argument"},
    {"#repr(180deg.rad()) #repr((calc.pi * 1rad).deg())", "3.141592653589793 180.0"},
};
// The last two rows share their start: in the first of them the stray argument sits at column 62,
// and its error replaces the text of the two calls before it. An integer compared with a float is
// shown converted, hence the 1.0 in the message for `float.nan < 1`.
INSTANTIATE_TEST_SUITE_P(Operators, ValuesMarkupTest, ::testing::ValuesIn(kOperators));

// Strings, regular expressions and text forms of numbers.
const CodeWarningsCase kStrings[] = {
    {"#\"abcdef\".slice(-3, count: 2)", "de"},
    {"#repr(str(-5))", "\"\u22125\""},
    {"#str(255, base: 16)", "ff"},
    {"#\"\U0001F1E9\U0001F1EA\".len() #\"\U0001F1E9\U0001F1EA\".clusters().len()", "8 1"},
    {"#\"abc\".replace(regex(\"x*\"), \"-\")", "-a-b-c-"},
    {"#\"abc\".at(5)", "error: 1:2: no default value was specified and string index out of bounds (index: 5, len: 3)"},
    {"#repr(\"a1b22\".matches(regex(\"\\d+\")).map(m => m.text))", "(\"1\", \"22\")"},
    {"#\"2024-03\".match(regex(\"(?<y>\\d+)-(\\d+)\")).captures.at(0)", "2024"},
    {"#\" a\".trim(at: \"start\")", "error: 1:16: expected alignment, found string"},
    {"#str(1.5)", "1.5"},
    {"#str(-float.inf)", "\u2212\u221E"},
    {"#repr(-float.inf)", "-float.inf"},
};
// `slice(-3, count: 2)` counts from the end: in the six bytes of `abcdef` it starts at 3 and takes
// `de`. `len` counts UTF-8 bytes, so two code points of four bytes give 8 while forming one
// cluster. `x*` matches the empty string at four places in `abc`. Negative numbers in text carry
// U+2212, but the repr of negative infinity keeps the ASCII hyphen.
INSTANTIATE_TEST_SUITE_P(Strings, ValuesMarkupTest, ::testing::ValuesIn(kStrings));

// Date-times, durations and decimals.
const CodeWarningsCase kTimeValues[] = {
    {"#datetime(year: 2023, month: 2, day: 29)", "error: 1:2: date is invalid"},
    {"#repr(decimal(1.1))", "decimal(\"1.1\")",
     {"warning: 1:15: creating a decimal using imprecise float literal (hint: use a string in the decimal "
      "constructor to avoid loss of precision: `decimal(\"1.1\")`)"}},
    {"#repr(decimal(\"1.10\") + decimal(2))", "decimal(\"3.10\")"},
    {"#datetime(year: 2024, month: 3, day: 1).display(\"[day]/[month]/[year]\")", "01/03/2024"},
    {"#repr(duration(hours: 1) + duration(minutes: 30))", "duration(hours: 1, minutes: 30)"},
    {"#datetime(hour: 24, minute: 0, second: 0)", "error: 1:2: time is invalid"},
    {"#datetime(month: 1, day: 1)", "error: 1:2: date is incomplete"},
    {"#datetime(year: 2024, month: 1, day: 1).display(\"[hour]\")",
     "error: 1:2: failed to format datetime (insufficient information)"},
    {"#repr(duration(days: 1).weeks()) #repr(duration())", "0.14285714285714285 duration()"},
};
// 2023 is no leap year, so 29 February is refused. A decimal sum keeps its fraction digits: 1.10 +
// 2 gives 3.10, not 3.1. The float literal row yields both a value and a warning. One day is 1/7
// of a week, the long fraction in the last row.
INSTANTIATE_TEST_SUITE_P(Time, ValuesMarkupTest, ::testing::ValuesIn(kTimeValues));

// The calc module.
const CodeWarningsCase kCalcValues[] = {
    {"#calc.fact(21)", "error: 1:2: the result is too large"},
    {"#calc.div-euclid(-7, 2) #calc.rem-euclid(-7, 2) #calc.rem(-7, 2)", "\u22124 1 \u22121"},
    {"#calc.quo(-7, 2) #calc.quo(-7.0, 2)", "\u22123 \u22124"},
    {"#repr(calc.div-euclid(7.5, 2))", "3.0"},
    {"#calc.rem(decimal(\"1\"), 0.0)", "error: 1:25: divisor must not be zero"},
    {"#repr(calc.rem(decimal(\"7.5\"), 2))", "decimal(\"1.5\")"},
    {"#repr(calc.rem-euclid(decimal(\"-7.5\"), 2))", "decimal(\"0.5\")"},
    {"#repr(calc.div-euclid(decimal(\"-7.5\"), 2))", "decimal(\"-4\")"},
    {"#calc.quo(decimal(\"-7.5\"), 2)", "\u22124"},
    {"#calc.rem(decimal(\"1\"), 2.0)",
     "error: 1:2: cannot apply this operation to a decimal and a float (hint: if loss of precision is "
     "acceptable, explicitly cast the decimal to a float with `float(value)`)"},
    {"#calc.pow(2, 63)", "error: 1:2: the result is too large"},
    {"#calc.pow(2, 62)", "4611686018427387904"},
    {"#calc.pow(0.0, 0)", "error: 1:2: zero to the power of zero is undefined"},
    {"#repr(calc.pow(0, -1))", "float.inf"},
    {"#repr(calc.pow(decimal(\"1.5\"), 2))", "decimal(\"2.25\")"},
    {"#calc.pow(decimal(\"2.5\"), 2.0)",
     "error: 1:2: cannot apply this operation to a decimal and a float (hint: if loss of precision is "
     "acceptable, explicitly cast the decimal to a float with `float(value)`)"},
    {"#calc.pow(2, 4294967296)", "error: 1:14: exponent is too large"},
    {"#repr(calc.exp(1000))", "float.inf"},
    {"#calc.exp(float.nan)", "error: 1:11: exponent may not be infinite, subnormal, or NaN"},
    {"#calc.ln(0)", "error: 1:10: value must be strictly positive"},
    {"#calc.log(8, base: 1)", "error: 1:2: the result is not a real number"},
    {"#calc.ceil(1e19)", "error: 1:2: the result is too large"},
    {"#calc.floor(float.nan) #calc.trunc(decimal(\"-3.7\"))", "0 \u22123"},
    {"#calc.round(3333, digits: -2) #calc.round(-48953, digits: -3)", "3300 \u221249000"},
    {"#repr(calc.round(decimal(\"-6.5\")))", "decimal(\"-7\")"},
    {"#repr(calc.root(-27.0, 3)) #repr(calc.root(16, -2))", "-3.0 0.25"},
    {"#calc.root(-16.0, 2)", "error: 1:19: negative numbers do not have a real nth root when n is even"},
    {"#calc.root(16.0, 0)", "error: 1:18: cannot take the 0th root of a number"},
    {"#repr(calc.norm()) #repr(calc.norm(p: float.inf, 1, -3))", "0.0 3.0"},
    {"#calc.norm(p: 0, 1)", "error: 1:15: p must be greater than zero"},
    {"#calc.clamp(5, 6, 10)", "6"},
    {"#calc.clamp(5, 10, 6)", "error: 1:20: max must be greater than or equal to min"},
    {"#calc.clamp(1.0, float.nan, 2.0)", "error: 1:29: max must be greater than or equal to min"},
    {"#repr(calc.clamp(decimal(\"5.45\"), 2, decimal(\"45.9\")))", "decimal(\"5.45\")"},
    {"#repr(calc.max(1, 1.0))", "1"},
    {"#calc.max(1, \"a\")", "error: 1:14: cannot compare string and integer"},
    {"#calc.pow(2, 3, 4)", "error: 1:17: unexpected argument"},
};
// The division rows pin the rounding: for -7 and 2, div-euclid gives -4 and rem-euclid 1, rem
// gives -1, and quo gives -3 for integers but -4 for -7.0. Others sit on the edge of signed 64-bit
// integers: 2 to the 62nd fits, 2 to the 63rd and 21! do not. In `max(1, 1.0)` the two are equal
// and the integer given first comes back.
INSTANTIATE_TEST_SUITE_P(Calc, ValuesMarkupTest, ::testing::ValuesIn(kCalcValues));

// Integers, bytes and data.
const CodeWarningsCase kData[] = {
    {"#1.bit-lshift(64)", "error: 1:2: the result is too large"},
    {"#(1).to-bytes(size: 1000000000000)", "error: 1:2: bytes are too large"},
    {"#json(bytes(\"[\" * 128 + \"]\" * 128))", "error: 1:7: failed to parse JSON (recursion limit exceeded at line 1 column 128)"},
    {"#json(bytes(\"[1, 2]\")).len()", "2"},
    {"#float.from-bytes(bytes((0, 0, 0, 0, 0, 0, 240, 63))) #repr(array(1.0.to-bytes(size: 4)))", "1 (0, 0, 128, 63)"},
    {"#float.from-bytes(bytes((1, 2, 3)))", "error: 1:2: bytes must have a length of 4 or 8"},
    {"#1.0.to-bytes(size: 2)", "error: 1:2: size must be either 4 or 8"},
    {"#let x = 1; #for i in range(257) { x = (x,) }; #json.encode(x)",
     "error: 1:61: failed to encode value as JSON (maximum nesting depth exceeded)"},
    {"#let x = 1; #for i in range(100000) { x = (a: x) }; #yaml.encode(x)",
     "error: 1:66: failed to encode value as YAML (maximum nesting depth exceeded)"},
    {"#{ let x = 1; for i in range(256) { x = (x,) }; json.encode(x, pretty: false).len() }", "513"},
    {"#{ let x = 1; for i in range(100000) { x = (x,) }; repr(x).contains(\"..\") }", "true"},
    // Content nested 100,000 levels deep: shown, compared, hashed and dropped without
    // recursing once per level.
    {"#{ let x = [a]; for i in range(100000) { x = strong(x) }; repr(x).contains(\"body: ..)\") }", "true"},
    {"#{ let x = [a]; for i in range(100000) { x = [#x b] }; repr(x).contains(\"..\") }", "true"},
    {"#{ let x = [a]; let y = [a]; for i in range(100000) { x = emph(x); y = emph(y) }; let f(v) = 1; "
     "(x == y, f(x)) }",
     "(true, 1)"},
};
// Writing JSON takes 256 nested arrays and refuses 257; at 256 the text is 256 opening brackets,
// one digit and 256 closing ones, 513 in all. Reading stops earlier, at the 128th bracket. In the
// repr rows `..` stands for the part left out, so they look for it and not for the whole text.
INSTANTIATE_TEST_SUITE_P(Data, ValuesMarkupTest, ::testing::ValuesIn(kData));

}  // namespace
}  // namespace setmark::test
