// Markup evaluation of whole modules: content, labels, rules, warnings and positions.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"
#include "library/foundations/show_recipe.hpp"
#include "library/foundations/styles.hpp"
#include "realize/memo.hpp"

namespace setmark::test {
namespace {

// Runs markup sources through evaluation and compares the content's repr, or its error with a
// line:column position, and the warnings with exact strings. Further tests hand eval_main_module a
// traced span and count the values that reach the sink, which also shows when a memoized
// evaluation is reused. The last test evaluates a show rule, takes its recipe out of the styled
// content and applies it by hand to the heading it wraps.
struct MarkupCase {
  const char* source;
  const char* result;
  std::vector<std::string> warnings;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in MarkupCase's namespace;
// without it a failing parameter is printed as raw bytes.
void PrintTo(const MarkupCase& c, std::ostream* os) { *os << c.source; }

class MarkupTest : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupTest, GivesContentAndWarnings) {
  ModuleRun run = run_markup(GetParam().source);
  EXPECT_EQ(run.result, GetParam().result);
  // The vectors must match in count and order, so an empty list in a row asserts that the source
  // gives no warning.
  EXPECT_EQ(run.warnings, GetParam().warnings);
}

// Positions count from 1 and skip the hash: in "a\n#break" the keyword is at 2:2. A rule or
// binding leaves an empty [] in a sequence. The two sources with `return [b]` after [a] give the
// same content, but only the unconditional return warns, at 1:19 where the keyword starts. A
// content block opens a scope, so y is unknown after "#[a #let y = 2]", while a heading body does
// not, so y still reads 2 on the next line.
const MarkupCase kMarkupCases[] = {
    {"", "[]", {}},
    {"Hello", "[Hello]", {}},
    {"#foo", "error: 1:2: unknown variable: foo", {}},
    {"a\n#break", "error: 2:2: cannot break outside of loop", {}},
    {"#if true { return }", "error: 1:12: cannot return outside of function", {}},
    {"#let f(x) = [*#x*]\n#for i in (0, 1, 2) [#f(i)]",
     "sequence(\n  [],\n  sequence(\n    strong(body: [0]),\n    strong(body: [1]),\n    strong(body: [2]),\n  ),\n)", {}},
    {"#let x = 1\nA", "sequence([], [A])", {}},
    {"a <l> <m>", "sequence([a], [ ], [ ])",
     {"warning: 1:1: content labelled multiple times (hint: only the last label is used, the rest are ignored)"}},
    {"<l> a", "sequence([ ], [a])", {"warning: 1:1: label `<l>` is not attached to anything"}},
    {"**", "strong(body: [])",
     {"warning: 1:1: no text within stars (hint: using multiple consecutive stars (e.g. **) has no additional effect)"}},
    {"__", "emph(body: [])",
     {"warning: 1:1: no text within underscores (hint: using multiple consecutive underscores (e.g. __) has no additional effect)"}},
    {"#let is = 1", "[]",
     {"warning: 1:6: `is` will likely become a keyword in future versions and will not be allowed as an identifier "
      "(hint: rename this variable to avoid future errors) (hint: try `is_` instead)"}},
    {"#let f() = { [a]; return [b] }\n#f()", "sequence([], [b])",
     {"warning: 1:19: this return unconditionally discards the content before it (hint: try omitting the `return` "
      "to automatically join all values)"}},
    {"#let f() = { [a]; if true { return [b] } }\n#f()", "sequence([], [b])", {}},
    // An update discarded by the return, directly or nested in an element's field, adds the hint.
    {"#let f() = { [a #counter(\"x\").update(1)]; return [b] }\n#f()", "sequence([], [b])",
     {"warning: 1:43: this return unconditionally discards the content before it (hint: try omitting the `return` "
      "to automatically join all values) (hint: state/counter updates are content that must end up in the document "
      "to have an effect)"}},
    {"#let f() = { [a #box(state(\"s\").update(1))]; return [b] }\n#f()", "sequence([], [b])",
     {"warning: 1:46: this return unconditionally discards the content before it (hint: try omitting the `return` "
      "to automatically join all values) (hint: state/counter updates are content that must end up in the document "
      "to have an effect)"}},
    {"#let f() = { [a #box(stack([b], [#counter(\"x\").update(1)]))]; return [b] }\n#f()", "sequence([], [b])",
     {"warning: 1:63: this return unconditionally discards the content before it (hint: try omitting the `return` "
      "to automatically join all values) (hint: state/counter updates are content that must end up in the document "
      "to have an effect)"}},
    // The paragraph-spacing warning, for a plain and a filtered `par` selector alike.
    {"#show par: set block(spacing: 1em)\nA", "styled(child: [A], ..)",
     {"warning: 1:2: `show par: set block(spacing: ..)` has no effect anymore (hint: write `set par(spacing: ..)` "
      "instead) (hint: this is specific to paragraphs as they are not considered blocks anymore)"}},
    {"#show par.where(justify: true): set block(below: 1em)\nA", "styled(child: [A], ..)",
     {"warning: 1:2: `show par: set block(spacing: ..)` has no effect anymore (hint: write `set par(spacing: ..)` "
      "instead) (hint: this is specific to paragraphs as they are not considered blocks anymore)"}},
    {"#show par.where(justify: true): set block(width: 1em)\nA", "styled(child: [A], ..)", {}},
    {"#show block.where(breakable: true): set block(above: 1em)\nA", "styled(child: [A], ..)", {}},
    {"#{1; 2}", "error: 1:6: cannot join integer with integer", {}},
    {"a\n#show: it => [X]\nb", "sequence([a], [ ], [X])", {}},
    {"#let f(x) = x\n#set f(1)", "error: 2:6: only element functions can be used in set rules", {}},
    {"= Intro", "heading(depth: 1, body: [Intro])", {}},
    {"#(1 + 2) and #\"x\"", "sequence([3], [ ], [and], [ ], [x])", {}},
    {"#(x: 1)", "raw(text: \"(x: 1)\", block: false, lang: \"smkc\")", {}},
    {"#[a #let y = 2] #y", "error: 1:18: unknown variable: y", {}},
    {"= A #let y = 2\n#y", "sequence(\n  heading(depth: 1, body: sequence([A], [ ], [])),\n  [ ],\n  [2],\n)", {}},
};
INSTANTIATE_TEST_SUITE_P(Markup, MarkupTest, ::testing::ValuesIn(kMarkupCases));

// Two stars alone give the "no text within stars" warning in the table above; here the unclosed
// parenthesis later in the source must leave the error without that warning.
TEST(MarkupTest, SyntaxErrorsStopEvaluationAndTheirWarnings) {
  ModuleRun run = run_markup("** #(1 + ]");
  EXPECT_NE(run.result.find("error: "), std::string::npos);
  EXPECT_TRUE(run.warnings.empty());
}

TEST(MarkupTest, PlainTextOfContent) {
  // The flag asks for plain text instead of the repr: the strong wrapper vanishes, and the space
  // inside each loop body stays, hence the trailing one.
  EXPECT_EQ(run_markup("#let f(x) = [*#x*]\n#for i in (0, 1, 2) [#f(i) ]", true).result, "0 1 2 ");
}

}  // namespace
}  // namespace setmark::test

