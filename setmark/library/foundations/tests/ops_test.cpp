/*
 * Runs the operators over script values and compares the printed outcome, a repr or an error text,
 * with an expected string. Each table row names an operation, which apply_op turns into the
 * matching library call; run_cases prints the result and adds the row's label when a comparison
 * fails. Those tables do not look at warnings, so deprecated pairings are checked separately with
 * a RecordingSink that keeps messages and hints. Unary operators are tested on their own, since a
 * row carries two operands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "helpers.hpp"
#include "library/foundations/regex.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

// A new enumerator also needs a case in apply_op, or its rows would yield none.
enum class Op { Add, Sub, Mul, Div, And, Or, Eq, Neq, Lt, Le, Gt, Ge, In, NotIn, Join };

// The sink goes to the operations that can meet a string next to a type: addition, joining,
// equality and containment. Arithmetic other than addition, logic and ordering take just the
// operands.
ValueResult apply_op(Op op, ScriptValue a, ScriptValue b, DeprecationSink& sink) {
  switch (op) {
    case Op::Add: return add_values(a, b, sink);
    case Op::Sub: return sub_values(a, b);
    case Op::Mul: return mul_values(a, b);
    case Op::Div: return div_values(a, b);
    case Op::And: return and_values(a, b);
    case Op::Or: return or_values(a, b);
    case Op::Eq: return eq_values_to_value(a, b, sink);
    case Op::Neq: return neq_values_to_value(a, b, sink);
    case Op::Lt: return lt_values(a, b);
    case Op::Le: return le_values(a, b);
    case Op::Gt: return gt_values(a, b);
    case Op::Ge: return ge_values(a, b);
    case Op::In: return in_values(a, b, sink);
    case Op::NotIn: return not_in_values(a, b, sink);
    case Op::Join: return join_values(a, b, sink);
  }
  // Reached when op matches none of the cases above; it gives the function a return value on that
  // path too.
  return ScriptValue::none();
}

// Operands convert implicitly to ScriptValue, so a row can write 7, 1.5, true or "a" directly.
// Values without such a literal, such as lengths, decimals and dates, come from helpers.
struct Case {
  const char* what;
  Op op;
  ScriptValue a, b;
  std::string expected;  // repr of the result, or "error: " + message
};

void run_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    // A fresh sink for each row, so that no state passes from one row to the next.
    SilentSink sink;
    EXPECT_EQ(show(apply_op(c.op, c.a, c.b, sink)), c.expected) << c.what;
  }
}

// The ends of the int64 range: one step past either of them has to be an error instead of wrapping
// round.
const ScriptValue kMax = ScriptValue(std::int64_t(INT64_MAX));
const ScriptValue kMin = ScriptValue(std::int64_t(INT64_MIN));
// NaN differs from itself, so rows using it compare the printed text and never the value.
const ScriptValue kNaN = ScriptValue(std::nan(""));

// Dividing integers gives a float, so 7 / 2 is 3.5. None is neutral in addition but not in
// subtraction. A zero divisor is reported before a type mismatch, which is why "a" / 0 complains
// about zero. Lengths divide only when both use one and the same unit: 2em / 1em is 2.0, while 1pt
// + 1em over 1pt is an error. The helpers take absolute lengths in raw units, 127 of them to a
// point.
TEST(Arithmetic, Table) {
  // Some results lose information on purpose of their type: a date plus 36 hours lands on noon of
  // the next day but keeps just the day, and 23:00 plus two hours wraps to 01:00. NaN times a
  // length gives 0pt, though NaN times a float stays NaN. Repeats are refused by resulting size,
  // so 2^28 + 1 copies of a single byte already fail. The decimal operand is 2^96 - 1, the largest
  // the type holds, so doubling it overflows.
  run_cases({
      {"7 / 2", Op::Div, 7, 2, "3.5"},
      {"1 / 2", Op::Div, 1, 2, "0.5"},
      {"max + 1", Op::Add, kMax, 1, "error: value is too large"},
      {"-max - 2", Op::Sub, ScriptValue(std::int64_t(-INT64_MAX)), 2, "error: value is too large"},
      {"2^62 * 2", Op::Mul, ScriptValue(std::int64_t(1) << 62), 2, "error: value is too large"},
      {"1 + a", Op::Add, 1, "a", "error: cannot add integer and string"},
      {"none + true", Op::Add, ScriptValue::none(), true, "true"},
      {"none + none", Op::Add, ScriptValue::none(), ScriptValue::none(), "none"},
      {"none - 1", Op::Sub, ScriptValue::none(), 1, "error: cannot subtract integer from none"},
      {"1 - str", Op::Sub, 1, "a", "error: cannot subtract string from integer"},
      {"1 + 1.5", Op::Add, 1, 1.5, "2.5"},
      {"1pt + 2pt", Op::Add, pt_value(1), pt_value(2), "3pt"},
      {"1pt + 50%", Op::Add, pt_value(1), ratio_value(0.5), "50% + 1pt"},
      {"50% + 1pt + 1em", Op::Add, relative_value(0.5, 127, 0), em_value(1), "50% + 1pt + 1em"},
      {"1pt - 50%", Op::Sub, pt_value(1), ratio_value(0.5), "-50% + 1pt"},
      {"div zero int", Op::Div, 1, 0, "error: cannot divide by zero"},
      {"div zero float", Op::Div, 1, 0.0, "error: cannot divide by zero"},
      {"div zero length", Op::Div, 1, pt_value(0), "error: cannot divide by zero"},
      {"div zero decimal", Op::Div, 1, dec("0"), "error: cannot divide by zero"},
      {"str / 0", Op::Div, "a", 0, "error: cannot divide by zero"},
      {"1.0 / nan", Op::Div, 1.0, kNaN, "float.nan"},
      {"1pt / 2pt", Op::Div, pt_value(1), pt_value(2), "0.5"},
      {"2em / 1em", Op::Div, em_value(2), em_value(1), "2.0"},
      {"(1pt+1em) / 1pt", Op::Div, length_value(127, 1), pt_value(1),
       "error: cannot divide these two lengths"},
      {"(50%+1pt) / 50%", Op::Div, relative_value(0.5, 127, 0), ratio_value(0.5),
       "error: cannot divide relative length by ratio"},
      {"rel / rel", Op::Div, relative_value(0.5, 127, 0), relative_value(0.5, 0, 0),
       "error: cannot divide these two relative lengths"},
      {"2 * 50%", Op::Mul, 2, ratio_value(0.5), "100%"},
      {"50% * 2pt", Op::Mul, ratio_value(0.5), pt_value(2), "1pt"},
      {"nan * 1pt", Op::Mul, kNaN, pt_value(1), "0pt"},
      {"nan * 1.0", Op::Mul, kNaN, 1.0, "float.nan"},
      {"ab * 3", Op::Mul, "ab", 3, "\"ababab\""},
      {"3 * ab", Op::Mul, 3, "ab", "\"ababab\""},
      {"ab * -1", Op::Mul, "ab", -1, "error: number must be at least zero"},
      {"ab * 0", Op::Mul, "ab", 0, "\"\""},
      {"array * 0", Op::Mul, array_value({1}), 0, "()"},
      {"array * 2", Op::Mul, array_value({1}), 2, "(1, 1)"},
      {"huge repeat", Op::Mul, "x", ScriptValue(std::int64_t(100000000000)),
       "error: cannot repeat this string 100000000000 times"},
      {"repeat past the cap", Op::Mul, "x", ScriptValue((std::int64_t(1) << 28) + 1),
       "error: cannot repeat this string 268435457 times"},
      {"huge array repeat", Op::Mul, array_value({1}), ScriptValue(std::int64_t(1) << 40),
       "error: cannot repeat this array 1099511627776 times"},
      {"dec + int", Op::Add, dec("1.5"), 1, "decimal(\"2.5\")"},
      {"dec / 3", Op::Div, dec("1"), 3, "decimal(\"0.3333333333333333333333333333\")"},
      {"dec overflow", Op::Mul, dec("79228162514264337593543950335"), 2,
       "error: value is too large"},
      {"array + array", Op::Add, array_value({1}), array_value({2}), "(1, 2)"},
      {"bytes + bytes", Op::Add, ScriptValue(Bytes("a")), ScriptValue(Bytes("b")), "<bytes>"},
      {"date + 36h", Op::Add, date(2024, 3, 1), hours(36),
       "datetime(year: 2024, month: 3, day: 2)"},
      {"23:00 + 2h", Op::Add, time_of_day(23, 0, 0), hours(2),
       "datetime(hour: 1, minute: 0, second: 0)"},
      {"date - time", Op::Sub, date(2024, 3, 1), time_of_day(1, 0, 0),
       "error: cannot subtract time from date"},
      {"date - date", Op::Sub, date(2024, 3, 2), date(2024, 3, 1), "duration(days: 1)"},
      {"dur * 1.5", Op::Mul, hours(1), 1.5, "duration(hours: 1, minutes: 30)"},
      {"dur / dur", Op::Div, hours(3), hours(2), "1.5"},
      {"fr + fr", Op::Add, fraction_value(1), fraction_value(2), "3fr"},
      {"angle / angle", Op::Div, angle_value(1), angle_value(2), "0.5"},
      {"int * str mul", Op::Mul, "a", "b", "error: cannot multiply string with string"},
      {"div names", Op::Div, "a", 2, "error: cannot divide string by integer"},
  });
}

// Both signs are checked for wording as well as value, because the error text depends on the
// operand: the minus message says "unary" for a datetime but not for a string.
TEST(Arithmetic, Unary) {
  struct U {
    ScriptValue v;
    bool neg;
    std::string expected;
  };
  // Negating the smallest integer needs 2^63, one more than int64 can hold. The decimal keeps its
  // trailing zero, so 1.50 becomes -1.50 and not -1.5.
  const U cases[] = {
      {"a", false, "error: cannot apply unary '+' to string"},
      {ScriptValue::none(), false, "error: cannot apply '+' to none"},
      {date(2024, 1, 1), true, "error: cannot apply unary '-' to datetime"},
      {"a", true, "error: cannot apply '-' to string"},
      {kMin, true, "error: value is too large"},
      {pt_value(2), true, "-2pt"},
      {dec("1.50"), true, "decimal(\"-1.50\")"},
      {relative_value(0.5, 127, 0), false, "50% + 1pt"},
  };
  // The expected text doubles as the failure label, since these rows have no name.
  for (const auto& c : cases)
    EXPECT_EQ(show(c.neg ? neg_value(c.v) : pos_value(c.v)), c.expected) << c.expected;
}

// The addition still works and appends the type's name, "integer", to the string; the warning
// comes on top of the result.
TEST(Arithmetic, StringAndTypeDeprecation) {
  RecordingSink sink;
  auto r = add_values("x", type_value(ValueKind::Int), sink);
  EXPECT_EQ(show(r), "\"xinteger\"");
  // Has to be an assertion that stops the test, because the lines below index the first message
  // and its hints.
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], "adding strings and types is deprecated");
  EXPECT_EQ(sink.hints[0], std::vector<std::string>{"convert the type to a string with `str` first"});
}

// Equality accepts pairs that ordering refuses: 1pt == 1em is false, but 1pt < 1em is an error. A
// ratio compares with a relative length only if the length part is zero. Versions fill missing
// parts with zero, so 1.2 equals 1.2.0, whereas the array (1, 2) is less than (1, 2, 0).
TEST(Logic, Table) {
  // Arrays are ordered by their first differing pair, so (1, "a") < (1, 2) gets past the equal
  // ones and then fails on string against integer. NaN is unequal to itself inside arrays too, and
  // ordering it is an error. Floats are compared without tolerance, so 0.1 + 0.2 is not 0.3. The
  // operands of "and" are both type-checked, even when the first is true.
  run_cases({
      {"true and 5", Op::And, true, 5, "error: cannot apply 'and' to boolean and integer"},
      {"true or false", Op::Or, true, false, "true"},
      {"1 == 1.0", Op::Eq, 1, 1.0, "true"},
      {"0.1 + 0.2 == 0.3", Op::Eq, 0.1 + 0.2, 0.3, "false"},
      {"nan == nan", Op::Eq, kNaN, kNaN, "false"},
      {"(nan,) == (nan,)", Op::Eq, array_value({kNaN}), array_value({kNaN}), "false"},
      {"1 == \"1\"", Op::Eq, 1, "1", "false"},
      {"1 < \"1\"", Op::Lt, 1, "1", "error: cannot compare integer and string"},
      {"none < none", Op::Lt, ScriptValue::none(), ScriptValue::none(),
       "error: cannot compare none and none"},
      {"gradient == itself", Op::Eq, ScriptValue(Gradient{}), ScriptValue(Gradient{}), "false"},
      {"tiling == itself", Op::Eq, ScriptValue(Tiling{}), ScriptValue(Tiling{}), "true"},
      {"1.2 == 1.2.0", Op::Eq, version_value({1, 2}), version_value({1, 2, 0}), "true"},
      {"1.2 < 1.2.1", Op::Lt, version_value({1, 2}), version_value({1, 2, 1}), "true"},
      {"a < b", Op::Lt, "a", "b", "true"},
      {"a < ab", Op::Lt, "a", "ab", "true"},
      {"B < a", Op::Lt, "B", "a", "true"},
      {"1pt < 2pt", Op::Lt, pt_value(1), pt_value(2), "true"},
      {"1em < 2em", Op::Lt, em_value(1), em_value(2), "true"},
      {"1pt < 1em", Op::Lt, pt_value(1), em_value(1), "error: cannot compare 1pt with 1em"},
      {"1pt == 1em", Op::Eq, pt_value(1), em_value(1), "false"},
      {"1pt < 50% + 1pt", Op::Lt, pt_value(1), relative_value(0.5, 127, 0),
       "error: cannot compare length and relative length"},
      {"50% == 50% + 0pt", Op::Eq, ratio_value(0.5), relative_value(0.5, 0, 0), "true"},
      {"50% < 60% + 0pt", Op::Lt, ratio_value(0.5), relative_value(0.6, 0, 0), "true"},
      {"50% < 60% + 1pt", Op::Lt, ratio_value(0.5), relative_value(0.6, 127, 0),
       "error: cannot compare ratio and relative length"},
      {"(1,2) < (1,3)", Op::Lt, array_value({1, 2}), array_value({1, 3}), "true"},
      {"(1,2) < (1,2,0)", Op::Lt, array_value({1, 2}), array_value({1, 2, 0}), "true"},
      {"(1,a) < (1,2)", Op::Lt, array_value({1, "a"}), array_value({1, 2}),
       "error: cannot compare string and integer"},
      {"date < time", Op::Lt, date(2024, 1, 1), time_of_day(1, 0, 0),
       "error: cannot compare date and time"},
      {"date < date", Op::Lt, date(2023, 12, 31), date(2024, 1, 1), "true"},
      {"nan < 1", Op::Lt, kNaN, 1, "error: cannot compare float.nan with 1.0"},
      {"1.5 == 1.50", Op::Eq, dec("1.5"), dec("1.50"), "true"},
      {"dec < int", Op::Lt, dec("1.5"), 2, "true"},
      {"2 >= 2", Op::Ge, 2, 2, "true"},
      {"dict order", Op::Eq, [] {
         // The two dictionaries hold the same entries inserted in opposite order, and equality has
         // to ignore that order.
         Dictionary a;
         a.insert("x", 1);
         a.insert("y", 2);
         return ScriptValue(a);
       }(),
       [] {
         Dictionary b;
         b.insert("y", 2);
         b.insert("x", 1);
         return ScriptValue(b);
       }(),
       "true"},
      {"bytes by content", Op::Eq, ScriptValue(Bytes("ab")), ScriptValue(Bytes("ab")), "true"},
  });
  // Checked outside the table because it takes a single operand.
  EXPECT_EQ(show(not_value(1)), "error: cannot apply 'not' to integer");
}

// A string equals a type if it spells the type's name. The warning depends on the string naming
// some type, not on the outcome: "string" differs from the integer type but warns, and "foo" names
// no type and stays silent.
TEST(Logic, StringTypeComparison) {
  struct C {
    const char* text;
    bool equal;
    bool warns;
  };
  const C cases[] = {{"integer", true, true}, {"foo", false, false}, {"string", false, true}};
  for (const auto& c : cases) {
    RecordingSink sink;
    EXPECT_EQ(values_equal(ScriptValue(c.text), type_value(ValueKind::Int), sink), c.equal);
    EXPECT_EQ(sink.messages.size(), c.warns ? 1u : 0u) << c.text;
  }
  // Inside arrays the same pair still counts as equal, but no warning is given.
  RecordingSink sink;
  EXPECT_TRUE(values_equal(array_value({"integer"}), array_value({type_value(ValueKind::Int)}), sink));
  EXPECT_TRUE(sink.messages.empty());
}

// What "in" means depends on the right side: substring for strings, key for dictionaries, equal
// element for arrays. Since elements are matched by value equality, 1 is found in (1.0, 2).
TEST(Containment, Table) {
  Dictionary d;
  d.insert("a", 1);
  // Against a string the regex is searched for, so \d is in "a1". Against an array it is an
  // ordinary element, and the second regex compiled from the same pattern has to compare equal to
  // it.
  ScriptValue digits = regex_value(*compile_regex("\\d"));
  run_cases({
      {"empty in any", Op::In, "", "abc", "true"},
      {"b in abc", Op::In, "b", "abc", "true"},
      {"x in empty", Op::In, "x", "", "false"},
      {"a in dict", Op::In, "a", ScriptValue(d), "true"},
      {"1 in dict", Op::In, 1, ScriptValue(d), "error: cannot apply 'in' to integer and dictionary"},
      {"1 in 123", Op::In, 1, "123", "error: cannot apply 'in' to integer and string"},
      {"1 in (1.0, 2)", Op::In, 1, array_value({1.0, 2}), "true"},
      {"none in (none,)", Op::In, ScriptValue::none(), array_value({ScriptValue::none()}), "true"},
      {"x in ()", Op::In, 1, array_value({}), "false"},
      {"regex in a1", Op::In, digits, "a1", "true"},
      {"regex in ab", Op::In, digits, "ab", "false"},
      {"regex in dict", Op::In, digits, ScriptValue(d), "error: cannot apply 'in' to regex and dictionary"},
      {"regex in array", Op::In, digits, array_value({regex_value(*compile_regex("\\d"))}), "true"},
      {"1 not in (2,3)", Op::NotIn, 1, array_value({2, 3}), "true"},
      {"1 not in 5", Op::NotIn, 1, 5, "error: cannot apply 'not in' to integer and integer"},
  });
  // The type's name is looked up as text, and the warning speaks of containment.
  RecordingSink sink;
  EXPECT_EQ(show(in_values(type_value(ValueKind::Int), "integer", sink)), "true");
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], "checking whether a type is contained in a string is deprecated");
  // A second sink keeps the counts apart. Here the warning is the one for comparing, because the
  // type is tested against each element for equality.
  RecordingSink arr_sink;
  EXPECT_EQ(show(in_values(type_value(ValueKind::Int), array_value({"integer"}), arr_sink)), "true");
  ASSERT_EQ(arr_sink.messages.size(), 1u);
  EXPECT_EQ(arr_sink.messages[0], "comparing strings with types is deprecated");
}

// Joining is narrower than adding: two integers cannot be joined, though they can be added. None
// is neutral here as well, so joining it with 5 gives 5.
TEST(Joining, Table) {
  run_cases({
      {"none join", Op::Join, ScriptValue::none(), 5, "5"},
      {"1 join 2", Op::Join, 1, 2, "error: cannot join integer with integer"},
      {"strings", Op::Join, "a", "b", "\"ab\""},
      {"arrays", Op::Join, array_value({1}), array_value({2}), "(1, 2)"},
  });
  RecordingSink sink;
  // Same text as adding a string and a type gives, but the message has to name joining.
  EXPECT_EQ(show(join_values("x", type_value(ValueKind::Int), sink)), "\"xinteger\"");
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], "joining strings and types is deprecated");
}

}  // namespace
