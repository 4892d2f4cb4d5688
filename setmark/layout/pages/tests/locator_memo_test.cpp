// A running head that draws no location from where it is laid out is laid out once for all
// pages, while one holding located content is laid out for each page, and what it locates
// stands on its own page: also when that content is a memo hit inside a head laid out anew.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/pages/tests/one_thread_laid.hpp"

namespace setmark {
namespace {

constexpr int kHeadPages = 6;

// Six pages with `header` as their header (none when empty); the last one shows `shown_last`.
std::string pages_with_header(const std::string& header, const std::string& shown_last) {
  std::string doc = "#set page(width: 200pt, height: 100pt, margin: 30pt";
  if (!header.empty()) doc += ",\n  header: " + header;
  doc += ")\n#set text(size: 8pt)\n";
  for (int p = 0; p < kHeadPages; ++p) doc += (p ? "#pagebreak()\n" : "") + std::string("Page ") + std::to_string(p) + "\n";
  return doc + shown_last + "\n";
}

struct HeadLaid {
  laid_test::Laid laid;
  std::size_t inline_layouts = 0;  // paragraphs prepared, in every pass
  std::size_t flows = 0;           // flows collected, in every pass
};

HeadLaid lay_out_heads(const std::string& markup) {
  laid_test::TimedLaid timed = laid_test::lay_out_on_one_thread("locator-memo", markup);
  HeadLaid out{std::move(timed.laid)};
  for (const auto& e : timed.events)
    if (e.phase == TimingEvent::Phase::Start) {
      if (e.name == "prepare") ++out.inline_layouts;
      if (e.name == "collect") ++out.flows;
    }
  return out;
}

struct HeadCase {
  const char* name;
  const char* header;
  const char* shown_last;          // what the last page shows of the heads
  bool once;                       // the head laid out once for all pages and passes
  std::vector<const char*> shown;  // texts the pages show
};

TEST(LocatorMemo, AHeadIsLaidOutOncePerPageOnlyWhenItLocatesSomething) {
  const std::string pages_of_m = "#context query(<m>).map(m => str(m.location().page())).join(\",\")";
  const std::string all_pages = "1,2,3,4,5,6";
  const HeadCase cases[] = {
      {"plain", "[Running head]", "", true, {"Running head"}},
      {"plain block", "block(stroke: 1pt)[Running #emph[head]]", "", true, {"Running", "head"}},
      {"heading", "heading(outlined: false)[Head]",
       "#context query(heading).map(h => str(h.location().page())).join(\",\")", false, {all_pages.c_str()}},
      {"metadata", "[Head #metadata(\"x\")<m>]", pages_of_m.c_str(), false, {all_pages.c_str()}},
      {"label", "[#box[Head]<m>]", pages_of_m.c_str(), false, {all_pages.c_str()}},
      {"counter display", "context [No. #counter(page).display()]", "", false, {"No. 1", "No. 4", "No. 6"}},
      // The inner block is the same in both passes and a memo hit in the second, inside an
      // outer block whose count changes; the hit must still key the outer block by its page.
      {"nested hit", "context block[#counter(page).final().first() pages #block[#metadata(\"x\")<m> inner]]",
       pages_of_m.c_str(), false, {all_pages.c_str(), "6 pages"}},
  };
  for (const HeadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const HeadLaid bare = lay_out_heads(pages_with_header("", c.shown_last));
    const HeadLaid with = lay_out_heads(pages_with_header(c.header, c.shown_last));
    ASSERT_EQ(with.laid.dump.find("error"), std::string::npos) << with.laid.dump.substr(0, 400);
    for (const char* text : c.shown) EXPECT_NE(with.laid.dump.find(text), std::string::npos) << text;
    if (c.once) {
      EXPECT_EQ(with.inline_layouts, bare.inline_layouts + 1);
      EXPECT_LT(with.flows, bare.flows + kHeadPages);
    } else {
      EXPECT_GE(with.flows, bare.flows + kHeadPages);
    }
  }
}

}  // namespace
}  // namespace setmark