namespace setmark::test {
namespace {

// Walks the tree depth first and lets each later hit replace the earlier, so it returns the last
// identifier in source order: the use of x in "#let x = 1\n#x", not its binding. It gives null
// when there is none, and the callers dereference it unchecked.
const SyntaxNode* last_ident(const SyntaxNode& n) {
  const SyntaxNode* found = (!n.is_error() && n.kind() == SyntaxKind::Ident) ? &n : nullptr;
  for (const SyntaxNode& c : n.children())
    if (const SyntaxNode* f = last_ident(c)) found = f;
  return found;
}

// The last identifier is the x in the loop body, which runs for 1, 2 and 3, so one span yields
// three values.
TEST(TraceTest, ValuesAtTheTracedSpanAreRecordedOncePerEvaluation) {
  MemoryEnv env;
  env.add("/main.smk", "#let x = \"a\"\n#for i in (1, 2, 3) { x }");
  env.set_main("/main.smk");
  Span traced = last_ident(env.source_file(env.main_file())->root())->span();
  DiagnosticSink sink;
  ASSERT_TRUE(eval_main_module(env, sink, traced));
  // Must be an ASSERT, as the next line indexes the first value.
  ASSERT_EQ(sink.values.size(), 3u);
  EXPECT_EQ(repr_value(sink.values[0].value), "\"a\"");
}

// The main file never imports /other.smk, so evaluation succeeds without reaching the span.
TEST(TraceTest, ASpanInAnotherFileTracesNothing) {
  MemoryEnv env;
  env.add("/main.smk", "#let x = 1\n#x");
  env.add("/other.smk", "#let y = 2\n#y");
  env.set_main("/main.smk");
  Span traced = last_ident(env.source_file(env.id_of("/other.smk"))->root())->span();
  DiagnosticSink sink;
  ASSERT_TRUE(eval_main_module(env, sink, traced));
  EXPECT_TRUE(sink.values.empty());
}

// The traced span is asked of, not keyed: an evaluation is reused while the span lies in no
// file it evaluated, and evaluated again when the span moves into one, an imported file too.
TEST(TraceTest, TheTracedSpanIsATrackedInput) {
  MemoryEnv env;
  env.add("/main.smk", "#import \"other.smk\": y\n#let x = 1\n#x #y");
  env.add("/other.smk", "#let z = 2\n#let y = z");
  env.add("/unrelated.smk", "#let w = 3\n#w");
  env.set_main("/main.smk");
  // A fresh sink on each call keeps the counts apart. The check inside is an EXPECT because ASSERT
  // macros cannot be used in a function that returns a value.
  auto values = [&](Span traced) {
    DiagnosticSink sink;
    EXPECT_TRUE(eval_main_module(env, sink, traced));
    return sink.values.size();
  };
  // This is the y in "#x #y"; the span from /other.smk is the z in "#let y = z". Each is evaluated
  // once per run, hence the counts of 1 below.
  const Span in_main = last_ident(env.source_file(env.main_file())->root())->span();
  const Span in_other = last_ident(env.source_file(env.id_of("/other.smk"))->root())->span();
  const Span elsewhere = last_ident(env.source_file(env.id_of("/unrelated.smk"))->root())->span();
  EXPECT_EQ(values(Span::detached()), 0u);
  // Sampled after the first call has filled the memo, so a rise in the count can come only from
  // the call that follows.
  const std::uint64_t misses = memo_stats().misses;
  EXPECT_EQ(values(elsewhere), 0u);
  EXPECT_EQ(memo_stats().misses, misses) << "a span in a file not evaluated changes nothing";
  EXPECT_EQ(values(in_other), 1u);
  EXPECT_EQ(values(in_main), 1u);
  // Going back to an earlier span must report its value again, so a result taken from the memo has
  // to bring its recorded values to the new sink.
  EXPECT_EQ(values(in_other), 1u);
  EXPECT_EQ(values(Span::detached()), 0u);
}

}  // namespace
}  // namespace setmark::test

