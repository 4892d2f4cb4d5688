// Equality of text-library elements and dynamic values, and the entries of eval, assert,
// panic, the direction methods, the stroke constructor and polygon.regular, as code meets
// them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "eval/tests/helpers.hpp"

namespace setmark::test {
namespace {

// Holds no state of its own. The suites below feed it pairs of code and expected text, and their
// prefixes keep the generated test names apart.
class TextIdentityTest : public ::testing::TestWithParam<CodeCase> {};

// Success and failure come back as the same kind of string, so one comparison covers both. A value
// appears as its repr, which is why a direction reads btt while the string made by repr(btt) reads
// "btt" with its quotes, and a failure appears as its message after "error: ".
TEST_P(TextIdentityTest, Evaluates) { EXPECT_EQ(eval_code(GetParam().code), GetParam().expected); }

// Equality of elements looks at which fields were written, not at what they would resolve to:
// smallcaps(all: false)[a] differs from smallcaps[a], and smartquote(quotes: auto) from
// smartquote(). Written values are compared by content, so two raw elements whose syntaxes come
// from separate bytes calls are equal until one scope changes from source.a to source.b. Strokes
// follow the same rule, as a stroke with a written thickness differs from one with paint alone.
// Values of different types, such as a direction and a stroke, compare as false and raise no
// error.
INSTANTIATE_TEST_SUITE_P(Equality, TextIdentityTest,
                         ::testing::Values(CodeCase("[a] == [a]", "true"), CodeCase("[a] == [A]", "false"),
                                           CodeCase("smallcaps[a] == smallcaps(all: false)[a]", "false"),
                                           CodeCase("smallcaps(all: false)[a] == smallcaps(all: false)[a]", "true"),
                                           CodeCase("smallcaps[a] == smallcaps[b]", "false"),
                                           CodeCase("smartquote() == smartquote(quotes: auto)", "false"),
                                           CodeCase("smartquote(quotes: auto) == smartquote(quotes: auto)", "true"),
                                           CodeCase("smartquote(double: true) == smartquote()", "false"),
                                           CodeCase("math.op(\"x\") == math.op(\"x\")", "true"),
                                           CodeCase("math.op(\"x\") == math.op(\"x\", limits: false)", "false"),
                                           CodeCase("polygon((0pt, 0pt)) == polygon((0pt, 0pt))", "true"),
                                           CodeCase("polygon((0pt, 0pt)) == polygon((0pt, 1pt))", "false"),
                                           CodeCase("path((0pt, 0pt)) == path((0pt, 0pt), closed: false)", "false"),
                                           CodeCase("raw(\"x\", syntaxes: bytes(\"scope: source.a\\ncontexts: {main: []}\")) == raw(\"x\", syntaxes: bytes(\"scope: source.a\\ncontexts: {main: []}\"))", "true"),
                                           CodeCase("raw(\"x\", syntaxes: bytes(\"scope: source.a\\ncontexts: {main: []}\")) == raw(\"x\", syntaxes: bytes(\"scope: source.b\\ncontexts: {main: []}\"))", "false"),
                                           CodeCase("ltr == ltr", "true"), CodeCase("ltr == rtl", "false"),
                                           CodeCase("ltr == stroke(red)", "false"),
                                           CodeCase("stroke(red) == stroke(red)", "true"),
                                           CodeCase("stroke(red) == stroke(paint: red, thickness: 1pt)", "false")));

// A missing argument is reported by its parameter's name, and an unknown named argument is refused
// rather than ignored. A message given to assert.ne replaces the generated sentence but keeps the
// "inequality assertion failed: " prefix. panic joins the repr of its values with commas, and
// without values it drops the colon too. polygon.regular stores one point more than the number of
// vertices asked for: 4 gives a list of 5, and the default call's list of 4 means three. Colours
// are read back as rgb values, so red becomes rgb("#ff4136").
INSTANTIATE_TEST_SUITE_P(Entries, TextIdentityTest,
                         ::testing::Values(CodeCase("eval(\"1 + 2\")", "3"),
                                           CodeCase("eval()", "error: missing argument: source"),
                                           CodeCase("eval(\"1\", foo: 1)", "error: unexpected argument: foo"),
                                           CodeCase("eval(\"x\", scope: (x: 3))", "3"),
                                           CodeCase("eval(\"*a*\", mode: \"markup\")", "strong(body: [a])"),
                                           CodeCase("assert.eq(1)", "error: missing argument: right"),
                                           CodeCase("assert.ne(3, 4)", "none"),
                                           CodeCase("assert.ne(3, 3)", "error: inequality assertion failed: value 3 was equal to 3"),
                                           CodeCase("assert.ne(3, 3, message: \"same\")", "error: inequality assertion failed: same"),
                                           CodeCase("assert.ne(3)", "error: missing argument: right"),
                                           CodeCase("panic()", "error: panicked"),
                                           CodeCase("panic(1, \"a\")", "error: panicked with: 1, \"a\""),
                                           CodeCase("panic(x: 1)", "error: unexpected argument: x"),
                                           CodeCase("rtl.axis()", "\"horizontal\""), CodeCase("btt.axis()", "\"vertical\""),
                                           CodeCase("ttb.inv()", "btt"), CodeCase("rtl.start()", "right"),
                                           CodeCase("ltr.end()", "right"), CodeCase("btt.end()", "top"),
                                           CodeCase("repr(btt)", "\"btt\""),
                                           CodeCase("stroke(paint: red, thickness: 2pt).thickness", "2pt"),
                                           CodeCase("stroke(x: 1)", "error: unexpected argument: x"),
                                           CodeCase("math.op(\"x\", limits: true).limits", "true"),
                                           CodeCase("path((0pt, 0pt), closed: true).closed", "true"),
                                           CodeCase("polygon.regular(size: 2pt, vertices: 4).vertices.len()", "5"),
                                           CodeCase("polygon.regular(fill: red).fill", "rgb(\"#ff4136\")"),
                                           CodeCase("polygon.regular().vertices.len()", "4"),
                                           CodeCase("polygon.regular(vertices: -1)", "error: number must be at least zero"),
                                           CodeCase("polygon.regular(corners: 3)", "error: unexpected argument: corners")));

// Strings, arrays and dictionaries are brought to one form, a dictionary with both keys. A bare
// string or array sets the double pair and leaves single as auto, and a dictionary gets auto for
// the key it omits, which makes (double: "«»") equal to plain "«»". The trailing comma in ("a",)
// is needed to make it an array of one. In ("a", 1) the count of two is right, so the type of the
// second item is what fails. A dictionary is accepted at the top level but not as the value of a
// key, hence the two different lists of expected types.
INSTANTIATE_TEST_SUITE_P(
    CustomQuotes, TextIdentityTest,
    ::testing::Values(
        CodeCase("smartquote(quotes: \"«»\").quotes", "(double: (\"«\", \"»\"), single: auto)"),
        CodeCase("smartquote(quotes: (\"«\", \"»\")).quotes", "(double: (\"«\", \"»\"), single: auto)"),
        CodeCase("smartquote(quotes: (single: \"‹›\", double: auto)).quotes", "(double: auto, single: (\"‹\", \"›\"))"),
        CodeCase("smartquote(quotes: (double: \"«»\")) == smartquote(quotes: \"«»\")", "true"),
        CodeCase("smartquote(quotes: \"«»\") == smartquote(quotes: \"‹›\")", "false"),
        CodeCase("smartquote(quotes: \"abc\")", "error: expected 2 characters, found 3 characters"),
        CodeCase("smartquote(quotes: \"\")", "error: expected 2 characters, found 0 character"),
        CodeCase("smartquote(quotes: (\"a\",))", "error: expected 2 quotes, found 1 quote"),
        CodeCase("smartquote(quotes: (\"a\", 1))", "error: expected string, found integer"),
        CodeCase("smartquote(quotes: (double: 1))", "error: expected array, string, or auto, found integer"),
        CodeCase("smartquote(quotes: (triple: \"ab\"))",
                 "error: unexpected key \"triple\", valid keys are \"double\" and \"single\""),
        CodeCase("smartquote(quotes: 5)", "error: expected dictionary, array, string, or auto, found integer")));

}  // namespace
}  // namespace setmark::test
