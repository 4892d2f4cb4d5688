// Code evaluation: values and messages of code snippets.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"
#include "library/foundations/cascade.hpp"
#include "library/foundations/styles.hpp"

namespace setmark::test {
namespace {

// Evaluates small snippets and compares the outcome with expected text. Most checks are rows of
// code and expected string, fed from tables into one parameterized test, where a value and an
// error are both just strings. Two later groups need more than a string and build their own
// environment, sink, engine and scope: one calls a closure with a style chain in its context, the
// other takes apart the styled content that a run of rules gives.
class CodeTest : public ::testing::TestWithParam<CodeCase> {};

// The whole string must match, so a row also pins the hints, their order and the number of errors.
// Rewording a message in the evaluator means editing the rows that quote it.
TEST_P(CodeTest, EvaluatesToExpected) { EXPECT_EQ(eval_code(GetParam().code), GetParam().expected); }

// Statement results in a block join: two strings give "ab", two integers have no join and fail. A
// spread none adds nothing to an array. A key given again keeps its first position but takes the
// later value, so a: 1, b: 2 and then a: 3 shows as (a: 3, b: 2). Bad keys are gathered, hence two
// errors for (1: 2, 3: 4), but a failing value ends the evaluation and is then the only error, as
// with missing. A name may contain hyphens, so foo-bar is one lookup, not a subtraction.
const CodeCase kLiteralsAndBlocks[] = {
    {"1 + 1", "2"},
    {"let x = 1; x + 2", "3"},
    {"{ \"a\"; \"b\" }", "\"ab\""},
    {"{}", "none"},
    {"{ 1; 2 }", "error: cannot join integer with integer"},
    {"(1, ..(2, 3), ..none)", "(1, 2, 3)"},
    {"(..1)", "error: cannot spread integer into array"},
    {"(a: 1, b: 2, ..(a: 3))", "(a: 3, b: 2)"},
    {"(a: 1, ..(a: 5, c: 6))", "(a: 5, c: 6)"},
    {"(..5, a: 1)", "error: cannot spread integer into dictionary"},
    {"(1: 2, 3: 4)", "error: expected string, found integer; error: expected string, found integer"},
    {"(1: 2, b: missing)", "error: unknown variable: missing"},
    {"foo-bar", "error: unknown variable: foo-bar (hint: if you meant to use subtraction, try adding spaces around the minus sign: `foo - bar`)"},
    {"a-b-c", "error: unknown variable: a-b-c (hint: if you meant to use subtraction, try adding spaces around the minus signs: `a - b - c`)"},
    {"(set text())", "error: set is only allowed directly in code and content blocks"},
    {"let d = (x: 1); d.y", "error: dictionary does not contain key \"y\""},
    {"let f(x) = x; f.y", "error: cannot access fields on user-defined functions"},
    {"1.x", "error: cannot access fields on type integer"},
};
// The first argument becomes the prefix of the test names and must differ between the
// instantiations of this suite. The rows are numbered from 0 in table order, so a row inserted in
// the middle renames the tests after it.
INSTANTIATE_TEST_SUITE_P(Literals, CodeTest, ::testing::ValuesIn(kLiteralsAndBlocks));

// Field access by the target's kind; an element function's settable field reads the
// styles in force, which plain code does not know.
const CodeCase kFieldAccess[] = {
    {"version(1, 2).minor", "2"},
    {"version(1, 2).patch", "error: unknown version component"},
    {"(1pt + 50%).ratio", "50%"},
    {"1pt.foo", "error: length does not contain field \"foo\""},
    {"[= Intro].depth", "1"},
    {"[= Intro].body", "[Intro]"},
    {"[= Intro].foo", "error: heading does not have field \"foo\""},
    {"[= Intro].level", "error: field \"level\" in heading is not known at this point"},
    {"[#metadata(1) <m>].children.first().label", "<m>"},
    {"str.foo", "error: type string does not contain field `foo`"},
    {"calc.foo", "error: module `calc` does not contain `foo`"},
    {"heading.foo", "error: function `heading` does not contain field `foo`"},
    {"heading.body", "error: function `heading` does not contain field `body`"},
    {"text.size",
     "error: can only be used when context is known (hint: try wrapping this in a `context` expression) (hint: the "
     "`context` expression should wrap everything that depends on this function)"},
    {"let f(x) = x; f.with(1).y", "error: cannot access fields on user-defined functions"},
};
// The heading rows tell three cases apart: depth is fixed by the markup and can be read at once,
// foo is no field at all, and level exists but has no value yet. On the function itself, body
// gives the same error as the unknown foo, while text.size gets as far as asking for a context.
INSTANTIATE_TEST_SUITE_P(FieldAccess, CodeTest, ::testing::ValuesIn(kFieldAccess));

// Imports from code without a file, and of values.
const CodeCase kImports[] = {
    {"import \"x.smk\"", "error: cannot access file system from here"},
    {"include \"x.smk\"", "error: cannot access file system from here"},
    {"import 5", "error: expected path, module, function, or type, found integer"},
    {"include 5", "error: expected path or module, found integer"},
    {"import calc: pow; pow(2, 3)", "8"},
    {"import calc as c: pow as p; (c.pow(2, 2), p(2, 3))", "(4, 8)"},
    {"let f(x) = x; import f: y", "error: cannot import from user-defined functions"},
};
// One import can bind the module and its items together: with calc as c and pow as p, c.pow(2, 2)
// is 4 and p(2, 3) is 8. The two messages for the integer 5 differ because import also takes
// functions and types, while include takes only a path or a module. A user-defined function passes
// that kind check and is refused afterwards.
INSTANTIATE_TEST_SUITE_P(Imports, CodeTest, ::testing::ValuesIn(kImports));

// Builds by hand what a context expression would supply: a style chain taken from evaluated
// markup, passed to a closure through its call context.
TEST(FieldAccessTest, AnElementFunctionsFieldReadsTheStylesOfTheContext) {
  MemoryEnv env;
  DiagnosticSink sink;
  EngineContext engine = test_engine(env, sink);
  Scope scope;
  // The x after the rule gives it content to style, so that the result is a styled wrapper whose
  // list can be taken out below.
  auto styled = eval_string(engine, "#set text(size: 11pt)\nx", Span::detached(), EvalMode::Markup, scope);
  ASSERT_TRUE(styled);
  const StyledPayload* s = content_as_styled(styled->as<Content>());
  ASSERT_TRUE(s);
  StyleCascade chain = style_cascade_root(s->styles);
  // The two fields are read inside a closure so that the reads happen at the call, when the styles
  // are there. Evaluated directly, text.size would give the context error listed in the field
  // access table.
  auto f = eval_string(engine, "() => (text.size, heading.numbering)", Span::detached(), EvalMode::Code, scope);
  ASSERT_TRUE(f);
  CallContext context;
  // The context holds only a pointer, so the chain must stay alive until the call has returned.
  context.styles = &chain;
  auto r = call_function(f->as<Function>(), engine, context, Arguments{});
  ASSERT_TRUE(r) << describe_all(env, r.error(), false);
  // The size comes from the set rule; no rule touches the numbering, so that field falls back to
  // its default, none.
  EXPECT_EQ(show_value(*r), "(11pt, none)");
}

// The right side of a logical operator is evaluated only when the left does not decide: the
// division by zero and the unknown name in the first two rows are never reached. When it is
// evaluated, it must be a boolean. For other operators the left operand's error ends the
// evaluation, so x goes unreported in (1 / 0) + x. Assignment works the other way round: x = 1 / 0
// reports the division, not the unknown x, because the value is computed before the target is
// looked up.
const CodeCase kOperators[] = {
    {"false and (1 / 0)", "false"},
    {"true or missing", "true"},
    {"true and 1", "error: cannot apply 'and' to boolean and integer"},
    {"none or true", "error: cannot apply 'or' to none and boolean"},
    {"1 == \"1\"", "false"},
    {"1 != \"1\"", "true"},
    {"(1 / 0) + x", "error: cannot divide by zero"},
    {"2 in (1, 2)", "true"},
    {"3 not in (1, 2)", "true"},
    {"let x = 5; x -= 2; x *= 3; x", "9"},
    {"let x = 5; x = 1", "none"},
    {"x = 1 / 0", "error: cannot divide by zero"},
    {"x = 1", "error: unknown variable: x"},
    {"1 = 2", "error: cannot mutate a temporary value"},
};
INSTANTIATE_TEST_SUITE_P(Operators, CodeTest, ::testing::ValuesIn(kOperators));

// A pattern without a rest must match the length exactly; with one, the hint changes to "at least"
// and the rest may be empty. The rest takes what the other names leave: from (1, 2, 3, 4), first
// and last take 1 and 4. For dictionaries a bare name is also the key, so the underscore, which
// names no key, fails there. In the swap, (b, a) is evaluated to (2, 1) before either target is
// written. The assigning form also accepts places such as d.x, not just names.
const CodeCase kDestructuring[] = {
    {"let (a, b) = (1, 2, 3)", "error: too many elements to destructure (hint: the provided array has a length of 3, but the pattern expects 2 elements)"},
    {"let (a, b, c) = (1, 2)", "error: not enough elements to destructure (hint: the provided array has a length of 2, but the pattern expects 3 elements)"},
    {"let (a,) = ()", "error: not enough elements to destructure (hint: the provided array has a length of 0, but the pattern expects a single element)"},
    {"let () = (1,)", "error: too many elements to destructure (hint: the provided array has a length of 1, but the pattern expects an empty array)"},
    {"let (a, ..rest) = (1,); rest", "()"},
    {"let (a, b, ..rest) = (1,)", "error: not enough elements to destructure (hint: the provided array has a length of 1, but the pattern expects at least 2 elements)"},
    {"let (a, ..rest) = ()", "error: not enough elements to destructure (hint: the provided array has a length of 0, but the pattern expects at least 1 element)"},
    {"let (first, .., last) = (1, 2, 3, 4); (first, last)", "(1, 4)"},
    {"let (..init, last) = (1, 2, 3); (init, last)", "((1, 2), 3)"},
    {"let (_, b) = (1, 2); b", "2"},
    {"let (x: a, y, ..rest) = (x: 1, y: 2, z: 3); (a, y, rest)", "(1, 2, (z: 3))"},
    {"let (x: a) = (y: 1)", "error: dictionary does not contain key \"x\""},
    {"let (_, b) = (b: 1)", "error: cannot destructure unnamed pattern from dictionary"},
    {"let (a, b) = 5", "error: cannot destructure integer"},
    {"let (a: b) = (1, 2)", "error: cannot destructure named pattern from an array"},
    {"let ((a, b), c) = ((1, 2), 3); (a, b, c)", "(1, 2, 3)"},
    {"let (p: (a, b)) = (p: (1, 2)); a + b", "3"},
    {"let a = 1; let b = 2; (a, b) = (b, a); (a, b)", "(2, 1)"},
    {"let d = (x: 0); let b = 0; (d.x, b) = (1, 2); (d, b)", "((x: 1), 2)"},
    {"let x", "none"},
};
INSTANTIATE_TEST_SUITE_P(Destructuring, CodeTest, ::testing::ValuesIn(kDestructuring));

// Only a plain assignment straight to a field creates a missing key; a compound one needs the old
// value, and a parenthesized target counts as an existing place. Arrays behave as values: writing
// to b leaves a at (1, 2). Mutating methods need a variable or a place inside one, so a literal
// fails. Items are evaluated left to right, so (a.pop(), a) shows the array already shortened. A
// call written d.f(1) looks for a method and never calls the stored function, while (d.f)(1) reads
// the field first.
const CodeCase kAssignment[] = {
    {"let d = (:); d.x = 1; d", "(x: 1)"},
    {"let d = (:); d.x += 1", "error: dictionary does not contain key \"x\" (hint: use `insert` to add or update values)"},
    {"let d = (:); (d.x) = 1", "error: dictionary does not contain key \"x\" (hint: use `insert` to add or update values)"},
    {"let d = (a: (:)); d.a.b = 1; d", "(a: (b: 1))"},
    {"let x = 1; x.y = 1", "error: integer does not have accessible fields"},
    {"let x = 1pt; x.y = 1", "error: fields on length are not yet mutable (hint: try creating a new length with the updated field value instead)"},
    {"let a = (1, 2); a.at(0) = 5; a", "(5, 2)"},
    {"let a = (1, 2); a.first() += 1; a.last() -= 1; a", "(2, 1)"},
    {"let a = (1, 2); let b = a; b.at(0) = 5; a", "(1, 2)"},
    {"let a = (1, 2); a.at(-1) = 9; a", "(1, 9)"},
    {"let a = (); a.first() = 1", "error: array is empty"},
    {"let d = (a: 1); d.at(\"b\") = 2", "error: dictionary does not contain key \"b\" (hint: use `insert` to add or update values)"},
    {"let a = (1,); a.push(2); a", "(1, 2)"},
    {"let a = (1, 2); (a.pop(), a)", "(2, (1,))"},
    {"let a = (); a.pop()", "error: array is empty"},
    {"let a = (1, 2); a.insert(1, 5); a", "(1, 5, 2)"},
    {"let a = (1, 2); (a.remove(5, default: 0), a)", "(0, (1, 2))"},
    {"let a = (1, 2); a.pop(1)", "error: unexpected argument"},
    {"let d = (a: 1); d.insert(\"b\", 2); let r = d.remove(\"a\"); (r, d)", "(1, (b: 2))"},
    {"let d = (a: 1); d.push(1)", "error: type dictionary has no method `push`"},
    {"(1, 2).push(3)", "error: cannot mutate a temporary value"},
    {"let a = (1,); a.push(missing)", "error: unknown variable: missing"},
    {"let d = (f: x => x); d.f(1)", "error: type dictionary has no method `f` (hint: to call the function stored in the dictionary, surround the field access with parentheses, e.g. `(dict.f)(..)`)"},
    {"let d = (n: 1); d.n()", "error: type dictionary has no method `n` (hint: did you mean to access the field `n`?)"},
    {"let d = (f: x => x + 1); (d.f)(1)", "2"},
};
INSTANTIATE_TEST_SUITE_P(Assignment, CodeTest, ::testing::ValuesIn(kAssignment));

// A loop joins the results of its rounds, and break keeps what the round had already given: x
// comes before the break, so the result is "ab". A constant true condition is rejected unless the
// body contains a break; a condition that merely stays true fails only after running for a while.
// Strings are split into grapheme clusters, so the e and its combining accent are one item. The
// items are settled when the loop starts: pushing to a during the loop gives (1, 2, 10, 20)
// without further rounds, and changing p leaves inner alone.
const CodeCase kControlFlow[] = {
    {"if 1 < 2 { \"yes\" } else { \"no\" }", "\"yes\""},
    {"if false { 1 }", "none"},
    {"if 1 { 2 }", "error: expected boolean, found integer"},
    {"for x in (\"a\", \"b\", \"c\") { if x == \"b\" { continue }; x }", "\"ac\""},
    {"for x in (\"a\", \"b\", \"c\") { x; if x == \"b\" { break } }", "\"ab\""},
    {"let i = 0; let s = \"\"; while i < 3 { s += \"x\"; i += 1 }; s", "\"xxx\""},
    {"while false { 1 }", "none"},
    {"for x in () { x }", "none"},
    {"while true {}", "error: condition is always true"},
    {"while true { if 1 > 0 { break } }", "none"},
    {"let x = 1; while x == 1 {}", "error: loop seems to be infinite"},
    {"for c in \"e\u0301a\" { (c,) }", "(\"e\\u{301}\", \"a\")"},
    {"for (k, v) in (a: 1, b: 2) { (k, v) }", "(\"a\", 1, \"b\", 2)"},
    {"for p in (a: 1) { p }", "(\"a\", 1)"},
    {"for x in 5 {}", "error: cannot loop over integer"},
    {"for (a, b) in \"ab\" {}", "error: cannot destructure values of string"},
    {"for (a) in \"ab\" {}", "error: cannot loop over string"},
    {"let x = 7; for x in (1, 2) {}; x", "7"},
    // The loop's items, from an array bound elsewhere or made for the loop alone.
    {"let a = (1, 2); for x in a { a.push(x * 10) }; a", "(1, 2, 10, 20)"},
    {"let a = (1, 2); for x in a { a.push(x) }; for x in a { str(x) }", "\"1212\""},
    {"for p in ((1,), (2,)) { p.push(0); p }", "(1, 0, 2, 0)"},
    {"let inner = (1,); for p in (inner, inner) { p.push(2) }; inner", "(1,)"},
    {"let a = (3, 4); for x in a.map(v => v + 1) { (x,) }", "(4, 5)"},
    {"break", "error: cannot break outside of loop"},
    {"continue", "error: cannot continue outside of loop"},
    {"return 1", "error: cannot return outside of function"},
    {"if true { return }", "error: cannot return outside of function"},
};
INSTANTIATE_TEST_SUITE_P(ControlFlow, CodeTest, ::testing::ValuesIn(kControlFlow));

// Captured variables and default values are taken at the definition: later changes to a or y are
// not seen, and an unknown name in a default fails without a call. A rest in the middle leaves
// enough for the parameters after it, so b gets 4. Of repeated named arguments the last wins: 1 +
// 4 is 5. A return with a value discards what was joined so far, a bare one keeps it.
const CodeCase kClosures[] = {
    {"let f(x, y: 2) = x + y; (f(1), f(1, y: 5), f(1, ..(y: 3), y: 4))", "(3, 6, 5)"},
    {"let a = 1; let f() = a; a = 2; f()", "1"},
    {"let a = 1; let f() = { a = 2 }; f()", "error: variables from outside the function are read-only and cannot be modified"},
    {"let f(a, ..rest, b) = (a, rest.pos(), b); f(1, 2, 3, 4)", "(1, (2, 3), 4)"},
    {"let f(a, ..rest, b) = a; f(1)", "error: missing argument: b"},
    {"let f(x) = x; f(1, 2)", "error: unexpected argument"},
    {"let f(x) = x; f(1, y: 2)", "error: unexpected argument: y"},
    {"let f(x) = x; f(x: 1)", "error: the argument `x` is positional (hint: try removing `x:`)"},
    {"let f(..) = 1; f(1, 2, a: 3)", "1"},
    {"let f((a, b)) = a + b; f((1, 2))", "3"},
    {"let f((a, b)) = a; f()", "error: missing argument: pattern parameter"},
    {"let f() = { [a]; return [b] }; f()", "[b]"},
    {"let f() = { \"a\"; return }; f()", "\"a\""},
    {"let f() = { break }; f()", "error: cannot break outside of loop"},
    {"let f(n) = f(n + 1); f(0)", "error: maximum function call depth exceeded"},
    {"let fib(n) = if n < 2 { n } else { fib(n - 1) + fib(n - 2) }; fib(25)", "75025"},
    {"let f(f) = f; f(3)", "3"},
    // Calls nested in a call's blocks, each with blocks of its own.
    {"let f(n) = { let a = n; if n > 0 { let b = f(n - 1); { let c = a + b; c } } else { 0 } }; f(6)", "21"},
    {"let f(k) = { let s = 0; for i in range(k) { let t = i; while t > 0 { let u = t; s += u; t -= 1 } }; s }; (f(3), f(4), f(3))", "(4, 10, 4)"},
    {"let g = x => x * 2; g(4)", "8"},
    {"let g = (x, y) => x - y; g(5, 2)", "3"},
    {"let g = () => nothere(); g()", "error: unknown variable: nothere"},
    {"let y = 1; let f(x: y) = x; y = 5; f()", "1"},
    {"let f(x: missing) = x", "error: unknown variable: missing"},
    {"1(2)", "error: expected function, found integer"},
    {"let f = 1; f()", "error: expected function, found integer"},
    {"missing(1)", "error: unknown variable: missing"},
    {"let f() = 1; f.x", "error: cannot access fields on user-defined functions"},
    {"let f(x) = x; f(..(1,))", "1"},
    {"let f(x: 0) = x; f(..(x: 2))", "2"},
    {"let f(x) = x; f(..1)", "error: cannot spread integer"},
};
// The nested rows catch variables shared between calls or rounds. f(6) adds 6 + 5 + 4 + 3 + 2 + 1
// + 0 = 21 only if each call keeps its own a while the inner one runs. In the loop row, f(3) adds
// 0, 1 and 2 + 1 to 4, and repeating it after f(4) shows that nothing is left over.
INSTANTIATE_TEST_SUITE_P(Closures, CodeTest, ::testing::ValuesIn(kClosures));

}  // namespace
}  // namespace setmark::test

