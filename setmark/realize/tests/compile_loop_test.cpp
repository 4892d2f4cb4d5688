// The layout passes of the compile entry, over a stand-in document layouter that builds
// the introspector from the located content: passes until the questions settle, at most
// five, with only the last pass's warnings and delayed errors.
#include <gtest/gtest.h>

#include <atomic>

#include "eval/tests/helpers.hpp"
#include "library/introspection/content_tags.hpp"
#include "library/layout/fragment.hpp"
#include "realize/compile.hpp"
#include "realize/document_realization.hpp"
#include "realize/memo.hpp"
#include "realize/sink.hpp"
#include "realize/timing_trace.hpp"
#include "utils/timing.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace setmark::test {
namespace {

std::atomic<int> g_passes{0};

Result<LaidOutDocument> located(EngineContext& engine, const Content& content) {
  auto located = locate_content(content, engine);
  if (!located) return std::unexpected(std::move(located.error()));
  LaidOutDocument doc;
  doc.introspector = located->introspector;
  return doc;
}

Result<LaidOutDocument> located_document(EngineContext& engine, const Content& content, const StyleCascade&) {
  ++g_passes;
  return located(engine, content);
}

// Warns in every pass, with the pass number, and fails in the third.
Result<LaidOutDocument> warning_document(EngineContext& engine, const Content&, const StyleCascade&) {
  int n = ++g_passes;
  engine.sink->add_warning(SourceDiagnostic::warning(Span::detached(), "pass " + std::to_string(n)));
  if (n == 3) return fail(Span::detached(), "broken in pass 3");
  return LaidOutDocument{{}, {}, nullptr};
}

Result<LaidOutDocument> delaying_document(EngineContext& engine, const Content&, const StyleCascade&) {
  ++g_passes;
  dynamic_cast<EngineSink&>(*engine.sink).delay(fail(Span::detached(), "delayed in layout").error());
  return LaidOutDocument{{}, {}, nullptr};
}

// Breaks an invariant of layout: a fragment of two frames where one is expected.
Result<LaidOutDocument> broken_document(EngineContext&, const Content&, const StyleCascade&) {
  ++g_passes;
  LayoutFragment two;
  two.frames.resize(2);
  (void)fragment_into_frame(std::move(two));
  return LaidOutDocument{{}, {}, nullptr};
}

struct PassRun {
  CompileResult result;
  int passes;
};

PassRun run_passes(MemoryEnv& env, const char* main, DocumentLayouter layouter = &located_document) {
  env.add("/main.smk", main);
  env.set_main("/main.smk");
  g_passes = 0;
  CompileSettings settings;
  settings.layouter = layouter;
  PassRun r{compile(env, settings), 0};
  r.passes = g_passes;
  return r;
}

TEST(CompileLoop, ADocumentWithoutQueriesIsLaidOutOnce) {
  MemoryEnv env;
  PassRun r = run_passes(env, "Hello *world*");
  ASSERT_TRUE(r.result.document) << describe_all(env, r.result.errors, true);
  EXPECT_EQ(r.passes, 1);
  EXPECT_EQ(r.result.passes, 1u);
  EXPECT_TRUE(r.result.warnings.empty());
}

TEST(CompileLoop, AQueryThatSettlesInTheSecondPassTakesTwoPasses) {
  MemoryEnv env;
  PassRun r = run_passes(env, "#let s = state(\"s\", 0)\n#s.update(3)\n#context s.final()");
  ASSERT_TRUE(r.result.document) << describe_all(env, r.result.errors, true);
  EXPECT_EQ(r.passes, 2);
  EXPECT_TRUE(r.result.warnings.empty());
}

TEST(CompileLoop, AStateThatUpdatesItselfStopsAfterFivePassesWithTheWarning) {
  MemoryEnv env;
  PassRun r = run_passes(env, "#let s = state(\"s\", 0)\n#context s.update(s.final() + 1)");
  ASSERT_TRUE(r.result.document) << describe_all(env, r.result.errors, true);
  EXPECT_EQ(r.passes, 5);
  ASSERT_EQ(r.result.warnings.size(), 1u);
  const SourceDiagnostic& w = r.result.warnings.back();
  EXPECT_EQ(w.message.str(), "layout did not converge within 5 attempts");
  EXPECT_TRUE(w.span.is_detached());
  EXPECT_TRUE(w.trace.empty());
  ASSERT_EQ(w.hints.size(), 1u);
  EXPECT_EQ(w.hints[0].str(), "check if any states or queries are updating themselves");
}

TEST(CompileLoop, ALayoutErrorKeepsOnlyTheWarningsOfEvaluation) {
  MemoryEnv env;
  env.add("/lib.smk", "");
  // The renamed import warns during evaluation; the stand-in warns in each pass and fails
  // in the third, which needs a document whose questions never settle.
  PassRun r = run_passes(env, "#import \"lib.smk\"\n#import lib as lib\n#let s = state(\"s\", 0)\n#context s.update(s.final() + 1)",
              [](EngineContext& engine, const Content& content, const StyleCascade& styles) {
                auto doc = located(engine, content);
                if (!doc) return doc;
                auto warned = warning_document(engine, content, styles);
                if (!warned) return warned;
                return doc;
              });
  EXPECT_FALSE(r.result.document);
  EXPECT_EQ(describe_all(env, r.result.errors, false), "error: broken in pass 3");
  EXPECT_EQ(describe_all(env, r.result.warnings, false), "warning: unnecessary import rename to same name");
}

TEST(CompileLoop, OnlyTheLastPassWarnsAndDelayedErrorsFailTheCompile) {
  MemoryEnv env;
  PassRun warned = run_passes(env, "text", &warning_document);
  ASSERT_TRUE(warned.result.document);
  EXPECT_EQ(describe_all(env, warned.result.warnings, false), "warning: pass 1");

  PassRun delayed = run_passes(env, "text", &delaying_document);
  EXPECT_FALSE(delayed.result.document);
  EXPECT_FALSE(delayed.result.content);
  EXPECT_EQ(describe_all(env, delayed.result.errors, false), "error: delayed in layout");
}

TEST(CompileLoop, TimingRecordsTheCompileAndEachPassAsATrace) {
  MemoryEnv env;
  timing_clear();
  set_timing_enabled(true);
  PassRun r = run_passes(env, "#let s = state(\"s\", 0)\n#s.update(3)\n#context s.final()");
  set_timing_enabled(false);
  ASSERT_TRUE(r.result.document);
  std::vector<std::string> names;
  for (const TimingEvent& e : timing_events())
    if (e.name == "compile" || e.name.starts_with("layout (") || e.name == "check stabilized")
      names.push_back(std::string(e.phase == TimingEvent::Phase::Start ? "+" : "-") + std::string(e.name));
  EXPECT_EQ(fmt::format("{}", fmt::join(names, " ")),
            "+compile +layout (1) +check stabilized -check stabilized -layout (1) +layout (2) +check stabilized "
            "-check stabilized -layout (2) -compile");
  std::string trace = timing_trace_json(timing_events());
  EXPECT_TRUE(trace.starts_with("{\"traceEvents\":[")) << trace.substr(0, 40);
  EXPECT_NE(trace.find("\"name\":\"layout (2)\",\"ph\":\"E\""), std::string::npos);
  timing_clear();
  run_passes(env, "Hello");
  EXPECT_TRUE(timing_events().empty()) << "nothing is recorded while timing is off";
}

// A broken invariant ends the compile with an error instead of ending the program, and the
// next compile runs as usual.
TEST(CompileLoop, ABrokenLayoutInvariantIsAnErrorOfTheCompile) {
  MemoryEnv env;
  PassRun r = run_passes(env, "Hello", &broken_document);
  EXPECT_EQ(r.passes, 1);
  EXPECT_FALSE(r.result.document);
  ASSERT_EQ(r.result.errors.size(), 1u);
  EXPECT_TRUE(r.result.errors[0].message.view().starts_with("internal error: expected exactly one frame (found 2, expected 1)"))
      << r.result.errors[0].message.str();
  MemoryEnv again;
  PassRun next = run_passes(again, "Hello");
  EXPECT_EQ(next.passes, 1);
  EXPECT_TRUE(next.result.errors.empty());
}

TEST(CompileLoop, WithoutPageLayoutTheCompileSaysSo) {
  MemoryEnv env;
  env.add("/main.smk", "Hello");
  env.set_main("/main.smk");
  CompileResult r = compile(env);
  if (r.document) GTEST_SKIP() << "page layout exists";
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_TRUE(r.errors[0].message.view().ends_with("is not available yet")) << r.errors[0].message.str();
}

}  // namespace
}  // namespace setmark::test

