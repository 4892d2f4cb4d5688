// String evaluation: modes, the given scope, isolation and escaping signals.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"

namespace setmark::test {
namespace {

// Evaluates text through eval_string and checks which surroundings reach it: the given scope, span
// and call depth do, while its own definitions and warnings stay inside. This helper fixes a
// detached span and the default route, so tests about spans or depth build their own engine. The
// environment is static and shared between calls; the sink belongs to the caller, who can inspect
// it afterwards.
Result<ScriptValue> eval_with(std::string_view text, EvalMode mode, const Scope& scope, DiagnosticSink& sink) {
  static MemoryEnv env;
  EngineContext engine = test_engine(env, sink);
  return eval_string(engine, text, Span::detached(), mode, scope);
}

// The scope's calc hides the library module of that name, so the sum is 5 + 6 = 11. A let in the
// text then hides the scope's x.
TEST(StringEvalTest, GivenScopeShadowsTheLibraryAndTheTextShadowsBoth) {
  Scope scope;
  scope.define("x", ScriptValue(std::int64_t(5)));
  scope.define("calc", ScriptValue(std::int64_t(6)));
  DiagnosticSink sink;
  EXPECT_EQ(show_value(*eval_with("x + calc", EvalMode::Code, scope, sink)), "11");
  EXPECT_EQ(show_value(*eval_with("let x = 1; x", EvalMode::Code, scope, sink)), "1");
}

// Both calls get the same scope object, so a y leaking out of the first would be found by the
// second.
TEST(StringEvalTest, DefinitionsStayInsideTheText) {
  Scope scope;
  DiagnosticSink sink;
  ASSERT_TRUE(eval_with("let y = 1; y", EvalMode::Code, scope, sink));
  auto r = eval_with("y", EvalMode::Code, scope, sink);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error()[0].message.str(), "unknown variable: y");
}

TEST(StringEvalTest, MarkupModeGivesContentAlsoWhenEmpty) {
  Scope scope;
  DiagnosticSink sink;
  EXPECT_EQ(show_value(*eval_with("", EvalMode::Markup, scope, sink)), "[]");
  EXPECT_EQ(show_value(*eval_with("*a*", EvalMode::Markup, scope, sink)), "strong(body: [a])");
}

TEST(StringEvalTest, SyntaxErrorsCarryTheGivenSpan) {
  Scope scope;
  DiagnosticSink sink;
  Span span = Span::from_range(3, 10, 20);
  static MemoryEnv env;
  EngineContext engine = test_engine(env, sink);
  auto r = eval_string(engine, "(1 +", span, EvalMode::Code, scope);
  ASSERT_FALSE(r);
  // Positions inside the string mean nothing in the caller's document, so each diagnostic must
  // carry the caller's span.
  for (const auto& d : r.error()) EXPECT_EQ(d.span, span);
}

TEST(StringEvalTest, WarningsInsideTheTextReachNoSink) {
  Scope scope;
  DiagnosticSink sink;
  ASSERT_TRUE(eval_with("let is = 1", EvalMode::Code, scope, sink));
  EXPECT_TRUE(sink.warnings.empty());
}

TEST(StringEvalTest, InheritsTheCallersRouteForTheDepthLimit) {
  static MemoryEnv env;
  DiagnosticSink sink;
  // The route already starts past the limit, so a single call is enough to fail.
  Route deep{nullptr, std::nullopt, kMaxCallDepth + 1};
  EngineContext engine = test_engine(env, sink);
  engine.route = deep;
  Scope scope;
  auto r = eval_string(engine, "let f() = 1; f()", Span::detached(), EvalMode::Code, scope);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error()[0].message.str(), "maximum function call depth exceeded");
}

}  // namespace
}  // namespace setmark::test

namespace setmark::test {
namespace {

Result<ScriptValue> eval_at_depth(std::string_view text, std::size_t depth) {
  static MemoryEnv env;
  DiagnosticSink sink;
  EngineContext engine = test_engine(env, sink);
  engine.route = Route{nullptr, std::nullopt, depth};
  Scope scope;
  return eval_string(engine, text, Span::detached(), EvalMode::Code, scope);
}

// down(10) nests eleven calls, n = 10 to 0, which fit from depth 0 but not from 75. The text stays
// identical so that a memoised result could be found; reusing it at 75 would hide the depth error.
// The last run checks the reverse, that the failure is not replayed at a low depth.
TEST(MemoDepthTest, AResultMemoisedAtLowDepthIsNotReusedNearTheLimit) {
  const char* text = "let down(n) = if n == 0 { 0 } else { down(n - 1) }; down(10)";
  auto shallow = eval_at_depth(text, 0);
  ASSERT_TRUE(shallow);
  auto deep = eval_at_depth(text, 75);
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error()[0].message.str(), "maximum function call depth exceeded");
  auto again = eval_at_depth(text, 1);
  ASSERT_TRUE(again);
  EXPECT_EQ(show_value(*again), "0");
}

}  // namespace
}  // namespace setmark::test