namespace setmark::test {
namespace {

// The recipe of a show rule on headings, applied to the heading it follows, reads the
// matched heading's fields.
TEST(ShowRuleTest, AHeadingRecipeReadsTheFieldsOfTheMatchedHeading) {
  MemoryEnv env;
  DiagnosticSink sink;
  EngineContext engine = test_engine(env, sink);
  Scope scope;
  auto doc = eval_string(engine, "#show heading: it => [#it.depth: #it.body]\n== Intro", Span::detached(),
                         EvalMode::Markup, scope);
  ASSERT_TRUE(doc) << describe_all(env, doc.error(), false);
  // Evaluation leaves the heading unchanged and wraps it with the rule's recipe. The pointers and
  // references taken from here on borrow from doc, which must stay alive to the end of the test.
  const StyledPayload* styled = content_as_styled(doc->as<Content>());
  ASSERT_TRUE(styled);
  const ShowRecipe* recipe = styles_entries(styled->styles)[0].recipe();
  // A show rule without a selector has a null one, and an entry that is a property has no recipe,
  // so both are checked before use.
  ASSERT_TRUE(recipe && recipe->selector);
  ASSERT_TRUE(recipe->selector->is<Function>());
  EXPECT_EQ(function_name(recipe->selector->as<Function>()), "heading");
  const Content& heading = styled->child;
  // The line break after the rule leaves no space element, so the wrapper's child is the heading
  // itself and not a sequence.
  ASSERT_EQ(content_element_data(heading).name, "heading");
  auto shown = apply_recipe_transformation(*recipe, engine, CallContext{}, heading);
  ASSERT_TRUE(shown) << describe_all(env, shown.error(), false);
  // Two equals signs give depth 2; the colon and space come from the recipe's own template.
  EXPECT_EQ(content_plain_text(*shown), "2: Intro");
}

}  // namespace
}  // namespace setmark::test