namespace setmark::test {
namespace {

// A pass takes over the document's realization from the pass before while what realizing
// asked is answered alike; a question whose answer changed makes it realize again, so the
// pages follow the answers of the last pass.
TEST(CompileLoop, TheNextPassTakesTheRealizationOverWhileItsQuestionsHold) {
  struct Case {
    const char* main;
    std::size_t kept;   // realizations taken over
    std::size_t pages;  // of the last pass
  };
  const Case cases[] = {
      // The box's question settles in the second pass; realizing the document asks nothing.
      {"#box[#context query(heading).len()]\n= One", 1, 1},
      // Realizing the document asks for the headings, which the second pass answers otherwise.
      {"#context if query(heading).len() > 0 { pagebreak() }\n= One", 0, 2},
  };
  for (const Case& c : cases) {
    MemoryEnv env;
    env.add("/main.smk", c.main);
    env.set_main("/main.smk");
    memo_evict(0);
    std::size_t before = document_realizations_kept();
    CompileResult r = compile(env, CompileSettings{});
    ASSERT_TRUE(r.document) << describe_all(env, r.errors, true);
    EXPECT_EQ(r.passes, 2u) << c.main;
    EXPECT_EQ(document_realizations_kept() - before, c.kept) << c.main;
    EXPECT_EQ(r.document->pages.size(), c.pages) << c.main;
  }
}

}  // namespace
}  // namespace setmark::test
