// The citation run of a document through the compile entry: one run serves every cite
// group and the bibliography of a pass, later passes and later compiles of the unchanged
// document reuse it, and a changed citation runs the processor again.
#include <gtest/gtest.h>

#include "eval/tests/compiled_files.hpp"
#include "library/model/bibliography_show.hpp"

namespace setmark::test {
namespace {

constexpr const char* kBib =
    "@book{knuth1984,\n  author = {Donald E. Knuth},\n  title = {The {TeX}book},\n  publisher = {Addison-Wesley},\n"
    "  year = 1984,\n}\n@book{lamport1994,\n  author = {Leslie Lamport},\n  title = {LaTeX},\n"
    "  publisher = {Addison-Wesley},\n  year = 1994,\n}\n";

struct Runs {
  std::uint64_t runs = 0;
  std::size_t passes = 0;
};

Runs runs_of(const char* markup) {
  const std::uint64_t before = citation_runs();
  Compiled r = compile_files({{"main.smk", markup}, {"refs.bib", kBib}});
  EXPECT_TRUE(r.result.document.has_value()) << markup;
  EXPECT_TRUE(r.result.errors.empty()) << markup;
  return Runs{citation_runs() - before, r.result.passes};
}

TEST(CitationMemo, OneRunPerDocumentStateForTheProcess) {
  const char* doc = "See @knuth1984 and, later, @lamport1994.\n#pagebreak()\nAgain @knuth1984.\n#bibliography(\"refs.bib\")";
  const char* other = "See @lamport1994 and, later, @knuth1984.\n#pagebreak()\nAgain @knuth1984.\n#bibliography(\"refs.bib\")";
  // Three groups and a bibliography: one run at most in each pass, not one per group.
  Runs first = runs_of(doc);
  EXPECT_GE(first.passes, 2u);
  EXPECT_GE(first.runs, 1u);
  EXPECT_LE(first.runs, first.passes);
  // The same document again: every pass reuses the runs kept for the process.
  EXPECT_EQ(runs_of(doc).runs, 0u);
  // Another citation order runs the processor again; the first document still hits after it.
  Runs changed = runs_of(other);
  EXPECT_GE(changed.runs, 1u);
  EXPECT_LE(changed.runs, changed.passes);
  EXPECT_EQ(runs_of(doc).runs, 0u);
  EXPECT_EQ(runs_of(other).runs, 0u);
}

}  // namespace
}  // namespace setmark::test
