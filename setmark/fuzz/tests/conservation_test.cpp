// The conservation fuzzer's own parts: the generator, the token checks and the
// placement checks, each shown finding the fault it is there for.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "fuzz/conservation_check.hpp"
#include "fuzz/doc_gen.hpp"

namespace setmark::fuzz {
namespace {

// Reduces findings to their kinds, so that a table row can state what it expects. Repeats of one
// kind count once and the details are ignored, but the comparison is exact: an extra kind fails a
// row just as a missing one does, and an empty set means no finding at all.
std::set<std::string> kinds(const std::vector<Fault>& faults) {
  std::set<std::string> out;
  for (const Fault& f : faults) out.insert(f.kind);
  return out;
}

// Builds a document whose tokens all lie in group 0, whatever the markup nests them in, and with
// no footnotes or placements. A test that needs those adds them itself or uses
// `document_from_markup`, which works out the groups. `unordered` names tokens free of the order
// check, `copied` those that may be printed more than once.
WrittenDocument by_hand(std::string markup, std::set<std::string> unordered = {}, std::set<std::string> copied = {}) {
  WrittenDocument w{std::move(markup), {}, {}, {}};
  // The tokens are read from `w.markup` because the parameter has already been moved from.
  for (std::string& t : tokens_in(w.markup)) w.tokens.push_back(DocToken{t, !unordered.contains(t), 0, copied.contains(t)});
  return w;
}


TEST(ConservationGenerator, ASeedGrowsOneDocumentWithUniqueTokens) {
  for (std::uint64_t seed : {1u, 2u, 77u}) {
    // Generated and written twice from one seed: the markup must match to the byte, or a reported
    // seed would not bring its document back.
    WrittenDocument a = write_document(generate_document(seed, full_mix()));
    WrittenDocument b = write_document(generate_document(seed, full_mix()));
    EXPECT_EQ(a.markup, b.markup);
    // Without this stop an empty token list would pass the loop below without checking anything.
    ASSERT_FALSE(a.tokens.empty());
    std::set<std::string> seen;
    for (const DocToken& t : a.tokens) EXPECT_TRUE(seen.insert(t.text).second) << t.text;
    // The list and the markup must agree in number: a token written but not listed would go
    // unchecked, and one listed but not written would be reported as lost.
    EXPECT_EQ(tokens_in(a.markup).size(), a.tokens.size()) << "seed " << seed;
  }
}

TEST(ConservationGenerator, ShrinkingOffersSmallerDocuments) {
  DocNode doc = generate_document(5, full_mix());
  auto edits = shrink_edits(doc);
  ASSERT_FALSE(edits.empty());
  // The stride keeps the work to at most 200 edits spread over the whole list: 150 edits are all
  // tried, while 1,000 give a stride of 6 and 167 tries.
  for (std::size_t i = 0; i < edits.size(); i += 1 + edits.size() / 200) {
    DocNode c = apply_edit(doc, edits[i]);
    EXPECT_LE(node_count(c), node_count(doc));
    // Other edits may leave the node count as it was, but a drop must lower it, so that shrinking
    // by drops comes to an end.
    if (edits[i].op == ShrinkEdit::Op::Drop) EXPECT_LT(node_count(c), node_count(doc));
  }
}

TEST(ConservationChecks, TokensLostOutOfOrderOrNoteTooEarly) {
  // w00001 and w00004 are printed more than once by design (as a heading's words are).
  WrittenDocument doc = by_hand("w00001 w00002#footnote[w00003] w00004", {"w00003"}, {"w00001", "w00004"});
  // Ties the note to the word before its mark. `by_hand` leaves this list empty, and the last case
  // below depends on it.
  doc.footnotes.push_back(DocFootnote{"w00002", "w00003"});
  struct Case {
    const char* what;
    // Tokens in the order they were printed, each with its page counted from 0.
    std::vector<FoundToken> found;
    std::set<std::string> expected;
  };
  // A copied token is in order if some choice among its printings is: in the case with the earlier
  // copy, w00004 comes first but also after w00002, so nothing is reported. The note may be
  // printed anywhere in the sequence, yet not on a lower page than w00002: page 0 against page 1
  // is the finding in the last case.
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
  // Over the whole sequence w00003 comes before w00002, but they are in groups 2 and 1, so their
  // order is not compared.
  EXPECT_TRUE(check_tokens(doc, {{"w00001", 0}, {"w00003", 0}, {"w00002", 1}, {"w00004", 1}}).empty());
  // Group 2 is still in order here; w00002 before w00001 inside group 1 is enough for the finding.
  EXPECT_EQ(kinds(check_tokens(doc, {{"w00002", 0}, {"w00003", 0}, {"w00001", 1}, {"w00004", 1}})),
            (std::set<std::string>{"order"}));
}

TEST(ConservationChecks, TokensOfHandWrittenMarkup) {
  // The markup mixes constructs that leave the flow with ones that stay in it, and adds two near
  // misses, w000010 with a digit too many and xw00011 with a letter in front, which must not be
  // taken for tokens.
  WrittenDocument doc = document_from_markup(
      "= w00013\n\n"
      "w00001#footnote[w00002 #emph[w00003]] w00004 #place(top, float: true)[w00005] "
      "#table(columns: 2, table.header([w00014]), table.cell(rowspan: 2)[w00006], table.cell(colspan: 1)[w00007]) "
      "#figure([w00008], placement: top) #figure([w00009]) w000010 xw00011 #place(bottom, dx: 2pt)[w00015 w00016] "
      "w00012");
  std::map<std::string, DocToken> by_text;
  for (const DocToken& t : doc.tokens) by_text[t.text] = t;
  // The near misses leave 14 tokens. The test must stop here if one is absent, since the lookups
  // below would otherwise insert an empty token and compare that.
  ASSERT_EQ(by_text.size(), 14u);
  // The flow's own tokens are group 0; a note, a float, a placed element and each cell of a
  // table of two columns are groups of their own, the words of one together.
  std::vector<std::string> flow;
  for (const DocToken& t : doc.tokens)
    if (t.group == 0) flow.push_back(t.text);
  // The figure without a placement stays in the flow, so w00009 is here, while w00008 of the
  // placed figure is not.
  EXPECT_EQ(flow, (std::vector<std::string>{"w00013", "w00001", "w00004", "w00009", "w00012"}));
  // Emphasis nested in a note opens no group of its own.
  EXPECT_EQ(by_text["w00002"].group, by_text["w00003"].group);
  EXPECT_EQ(by_text["w00015"].group, by_text["w00016"].group);
  std::set<int> groups;
  // One word from each construct outside the flow: the note, the float, two body cells, the placed
  // figure, the header cell and the placed element. Seven distinct groups, none of them 0, show
  // that no two were merged.
  for (const char* t : {"w00002", "w00005", "w00006", "w00007", "w00008", "w00014", "w00015"}) groups.insert(by_text[t].group);
  EXPECT_EQ(groups.size(), 7u);
  EXPECT_FALSE(groups.contains(0));
  for (const DocToken& t : doc.tokens) {
    EXPECT_TRUE(t.ordered) << t.text;
    // Words of a heading and of a table header may be printed again, in an outline or on a later
    // page, so these two alone are allowed copies.
    EXPECT_EQ(t.copies, t.text == "w00013" || t.text == "w00014") << t.text;
    // Only `#place` without `float: true` draws over the text; w00005 is in a float, which takes
    // up room, and so remains subject to the overlap check.
    EXPECT_EQ(t.drawn_over, t.text == "w00015" || t.text == "w00016") << t.text;
  }
  ASSERT_EQ(doc.footnotes.size(), 1u);
  // The anchor is the last word before the note's mark, not the first one after it.
  EXPECT_EQ(doc.footnotes[0].anchor, "w00001");
  EXPECT_EQ(doc.footnotes[0].first, "w00002");
  // The float is not listed as a placement, as it may move to another page by itself. The
  // neighbours of the placed element are the nearest real tokens, so w00009 is taken and the two
  // near misses between are passed over.
  ASSERT_EQ(doc.placements.size(), 1u);
  EXPECT_EQ(doc.placements[0].before, "w00009");
  EXPECT_EQ(doc.placements[0].first, "w00015");
  EXPECT_EQ(doc.placements[0].after, "w00012");
}

TEST(ConservationChecks, CellsOfHandWrittenHeadersAndFootersOrderApart) {
  // A footer's row breaks like any other: its cells side by side are groups of their own.
  WrittenDocument doc = document_from_markup(
      "#table(columns: 2, table.header([w00001 w00002], [w00003]), [w00004], [w00005], "
      "table.footer(repeat: false, [w00006 w00007], table.cell(colspan: 1)[w00008])) w00009");
  std::map<std::string, int> group;
  for (const DocToken& t : doc.tokens) group[t.text] = t.group;
  // Guards the lookups below: a missing word would read as group 0, which is also the flow's
  // number.
  ASSERT_EQ(group.size(), 9u);
  EXPECT_EQ(group["w00001"], group["w00002"]);
  EXPECT_EQ(group["w00006"], group["w00007"]);
  // One word for each of the six cells: two in the header, two in the body and two in the footer.
  // Header and footer cells must not share a group even when they stand in one row.
  std::set<int> cells;
  for (const char* t : {"w00001", "w00003", "w00004", "w00005", "w00006", "w00008"}) cells.insert(group[t]);
  EXPECT_EQ(cells.size(), 6u);
  EXPECT_FALSE(cells.contains(0));
  EXPECT_EQ(group["w00009"], 0);
  // The second footer cell printed before the end of the first is no finding.
  std::vector<FoundToken> found;
  // The header is interleaved as well: w00003 comes before w00002, just as w00008 comes before
  // w00007 in the footer.
  for (const char* t : {"w00001", "w00003", "w00002", "w00004", "w00005", "w00006", "w00008", "w00007", "w00009"})
    found.push_back({t, 0});
  EXPECT_TRUE(check_tokens(doc, found).empty());
}

TEST(ConservationChecks, CopiesAndPlacedElements) {
  // w00002 is a heading's (copied into an outline), w00004 and w00005 a placed element's.
  WrittenDocument doc{"",
                      {{"w00001", true, 0}, {"w00002", true, 0, true}, {"w00003", true, 1}, {"w00004", true, 2, false, true},
                       {"w00005", true, 2, false, true}, {"w00006", true, 0}},
                      {},
                      {{"w00001", "w00004", "w00006"}}};
  struct Case {
    const char* what;
    std::vector<FoundToken> found;
    std::set<std::string> expected;
  };
  // A placed element's first word must lie on a page from that of the word before it to that of
  // the word after it. With w00001 on page 0 and w00006 on page 1, either page will do; with both
  // on page 0, page 1 is wrong. w00003 may not be repeated, as it is not marked as copied.
  const Case cases[] = {
      {"each once", {{"w00001", 0}, {"w00002", 0}, {"w00003", 0}, {"w00004", 0}, {"w00005", 0}, {"w00006", 1}}, {}},
      {"a heading twice", {{"w00002", 0}, {"w00001", 0}, {"w00002", 0}, {"w00003", 0}, {"w00004", 0}, {"w00005", 0}, {"w00006", 0}}, {}},
      {"a note's word twice, on one page",
       {{"w00001", 0}, {"w00002", 0}, {"w00003", 0}, {"w00003", 0}, {"w00004", 0}, {"w00005", 0}, {"w00006", 0}}, {"duplicate"}},
      {"a group's words swapped", {{"w00001", 0}, {"w00002", 0}, {"w00003", 0}, {"w00005", 0}, {"w00004", 0}, {"w00006", 0}}, {"order"}},
      {"placed on the page after the word after it",
       {{"w00001", 0}, {"w00002", 0}, {"w00003", 0}, {"w00006", 0}, {"w00004", 1}, {"w00005", 1}}, {"placed-on-wrong-page"}},
      {"placed on the page before the word before it",
       {{"w00004", 0}, {"w00005", 0}, {"w00001", 1}, {"w00002", 1}, {"w00003", 1}, {"w00006", 1}}, {"placed-on-wrong-page"}},
      {"placed on either page of a break around it",
       {{"w00001", 0}, {"w00002", 0}, {"w00003", 0}, {"w00006", 1}, {"w00004", 1}, {"w00005", 1}}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(kinds(check_tokens(doc, c.found)), c.expected) << c.what;
  // Placed words are drawn over the text and past the page's edges where the author puts them.
  std::vector<PageBox> page{{200, 100}};
  // A run 50 wide on page 0, reaching from 10 above its base to 2 below it; vertical positions
  // grow downwards.
  auto run = [](const char* text, double x0, double base) { return PlacedText{text, 0, x0, base - 10, x0 + 50, base + 2, 10, false}; };
  // w00001 covers 10 to 60 across and w00004 30 to 80, nearly level, and w00005 ends at 230 on a
  // page 200 wide. Both would be findings if the words were not named as placed.
  EXPECT_EQ(kinds(check_placement({run("w00001", 10, 20), run("w00004", 30, 21), run("w00005", 180, 20)}, page, {"w00004", "w00005"})),
            (std::set<std::string>{}));
  // The same overlap with a word that is not in the set is reported: the set excuses its own
  // words, not the page.
  EXPECT_EQ(kinds(check_placement({run("w00001", 10, 20), run("w00003", 30, 21)}, page, {"w00004", "w00005"})),
            (std::set<std::string>{"overlap"}));
}

// A placed element with no word beside it in its cell is set between the words around its
// table; in a float, between the float's own words only (a float moves on by itself).
TEST(ConservationGenerator, PlacedElementsAreBoundedByTheWordsAroundThem) {
  using K = DocKind;
  // Word nodes carry no number; `write_document` numbers them in the order of writing, which is
  // what the expected names below rely on.
  auto word = [] { return DocNode{K::Word, 0, 0, 0, {}}; };
  auto par = [&](int n) {
    DocNode p{K::Par, 0, 0, 0, {}};
    for (int i = 0; i < n; ++i) p.kids.push_back(word());
    return p;
  };
  DocNode placed{K::Placed, 0, 0, 0, {par(1)}};
  DocNode cell{K::Cell, 1, 1, 0, {placed}};
  // The first cell takes w00002 and w00003, and the second holds nothing but the placed element,
  // w00004.
  DocNode table{K::Table, 2, 0, 0, {DocNode{K::Cell, 1, 1, 0, {par(2)}}, cell}};
  DocNode doc{K::Doc, 0, 0, 1, {par(1), table, par(1)}};
  WrittenDocument w = write_document(doc);
  ASSERT_EQ(w.placements.size(), 1u);
  // Not w00003, though it was written last before the element: it belongs to the neighbouring
  // cell, which may break across pages separately.
  EXPECT_EQ(w.placements[0].before, "w00001");
  EXPECT_EQ(w.placements[0].first, "w00004");
  EXPECT_EQ(w.placements[0].after, "w00005");
  DocNode floating{K::Place, 1, 0, 0, {par(1), placed}};
  w = write_document(DocNode{K::Doc, 0, 0, 1, {par(1), floating, par(1)}});
  ASSERT_EQ(w.placements.size(), 1u);
  EXPECT_EQ(w.placements[0].before, "w00002");
  EXPECT_EQ(w.placements[0].first, "w00003");
  // w00004 follows the float in the flow but sets no bound, because the float may land on a page
  // after it. An empty name means there is no bound on that side.
  EXPECT_EQ(w.placements[0].after, "");
}

TEST(ConservationGenerator, GrowsTheConstructsOfPagesOfColumnsFloatsNotesAndPlacedElements) {
  // Over a few hundred seeds every construct the checks above look after is grown.
  std::map<std::string, int> seen;
  // The seeds are fixed, so the counts come out the same on every run and change only with the
  // generator or its mix.
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    WrittenDocument w = write_document(generate_document(seed, full_mix()));
    const std::string& m = w.markup;
    if (m.find("columns: 2)") != std::string::npos && m.starts_with("#set page(")) ++seen["two-column pages"];
    if (m.find("scope: \"parent\"") != std::string::npos) ++seen["parent floats"];
    if (m.find("#footnote[") != std::string::npos && m.find("#footnote[") < m.find("#box(", m.find("#footnote[")) &&
        !w.placements.empty())
      ++seen["notes and boxes and placed elements"];
    // Counted once for each placement, so one document can add several, whereas the strings below
    // count once for each document.
    for (const DocPlacement& p : w.placements)
      if (!p.before.empty() && !p.after.empty()) ++seen["placed between words"];
    for (const char* what : {"#footnote[#box(", "#footnote[#[#block(", ", dx: ", ", dy: -", "#box(stroke: 0.5pt, inset: 2pt)[#place("})
      if (m.find(what) != std::string::npos) ++seen[what];
  }
  // These names must match the keys used above letter for letter: a key never counted reads as 0
  // and fails. At least four sightings are asked for, so that a construct does not hang on a
  // single lucky seed.
  for (const char* what : {"two-column pages", "parent floats", "notes and boxes and placed elements", "placed between words",
                           "#footnote[#box(", "#footnote[#[#block(", ", dx: ", ", dy: -", "#box(stroke: 0.5pt, inset: 2pt)[#place("})
    EXPECT_GT(seen[what], 3) << what;
}

TEST(ConservationChecks, OverlappingAndOffPageRuns) {
  std::vector<PageBox> page{{200, 100}};
  // The run's box is 12 high, from base - 10 to base + 2, so bases 20 and 33 give 10 to 22 and 23
  // to 35, which just miss each other.
  auto run = [](double x0, double base, double width, bool math = false) {
    return PlacedText{"w00001", 0, x0, base - 10, x0 + width, base + 2, 10, math};
  };
  struct Case {
    const char* what;
    std::vector<PlacedText> runs;
    std::set<std::string> expected;
  };
  // Boxes that only share an edge, as at 60, do not overlap. For an equation the distance between
  // bases decides: 3 apart counts as another line and gives the milder kind, 1 apart as the same
  // line and a plain overlap. The milder kind must not hide a real overlap found later on the
  // page.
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

// A warning excuses what it is about: not the whole document, nor the rest of its page.
TEST(ConservationChecks, AnOverflowWarningExcusesItsOwnBlockOnly) {
  struct Case {
    const char* what;
    const char* markup;
    std::set<std::string> expected;
    std::set<std::string> copied = {};  // words printed twice, in any order
  };
  // An excused finding is still reported, under a kind ending in "-warned", so a row can tell it
  // from an unexcused one. In the second case the block's warning covers only the block: the text
  // placed over w00031 on the later page stays a plain overlap, since `by_hand` does not mark
  // placed words as drawn over.
  const Case cases[] = {
      {"the overflowing block", "#set page(width: 200pt, height: 100pt)\n\n#block(breakable: false)[" 
       "w00001 w00002 w00003 w00004 w00005 w00006 w00007 w00008 w00009 w00010 w00011 w00012 w00013 w00014 w00015 w00016 "
       "w00017 w00018 w00019 w00020 w00021 w00022 w00023 w00024 w00025 w00026 w00027 w00028 w00029 w00030]\n",
       {"off-page-warned"}},
      {"text placed over other text beside it",
       "#set page(width: 200pt, height: 100pt)\n\n#block(breakable: false)["
       "w00001 w00002 w00003 w00004 w00005 w00006 w00007 w00008 w00009 w00010 w00011 w00012 w00013 w00014 w00015 w00016 "
       "w00017 w00018 w00019 w00020 w00021 w00022 w00023 w00024 w00025 w00026 w00027 w00028 w00029 w00030]\n\n"
       "#pagebreak()\n\nw00031 w00032\n\n#place(top + left)[w00033 w00034]\n",
       {"off-page-warned", "overlap"}},
      {"a list's later items, past a string with a bracket in it",
       "#set page(width: 120pt, height: 100pt, margin: 10pt)\n\n#[\n"
       "- w00001 correspondencecorrespondence #str(\"a)\")\n- w00002 w00003 w00004 w00005 w00006\n\n"
       "- w00007 w00008 w00009 w00010\n]\n",
       {"off-page-warned"}},
      {"a list's items after a blank line between them, on later pages",
       "#set page(width: 200pt, height: 100pt, margin: 10pt, columns: 2)\n\n"
       "- w00001 correspondencecorrespondence\n- w00002\n- w00003\n- w00004\n\n"
       "- w00005 w00006\n- w00007 w00008\n- w00009 w00010\n- w00011 w00012\n- w00013 w00014\n"
       "- w00015 w00016\n- w00017 w00018\n- w00019 w00020\n- w00021 w00022\n- w00023 w00024\n"
       "- w00025 w00026 w00027 w00028 w00029 w00030 w00031 w00032 w00033\n\n"
       "w00034 w00035 w00036 w00037 w00038 w00039 w00040 w00041 w00042 w00043 w00044 w00045 "
       "w00046 w00047 w00048 w00049 w00050 w00051 w00052 w00053 w00054 w00055 w00056 w00057\n",
       {"off-page-warned", "overlap-warned"}},
      // Not the rest of its page: text moved over the line above, in the body face (which has
      // math tables of its own), beside a word too wide for its line.
      {"text moved over a line, on the page of a word that overflows",
       "#set page(width: 200pt, height: 300pt)\n\nw00001 w00002 w00003\n\n#move(dy: -17pt)[w00004 w00005]\n\n"
       "w00006 correspondencecorrespondencecorrespondence w00007\n",
       {"off-page-warned", "overlap"}},
      // An outline's entry overflows with its heading's words, which stand in the heading's
      // own source.
      {"an outline's entry too wide for its column",
       "#set page(width: 250pt, height: 200pt, margin: 20pt, columns: 2)\n#outline()\n\n#colbreak()\n\n"
       "w00001 w00002 w00003 w00004 w00005 w00006 w00007 w00008 w00009 w00010\n\n"
       "#heading(level: 5, numbering: \"I.a\")[w00011]\n\n#heading(level: 5, numbering: \"I.a\")[w00012]\n",
       {"overlap-warned"},
       {"w00011", "w00012"}},
      // The page's own last check: text that lies outside the page.
      {"a page too low for its line", "#set page(width: 200pt, height: 1pt, margin: 0pt)\n\nw00001 w00002\n",
       {"off-page-warned"}},
  };
  // `copied` is passed twice on purpose: the outline prints its words ahead of the headings, so
  // they need leave both to repeat and to stand in any order.
  for (const Case& c : cases)
    EXPECT_EQ(kinds(check_document(by_hand(c.markup, c.copied, c.copied)).faults), c.expected) << c.what;
}

TEST(ConservationChecks, CompiledDocuments) {
  struct Case {
    const char* what;
    const char* markup;
    std::set<std::string> expected;
  };
  // These go through a real compile. `#hide` keeps the room but prints no text, so w00002 is lost.
  // When the compile fails, the error is the only finding: w00001 is not reported as lost as well.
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
