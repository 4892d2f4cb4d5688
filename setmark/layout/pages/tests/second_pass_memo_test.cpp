// A second layout pass, needed because the running feet learn the page count only then,
// takes the body's paragraphs from the memo: only a paragraph whose located content answers
// differently in that pass is prepared again, and it shows the new answer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "layout/pages/tests/one_thread_laid.hpp"

namespace setmark {
namespace {

constexpr int kBookPages = 5;

// Five pages of one paragraph each, the last one `last`; the feet show "N of M".
std::string five_page_book(const std::string& last) {
  std::string doc =
      "#set page(width: 200pt, height: 100pt, margin: 25pt,\n"
      "  footer: context [#counter(page).display() of #counter(page).final().first()])\n"
      "#set text(size: 8pt)\n";
  for (int p = 1; p < kBookPages; ++p) doc += "Body page " + std::to_string(p) + " has #emph[plain] words.\n#pagebreak()\n";
  return doc + last + "\n";
}

struct PassesLaid {
  laid_test::Laid laid;
  std::map<std::string_view, std::size_t> prepared;  // paragraphs prepared, by pass
};

PassesLaid lay_out_passes(const std::string& markup) {
  laid_test::TimedLaid timed = laid_test::lay_out_on_one_thread("second-pass-memo", markup);
  PassesLaid out{std::move(timed.laid), {}};
  std::string_view pass;
  for (const auto& e : timed.events)
    if (e.phase == TimingEvent::Phase::Start) {
      if (e.name.starts_with("layout (")) pass = e.name;
      if (e.name == "prepare") ++out.prepared[pass];
    }
  return out;
}

struct LastPageCase {
  const char* name;
  const char* last;   // the last page's paragraph
  bool again;         // prepared again in the second pass
  const char* shown;  // the text of a run the last page shows
};

TEST(SecondPassMemo, OnlyParagraphsWhoseLocatedContentAnswersDifferentlyArePreparedAgain) {
  const PassesLaid plain = lay_out_passes(five_page_book("The last page."));
  ASSERT_EQ(plain.laid.passes, 2u) << plain.laid.dump.substr(0, 400);
  // The feet, each a paragraph of its own, are all the second pass prepares.
  EXPECT_EQ(plain.prepared.at("layout (2)"), std::size_t(kBookPages));
  EXPECT_NE(plain.laid.dump.find("5 of 5"), std::string::npos);
  const LastPageCase cases[] = {
      {"emphasis", "The #emph[last] page.", false, "last"},
      {"located, same answer", "Set in #context text.size here.", false, "8pt"},
      {"labelled", "The last #box[page]<end>.", false, "page"},
      {"page count", "One of #context counter(page).final().first() pages.", true, "5"},
      {"own page", "On page #context here().page() at last.", true, "5"},
      {"count of labels", "#context query(<end>).len() labels, #box[one]<end>.", true, "1"},
  };
  for (const LastPageCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PassesLaid with = lay_out_passes(five_page_book(c.last));
    ASSERT_EQ(with.laid.dump.find("error"), std::string::npos) << with.laid.dump.substr(0, 400);
    EXPECT_EQ(with.laid.passes, 2u);
    const std::string run = "text \"" + std::string(c.shown) + "\"";
    EXPECT_NE(with.laid.dump.find(run), std::string::npos) << run;
    EXPECT_EQ(with.prepared.at("layout (2)"), plain.prepared.at("layout (2)") + (c.again ? 1 : 0));
  }
}

}  // namespace
}  // namespace setmark
