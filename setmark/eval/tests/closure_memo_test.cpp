// Closure calls through the memo in whole compiles: a stored result is reused only while
// the location, the styles and the document answer what the call asked as before, and a
// reused inner call leaves its questions with the call around it.
#include <gtest/gtest.h>

#include "eval/evaluator.hpp"
#include "eval/tests/compiled_files.hpp"
#include "library/layout/frame.hpp"
#include "library/layout/glyph_run.hpp"
#include "realize/memo.hpp"

namespace setmark::test {
namespace {

void collect_text(const Frame& f, std::string& out) {
  for (const FrameEntry& e : frame_entries(f)) {
    if (const auto* g = frame_node_if<FrameGroup>(&e.node)) collect_text(g->frame, out);
    if (const auto* t = frame_node_if<GlyphRun>(&e.node)) {
      std::string_view text = t->text.view();
      if (text.find_first_not_of(' ') == std::string_view::npos) continue;
      if (!out.empty() && out.back() != '|') out += ' ';
      out += text;
    }
  }
}

// The text of each page, the pages parted by "|".
std::string page_texts(const Compiled& c) {
  std::string out;
  for (const auto& page : c.result.document->pages) {
    if (!out.empty()) out += '|';
    collect_text(page.frame, out);
  }
  return out;
}

struct Case {
  const char* what;
  const char* text;
  const char* pages;
  // Closure bodies evaluated, contexts and the functions called in module evaluation
  // included. A page whose answers changed after the first pass is shown again in the second.
  std::uint64_t runs;
};

TEST(ClosureMemo, ReusedOnlyWhileTheAnswersHold) {
  const Case cases[] = {
      // Hits: the calls at other places ask nothing of their place.
      {"a context that asks nothing", "#let f() = [X]\n#for i in range(3) [#context f() ]", "X X X", 2},
      {"an inner call that asks nothing, in a context that asks the page",
       "#let f(body) = [(#body)]\n#for i in range(2) [#pagebreak(weak: true) #context [#here().page() #f([Same])]]",
       "1 (Same)|2 (Same)", 4},
      {"the same styles", "#let f() = text.size\n#let g() = context f()\n#g() #g()", "11pt 11pt", 4},
      {"the same count of headings", "#let f() = query(heading).len()\n= A\n#for i in range(2) [#context f() ]",
       "A 1 1", 4},
      // Misses: what the call asked answers differently.
      {"the page of the call", "#let f() = here().page()\n#for i in range(3) [#pagebreak(weak: true) #context f()]",
       "1|2|3", 10},
      {"the page counter",
       "#let f() = counter(page).get().first()\n#for i in range(2) [#pagebreak(weak: true) #context [p#f()]]",
       "p1|p2", 6},
      {"the headings before the call",
       "#let f() = query(selector(heading).before(here())).len()\n#let c() = context [h#f()]\n= A\n#c()\n= B\n#c()",
       "A h1 B h2", 10},
      {"the headings after the call",
       "#let f() = query(selector(heading).after(here())).len()\n#let c() = context [h#f()]\n#c()\n= A\n#c()\n= B",
       "h2 A h1 B", 10},
      {"styles read before a stored inner call is checked",
       "#let f() = text.size\n#let g() = context [#text.size #f()]\n#g()\n#set text(size: 20pt)\n#g()",
       "11pt 11pt 20pt 20pt", 6},
      {"other styles", "#let f() = text.size\n#let g() = context f()\n#g()\n#set text(size: 20pt)\n#g()",
       "11pt 20pt", 6},
      // A result that asked for its page is kept for that page: the second call there hits.
      {"a call that asked for its page, again at the same place",
       "#let f() = [p#here().page()]\n#for i in range(3) [#pagebreak(weak: true) #context for j in range(2) [#f() ]]",
       "p1 p1|p2 p2|p3 p3", 10},
      {"a function that asks for the page only at first",
       "#let g(i) = if i == 0 { here().page() } else { [n#i] }\n#for i in (0, 1, 2, 2) [#context g(i) ]", "1 n1 n2 n2",
       6},
      {"a measurement that draws no location from its place",
       "#let f() = measure([Same]).width\n#for i in range(3) [#pagebreak(weak: true) #context [m#f()]]",
       "m 31.03pt|m 31.03pt|m 31.03pt", 2},
      {"a measurement that draws a location from its place",
       "#let f() = measure(context h(here().page() * 1pt)).width\n"
       "#for i in range(3) [#pagebreak(weak: true) #context [m#f()]]",
       "m 1pt|m 2pt|m 3pt", 15},
      {"a heading found in the second pass", "#context query(heading).len()\n\n= A", "1 A", 2},
      // The call around a reused inner call asks what the inner one asked.
      {"styles asked by a reused inner call",
       "#let f() = text.size\n#let h() = f()\n#context h()\n#let y() = context h()\n#y()\n#set text(size: 20pt)\n#y()",
       "11pt 11pt 20pt", 10},
      {"the document asked by a reused inner call",
       "#let f() = query(heading).len()\n#let h() = f()\n#context h()\n#let y() = context h()\n#y()\n\n= A",
       "1 1 A", 11},
  };
  for (const Case& c : cases) {
    memo_evict(0);
    const std::uint64_t before = closure_bodies_run();
    Compiled r = compile_files({{"main.smk", c.text}});
    ASSERT_TRUE(r.result.errors.empty()) << c.what << ": " << r.result.errors[0].message.str();
    ASSERT_TRUE(r.result.document) << c.what;
    EXPECT_EQ(page_texts(r), c.pages) << c.what;
    EXPECT_EQ(closure_bodies_run() - before, c.runs) << c.what;
  }
}

// The errors of the three context checks are answers too: a call that failed without a
// context is not reused with one.
TEST(ClosureMemo, AContextErrorIsAnAnswer) {
  memo_evict(0);
  Compiled r = compile_files({{"main.smk", "#let f() = here()\n#let g(x) = f()\n#let v = g(1)\n"}});
  ASSERT_EQ(r.result.errors.size(), 1u);
  EXPECT_EQ(r.result.errors[0].message.str(), "can only be used when context is known");
  Compiled ok = compile_files({{"main.smk", "#let f() = here()\n#let g(x) = f()\n#context [#type(g(1))]\n"}});
  ASSERT_TRUE(ok.result.errors.empty()) << ok.result.errors[0].message.str();
  EXPECT_EQ(page_texts(ok), "location");
}

// A layout that drew a location keeps the resolution of its locator with its entry, not in
// its key: the same block at another place is laid out again and gets locations of its own,
// and at the same place in a later compile it comes from the memo.
TEST(ClosureMemo, ALocatedLayoutIsReusedOnlyForItsLocator) {
  memo_evict(0);
  const char* text =
      "#let b = block[= H]\n#b\n#pagebreak()\n#b\n#context query(heading).map(h => str(h.location().page())).join()";
  Compiled r = compile_files({{"main.smk", text}});
  ASSERT_TRUE(r.result.errors.empty()) << r.result.errors[0].message.str();
  EXPECT_EQ(page_texts(r), "H|H 12");
  const std::uint64_t misses = memo_stats().misses;
  Compiled again = compile_files({{"main.smk", text}});
  EXPECT_EQ(page_texts(again), "H|H 12");
  EXPECT_EQ(memo_stats().misses, misses);
}

}  // namespace
}  // namespace setmark::test
