// `measure` in a running head: the same content measured on every page is laid out once,
// while content that draws a location from where it is measured is laid out for each page and
// gives each page its own size.
#include <gtest/gtest.h>

#include <string>

#include "layout/flow/tests/ahead_threads.hpp"
#include "layout/flow/tests/laid_document.hpp"
#include "layout/pages/page_seams.hpp"
#include "library/layout/measure.hpp"
#include "realize/memo.hpp"
#include "tools/fs_environment.hpp"

namespace setmark {
namespace {

constexpr int kPages = 6;

// Six pages whose header shows the width of `measured`, measured there.
std::string pages_measuring(const std::string& measured) {
  std::string doc = "#set page(width: 200pt, height: 100pt, margin: 30pt,\n"
                    "  header: context [w #measure(" + measured + ").width])\n"
                    "#set text(size: 8pt)\n";
  for (int p = 0; p < kPages; ++p) doc += (p ? "#pagebreak()\n" : "") + std::string("Page ") + std::to_string(p) + "\n";
  return doc;
}

struct MeasureCase {
  const char* name;
  const char* measured;
  bool once;                  // laid out once for all pages and passes
  std::vector<const char*> shown;  // texts the pages show
};

TEST(MeasureMemo, SameContentOnEveryPageIsLaidOutOnceUnlessItDrawsALocation) {
  const MeasureCase cases[] = {
      {"plain", "[Running head]", true, {}},
      {"page width", "context box(width: here().page() * 10pt)", false, {"10pt", "30pt", "60pt"}},
      {"heading", "heading(outlined: false)[Head]", false, {}},
  };
  for (const MeasureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ahead_test::MainFileProject project("measure-memo", pages_measuring(c.measured));
    FsEnvironment env(project.dir, project.dir / "main.smk");
    // On one thread, so that no two pages measure at once.
    const std::size_t saved[2] = {page_run_threads(), marginal_ahead_threads()};
    page_run_threads() = marginal_ahead_threads() = 1;
    memo_evict(0);
    const std::size_t before = measure_layouts();
    laid_test::Laid laid = laid_test::laid_document(env);
    const std::size_t layouts = measure_layouts() - before;
    page_run_threads() = saved[0];
    marginal_ahead_threads() = saved[1];
    ASSERT_EQ(laid.dump.find("error"), std::string::npos) << laid.dump.substr(0, 400);
    for (const char* text : c.shown) EXPECT_NE(laid.dump.find(text), std::string::npos) << text;
    if (c.once) EXPECT_EQ(layouts, 1u);
    else EXPECT_GE(layouts, std::size_t(kPages));
  }
}

}  // namespace
}  // namespace setmark
