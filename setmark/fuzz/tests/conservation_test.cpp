// The conservation fuzzer's own parts: the generator, the token checks and the
// placement checks, each shown finding the fault it is there for.
#include <gtest/gtest.h>

#include <set>

#include "fuzz/conservation_check.hpp"
#include "fuzz/doc_gen.hpp"

namespace setmark::fuzz {
namespace {

std::set<std::string> kinds(const std::vector<Fault>& faults) {
  std::set<std::string> out;
  for (const Fault& f : faults) out.insert(f.kind);
  return out;
}

WrittenDocument by_hand(std::string markup, std::set<std::string> unordered = {}) {
  WrittenDocument w{std::move(markup), {}, {}};
  for (std::string& t : tokens_in(w.markup)) w.tokens.push_back(DocToken{t, !unordered.contains(t)});
  return w;
}


TEST(ConservationGenerator, ASeedGrowsOneDocumentWithUniqueTokens) {
  for (std::uint64_t seed : {1u, 2u, 77u}) {
    WrittenDocument a = write_document(generate_document(seed, full_mix()));
    WrittenDocument b = write_document(generate_document(seed, full_mix()));
    EXPECT_EQ(a.markup, b.markup);
    ASSERT_FALSE(a.tokens.empty());
    std::set<std::string> seen;
    for (const DocToken& t : a.tokens) EXPECT_TRUE(seen.insert(t.text).second) << t.text;
    EXPECT_EQ(tokens_in(a.markup).size(), a.tokens.size()) << "seed " << seed;
  }
}

TEST(ConservationGenerator, ShrinkingOffersSmallerDocuments) {
  DocNode doc = generate_document(5, full_mix());
  auto edits = shrink_edits(doc);
  ASSERT_FALSE(edits.empty());
  for (std::size_t i = 0; i < edits.size(); i += 1 + edits.size() / 200) {
    DocNode c = apply_edit(doc, edits[i]);
    EXPECT_LE(node_count(c), node_count(doc));
    if (edits[i].op == ShrinkEdit::Op::Drop) EXPECT_LT(node_count(c), node_count(doc));
  }
}

TEST(ConservationChecks, TokensLostOutOfOrderOrNoteTooEarly) {
  WrittenDocument doc = by_hand("w00001 w00002#footnote[w00003] w00004", {"w00003"});
  doc.footnotes.push_back(DocFootnote{"w00002", "w00003"});
  struct Case {
    const char* what;
    std::vector<FoundToken> found;
    std::set<std::string> expected;
  };
  const Case cases[] = {
      {"all in order", {{"w00001", 0}, {"w00002", 0}, {"w00004", 0}, {"w00003", 0}}, {}},
      {"the note's token anywhere", {{"w00003", 1}, {"w00001", 0}, {"w00002", 0}, {"w00004", 1}}, {}},
      {"one lost", {{"w00001", 0}, {"w00004", 0}, {"w00003", 0}}, {"lost"}},
      {"two swapped", {{"w00002", 0}, {"w00001", 0}, {"w00004", 0}, {"w00003", 0}}, {"order"}},
      {"a copy later, as of an outline", {{"w00001", 0}, {"w00002", 0}, {"w00004", 0}, {"w00003", 0}, {"w00001", 1}}, {}},
      {"a copy earlier", {{"w00004", 0}, {"w00001", 0}, {"w00002", 0}, {"w00004", 0}, {"w00003", 0}}, {}},
      {"the note a page before its reference", {{"w00001", 1}, {"w00002", 1}, {"w00004", 1}, {"w00003", 0}},
       {"footnote-before-reference"}},
  };
  for (const Case& c : cases) EXPECT_EQ(kinds(check_tokens(doc, c.found)), c.expected) << c.what;
}

TEST(ConservationChecks, OrderCountsWithinAGroup) {
  // Two cells side by side whose row breaks: the second cell starts before the first ends.
  WrittenDocument doc{"", {{"w00001", true, 1}, {"w00002", true, 1}, {"w00003", true, 2}, {"w00004", true, 2}}, {}};
  EXPECT_TRUE(check_tokens(doc, {{"w00001", 0}, {"w00003", 0}, {"w00002", 1}, {"w00004", 1}}).empty());
  EXPECT_EQ(kinds(check_tokens(doc, {{"w00002", 0}, {"w00003", 0}, {"w00001", 1}, {"w00004", 1}})),
            (std::set<std::string>{"order"}));
}

TEST(ConservationChecks, TokensOfHandWrittenMarkup) {
  WrittenDocument doc = document_from_markup(
      "w00001#footnote[w00002 #emph[w00003]] w00004 #place(top, float: true)[w00005] "
      "#table(columns: 2, table.cell(rowspan: 2)[w00006], table.cell(colspan: 1)[w00007]) "
      "#figure([w00008], placement: top) #figure([w00009]) w000010 xw00011");
  std::vector<std::string> ordered, unordered;
  for (const DocToken& t : doc.tokens) (t.ordered ? ordered : unordered).push_back(t.text);
  EXPECT_EQ(ordered, (std::vector<std::string>{"w00001", "w00004", "w00007", "w00009"}));
  EXPECT_EQ(unordered, (std::vector<std::string>{"w00002", "w00003", "w00005", "w00006", "w00008"}));
  ASSERT_EQ(doc.footnotes.size(), 1u);
  EXPECT_EQ(doc.footnotes[0].anchor, "w00001");
  EXPECT_EQ(doc.footnotes[0].first, "w00002");
}

TEST(ConservationChecks, OverlappingAndOffPageRuns) {
  std::vector<PageBox> page{{200, 100}};
  auto run = [](double x0, double base, double width, bool math = false) {
    return PlacedText{"w00001", 0, x0, base - 10, x0 + width, base + 2, 10, math};
  };
  struct Case {
    const char* what;
    std::vector<PlacedText> runs;
    std::set<std::string> expected;
  };
  const Case cases[] = {
      {"two lines", {run(10, 20, 50), run(10, 33, 50)}, {}},
      {"side by side, touching", {run(10, 20, 50), run(60, 20, 50)}, {}},
      {"one over the other", {run(10, 20, 50), run(30, 21, 50)}, {"overlap"}},
      // An equation's piece reaching into the line above: allowed; on its own line it is not.
      {"equation reaching the line above", {run(10, 20, 50), run(10, 23, 50, true)}, {"overlap-equation-reach"}},
      {"equation over text of its line", {run(10, 20, 50), run(30, 21, 50, true)}, {"overlap"}},
      {"reach listed, then a real overlap",
       {run(10, 20, 50), run(10, 23, 50, true), run(120, 50, 50), run(130, 51, 50)},
       {"overlap-equation-reach", "overlap"}},
      {"beyond the right edge", {run(180, 20, 50)}, {"off-page"}},
      {"below the bottom", {run(10, 140, 50)}, {"off-page"}},
  };
  for (const Case& c : cases) EXPECT_EQ(kinds(check_placement(c.runs, page)), c.expected) << c.what;
}

TEST(ConservationChecks, CompiledDocuments) {
  struct Case {
    const char* what;
    const char* markup;
    std::set<std::string> expected;
  };
  const Case cases[] = {
      {"plain paragraphs", "= w00001\n\nw00002 w00003\n\nw00004 #emph[w00005]", {}},
      {"hidden text is lost", "w00001 #hide[w00002] w00003", {"lost"}},
      {"text placed over text", "w00001 w00002 w00003\n\n#place(top + left)[w00004 w00005]", {"overlap"}},
      {"an error", "w00001 #nonexistent", {"error"}},
  };
  for (const Case& c : cases) EXPECT_EQ(kinds(check_document(by_hand(c.markup)).faults), c.expected) << c.what;
}

}  // namespace
}  // namespace setmark::fuzz
