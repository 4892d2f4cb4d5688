// The checker of the book road on pages made by hand: what it must find and what it must let
// pass (the typesetter's own substitutions).
#include <gtest/gtest.h>

#include "pdf/fuzz/book_check.h"
#include "pdf/fuzz/book_run.h"

namespace proselane::pdf::fuzz {
namespace {

// The smallest book the checks need. The label and the chapter title are both "Chapter 1", so a
// test that wants a separate heading title or a layout sets it on the returned book.
BookData one_chapter(std::string content) {
  BookData b;
  b.title = "T";
  ChapterData c;
  c.id = "c1";
  c.title = "Chapter 1";
  c.headingLabel = "Chapter 1";
  c.content = std::move(content);
  b.chapters.push_back(std::move(c));
  return b;
}

// One page per text, its lines in the body.
std::vector<PrintedPage> pages_of(std::vector<std::vector<std::string>> texts) {
  std::vector<PrintedPage> out;
  for (auto& lines : texts) {
    // Width, then height, the same size as the page in ReadsPdftotextBoxes.
    PrintedPage p{396, 612, {}, {}};
    double y = 100;
    // The step is added before the value is used, so the first line sits at 114, the second at
    // 128. A page needs fewer than 35 lines here, as the 35th would land on 590, where the page
    // number goes.
    for (auto& l : lines) p.lines.push_back(PrintedLine{l, y += 14});
    // The page is not in the list yet, so the count plus one is its own number: the first page
    // gets "1".
    p.lines.push_back(PrintedLine{std::to_string(out.size() + 1), 590});
    out.push_back(std::move(p));
  }
  return out;
}

// Flattens the findings to plain strings so that a failed expectation can print them.
std::vector<std::string> kinds(const BookCheck& c) {
  std::vector<std::string> out;
  for (const auto& f : c.findings) out.push_back(f.kind + ": " + f.detail);
  return out;
}

TEST(BookRoadCheck, VisibleTextOfRichText) {
  // A paragraph gives a line break on each side and the rule one more, hence three between "b" and
  // "c". Entity names are matched by case: &lt; is decoded while &LT; stays as written, as does
  // the unknown &foo;. The semicolon after </em> is the author's own character and must survive.
  struct Case {
    std::string html, text;
  } cases[] = {
      {"<p>Fish &amp; chips</p>", "\nFish & chips\n"},
      {"<p>&lt;b&gt; &#64; &#x263A; &LT; &foo;</p>", "\n<b> @ \u263A &LT; &foo;\n"},
      {"<p><em>dusk</em>;</p>", "\ndusk;\n"},
      {"<p>a<br>b</p><hr class=\"scene-break\"><p>c</p>", "\na\nb\n\n\nc\n"},
      {"<p>x &amp y</p>", "\nx &amp y;\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(visible_html_text(c.html), c.text) << c.html;
}

TEST(BookRoadCheck, PiecesInBookOrder) {
  BookData b = one_chapter("<p>Body</p>");
  b.title = "The Road";
  b.author = "Ann";
  b.frontMatter.push_back(SectionData{"Title Page", "<p>A Novel</p>", "title-page"});
  b.frontMatter.push_back(SectionData{"Dedication", "<p>For Bo</p>", "dedication"});
  b.backMatter.push_back(SectionData{"About the Author", "<p>Ann lives</p>", "about-author"});
  b.chapters[0].headingTitle = "Dusk";
  // Stacked makes the label and the heading title two pieces, "Chapter 1" and then "Dusk".
  b.chapters[0].headingLayout = "stacked";
  std::vector<std::string> texts;
  for (const auto& p : expected_pieces(b)) texts.push_back(p.text);
  // The book title is expected twice, and the title page's own text falls between the second one
  // and the author line. "Title Page" and "Dedication" are not expected as headings, but "About
  // the Author" is.
  std::vector<std::string> want = {"The Road", "The Road", "\nA Novel\n", "by Ann", "\nFor Bo\n", "Chapter 1", "Dusk",
                                   "\nBody\n", "About the Author", "\nAnn lives\n"};
  EXPECT_EQ(texts, want);
}

TEST(BookRoadCheck, TheTypesettersSubstitutionsPass) {
  // Curly quotes for straight ones, dash shorthands, ligatures, a hyphenated line end, case.
  BookData b = one_chapter("<p>\"It's\" -- the office... well-known affluent</p>");
  b.title = "T";
  // Two line ends carry a hyphen and mean different things: "well-" keeps the one the author
  // wrote, while "af-" has one added by the break, so "af-" and "fluent" must join to "affluent".
  // The ligature U+FB03 stands for the three letters "ffi" of "office".
  auto c = compare_printed(b, pages_of({{"T"}, {"CHAPTER 1", "\u201CIt\u2019s\u201D \u2013 the o\uFB03ce\u2026 well-", "known af-", "fluent"}}));
  EXPECT_TRUE(c.findings.empty()) << ::testing::PrintToString(kinds(c));
}

// A letter and its combining accent, and the one character for both, are the same text
// either way round; an uppercased sharp s is the same letters in capitals.
TEST(BookRoadCheck, ComposedAndDecomposedLettersMatch) {
  BookData b = one_chapter("<p>Buono\u0300 caff\u00E8 ma\u00F1ana Stra\u00DFe</p>");
  b.title = "T";
  auto c = compare_printed(b, pages_of({{"T"}, {"CHAPTER 1", "Buon\u00F2 caffe\u0300 man\u0303ana Stra\u00DFe"}}));
  EXPECT_TRUE(c.findings.empty()) << ::testing::PrintToString(kinds(c));
  b.chapters[0].title = "Chapter 1 Stra\u00DFe";
  b.chapters[0].headingTitle = "Stra\u00DFe";
  b.chapters[0].headingLayout = "stacked";
  // The heading title is printed in capitals below, and this style is what asks for it.
  b.styles["chapter_title"].typography.textTransform = "uppercase";
  // One letter becomes two in capitals: the six letters of the heading title print as the seven of
  // STRASSE, so the two texts cannot be matched position by position. The body keeps its sharp s.
  c = compare_printed(b, pages_of({{"T"}, {"CHAPTER 1", "STRASSE", "Buon\u00F2 caffe\u0300 man\u0303ana Stra\u00DFe"}}));
  EXPECT_TRUE(c.findings.empty()) << ::testing::PrintToString(kinds(c));
}

TEST(BookRoadCheck, FindsLostAddedAndReordered) {
  // Each case below prints this same chapter with one thing wrong.
  BookData b = one_chapter("<p><em>dusk</em>; and then the night came</p>");
  struct Case {
    std::vector<std::vector<std::string>> pages;
    std::string kind;
  } cases[] = {
      {{{"T"}, {"Chapter 1", "dusk and then the night came"}}, "lost"},           // the ";"
      {{{"T"}, {"Chapter 1", "dusk; andthen the night came"}}, "lost"},           // a word boundary
      {{{"T"}, {"Chapter 1", "dusk; a nd then the night came"}}, "added"},        // a space in a word
      {{{"T"}, {"Chapter 1", "dusk; and then the night came!"}}, "added"},
      {{{"T"}, {"Chapter 1", "and then the night came dusk;"}}, "out-of-order"},
      {{{"T"}, {"Chapter 1", "d", "usk; and then the night came"}}, "added"},     // a line break in a word
      {{{"T"}, {"dusk; and then the night came"}}, "lost"},                       // the heading
      {{{"T"}, {"Chapter 1", "dusk; and then the NIGHT came"}}, "case"},
  };
  for (const auto& c : cases) {
    auto r = compare_printed(b, pages_of(c.pages));
    ASSERT_FALSE(r.findings.empty()) << c.pages[1][0];
    // Only the first finding is compared, so a case may raise others after it. For the moved
    // "dusk;" this means the move itself has to be reported first, not a loss or an addition.
    EXPECT_EQ(r.findings.front().kind, c.kind) << ::testing::PrintToString(kinds(r));
  }
}

TEST(BookRoadCheck, CaseChangesOnlyWhereTheDesignAsks) {
  // The rule splits the chapter into two scenes: "dusk came" opens the first and "dawn broke" the
  // second, while "night fell" is inside the first.
  BookData b = one_chapter("<p>dusk came</p><p>night fell</p><hr><p>dawn broke</p>");
  auto printed = pages_of({{"T"}, {"CHAPTER 1", "DUSK came", "night fell", "DAWN broke"}});
  auto without = compare_printed(b, printed);  // no lead-in: both openings are the author's case
  ASSERT_FALSE(without.findings.empty());
  for (const auto& f : without.findings) EXPECT_EQ(f.kind, "case") << f.detail;
  ResolvedStyle fp;
  // The lead-in covers the opening words of a scene, so the capitals of DUSK and DAWN are now the
  // design's doing.
  fp.openingScene.textTransformType = "smallCaps";
  b.styles["first_paragraph"] = fp;
  EXPECT_TRUE(compare_printed(b, printed).findings.empty()) << ::testing::PrintToString(kinds(compare_printed(b, printed)));
  printed[1].lines[2].text = "NIGHT fell";
  auto inside = compare_printed(b, printed);
  ASSERT_FALSE(inside.findings.empty());
  EXPECT_NE(inside.findings.front().detail.find("paragraph 2"), std::string::npos) << inside.findings.front().detail;
}

TEST(BookRoadCheck, RunningHeadsOnTheirPages) {
  BookData b = one_chapter("<p>one two</p>");
  b.title = "Storm";
  ResolvedStyle rh;
  rh.runningContent.leftPage = "%title%";
  rh.runningContent.rightPage = "%chapter_title% · %page_number%";
  b.styles["running_header"] = rh;
  auto page = [](std::string head, std::string body) {
    PrintedPage p{396, 612, {}, {}};
    if (!head.empty()) p.lines.push_back(PrintedLine{head, 40});
    p.lines.push_back(PrintedLine{body, 200});
    p.lines.push_back(PrintedLine{"9", 590});
    return p;
  };
  // Page 1 (the half-title) has none, nor page 2 that opens the chapter; page 3 (right) has its
  // template's.
  std::vector<PrintedPage> good = {page("", "Storm"), page("", "Chapter 1 one"), page("Chapter 1 · 3", "two")};
  // The half-title carries no page number, and the other two get their real ones in place of the
  // "9".
  good[0].lines.pop_back();
  good[1].lines.back().text = "2";
  good[2].lines.back().text = "3";
  EXPECT_TRUE(compare_printed(b, good).findings.empty()) << ::testing::PrintToString(kinds(compare_printed(b, good)));
  auto bad = good;
  // The head has lost the "1" of "Chapter 1", so it no longer matches its template filled in for
  // page 3.
  bad[2].lines[0].text = "Chapter · 3";
  EXPECT_FALSE(compare_printed(b, bad).findings.empty());
  bad = good;
  bad[2].lines.erase(bad[2].lines.begin());
  EXPECT_FALSE(compare_printed(b, bad).findings.empty());
  // A running head on the opening page is one too many.
  bad = good;
  // "Storm" is what the left template would give, so the text is right and only its place on a
  // chapter's opening page is wrong.
  bad[1].lines.insert(bad[1].lines.begin(), PrintedLine{"Storm", 40});
  EXPECT_FALSE(compare_printed(b, bad).findings.empty());
}

TEST(BookRoadCheck, ReadsPdftotextBoxes) {
  std::string x =
      "<doc><page width=\"396.000000\" height=\"612.000000\"><flow><block><line xMin=\"1\" yMin=\"10\" xMax=\"2\" "
      "yMax=\"20\"><word xMin=\"10\" yMin=\"10\" xMax=\"20\" yMax=\"20\">W</word><word xMin=\"20.5\" yMin=\"12\" "
      "xMax=\"40\" yMax=\"20\">hole</word><word xMin=\"45\" yMin=\"10\" xMax=\"60\" yMax=\"20\">&amp;c</word></line>"
      "</block></flow></page></doc>";
  auto pages = parse_bbox_layout(x);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].lines.size(), 1u);
  // The gap between "W" and "hole" is 0.5, from 20 to 20.5, and they are read as one word even
  // though their tops differ. The gap of 5 before the next box gives a space.
  EXPECT_EQ(pages[0].lines[0].text, "Whole &c");
  EXPECT_DOUBLE_EQ(pages[0].height, 612);
}

TEST(BookRoadCheck, SmallerBooksShrinkEveryPart) {
  Json book = generate_book(3, GenSettings{});
  auto smaller = smaller_books(book);
  // Also makes sure that the stride of 97 below looks at more than one entry.
  ASSERT_GT(smaller.size(), 100u);
  // Every way gives another book; the first leave out a whole chapter, the last a character.
  for (std::size_t i = 0; i < smaller.size(); i += 97) EXPECT_NE(smaller[i](book), book);
  // Big cuts come first, so a search that goes through the list in order tries to drop whole
  // chapters before single characters.
  EXPECT_EQ(smaller.front()(book)["chapters"].size(), book["chapters"].size() - 1);
  EXPECT_LT(smaller.back()(book).dump().size(), book.dump().size());
  // The same seed grows the same book.
  EXPECT_EQ(generate_book(3, GenSettings{}).dump(), book.dump());
  EXPECT_NE(generate_book(4, GenSettings{}).dump(), book.dump());
}

// What the books of many seeds hold, for the generator's own tests.
struct Shapes {
  // Each flag is only ever set, never cleared, so true means that at least one book had the shape
  // and false that none did.
  bool semicolon_after_mark = false, markup_at_start = false, deep = false, chapter_head_many = false;
};
Shapes shapes_of(const GenSettings& settings) {
  Shapes s;
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    Json b = generate_book(seed, settings);
    std::string templates;
    for (auto& [name, st] : b["styles"].items())
      if (st.contains("runningContent"))
        templates += st["runningContent"].value("leftPage", "") + st["runningContent"].value("rightPage", "");
    // A head naming the chapter counts only when the book has several chapters for it to change
    // between.
    if (templates.find("%chapter_title%") != std::string::npos && b["chapters"].size() > 1) s.chapter_head_many = true;
    for (const Json& c : b["chapters"]) {
      std::string h = c["content"].get<std::string>();
      for (std::string_view close : {"</em>;", "</strong>;", "</a>;"})
        if (h.find(close) != std::string::npos) s.semicolon_after_mark = true;
      if (h.find("<em><strong><em><strong>") != std::string::npos) s.deep = true;
      // Stepping one past each match is what moves the search on; without it the same paragraph
      // would be found forever.
      for (std::size_t at = 0; (at = h.find("<p", at)) != std::string::npos; ++at) {
        std::size_t open = h.find('>', at);
        // Looks only at the character right after the tag: "<p>- x" counts, but "<p><em>- x" does
        // not, since "<" comes first.
        if (open + 1 < h.size() && std::string_view("=-+/#$@\\~`").find(h[open + 1]) != std::string_view::npos)
          s.markup_at_start = true;
      }
    }
  }
  return s;
}

TEST(BookRoadGenerator, GrowsWhatShowsTheKnownFaultsUnlessTold) {
  // These expectations rest on 300 seeds being enough to meet each shape, so making a shape much
  // rarer in the generator can fail them.
  Shapes all = shapes_of(GenSettings{});
  EXPECT_TRUE(all.semicolon_after_mark);
  EXPECT_TRUE(all.markup_at_start);
  EXPECT_TRUE(all.deep);
  EXPECT_TRUE(all.chapter_head_many);
  GenSettings avoid;
  avoid.avoid = all_known_faults();
  Shapes none = shapes_of(avoid);
  // Mended faults are grown all the same; an open one is left out.
  EXPECT_TRUE(none.semicolon_after_mark);
  // Asking to avoid every known fault changes nothing for these four shapes, because each belongs
  // to a mended one.
  EXPECT_TRUE(none.markup_at_start);
  EXPECT_TRUE(none.deep);
  EXPECT_TRUE(none.chapter_head_many);
}

}  // namespace
}  // namespace proselane::pdf::fuzz