namespace setmark::test {
namespace {

// The entries of the one styled wrapper that a block gives, as the debug text of each.
std::vector<std::string> wrapper_entries(std::string_view markup, std::string* child = nullptr) {
  MemoryEnv env;
  DiagnosticSink sink;
  EngineContext engine = test_engine(env, sink);
  Scope scope;
  auto r = eval_string(engine, markup, Span::detached(), EvalMode::Markup, scope);
  std::vector<std::string> out;
  // The failure texts come back as the only entry, so a comparison fails with the reason in its
  // output. On these paths child is not written and keeps its earlier text.
  if (!r) return {"error"};
  const StyledPayload* s = content_as_styled(r->as<Content>());
  if (!s) return {"not styled"};
  for (const StyleEntry& e : styles_entries(s->styles)) {
    std::string text;
    // An entry that is not a property is listed just as "show", without its selector or
    // transformation.
    if (const StyleProperty* p = e.property()) {
      // The name is assigned first because debug_format appends to the text, giving for example
      // size=TextSize(11.0pt).
      text = element_field_name(*p->element, p->field) + "=";
      p->value.ops()->debug_format(p->value.get(), text);
    } else {
      text = "show";
    }
    out.push_back(text);
  }
  if (child) *child = content_debug(s->child);
  return out;
}

// Rules in a row style one result: one wrapper whose list holds the rules' entries in
// source order (outer first), as when each rule styled the rest in turn.
TEST(StyleRuleRuns, RulesInARowGiveOneWrapperWithTheirEntriesInOrder) {
  std::string child;
  // The show rule stands between set rules to check that it does not split the run. All three
  // sizes stay in the list although they set the same field; nothing is merged here.
  EXPECT_EQ(wrapper_entries("#{ set text(size: 11pt); set text(size: 12pt); show heading: it => it; "
                            "set text(size: 13pt); [x] }",
                            &child),
            (std::vector<std::string>{"size=TextSize(11.0pt)", "size=TextSize(12.0pt)", "show", "size=TextSize(13.0pt)"}));
  // The list alone would not reveal a second wrapper further in, so the debug text of the child is
  // searched for one.
  EXPECT_EQ(child.find("Styled"), std::string::npos) << child;
  // In markup the line breaks between the rules must not count as content, or the list would end
  // after the first size.
  EXPECT_EQ(wrapper_entries("#set text(size: 11pt)\n#set text(size: 12pt)\n#set text(size: 13pt)\nx"),
            (std::vector<std::string>{"size=TextSize(11.0pt)", "size=TextSize(12.0pt)", "size=TextSize(13.0pt)"}));
  // Content between two rules keeps the second inside a sequence of the first.
  EXPECT_EQ(wrapper_entries("#set text(size: 11pt)\nx\n#set text(size: 12pt)\ny", &child),
            (std::vector<std::string>{"size=TextSize(11.0pt)"}));
  // The list holds only 11pt because the 12pt rule now applies to y alone, inside the sequence
  // that also holds x.
  EXPECT_NE(child.find("Sequence"), std::string::npos) << child;
  // A false condition adds nothing.
  EXPECT_EQ(wrapper_entries("#{ set text(size: 11pt); set text(size: 12pt) if false; set text(size: 13pt); [x] }"),
            (std::vector<std::string>{"size=TextSize(11.0pt)", "size=TextSize(13.0pt)"}));
}

}  // namespace
}  // namespace setmark::test
