// The headers and footers of one page run laid out ahead on the work pool: the document is
// the one a single thread gives (frames, warnings in their order, passes, the PDF's bytes),
// and the marginals are in fact laid out on more than one thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "layout/flow/tests/ahead_threads.hpp"
#include "layout/flow/tests/compiled_document.hpp"
#include "layout/flow/tests/laid_document.hpp"
#include "layout/pages/page_seams.hpp"
#include "realize/memo.hpp"
#include "tools/fs_environment.hpp"

namespace setmark {
namespace {

namespace fs = std::filesystem;

// One page run of boxes, one a page, each with a word: the header reads the page counter and
// the heading counter and warns about an unknown font on odd pages, the footer gives the page
// number and the pages' count, and a page's background is drawn.
std::string one_run_of_boxes() {
  std::string doc =
      "#set page(width: 160pt, height: 120pt, margin: 24pt, numbering: \"1\",\n"
      "  header: context { let n = counter(page).get().first()\n"
      "    if calc.odd(n) [#text(font: \"No Such Face\")[Odd] #n of chapter #counter(heading).get().first()]\n"
      "    else [Even #n] },\n"
      "  footer: context [#counter(page).display() / #counter(page).final().first()],\n"
      "  background: rect(width: 90%, height: 90%, stroke: 0.5pt))\n"
      "#set text(size: 8pt)\n";
  for (int c = 1; c <= 3; ++c) {
    doc += "#heading[Part " + std::to_string(c) + "]\n";
    for (int b = 0; b < 5; ++b) doc += "#block(height: 60pt, breakable: false)[box" + std::to_string(c * 10 + b) + "]\n";
  }
  return doc;
}

struct MarginalsLaid : laid_test::Laid {
  std::size_t threads = 0;
};

// A cold compile with the marginals laid out ahead on `threads` threads in all.
MarginalsLaid lay_out_marginals_ahead(const FsEnvironment& env, std::size_t threads) {
  const std::size_t saved = marginal_ahead_threads();
  marginal_ahead_threads() = threads;
  MarginalsLaid out;
  {
    ahead_test::NotedThreads noted;
    memo_evict(0);
    static_cast<laid_test::Laid&>(out) = laid_test::laid_document(env);
    out.threads = noted.threads();
  }
  marginal_ahead_threads() = saved;
  return out;
}

TEST(MarginalsAhead, OneRunOnFourThreadsIsLaidOutAsOnOne) {
  ahead_test::MainFileProject project("marginals-ahead", one_run_of_boxes());
  FsEnvironment env(project.dir, project.dir / "main.smk");
  MarginalsLaid one = lay_out_marginals_ahead(env, 1);
  ASSERT_NE(one.dump.find("page"), std::string::npos) << one.dump.substr(0, 400);
  ASSERT_EQ(one.dump.find("error"), std::string::npos) << one.dump.substr(0, 400);
  EXPECT_NE(one.dump.find("Even"), std::string::npos);
  EXPECT_GE(one.passes, 2u);
  EXPECT_EQ(one.threads, 1u);
  EXPECT_EQ(std::count(one.warnings.begin(), one.warnings.end(), '\n'), 1) << one.warnings;
  // The pool's threads take work only when they come to it before the run's own thread
  // does: a loaded machine can leave them out of a compile, so the compiles go on (each the
  // same as on one thread) until they have taken part in one, three at least.
  bool pooled = false;
  for (int round = 0; round < 50 && (round < 3 || !pooled); ++round) {
    MarginalsLaid four = lay_out_marginals_ahead(env, 4);
    EXPECT_EQ(four.dump, one.dump);
    EXPECT_EQ(four.warnings, one.warnings);
    EXPECT_EQ(four.passes, one.passes);
    pooled = pooled || four.threads > 1;
  }
  // The marginals were laid out on the pool's threads too, not on the run's alone.
  EXPECT_TRUE(pooled);
}

// A document of many pages with headers and footers, written by the developer driver with
// the engine's own pool on 1, 2 and 8 threads: the same bytes each time.
TEST(MarginalsAhead, TheDriverWritesTheSameBytesOnOneTwoAndEightThreads) {
  const std::string markup = one_run_of_boxes();
  ahead_test::expect_same_bytes_on_threads(markup, [](const compiled_test::CompiledDocument& doc) {
    EXPECT_GE(doc.pages.size(), 15u);
    EXPECT_EQ(doc.count("Even"), doc.pages.size() / 2) << doc.text();
  });
}

}  // namespace
}  // namespace setmark
