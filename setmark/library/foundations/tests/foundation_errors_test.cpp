// Messages and hints of failing foundation operations.
#include "library/foundations/foundation_errors.hpp"

#include <gtest/gtest.h>

#include "helpers.hpp"

namespace setmark {
namespace {

// Puts the message first and the hints after it, so index 1 is the first hint. Comparing the whole
// list also catches a hint that should not be there.
std::vector<std::string> all(const HintedMessage& m) {
  std::vector<std::string> out{m.message.str()};
  for (const auto& h : m.hints) out.push_back(h.str());
  return out;
}
using V = std::vector<std::string>;

TEST(FoundationErrors, Texts) {
  struct Case {
    // Every got is built while the table is initialized, so an operation that throws fails the
    // test before any row is compared.
    std::string got, want;
  } cases[] = {
      {str_index_out_of_bounds_error(-10, 3), "string index out of bounds (index: -10, len: 3)"},
      {str_index_error(2), "string index 2 is not a character boundary"},
      {str_index_no_default_error(5, 3),
       "no default value was specified and string index out of bounds (index: 5, len: 3)"},
      {bytes_index_error(4, 2), "byte index out of bounds (index: 4, len: 2)"},
      {bytes_index_no_default_error(-3, 2),
       "byte index out of bounds (index: -3, len: 2) and no default value was specified"},
      {args_missing_key_error(Str("x")),
       "arguments do not contain key \"x\" and no default value was specified"},
      {args_missing_key_error(std::int64_t(3)),
       "arguments do not contain key 3 and no default value was specified"},
  };
  // Indices are reported as the caller gave them: -10 on a string of length 3 stays -10 and is not
  // turned into an offset from the end. A missing string key is quoted, an integer key is not.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_EQ(all(decimal_float_mix_error()),
            (V{"cannot apply this operation to a decimal and a float",
               "if loss of precision is acceptable, explicitly cast the decimal to a float with "
               "`float(value)`"}));
  EXPECT_EQ(all(constant_mutation_error("x")), (V{"cannot mutate a constant: x"}));
  EXPECT_EQ(all(citation_isolation_error()),
            (V{"cannot format citation in isolation",
               "check whether this citation is measured without being inserted into the document"}));
}

TEST(FoundationErrors, UnknownVariableHints) {
  // Without a minus sign in the name there is no hint at all.
  EXPECT_EQ(all(unknown_variable_error("ab")), (V{"unknown variable: ab"}));
  EXPECT_EQ(all(unknown_variable_error("a-b")),
            (V{"unknown variable: a-b",
               "if you meant to use subtraction, try adding spaces around the minus sign: `a - b`"}));
  // Every minus sign gets spaces, and the wording changes from "sign" to "signs" when there is
  // more than one.
  EXPECT_EQ(all(unknown_variable_error("a-b-c")),
            (V{"unknown variable: a-b-c",
               "if you meant to use subtraction, try adding spaces around the minus signs: `a - b - c`"}));
}

TEST(FoundationErrors, UnknownMathVariableHints) {
  // The flag selects the kind of advice. When false, a name of several letters gets two hints, one
  // for spacing and one for quoting; when true, a single hint suggests a hash.
  EXPECT_EQ(all(unknown_math_variable_error("xy", false)),
            (V{"unknown variable: xy",
               "if you meant to display multiple letters as is, try adding spaces between each "
               "letter: `x y`",
               "or if you meant to display this as text, try placing it in quotes: `\"xy\"`"}));
  // A literal such as true has its own wording, separate from that for names like rect below.
  EXPECT_EQ(all(unknown_math_variable_error("true", true)),
            (V{"unknown variable: true",
               "if you meant to use a literal, try adding a hash before it: `#true`"}));
  EXPECT_EQ(all(unknown_math_variable_error("rect", true)),
            (V{"unknown variable: rect",
               "`rect` is not available directly in math, try adding a hash before it: `#rect`"}));
  // Letters are split by character and not by byte: the accented letter takes two bytes in UTF-8
  // and must stay in one piece. Only the first hint is compared here.
  EXPECT_EQ(all(unknown_math_variable_error("\u00e9a", false))[1],
            "if you meant to display multiple letters as is, try adding spaces between each "
            "letter: `\u00e9 a`");
}

TEST(FoundationErrors, StringTypeComparisonWarning) {
  testing::RecordingSink sink;
  // The short name "int" gives no warning, while the long names "integer" and "relative length"
  // below each give one.
  string_type_comparison_warning(sink, "int");
  EXPECT_TRUE(sink.messages.empty());
  string_type_comparison_warning(sink, "integer");
  string_type_comparison_warning(sink, "relative length");
  // Has to stop the test on a wrong count, since the checks below read element 0.
  ASSERT_EQ(sink.messages.size(), 2u);
  EXPECT_EQ(sink.messages[0], "comparing strings with types is deprecated");
  // The sink keeps the hints of each warning under the same index as its message.
  EXPECT_EQ(sink.hints[0],
            (V{"compare with the literal type instead",
               "this comparison will always return `false` in future Setmark releases"}));
}

}  // namespace
}  // namespace setmark
