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
#include "layout/flow/inline_seam.hpp"
#include "layout/flow/tests/compiled_document.hpp"
#include "layout/flow/tests/laid_document.hpp"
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

struct AheadProject {
  fs::path dir = fs::temp_directory_path() / ("paragraphs-ahead-" + std::to_string(::getpid()));
  explicit AheadProject(const std::string& text) {
    fs::create_directories(dir);
    std::ofstream(dir / "main.smk") << text;
  }
  ~AheadProject() { fs::remove_all(dir); }
};

std::mutex g_ahead_lock;
std::set<std::thread::id> g_ahead_threads;

Result<LayoutFragment> noting_inline(EngineContext& engine, std::span<const RealizedPair> children, Locator& locator,
                                     const StyleCascade& shared, AbsLength width, AbsLength height, bool expand,
                                     ParagraphPlacement placement, const ParagraphOptions& options) {
  {
    std::lock_guard guard(g_ahead_lock);
    g_ahead_threads.insert(std::this_thread::get_id());
  }
  return layout_inline(engine, children, locator, shared, width, height, expand, placement, options);
}

struct AheadLaid : laid_test::Laid {
  std::size_t threads = 0;
};

// A cold compile with the paragraphs of a flow laid out ahead on `threads` threads in all.
AheadLaid lay_out_ahead(const FsEnvironment& env, std::size_t threads) {
  const std::size_t saved = flow::paragraph_ahead_threads();
  flow::paragraph_ahead_threads() = threads;
  flow::set_flow_inline_layout(noting_inline);
  g_ahead_threads.clear();
  memo_evict(0);
  AheadLaid out{laid_test::laid_document(env)};
  flow::set_flow_inline_layout(nullptr);
  flow::paragraph_ahead_threads() = saved;
  out.threads = g_ahead_threads.size();
  return out;
}

TEST(ParagraphsAhead, OneLongRunOnFourThreadsIsLaidOutAsOnOne) {
  AheadProject project(one_run());
  FsEnvironment env(project.dir, project.dir / "main.smk");
  AheadLaid one = lay_out_ahead(env, 1);
  ASSERT_NE(one.dump.find("page"), std::string::npos) << one.dump.substr(0, 400);
  ASSERT_EQ(one.dump.find("error"), std::string::npos) << one.dump.substr(0, 400);
  EXPECT_GE(one.passes, 2u);
  EXPECT_EQ(one.threads, 1u);
  EXPECT_EQ(std::count(one.warnings.begin(), one.warnings.end(), '\n'), 4) << one.warnings;
  for (int round = 0; round < 3; ++round) {
    AheadLaid four = lay_out_ahead(env, 4);
    EXPECT_EQ(four.dump, one.dump);
    EXPECT_EQ(four.warnings, one.warnings);
    EXPECT_EQ(four.passes, one.passes);
    // The run's paragraphs were laid out on the pool's threads too, not on the caller's alone.
    EXPECT_GT(four.threads, 1u);
  }
}

// The developer driver on 1, 2 and 8 threads of the engine's own pool writes the same bytes.
TEST(ParagraphsAhead, TheDriverWritesTheSameBytesOnOneTwoAndEightThreads) {
  const std::string markup = one_run();
  const char* given = std::getenv("SETMARK_THREADS");
  const std::string saved = given ? given : "";
  std::string first;
  for (const char* threads : {"1", "2", "8"}) {
    ::setenv("SETMARK_THREADS", threads, 1);
    compiled_test::CompiledDocument doc = compiled_test::compile_markup(markup);
    ASSERT_EQ(doc.status, 0) << doc.err;
    ASSERT_FALSE(doc.pdf.empty());
    EXPECT_GE(doc.pages.size(), 4u);
    if (first.empty())
      first = doc.pdf;
    else
      EXPECT_TRUE(doc.pdf == first) << "the PDF on " << threads << " threads differs from the one on 1";
  }
  if (given)
    ::setenv("SETMARK_THREADS", saved.c_str(), 1);
  else
    ::unsetenv("SETMARK_THREADS");
}

}  // namespace
}  // namespace setmark
