// The math module's functions and values as code sees them: the predefined operators,
// dif, the spacings, the delimiter functions, sqrt, the accent functions and the accent
// normalisation, called symbols, delimiter pairs, matrix rows and lr bodies.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"

namespace setmark::test {
namespace {

// An empty fixture that carries the CodeCase parameter; the tables below are each attached to it
// under a separate name.
class MathModuleTest : public ::testing::TestWithParam<CodeCase> {};

// Evaluates a piece of code and compares its printed form with the expected text. A failing
// evaluation is expected as a string that starts with "error: ", so successes and errors share one
// table.
TEST_P(MathModuleTest, EvaluatesToExpected) { EXPECT_EQ(eval_code(GetParam().code), GetParam().expected); }

// Printed lengths are rounded, so 1/6 em shows as 0.17em. The exact widths are therefore checked
// by comparing amounts inside the evaluated code, as with 1em / 6 and 4em / 18.
const CodeCase kOperatorsAndSpacings[] = {
    {"math.sin", "op(text: [sin], limits: false)"},
    {"math.liminf.text.text == \"lim\\u{2009}inf\"", "true"},
    {"math.limsup.text.text == \"lim\\u{2009}sup\"", "true"},
    {"(math.det.limits, math.lim.limits, math.Pr.limits, math.log.limits, math.sin.limits)",
     "(true, true, true, false, false)"},
    {"math.thin", "h(amount: 0% + 0.17em)"},
    {"math.thin.amount == 1em / 6", "true"},
    {"(math.med.amount, math.thick.amount, math.quad.amount, math.wide.amount) == (4em / 18, 5em / 18, 1em, 2em)",
     "true"},
    {"math.thin.has(\"weak\")", "false"},
    // dif: a weak thin space, then an upright d.
    {"math.dif.children.first()", "h(amount: 0% + 0.17em, weak: true)"},
    {"math.dif.children.last().child", "[d]"},
    {"math.Dif.children.last().child", "[D]"},
};
// The first argument is a prefix that has to differ between the instantiations of the same
// fixture.
INSTANTIATE_TEST_SUITE_P(Operators, MathModuleTest, ::testing::ValuesIn(kOperatorsAndSpacings));

// Checks that unset options stay absent from the element, and that leftover or missing arguments
// are errors. The `sym.` cases go through the symbol hook, so they fail if install_math_functions
// has not wrapped it.
const CodeCase kFunctions[] = {
    {"math.abs([x])", "lr(body: sequence([|], [x], [|]))"},
    {"math.norm([x])", "lr(body: sequence([‖], [x], [‖]))"},
    {"math.round([x])", "lr(body: sequence([⌊], [x], [⌉]))"},
    {"math.abs([x], size: 120%)", "lr(size: 120% + 0pt, body: sequence([|], [x], [|]))"},
    {"math.abs([x], [y])", "error: unexpected argument"},
    {"sym.floor([x])", "lr(body: sequence([⌊], [x], [⌋]))"},
    {"sym.ceil([x])", "lr(body: sequence([⌈], [x], [⌉]))"},
    {"math.sqrt([x])", "root(radicand: [x])"},
    {"math.sqrt([x]).has(\"index\")", "false"},
    {"math.sqrt([x], [y])", "error: unexpected argument"},
    {"math.sqrt()", "error: missing argument: radicand"},
    // Called symbols reach the accent functions, which leave `size` unset.
    {"sym.hat([x])", "accent(base: [x], accent: \"\\u{302}\")"},
    {"sym.arrow([x])", "accent(base: [x], accent: \"\\u{20d7}\")"},
    {"sym.tilde([x], size: 50%)", "accent(base: [x], accent: \"\\u{303}\", size: 50% + 0pt)"},
    {"sym.hat([x], 1)", "error: unexpected argument"},
    {"sym.hat()", "error: missing argument: base"},
};
INSTANTIATE_TEST_SUITE_P(Functions, MathModuleTest, ::testing::ValuesIn(kFunctions));

// Equality between two spellings shows that the mark is normalised when the element is built: "^",
// U+02C6 and the combining U+0302 all end as the same accent. "*" has no combining form in the
// table and stays as it is.
const CodeCase kAccents[] = {
    {"math.accent([x], \"^\")", "accent(base: [x], accent: \"\\u{302}\")"},
    {"math.accent([x], \"^\") == math.accent([x], \"\\u{2c6}\")", "true"},
    {"math.accent([x], \"\\u{302}\") == sym.hat([x])", "true"},
    {"math.accent([x], \"\\u{27f6}\") == math.accent([x], sym.arrow)", "true"},
    {"math.accent([x], \"*\")", "accent(base: [x], accent: \"*\")"},
    {"math.accent([x], \"ab\")", "error: expected exactly one character"},
    {"math.accent([x], [a])", "error: expected a symbol"},
    {"math.accent([x], none)", "error: expected a symbol"},
    {"math.accent([x], 1)", "error: expected string or content, found integer"},
};
INSTANTIATE_TEST_SUITE_P(Accents, MathModuleTest, ::testing::ValuesIn(kAccents));

// A single delimiter gets its partner inferred: "[" is closed by "]", "|" by itself and U+27E8 by
// the next code point, U+27E9. An explicit pair is taken as written, even a mixed one such as "["
// with "}". Loose values given to `mat` form one row, a short row is padded with empty content,
// and once the first argument is an array a later non-array is an error.
const CodeCase kMatrices[] = {
    {"math.mat(delim: \"a\", 1)", "error: invalid delimiter: \"a\""},
    {"math.vec(delim: \"[\").delim", "(\"[\", \"]\")"},
    {"math.vec(delim: \"|\").delim", "(\"|\", \"|\")"},
    {"math.vec(delim: \"\\u{27e8}\").delim", "(\"⟨\", \"⟩\")"},
    {"math.vec(delim: none).delim", "(none, none)"},
    {"math.cases(delim: (\"[\", \"}\")).delim", "(\"[\", \"}\")"},
    {"math.vec(delim: (\"(\",))", "error: expected 2 delimiters, found 1"},
    {"math.vec(delim: \"ab\")", "error: expected exactly one character"},
    {"math.mat(1, 2)", "mat(rows: (([1], [2]),))"},
    {"math.mat((1, 2), (3,))", "mat(rows: (([1], [2]), ([3], [])))"},
    {"math.mat((1, 2), 3)", "error: expected array, found integer"},
    {"$vec(1, 2)$.body", "vec(children: ([1], [2]))"},
    {"$cases(a, b)$.body", "cases(children: ([a], [b]))"},
    {"$mat(1, 2; 3, 4)$.body", "mat(rows: (([1], [2]), ([3], [4])))"},
    {"math.lr([a], [b], [c])", "lr(body: sequence([a], [,], [b], [,], [c]))"},
    {"math.lr(size: 1em, [a])", "lr(size: 0% + 1em, body: [a])"},
};
INSTANTIATE_TEST_SUITE_P(Matrices, MathModuleTest, ::testing::ValuesIn(kMatrices));

// A field set to none or auto is distinct from one never set: attach([x], t: none) has `t` and
// differs from attach([x]). Class names are matched exactly, so "vary " with its trailing space is
// refused.
const CodeCase kElements[] = {
    {"math.attach([x])", "attach(base: [x])"},
    {"math.attach([x], t: none).has(\"t\")", "true"},
    {"math.attach([x], t: none) == math.attach([x])", "false"},
    {"math.primes(0)", "primes(count: 0)"},
    {"math.primes(-1)", "error: number must be at least zero"},
    {"math.class(\"punctuation\", [x]).fields()", "(class: \"punctuation\", body: <content>)"},
    {"math.class(\"vary \", [x])",
     "error: expected \"normal\", \"punctuation\", \"opening\", \"closing\", \"fence\", \"large\", \"relation\", "
     "\"unary\", \"binary\", or \"vary\""},
    {"math.cancel([x]).fields().keys()", "(\"body\",)"},
    {"math.cancel([x], angle: auto) == math.cancel([x])", "false"},
    {"math.mid()", "error: missing argument: body"},
    {"math.root([3], [x])", "root(index: [3], radicand: [x])"},
    {"math.root([x])", "error: missing argument: radicand"},
    {"math.root(none, [x]).has(\"index\")", "true"},
    {"math.root(none, [x]) == math.sqrt([x])", "false"},
};
INSTANTIATE_TEST_SUITE_P(Elements, MathModuleTest, ::testing::ValuesIn(kElements));

}  // namespace
}  // namespace setmark::test

