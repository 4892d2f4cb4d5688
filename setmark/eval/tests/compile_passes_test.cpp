// The layout passes of whole documents through the compile entry: as many as their
// questions need, at most five, and which warnings and errors the compile reports.
#include <gtest/gtest.h>

#include "eval/tests/compiled_files.hpp"

namespace setmark::test {
namespace {

std::vector<std::string> messages(const DiagnosticList& list) {
  std::vector<std::string> out;
  for (const SourceDiagnostic& d : list) out.push_back(d.message.str());
  return out;
}

constexpr const char* kNoFont = "unknown font family: no such face";

TEST(CompilePasses, AsManyAsTheQuestionsNeed) {
  struct Case {
    const char* what;
    const char* text;
    std::size_t passes;
    std::vector<std::string> errors, warnings;
    bool document;
  };
  const Case cases[] = {
      {"no question", "hello", 1, {}, {}, true},
      {"the page count settles in the second pass",
       "#context counter(page).final().first()\n#pagebreak()\nb", 2, {}, {}, true},
      {"a state that feeds on itself", "#let s = state(\"s\", 0)\n#context s.update(s.final() + 1)", 5, {},
       {"layout did not converge within 5 attempts"}, true},
      // Errors put off to the end of the pass fail the compile; the warnings stay, those of
      // evaluation first.
      {"a delayed error", "#text(font: \"No Such Face\")[x] @nope", 1,
       {"label `nope` does not exist in the document"}, {kNoFont}, false},
      {"an error of the second pass",
       "#show par: set block(spacing: 1em)\n#text(font: \"No Such Face\")[x]\n"
       "#context if counter(page).final().first() > 1 { panic(\"late\") }\n#pagebreak()\nb",
       2, {"panicked with: \"late\""}, {"`show par: set block(spacing: ..)` has no effect anymore", kNoFont}, false},
  };
  for (const Case& c : cases) {
    Compiled r = compile_files({{"main.smk", c.text}});
    EXPECT_EQ(r.result.passes, c.passes) << c.what;
    EXPECT_EQ(messages(r.result.errors), c.errors) << c.what;
    EXPECT_EQ(messages(r.result.warnings), c.warnings) << c.what;
    EXPECT_EQ(r.result.document.has_value(), c.document) << c.what;
  }
}

// The warning of a loop that did not settle comes last, from nowhere in the source, with
// one hint.
TEST(CompilePasses, TheNonConvergenceWarningComesLast) {
  Compiled r = compile_files({{"main.smk", "#text(font: \"No Such Face\")[x]\n"
                                           "#let s = state(\"s\", 0)\n#context s.update(s.final() + 1)"}});
  ASSERT_EQ(messages(r.result.warnings),
            (std::vector<std::string>{kNoFont, "layout did not converge within 5 attempts"}));
  const SourceDiagnostic& w = r.result.warnings.back();
  EXPECT_TRUE(w.span.is_detached());
  EXPECT_TRUE(w.trace.empty());
  ASSERT_EQ(w.hints.size(), 1u);
  EXPECT_EQ(w.hints[0].str(), "check if any states or queries are updating themselves");
}

}  // namespace
}  // namespace setmark::test
