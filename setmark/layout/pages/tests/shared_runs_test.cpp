// Lines set again (at each try of a page whose notes change its height, in the second pass,
// in a later compile) hold the glyph runs of the lines set before: an equal run shares one
// item, and a run no frame holds any more is let go.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "layout/flow/tests/ahead_threads.hpp"
#include "library/introspection/first_pass.hpp"
#include "library/layout/frame.hpp"
#include "realize/compile.hpp"
#include "realize/memo.hpp"
#include "tools/fs_environment.hpp"

namespace setmark {
namespace {

// The glyph run items of a frame and its groups, in order.
void collect_run_items(const Frame& f, std::vector<const FrameBox<GlyphRun>*>& out) {
  for (const FrameEntry& e : frame_entries(f)) {
    if (const auto* g = frame_node_if<FrameGroup>(&e.node)) collect_run_items(g->frame, out);
    if (const auto* run = std::get_if<FrameBox<GlyphRun>>(&e.node)) out.push_back(run);
  }
}

std::vector<const FrameBox<GlyphRun>*> document_run_items(const CompileResult& r) {
  std::vector<const FrameBox<GlyphRun>*> out;
  for (const LaidOutPage& p : r.document->pages) collect_run_items(p.frame, out);
  return out;
}

struct SharedRunsMarkup {
  const char* name;
  std::string markup;
};

std::string noted_items(const std::string& item, int n) {
  std::string doc = "#set page(width: 200pt, height: 160pt, margin: 20pt)\n";
  for (int i = 0; i < n; ++i)
    doc += item + " word" + std::to_string(i) + " and more words of item " + std::to_string(i) +
           "#footnote[Note " + std::to_string(i) + ".]\n";
  return doc;
}

TEST(SharedRuns, LinesSetAgainShareTheRunsOfEqualLinesAndLetThemGo) {
  const SharedRunsMarkup cases[] = {
      {"noted list", noted_items("-", 40)},
      {"noted paragraphs", noted_items("", 40)},
      {"noted cells", "#set page(width: 200pt, height: 160pt, margin: 20pt)\n#table(columns: 2, " + [] {
         std::string cells;
         for (int i = 0; i < 40; ++i)
           cells += "[cell " + std::to_string(i) + " #footnote[Note " + std::to_string(i) + ".]], [more words " +
                    std::to_string(i) + "], ";
         return cells;
       }() + ")\n"},
  };
  // Two passes: the first numbers the notes as an empty document does.
  const bool order = set_first_pass_content_order(false);
  for (const SharedRunsMarkup& c : cases) {
    SCOPED_TRACE(c.name);
    ahead_test::MainFileProject files("shared-runs", c.markup);
    FsEnvironment env(files.dir, files.dir / "main.smk");
    memo_evict(0);
    ASSERT_EQ(glyph_run_nodes_held(), 0u);
    std::optional<CompileResult> first = compile(env);
    ASSERT_TRUE(first->document) << c.name;
    ASSERT_GE(first->passes, 2u);
    const auto first_runs = document_run_items(*first);
    ASSERT_GT(first_runs.size(), 40u);
    // Without the memo's layouts, the lines are set anew: each run is the first compile's item.
    memo_evict(0);
    std::optional<CompileResult> second = compile(env);
    ASSERT_TRUE(second->document);
    const auto second_runs = document_run_items(*second);
    ASSERT_EQ(second_runs.size(), first_runs.size());
    for (std::size_t i = 0; i < first_runs.size(); ++i) {
      EXPECT_TRUE(second_runs[i]->shares_with(*first_runs[i])) << "run " << i;
      EXPECT_TRUE(glyph_run_eq(second_runs[i]->get(), first_runs[i]->get())) << "run " << i;
    }
    // The distinct runs held are at most those of the two passes' lines, however often a line
    // was set: a run per placement of the document's own, and as many for the first pass.
    EXPECT_LE(glyph_run_nodes_held(), 2 * first_runs.size());
    first.reset();
    second.reset();
    memo_evict(0);
    EXPECT_EQ(glyph_run_nodes_held(), 0u);
  }
  set_first_pass_content_order(order);
}

}  // namespace
}  // namespace setmark