#include "library/library.hpp"

namespace setmark::test {
namespace {

// Pins the number and position of the names in the math scope, so a definition that is added, lost
// or moved shows up here.
TEST(MathModuleScope, BindsTheNamesInOrder) {
  const StandardLibrary lib = standard_library_new();
  std::vector<std::string> names;
  // The names are copied into strings, in slot order.
  for (const auto& slot : lib.math_scope().slots()) names.emplace_back(slot.name.view());
  // 46 functions and elements, 44 operators, 5 spacings, 254 symbols.
  EXPECT_EQ(names.size(), 349u);
  // A name that is not found yields names.size(), here 349, so a missing binding fails its
  // comparison instead of reading past the end.
  auto at = [&](std::string_view name) {
    return std::size_t(std::find(names.begin(), names.end(), name) - names.begin());
  };
  EXPECT_EQ(at("equation"), 0u);
  EXPECT_EQ(at("text"), 1u);
  EXPECT_EQ(at("lr"), 2u);
  // sscript has the last of the 46 function slots although install_math_styles registers bb last,
  // so slot order does not follow that list.
  EXPECT_EQ(at("sscript"), 45u);
  // The 42 table operators fill slots 46 to 87, dif and Dif take 88 and 89, and the five spacings
  // 90 to 94, which puts the first symbol at 95.
  EXPECT_EQ(at("arccos"), 46u);
  EXPECT_EQ(at("tr"), 87u);
  EXPECT_EQ(at("dif"), 88u);
  EXPECT_EQ(at("Dif"), 89u);
  EXPECT_EQ(at("thin"), 90u);
  EXPECT_EQ(at("wide"), 94u);
  EXPECT_EQ(at("AA"), 95u);
  EXPECT_EQ(names.back(), "zws");
  // Only `sect` is deprecated; floor, ceil and the accent names are symbols.
  for (const auto& slot : lib.math_scope().slots()) {
    // The name of the slot is printed on failure, since the loop would not tell which of the many
    // bindings carried an unexpected notice.
    if (slot.name.view() == "sect") EXPECT_EQ(slot.entry.deprecation, "`sect` is deprecated, use `inter` instead");
    else EXPECT_FALSE(slot.entry.deprecation.has_value() && !slot.entry.deprecation->empty()) << slot.name.view();
  }
  // These names must stay bound to symbols, not to the native functions of the same name; calling
  // the symbol is what leads to the function.
  for (std::string_view symbol : {"floor", "ceil", "hat", "arrow"})
    EXPECT_TRUE(lib.math_scope().get(symbol)->value.is<Symbol>()) << symbol;
}

}  // namespace
}  // namespace setmark::test
