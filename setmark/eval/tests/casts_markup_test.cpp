// Casts, layout values, counters and states, argument lists and the foundations
// functions as a document meets them: each case is a markup file and its plain text
// (or its errors with positions and hints).
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"

namespace setmark::test {
namespace {

// The fixture holds no state, so the tables below share it and each case depends on its own markup
// alone. TestWithParam is what lets one test body run over many tables.
class CastsMarkupTest : public ::testing::TestWithParam<CodeCase> {};

// Each INSTANTIATE_TEST_SUITE_P below runs this body once for every entry of its table. A new case
// needs just a new entry, and a new table needs its own instantiation with a distinct prefix.
TEST_P(CastsMarkupTest, GivesTheTextOrErrors) {
  const CodeCase& c = GetParam();
  // Text and errors arrive in the same result string, so one exact comparison covers both. Errors
  // read `error: line:column: message`, with hints in parentheses after the message and several
  // errors joined by `; `. The markup is streamed out on failure because the generated test name
  // shows just an index.
  EXPECT_EQ(run_markup(c.code, true).result, c.expected) << c.code;
}

// Alignments and directions.
const CodeCase kAlignmentCasts[] = {
    {"#repr(left + top) #repr(top + left)", "left + top left + top"},
    {"#(left + right)", "error: 1:3: cannot add two horizontal alignments"},
    {"#(bottom + (left + top))", "error: 1:3: cannot add a vertical and a 2D alignment"},
    {"#repr((start + top).inv()) #repr(center.inv()) #repr(horizon.inv())", "end + bottom center horizon"},
    {"#repr(end.axis()) #repr((left + top).axis())", "\"horizontal\" none"},
    {"#repr((left + top).x) #repr(left.y)", "left none"},
    {"#(alignment.left == left) #repr(type(center))", "true alignment"},
    {"#repr(rtl.inv()) #repr(ttb.start()) #repr(ltr.end()) #repr(btt.axis())", "ltr top right \"vertical\""},
    {"#(direction.rtl == rtl) #repr(type(ltr))", "true direction"},
};
// A sum prints the horizontal part first, whatever the order written, and a 2D alignment has no
// single axis. Inversion works on each part, and center and horizon are their own inverses. In
// `#(left + right)` column 3 is where the left operand starts, since an operator error is placed
// at the whole expression.
INSTANTIATE_TEST_SUITE_P(Alignments, CastsMarkupTest, ::testing::ValuesIn(kAlignmentCasts));

// Strokes.
const CodeCase kStrokes[] = {
    {"#repr(stroke(2pt)) #repr(stroke()) #repr(stroke(cap: \"round\"))", "2pt 1pt + black (cap: \"round\")"},
    {"#((2pt + red) == (red + 2pt)) #repr((2pt + red).thickness) #repr(type(1pt + red))", "true 2pt stroke"},
    {"#stroke(thickness: 12)",
     "error: 1:20: expected length or auto, found integer (hint: a length needs a unit - did you mean 12pt?)"},
    {"#repr(stroke(dash: \"dotted\").dash) #repr(stroke().paint)", "(array: (\"dot\", 2pt), phase: 0pt) auto"},
    {"#stroke().foo", "error: 1:11: stroke does not contain field \"foo\""},
    {"#stroke((thickness: 1pt, foo: 1))",
     "error: 1:9: unexpected key \"foo\", valid keys are \"paint\", \"thickness\", \"cap\", \"join\", \"dash\", "
     "and \"miter-limit\""},
};
// A stroke with only a thickness prints as that length, one with nothing set prints the default
// `1pt + black`, and other settings print in parentheses. Positions differ by error: the wrong
// thickness is blamed at the value in column 20, the unknown field at its name in column 11, but
// the unknown key at the start of the dictionary in column 9.
INSTANTIATE_TEST_SUITE_P(Strokes, CastsMarkupTest, ::testing::ValuesIn(kStrokes));

// The message without its `error: line:column:` prefix, which the tests that use it put in front.
// Both hints are part of the string, so a change to either wording or to their order breaks those
// tests.
const char* kContextError =
    "can only be used when context is known (hint: try wrapping this in a `context` expression) (hint: the "
    "`context` expression should wrap everything that depends on this function)";

// Counters and states.
const CodeCase kCounterCasts[] = {
    {"#repr(counter(heading)) #repr(counter(\"x\")) #repr(counter(page)) #repr(counter(<a>))",
     "counter(heading) counter(\"x\") counter(page) counter(<a>)"},
    {"#repr(state(\"x\", 0)) #repr(state(\"y\"))", "state(\"x\", 0) state(\"y\", none)"},
    {"#counter(x => 1)", "error: 1:10: expected element"},
    {"#counter(1)", "error: 1:10: expected string, label, function, location, or selector, found integer"},
    {"#counter(\"x\").update(-1)", "error: 1:22: number must be at least zero"},
    {"#(counter(\"a\") == counter(\"a\")) #(counter(\"a\") == counter(\"b\"))", "true false"},
    {"#counter(\"x\").update(\"a\")", "error: 1:22: expected integer, array, or function, found string"},
    {"#counter(\"x\").step(level: 0)", "error: 1:27: number must be positive"},
    {"#repr(counter(\"x\").update((1, 2)))", "counter-update(key: \"x\")"},
};
// A closure passes as a function and is then refused for not being an element, while an integer
// fails the first cast and gets the whole list of accepted kinds. Zero is refused for a step's
// level, which must be positive, whereas an update value has to be at least zero. Counters are
// equal when their keys are, and a printed update shows its key but not its value.
INSTANTIATE_TEST_SUITE_P(Counters, CastsMarkupTest, ::testing::ValuesIn(kCounterCasts));

// A figure's kind: auto, a name, or what denotes an element, a type and a symbol through
// their functions.
const CodeCase kFigureKinds[] = {
    {"#repr(figure(kind: table)[b].kind) #repr(figure(kind: \"x\")[b].kind) #repr(figure(kind: auto)[b].kind)",
     "table \"x\" auto"},
    {"#figure(kind: x => x)[b]", "error: 1:15: expected element"},
    {"#figure(kind: str)[b]", "error: 1:15: expected element"},
    {"#figure(kind: sym.alpha)[b]", "error: 1:15: symbol α is not callable"},
    {"#figure(kind: 1)[b]", "error: 1:15: expected function, string, or auto, found integer"},
};
// Three stages can refuse a kind, each with its own message. The integer matches no accepted kind,
// the alpha symbol cannot become a function, and the closure and `str` become functions that are
// not elements. All of them are blamed at the value in column 15.
INSTANTIATE_TEST_SUITE_P(FigureKinds, CastsMarkupTest, ::testing::ValuesIn(kFigureKinds));

// Both methods read a value that depends on the place in the document, so calling them outside a
// `context` expression has to fail.
TEST(CastsMarkup, ContextMethodsNeedAContext) {
  // The prefix is made a std::string because two character pointers cannot be added. Column 2 is
  // the start of the expression, right after the hash.
  EXPECT_EQ(run_markup("#counter(heading).get()", true).result, std::string("error: 1:2: ") + kContextError);
  EXPECT_EQ(run_markup("#state(\"x\").final()", true).result, std::string("error: 1:2: ") + kContextError);
}

// Foundations functions, closures, arguments and names.
const CodeCase kFoundationCasts[] = {
    {"#let x = 1\n#let f() = { x = 2 }\n#f()",
     "error: 2:14: variables from outside the function are read-only and cannot be modified"},
    {"#panic(1, \"a\")", "error: 1:2: panicked with: 1, \"a\""},
    {"#panic()", "error: 1:2: panicked"},
    {"#assert.eq(1, 2)", "error: 1:2: equality assertion failed: value 1 was not equal to 2"},
    {"#upper(\"straße\") #lower(\"ABC\")", "STRASSE abc"},
    {"#bool(1)", "error: 1:2: type boolean does not have a constructor"},
    {"#let a = 1\n#a-b",
     "error: 2:2: unknown variable: a-b (hint: if you meant to use subtraction, try adding spaces around the "
     "minus sign: `a - b`)"},
    {"#arguments(1, 2, a: 3).at(-1) #arguments(1, 2, a: 3).at(\"a\")", "2 3"},
    {"#arguments(1, 2, a: 3).at(5)", "error: 1:2: arguments do not contain key 5 and no default value was specified"},
    // The sink takes the surplus positionals; the arguments left (the named ones) come first.
    {"#let f(a, ..args) = repr(args)\n#f(0, 1, b: 2, 3)", "arguments(b: 2, 1, 3)"},
    {"#(sys.version == version(0, 13, 1))", "true"},
};
INSTANTIATE_TEST_SUITE_P(Foundations, CastsMarkupTest, ::testing::ValuesIn(kFoundationCasts));

// Parameters that take auto beside the values of one target: auto is always listed last,
// and a value that reaches the target's cast gets the target's own message.
const CodeCase kAutoOrCasts[] = {
    {"#text(number-type: \"bold\")[a]", "error: 1:20: expected \"lining\", \"old-style\", or auto"},
    {"#text(number-type: 1)[a]", "error: 1:20: expected \"lining\", \"old-style\", or auto, found integer"},
    {"#image(bytes(\"x\"), format: \"bmp\")", "error: 1:28: expected \"png\", \"jpg\", \"gif\", dictionary, \"svg\", or auto"},
    {"#heading(level: \"2\")[a]", "error: 1:17: expected integer or auto, found string"},
    {"#scale(x: 2)[a]",
     "error: 1:11: expected ratio, length, or auto, found integer (hint: a length needs a unit - did you mean 2pt?)"},
    {"#outline(indent: 2)", "error: 1:18: expected relative length, function, or auto, found integer"},
    {"#set page(binding: center)", "error: 1:20: must be `left` or `right`"},
    {"#datetime(year: 2020, month: 1, day: 1).display(1)", "error: 1:49: expected string or auto, found integer"},
    {"#datetime(year: 2020, month: 1, day: 1).display(\"[year\")",
     "error: 1:49: missing closing bracket for bracket at index 0"},
    {"#datetime(year: 2020, month: 1, day: 1).display(auto)", "2020-01-01"},
    {"#smartquote(quotes: 5)", "error: 1:21: expected dictionary, array, string, or auto, found integer"},
    {"#text(script: \"abcdef\")[a]", "error: 1:15: expected three or four letter script code (ISO 15924 or 'math')"},
    {"#set text(script: \"ab\")", "error: 1:19: expected three or four letter script code (ISO 15924 or 'math')"},
    {"#text(script: 1)[a]", "error: 1:15: expected string or auto, found integer"},
    {"#set text(script: \"Latn\")\n#set text(script: \"abc\")\n#set text(script: auto)\nok", "ok"},
};
// A string outside the allowed set gets the list alone, while a value of the wrong kind also gets
// `found integer`. The script cases bracket the accepted lengths: two and six letters are refused,
// three and four pass. The last case sets auto after explicit scripts to show that it is accepted
// there as well.
INSTANTIATE_TEST_SUITE_P(AutoOr, CastsMarkupTest, ::testing::ValuesIn(kAutoOrCasts));

// Named parameters with ranges: the range of the field's kind comes before its own.
const CodeCase kNamedRanges[] = {
    {"#datetime(month: 13)", "error: 1:18: month is invalid"},
    {"#datetime(month: 0)", "error: 1:18: month is invalid"},
    {"#datetime(month: 300)", "error: 1:18: number too large"},
    {"#datetime(month: -1)", "error: 1:18: number must be at least zero"},
    {"#datetime(month: \"1\")", "error: 1:18: expected integer, found string"},
    {"#datetime(year: -3000000000)", "error: 1:17: number too large"},
    {"#datetime(day: 300)", "error: 1:16: number too large"},
    {"#range(1, 5, step: 0)", "error: 1:20: number must not be zero"},
    {"#(1.0).to-bytes(size: -1)", "error: 1:23: number must be at least zero"},
    {"#datetime(year: 2020, month: 12, day: 1).display()", "2020-12-01"},
};
// Month 13 fits the integer range and fails as a month, while 300 already fails the range and
// never reaches the month check. Zero splits the other way: it passes the lower bound of the range
// and is refused as a month, whereas -1 stops at the bound. The last case shows that the day is
// padded to two digits.
INSTANTIATE_TEST_SUITE_P(NamedRanges, CastsMarkupTest, ::testing::ValuesIn(kNamedRanges));

// Required positional parameters: a refused value is blamed at the value, not the call.
const CodeCase kRequiredPositional[] = {
    {"#float(none)", "error: 1:8: expected float, boolean, integer, decimal, ratio, or string, found none"},
    {"#float(\"x\")", "error: 1:8: invalid float: x"},
    {"#repr(float(true)) #repr(float(50%)) #repr(float(\"\u22121.5\")) #repr(float(2))", "1.0 0.5 -1.5 2.0"},
    {"#int(none)", "error: 1:6: expected integer, boolean, float, decimal, or string, found none"},
    {"#calc.root(8, index: 3)", "error: 1:15: the argument `index` is positional (hint: try removing `index:`)"},
    {"#calc.root(8, 3.0)", "error: 1:15: expected integer, found float"},
    {"#assert(\"x\")", "error: 1:9: expected boolean, found string"},
    {"#cmyk(10%, 10%, 10%)", "error: 1:2: missing argument: key/black component"},
};
// A missing argument has no value to blame, so the `cmyk` case points at the call in column 2. The
// string passed to `float` holds the Unicode minus sign U+2212, which must parse like a hyphen.
// `3.0` is refused as an integer even though it has no fraction, and a positional argument given
// by name is blamed at that name.
INSTANTIATE_TEST_SUITE_P(RequiredPositional, CastsMarkupTest, ::testing::ValuesIn(kRequiredPositional));

// Variadic positional parameters: every refused value is reported, in argument order.
const CodeCase kVariadic[] = {
    {"#numbering(\"1\", -1, \"x\")",
     "error: 1:17: number must be at least zero; error: 1:21: expected integer, found string"},
    {"#numbering(\"1.a\", 2, 3, ..(x: 1))", "error: 1:25: unexpected argument: x"},
    {"#numbering(\"1.a\", 2, 3)", "2.c"},
    {"#calc.norm(1, \"x\", 2.0, none)", "error: 1:15: expected float, found string; error: 1:25: expected float, found none"},
    {"#version(1, (2, -1), \"x\")",
     "error: 1:13: number must be at least zero; error: 1:22: expected integer or array, found string"},
};
// Accepted values between refused ones add nothing to the report: in the `calc.norm` case, 1 and
// 2.0 pass and just the string and none are listed. An error inside an array argument is placed at
// the array, column 13, not at the item. A name that comes from a spread is blamed at the spread.
// In `2.c` the letter counts from a, so 3 gives c.
INSTANTIATE_TEST_SUITE_P(Variadic, CastsMarkupTest, ::testing::ValuesIn(kVariadic));

// Settings whose items are cast as they are given.
const CodeCase kSettingCasts[] = {
    // A cancel line's angle takes what a function is made of: a callable symbol, a type.
    {"#repr(math.cancel([x], angle: sym.arrow).angle) #repr(math.cancel([x], angle: int).angle) "
     "#repr(math.cancel([x], angle: 30deg).angle)",
     "arrow int 30deg"},
    {"#math.cancel([x], angle: sym.alpha)", "error: 1:26: symbol α is not callable"},
    {"#math.cancel([x], angle: 1pt)", "error: 1:26: expected angle, function, or auto, found length"},
    // Every syntax source is a path or bytes.
    {"#raw(\"x\", syntaxes: (1,))", "error: 1:21: expected string or bytes, found integer"},
    {"#raw(\"x\", syntaxes: (sym.alpha,))", "error: 1:21: file not found (searched at /α)"},
};
// The alpha symbol is refused as an angle because it is not callable, yet as a syntax it is taken
// as text. There it becomes the path `/α`, so the error is a failed file lookup and not a cast
// error. A wrong item is blamed at the whole array in column 21.
INSTANTIATE_TEST_SUITE_P(Settings, CastsMarkupTest, ::testing::ValuesIn(kSettingCasts));

// Arrays of pairs made into dictionaries.
const CodeCase kToDict[] = {
    {"#repr(((\"a\", 1), (\"b\", 2)).to-dict())", "(a: 1, b: 2)"},
    {"#repr(((\"a\", 1), (\"a\", 2)).to-dict())", "(a: 2)"},
    {"#repr(().to-dict())", "(:)"},
    // A symbol stands for the text of its character, as wherever a string is taken.
    {"#repr(((sym.alpha, 1),).to-dict())", "(α: 1)"},
    {"#((\"a\", 1, 3),).to-dict()", "error: 1:2: expected pairs of length 2, found length 3"},
    {"#(5,).to-dict()", "error: 1:2: expected (str, any) pairs, found integer"},
    {"#((1, \"a\"),).to-dict()", "error: 1:2: expected key of type str, found integer"},
};
// With a repeated key the later pair wins, and an empty array gives an empty dictionary. The three
// errors cover an item that is no pair at all, an array of the wrong length and a key that is not
// a string. They point at the start of the expression, not at the item. The comma after a single
// pair is needed, as without it the parentheses only group.
INSTANTIATE_TEST_SUITE_P(ToDict, CastsMarkupTest, ::testing::ValuesIn(kToDict));

}  // namespace
}  // namespace setmark::test
