// The later passes of compiles with notes: a reading of a note's number is kept while the
// changes of the counter before it stay, whatever the notes after it do, and the numbers
// printed are those of the counter's changes in document order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/conservation_check.hpp"
#include "fuzz/doc_gen.hpp"
#include "layout/pages/pages.hpp"
#include "library/foundations/aged_cache.hpp"
#include "realize/memo.hpp"

namespace setmark::fuzz {
namespace {

std::vector<std::uint64_t> g_pass_misses;

// The page layout, counting the memo's misses of each pass.
Result<LaidOutDocument> counted_layout(EngineContext& engine, const Content& content, const StyleCascade& styles) {
  const std::uint64_t before = memo_stats().misses;
  auto out = layout_document(engine, content, styles);
  g_pass_misses.push_back(memo_stats().misses - before);
  return out;
}

struct PassCounts {
  std::size_t passes = 0;
  std::vector<std::uint64_t> misses;  // of each pass
  std::string text;
};

// Compiled from nothing stored.
PassCounts compile_counted(const std::string& markup) {
  memo_evict(0);
  aged_caches_evict(0);
  g_pass_misses.clear();
  CompileSettings settings;
  settings.layouter = &counted_layout;
  const CompileResult r = compile_markup(markup, settings);
  return {r.passes, g_pass_misses, r.document ? document_plain_text(*r.document) : ""};
}

// Paragraphs with a note each on pages of a few lines, with `before` and `after` around them.
std::string noted_paragraphs(std::string_view before, std::string_view after) {
  std::string out = "#set page(width: 200pt, height: 160pt, margin: 20pt)\n";
  out += before;
  out += "\n\n";
  for (int i = 1; i <= 24; ++i)
    out += "Paragraph " + std::to_string(i) + " of the text#footnote[note " + std::to_string(i) + "]\n\n";
  out += after;
  out += "\n";
  return out;
}

// A stress document of noted lists five deep and noted tables: the first pass numbers every
// note 0, the wider numbers of the second move a few notes to other pages, so that a third
// pass runs. It lays out again what read a number whose notes before it changed, not every
// layout that read one.
TEST(NotePasses, TheLastPassLaysOutOnlyWhatReadANumberThatChanged) {
  const std::string markup = write_document(generate_document(3080013, full_mix())).markup;
  const PassCounts c = compile_counted(markup);
  ASSERT_EQ(c.passes, 3u);
  ASSERT_EQ(c.misses.size(), 3u);
  // The misses of the passes, a number read through the whole list of the notes: 51,155 /
  // 33,553 / 17,150; through the notes up to it: 51,137 / 33,551 / 6,957.
  EXPECT_GT(c.misses[2], 0u);
  EXPECT_LE(double(c.misses[2]), 0.3 * double(c.misses[1])) << c.misses[0] << " / " << c.misses[1] << " / " << c.misses[2];
  // Laid out again from nothing stored, the pages are the same.
  memo_evict(0);
  aged_caches_evict(0);
  const CompileResult again = compile_markup(markup);
  ASSERT_TRUE(again.document);
  EXPECT_EQ(document_plain_text(*again.document), c.text);
}

// The last note's text is the page count (in context, so a pass sees the count of the pass
// before): it differs in the second pass's pages from the first's and a third pass runs, in
// which the notes before it number alike, so their paragraphs come from the memo.
TEST(NotePasses, ANoteWhoseTextChangesAfterTheReadingKeepsItsLayout) {
  const PassCounts c = compile_counted(noted_paragraphs("", "#context footnote[of #counter(page).final().first() pages]"));
  ASSERT_EQ(c.passes, 3u);
  ASSERT_EQ(c.misses.size(), 3u);
  // Read through the whole list of the notes: 164 / 122 / 54.
  EXPECT_LE(double(c.misses[2]), 0.3 * double(c.misses[1])) << c.misses[0] << " / " << c.misses[1] << " / " << c.misses[2];
  EXPECT_NE(c.text.find("²⁵of"), std::string::npos) << c.text;
}

// A note before the paragraphs that is there only once the pages are more than one: every
// number after it moves up by one, so each layout that read one is made again.
TEST(NotePasses, ANoteThatComesBeforeTheReadingRefusesItsLayout) {
  const PassCounts c =
      compile_counted(noted_paragraphs("#context if counter(page).final().first() > 1 [Start#footnote[first]]", ""));
  ASSERT_EQ(c.passes, 3u);
  ASSERT_EQ(c.misses.size(), 3u);
  EXPECT_GE(double(c.misses[2]), 0.5 * double(c.misses[1])) << c.misses[0] << " / " << c.misses[1] << " / " << c.misses[2];
  EXPECT_NE(c.text.find("Start¹ Paragraph 1 of the text² "), std::string::npos) << c.text;
  EXPECT_NE(c.text.find("Paragraph 24 of the text²⁵"), std::string::npos) << c.text;
  EXPECT_EQ(c.text.find("text¹ "), std::string::npos) << c.text;
}

struct NumberCase {
  const char* what;
  const char* markup;
  const char* text;  // the pages' text, runs apart joined by spaces
};

// Notes numbered by steps alone, by numbers set, by a function of the numbers before and by
// reference to another note; a note's number read before its notes came to be laid out in
// another order.
TEST(NotePasses, NoteNumbersFollowTheChangesOfTheirCounter) {
  const NumberCase cases[] = {
      {"steps", "a#footnote[x] b#footnote[y]", "a¹ b² ¹x ²y"},
      {"set to a number", "a#footnote[x] #counter(footnote).update(6) b#footnote[y]", "a¹ b⁷ ¹x ⁷y"},
      {"set to numbers, then stepped", "#counter(footnote).update((3, 4)) a#footnote[x] b#footnote[y]",
       "a⁴ b⁵ ⁴x ⁵y"},
      {"a function", "a#footnote[x] #counter(footnote).update(n => n * 10) b#footnote[y]", "a¹ b¹¹ ¹x ¹¹y"},
      {"a function after the notes", "a#footnote[x] b#footnote[y] #counter(footnote).update(n => n * 10)",
       "a¹ b² ¹x ²y"},
      {"by reference", "a#footnote[x] <n> b#footnote(<n>) c#footnote[y]", "a¹ b¹ c² ¹x ²y"},
      {"read in context", "a#footnote[x] #context counter(footnote).get().first() b#footnote[y]",
       "a¹ 1 b² ¹x ²y"},
      {"read in context after a function",
       "#counter(footnote).update(n => n + 2) a#footnote[x] #context counter(footnote).get().first()", "a³ 3 ³x"},
  };
  for (const NumberCase& c : cases) {
    memo_evict(0);
    CompileResult r = compile_markup(c.markup);
    std::string errors;
    for (const auto& e : r.errors) errors += std::string(e.message.view()) + "\n";
    EXPECT_EQ(errors, "") << c.what;
    EXPECT_EQ(r.document ? document_plain_text(*r.document) : "", c.text) << c.what;
  }
}

}  // namespace
}  // namespace setmark::fuzz
