// Casts, layout values, counters and states, argument lists and the foundations
// functions as a document meets them: each case is a markup file and its plain text
// (or its errors with positions and hints).
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"

namespace setmark::test {
namespace {

class CastsMarkupTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CastsMarkupTest, GivesTheTextOrErrors) {
  const CodeCase& c = GetParam();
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
INSTANTIATE_TEST_SUITE_P(Strokes, CastsMarkupTest, ::testing::ValuesIn(kStrokes));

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
INSTANTIATE_TEST_SUITE_P(FigureKinds, CastsMarkupTest, ::testing::ValuesIn(kFigureKinds));

TEST(CastsMarkup, ContextMethodsNeedAContext) {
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

}  // namespace
}  // namespace setmark::test
