// The paragraphs of one page run laid out ahead on the work pool: the document is the one a
// single thread gives (frames, warnings in their order, passes, the PDF's bytes), and the
// paragraphs are in fact laid out on more than one thread.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "layout/flow/flow_internal.hpp"
#include "layout/flow/tests/ahead_threads.hpp"
#include "layout/flow/tests/compiled_document.hpp"
#include "layout/flow/tests/laid_document.hpp"
#include "layout/pages/page_seams.hpp"
#include "realize/memo.hpp"
#include "tools/fs_environment.hpp"

namespace setmark {
namespace {

namespace fs = std::filesystem;

// One page run: chapters as headings without page breaks. The header reads the heading
// counter, some paragraphs ask the introspector, one a chapter warns about an unknown font,
// and footnotes take room at the pages' feet.
std::string one_run() {
  std::string doc =
      "#set page(width: 220pt, height: 180pt, numbering: \"1\", "
      "header: context [Ch. #counter(heading).get().first()])\n"
      "#set text(size: 9pt)\n#set par(justify: true)\n";
  for (int c = 1; c <= 4; ++c) {
    doc += "= Chapter " + std::to_string(c) + "\n";
    for (int p = 0; p < 12; ++p) {
      if (p == 3) doc += "#text(font: \"No Such Face " + std::to_string(c) + "\")[odd] ";
      if (p == 5) doc += "#context [#query(heading).len() headings, here #counter(heading).display().] ";
      if (p == 7) doc += "A note#footnote[Note " + std::to_string(c) + "." + std::to_string(p) + ".] here. ";
      for (int w = 0; w < 40; ++w) doc += "word" + std::to_string((c * 7 + p * 3 + w) % 13) + " ";
      doc += "\n\n";
    }
  }
  return doc;
}

struct AheadLaid : laid_test::Laid {
  std::size_t threads = 0;
};

// A cold compile with the paragraphs of a flow laid out ahead on `threads` threads in all
// (the pages' headers too, which are paragraphs of their own).
AheadLaid lay_out_ahead(const FsEnvironment& env, std::size_t threads) {
  const std::size_t saved = flow::paragraph_ahead_threads();
  const std::size_t saved_marginals = marginal_ahead_threads();
  flow::paragraph_ahead_threads() = threads;
  marginal_ahead_threads() = threads;
  AheadLaid out;
  {
    ahead_test::NotedThreads noted;
    memo_evict(0);
    static_cast<laid_test::Laid&>(out) = laid_test::laid_document(env);
    out.threads = noted.threads();
  }
  flow::paragraph_ahead_threads() = saved;
  marginal_ahead_threads() = saved_marginals;
  return out;
}

TEST(ParagraphsAhead, OneLongRunOnFourThreadsIsLaidOutAsOnOne) {
  ahead_test::MainFileProject project("paragraphs-ahead", one_run());
  FsEnvironment env(project.dir, project.dir / "main.smk");
  AheadLaid one = lay_out_ahead(env, 1);
  ASSERT_NE(one.dump.find("page"), std::string::npos) << one.dump.substr(0, 400);
  ASSERT_EQ(one.dump.find("error"), std::string::npos) << one.dump.substr(0, 400);
  EXPECT_GE(one.passes, 2u);
  EXPECT_EQ(one.threads, 1u);
  EXPECT_EQ(std::count(one.warnings.begin(), one.warnings.end(), '\n'), 4) << one.warnings;
  // The pool's threads take work only when they come to it before the run's own thread
  // does: a loaded machine can leave them out of a compile, so the compiles go on (each the
  // same as on one thread) until they have taken part in one, three at least.
  bool pooled = false;
  for (int round = 0; round < 50 && (round < 3 || !pooled); ++round) {
    AheadLaid four = lay_out_ahead(env, 4);
    EXPECT_EQ(four.dump, one.dump);
    EXPECT_EQ(four.warnings, one.warnings);
    EXPECT_EQ(four.passes, one.passes);
    pooled = pooled || four.threads > 1;
  }
  // The run's paragraphs were laid out on the pool's threads too, not on the caller's alone.
  EXPECT_TRUE(pooled);
}

// The developer driver on 1, 2 and 8 threads of the engine's own pool writes the same bytes.
TEST(ParagraphsAhead, TheDriverWritesTheSameBytesOnOneTwoAndEightThreads) {
  const std::string markup = one_run();
  ahead_test::expect_same_bytes_on_threads(markup, [](const compiled_test::CompiledDocument& doc) {
    EXPECT_GE(doc.pages.size(), 4u);
  });
}

}  // namespace
}  // namespace setmark
