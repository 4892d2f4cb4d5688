/*
 * Builds small books in memory, runs them through build_book_markup or one of its rendering
 * functions, and compares the markup text that comes back; no PDF is made here. The checks are of
 * three kinds: an exact fragment that must or must not occur, the full output of one function, and
 * a whole book against a golden file. Selected outputs also go through parse_errors, where an
 * empty string means that the markup parses. Tests that call a rendering function directly pass in
 * a StyleValues, which gathers the warnings. The last test depends on the order of its
 * build_book_markup calls, because it compares a chapter kept from the previous call with one
 * written anew.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "markup_check.h"
#include "pdf/markup.h"

namespace proselane::pdf {
namespace {

using testing::parse_errors;

// The base of most tests: no styles, chapters or matter, so any other value a test expects in the
// markup is a default of the generator. Changing a field here changes the golden files and many
// expected strings.
BookData book(std::string trim = "5.5x8.5", bool facing = false) {
  BookData b;
  b.title = "Storm";
  b.author = "A. Writer";
  b.trimSize = trim;
  b.facingPages = facing;
  return b;
}

// Drops the warnings; a test that checks them calls build_book_markup itself.
std::string markup(const BookData& b) { return build_book_markup(b).text; }

// An exact byte search, so line breaks and indents in the needle pin the layout of the markup as
// well as its words.
bool has(const std::string& hay, std::string_view needle) { return hay.find(needle) != std::string::npos; }

// Compares with the kept golden file; PDF_UPDATE_GOLDEN=1 rewrites it.
void expect_golden(const std::string& name, const std::string& text) {
  std::filesystem::path path = std::filesystem::path(PDF_GOLDEN_DIR) / name;
  // Only the presence of the variable counts, so the value 0 rewrites the files too.
  if (std::getenv("PDF_UPDATE_GOLDEN")) {
    // The stream is a temporary that closes at the end of the statement, so the read below sees
    // the new bytes. Binary mode keeps line ends as the generator wrote them.
    std::ofstream(path, std::ios::binary) << text;
  }
  std::ifstream in(path, std::ios::binary);
  // ASSERT leaves only this helper; the calling test goes on with its next statement.
  ASSERT_TRUE(in) << "missing golden " << path;
  // The extra parentheses make this a variable; without them the line would declare a function.
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, kept) << name;
  // Checked after a rewrite too, so markup that does not parse still fails the test. The golden
  // directory is also read by TheGeneratedMarkupGivesNoNotes in book_pdf_test.cpp, which compiles
  // each file in it, so a golden must compile as well.
  EXPECT_EQ(parse_errors(text), "") << name;
}

// An absent side and an empty template are both valid input; the other fields of the style stay at
// their defaults, and the caller sets them afterwards.
ResolvedStyle running(std::optional<std::string> left, std::optional<std::string> right) {
  ResolvedStyle s;
  s.runningContent.leftPage = std::move(left);
  s.runningContent.rightPage = std::move(right);
  return s;
}

TEST(BookMarkup, GoldenSixByNineSinglePages) {
  std::string m = markup(book("6x9"));
  EXPECT_TRUE(has(m, "  width: 6in, height: 9in,\n  margin: (x: 1in, y: 1in),\n"));
  expect_golden("trim-6x9.smk", m);
}

TEST(BookMarkup, GoldenFiveByEightFacingPages) {
  std::string m = markup(book("5x8", true));
  EXPECT_TRUE(has(m, "width: 5in, height: 8in, binding: left"));
  // Facing pages name their margins inside and outside instead of x and y, with 0.25in more at the
  // binding here.
  EXPECT_TRUE(has(m, "margin: (inside: 0.875in, outside: 0.625in, top: 0.75in, bottom: 0.75in)"));
  // The order matters: the page turns first, so the new title and the opening mark belong to the
  // page that the chapter opens on, not to the one before.
  EXPECT_TRUE(has(m, "  turn-to-odd()\n  chapter-title-state.update(content-to-string(it.body))\n  mark-opening()\n"));
  expect_golden("trim-5x8-facing.smk", m);
}

TEST(BookMarkup, GoldenDiamondOrnament) {
  BookData b = book();
  // The key is what ties things together: the scene break style below and the data-ornament-id in
  // the chapter's HTML both name it.
  b.ornamentLibrary["util-diamond"] = OrnamentData{"unicode", "\u25C6", "\u25C6", 1.0, std::nullopt, std::nullopt};
  b.styles["scene_break"].ornamentation.ornament = "util-diamond";
  b.styles["scene_break"].ornamentation.ornamentSize = 1.0;
  // The ornament is wanted twice: for the hr, through the scene break style, and for the div,
  // through the content itself. The two are drawn by different paths and differ in the result.
  ChapterData c{"c1", "Chapter 1", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                "<p>One.</p><hr><p>Two.</p><div class=\"ornament-block\" data-ornament-id=\"util-diamond\"></div>",
                std::nullopt};
  b.chapters.push_back(c);
  std::string m = markup(b);
  // At size 1.0 the box is 1em square and the corners of the diamond are the middles of its sides:
  // (0.5, 0), (1, 0.5), (0.5, 1) and (0, 0.5).
  const char* polygon =
      "box(width: 1.00em, height: 1.00em)[#polygon(fill: black, (0.50em, 0em), (1.00em, 0.50em), (0.50em, 1.00em), "
      "(0em, 0.50em))]";
  EXPECT_TRUE(has(m, std::string("    #align(center)[#") + polygon + "]\n"));
  // The content ornament is drawn without its paint.
  EXPECT_TRUE(has(m, "#align(center)[#box(width: 1.00em, height: 1.00em)[#polygon((0.50em, 0em),"));
  // Content ornaments are first written as placeholder calls, which resolve_content_ornaments
  // replaces; none may be left in the finished markup.
  EXPECT_FALSE(has(m, "__content_ornament"));
  expect_golden("ornament-diamond.smk", m);
}

TEST(BookMarkup, GoldenRunningHead) {
  BookData b = book();
  b.author.reset();
  b.styles["running_header"] = running("%title%", "%chapter_title%");
  // This adds the "pg > 1" condition to the header expected below.
  b.styles["running_header"].runningContent.suppressFirstPage = true;
  std::string m = markup(b);
  // Odd pages take the right template, even pages the left. The book title is written in as text,
  // while the chapter title is read from its state on each page, since it changes through the
  // book.
  EXPECT_TRUE(has(m,
                  "  header: context { let pg = counter(page).get().first(); let mark = page-mark(); if mark == none "
                  "and pg > 1 {\n"
                  "    fit-marginal(if calc.odd(pg) { align(center)[#chapter-title-state.get();] } else { align(center)[Storm] })\n"
                  "  } },\n"));
  // Without a footer of its own the page rule has no footer part: the numbering shows.
  EXPECT_FALSE(has(m, ",\n  footer: "));
  expect_golden("running-head.smk", m);
}

TEST(BookMarkup, GoldenWholeBook) {
  BookData b = book("a5", true);
  // The quotes and the # need different escapes in the two places where the title is written,
  // checked below: in a string literal the quotes are escaped, in content the # is.
  b.title = "The \"Long\" Road #1";
  auto& fp = b.styles["first_paragraph"].openingScene;
  fp.dropCapEnabled = true;
  fp.dropCapFont = "Georgia, serif";
  fp.textTransformType = "smallCaps";
  fp.indentSuppression = true;
  fp.openingLineTracking = "0.05em";
  b.styles["paragraph"].typography.lineHeight = "1.5";
  b.styles["paragraph"].printTypography.hyphenation = Json("true");
  b.styles["paragraph"].spacing.paragraphSpacing = "0.5em";
  b.styles["chapter_title"].ornamentation.ornamentBelow = "fleuron";
  b.styles["chapter_title"].ornamentation.ornamentLeft = "star";
  b.styles["part_title"].typography.textTransform = "uppercase";
  b.styles["dedication"].ornamentation.cornerOrnament = "star";
  // Left and right are equal, so one template serves both sides; the empty-title part and the
  // second chapter below likewise cover the short forms beside the full ones.
  b.styles["running_footer"] = running("%page_number%", "%page_number%");
  b.ornamentLibrary["fleuron"] = OrnamentData{"unicode", "\u2767", "\u2767", std::nullopt, std::nullopt, std::nullopt};
  b.ornamentLibrary["star"] = OrnamentData{"unicode", "\u2605", "\u2605", 0.8, std::nullopt, std::nullopt};
  b.ornamentLibrary["art"] = OrnamentData{"image", "art.png", "", std::nullopt, "iVBORw==", "png"};
  b.frontMatter = {{"Title Page", "<p>A Novel</p>", "title-page"},
                   {"Dedication", "<p>For M.</p>", "dedication"},
                   {"Preface", "<p style=\"text-align: center\">Why - and how.</p>", "preface"}};
  // The first part has no layout or separator; the second is inline with a separator but an empty
  // title, so there is nothing for the colon to join.
  b.parts = {{"p1", "Part One", "Part One", "Arrival", std::nullopt, std::nullopt},
             {"p2", "Part Two", "Part Two", "", "inline", ":"}};
  // The first chapter fills nearly every field, and its text has characters that could be read as
  // markup at the start of a line or as a comment: "- ", "1. ", "/usr" and "//". The second leaves
  // the optional heading fields absent and ends with a scene header that no text follows.
  b.chapters = {
      {"c1", "Chapter 1: Rain", "Chapter 1", "Rain", "stacked", std::nullopt, "recto", "A Wet Start",
       "<div class=\"scene-header\"><p class=\"scene-header-title\">Dawn</p></div><p>It was a dark night, "
       "said she.</p><blockquote><p>Words.</p><p>\u2014 Old proverb</p></blockquote><hr>"
       "<div class=\"scene-header\"><p class=\"scene-header-location\">The Inn</p></div><p>- a list? 1. Not a list, "
       "see /usr/bin, a // b</p><p><span class=\"ornament-inline\" data-ornament-id=\"art\"></span></p>",
       "p1"},
      {"c2", "Chapter 2", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
       "<p><em>Short</em> <a href=\"https://example.org\">link</a>.</p><hr>"
       "<div class=\"scene-header\"><p class=\"scene-header-date\">May</p></div>",
       "p2"}};
  b.backMatter = {{"About the Author", "<p>Lives by the sea.</p>", "about-author"}};
  std::string m = markup(b);
  EXPECT_TRUE(has(m, "#set document(title: \"The \\\"Long\\\" Road #1\", author: \"A. Writer\")"));
  EXPECT_TRUE(has(m, "[The \"Long\" Road \\#1]"));
  EXPECT_TRUE(has(m, "leading: 0.88em"));
  // The text width beside a drop cap: A5 is 148mm, about 419.5pt, and the side margins take 1.5in,
  // or 108pt, which leaves 311.5pt.
  EXPECT_TRUE(has(m, "311.5pt - cap-w"));
  // Every word is set once: nothing is clipped away to be set again.
  EXPECT_FALSE(has(m, "clip: true"));
  // The engine is given the picture under this name, so a change here must also be made where
  // book_pdf_test.cpp supplies the file for the goldens.
  EXPECT_TRUE(has(m, "#image(\"ornament-art.png\", height: 2.0em)"));
  expect_golden("whole-book.smk", m);
}

TEST(BookMarkup, TrimSizes) {
  // Names are matched with their case: "A5" and "6X9" are unknown and get the 5.5 by 8.5 page, as
  // does an empty name. Known paper names are passed on as paper, other sizes as width and height.
  const std::tuple<std::string, bool, std::string, std::string> cases[] = {
      {"a5", false, "paper: \"a5\"", "x: 0.75in, y: 0.75in"},
      {"us-letter", true, "paper: \"us-letter\", binding: left", "inside: 1.5in, outside: 1in, top: 1in, bottom: 1in"},
      {"A5", false, "width: 5.5in, height: 8.5in", "x: 0.85in, y: 0.85in"},
      {"6X9", false, "width: 5.5in, height: 8.5in", "x: 0.85in, y: 0.85in"},
      {"", true, "width: 5.5in, height: 8.5in, binding: left", "inside: 1in, outside: 0.7in, top: 0.85in, bottom: 0.85in"},
  };
  for (const auto& [trim, facing, size, margin] : cases) {
    std::string m = markup(book(trim, facing));
    // One needle spans both lines, so the size must be followed directly by the margin; on single
    // pages this also proves that no binding is written.
    EXPECT_TRUE(has(m, "  " + size + ",\n  margin: (" + margin + "),\n")) << trim;
  }
}

TEST(BookMarkup, BodyRules) {
  struct Case {
    std::optional<std::string> line_height;
    std::string leading;
  };
  // A bare number is converted and rounded to two places, and 0.2 stops at zero instead of going
  // negative. A length in em is used as it stands. Pixels and words fall back to the default,
  // which is written with three places.
  const Case cases[] = {{std::nullopt, "0.875em"}, {"1.5", "0.88em"}, {"1.6em", "1.6em"},
                        {"24px", "0.875em"},     {"normal", "0.875em"}, {"0.2", "0.00em"}};
  for (const auto& c : cases) {
    BookData b = book();
    b.styles["paragraph"].typography.lineHeight = c.line_height;
    EXPECT_TRUE(has(markup(b), "  leading: " + c.leading + ",\n")) << c.line_height.value_or("absent");
  }
  BookData b = book();
  // A reference into the book, so the later changes through p show in the second call of
  // markup(b).
  auto& p = b.styles["paragraph"];
  // A spacing of zero writes no block rule at all, so the engine's own spacing stays in force.
  p.spacing.paragraphSpacing = "0";
  // The word "yes" does not turn hyphenation on; the boolean set further down does.
  p.printTypography.hyphenation = Json("yes");
  std::string m = markup(b);
  EXPECT_FALSE(has(m, "#set block(spacing"));
  EXPECT_FALSE(has(m, "hyphenate: true"));
  p.printTypography.hyphenation = Json(true);
  p.spacing.paragraphSpacing = "0.5em";
  p.alignment.textAlign = "left";
  m = markup(b);
  EXPECT_TRUE(has(m, "\n#set block(spacing: 0.5em)\n"));
  EXPECT_TRUE(has(m, "\n#set text(hyphenate: true)\n"));
  EXPECT_TRUE(has(m, "  justify: false,\n"));
}

// Style values are written as they were sent; one the markup cannot use is the compile's
// error, not a warning of the generator.
TEST(BookMarkup, StyleValuesAreWrittenAsSent) {
  BookData b = book();
  b.styles["paragraph"].typography.fontSize = "12";
  b.styles["h2"].typography.fontWeight = "heavy";
  b.styles["blockquote"].typography.fontStyle = "slanted";
  b.styles["chapter_title"].ornamentation.ornamentHorizontalAlignment = "middle";
  BookMarkup out = build_book_markup(b);
  // Sizes and alignments are written bare, weights and styles as quoted strings; none of these
  // four is checked against the values the engine knows.
  EXPECT_TRUE(has(out.text, "  size: 12,\n"));
  EXPECT_TRUE(has(out.text, "      weight: \"heavy\",\n"));
  EXPECT_TRUE(has(out.text, "set text(style: \"slanted\", size: 0.9em"));
  EXPECT_TRUE(has(out.text, "#align(middle)["));
  EXPECT_EQ(out.warnings, std::vector<std::string>{});
}

TEST(BookMarkup, PartsGroupChaptersInPartOrderAndNoChapterIsLeftOut) {
  BookData b = book();
  b.parts = {{"p1", "One", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
             {"p2", "Two", std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
  // The id serves as the title too, so each chapter can be found by its heading line, such as "=
  // B".
  auto ch = [](std::string id, std::optional<std::string> part) {
    return ChapterData{id, id, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, "",
                       std::move(part)};
  };
  // Expected order: P, part One, B, D, part Two, A, C, E. P has no part and stands before the
  // first chapter that has one, so it stays in front. C has none either but comes later, and E
  // names the part p9, which does not exist, so both follow the last part in book order.
  b.chapters = {ch("P", std::nullopt), ch("A", "p2"), ch("B", "p1"), ch("C", std::nullopt), ch("D", "p1"),
                ch("E", "p9")};
  std::string m = markup(b);
  auto at = [&](std::string_view s) { return m.find(s); };
  // A chapter of no part the book has is printed all the same: a prologue before the first
  // part page, the others after the last part.
  EXPECT_LT(at("= P\n"), at("[One]"));
  EXPECT_LT(at("[One]"), at("= B\n"));
  EXPECT_LT(at("= B\n"), at("= D\n"));
  EXPECT_LT(at("= D\n"), at("[Two]"));
  EXPECT_LT(at("[Two]"), at("= A\n"));
  EXPECT_LT(at("= A\n"), at("= C\n"));
  EXPECT_LT(at("= C\n"), at("= E\n"));
  // One part only: no part page, every chapter.
  b.parts.pop_back();
  m = markup(b);
  // The 35% space stands for a part page here.
  EXPECT_FALSE(has(m, "#v(35%)"));
  EXPECT_TRUE(has(m, "= C\n"));
}

TEST(BookMarkup, PartHeadingLayouts) {
  BookData b = book("5.5x8.5", true);
  b.parts = {{"p1", "P", "Part One", "The Storm", "inline", ":"}, {"p2", "P", "Part One", "The Storm", "inline", ""},
             {"p3", "P", "Part One", "The Storm", std::nullopt, std::nullopt}};
  b.styles["part_title"].ornamentation.ornamentRight = "d";
  b.ornamentLibrary["d"] = OrnamentData{"unicode", "\u25CF", "", std::nullopt, std::nullopt, std::nullopt};
  std::string m = markup(b);
  EXPECT_TRUE(has(m, "[Part One: The Storm]"));
  EXPECT_TRUE(has(m, "[Part One The Storm]"));
  EXPECT_TRUE(has(m, "    )\n    #v(6pt)\n    #text(font: (\"Garamond\", \"Georgia\", \"serif\"), size: 0.75em, weight: \"regular\", )[The Storm]"));
  // With an ornament on the right only, the left cell is still written, empty, so that the heading
  // keeps its middle column.
  EXPECT_TRUE(has(m, "      [],\n      text("));
  EXPECT_EQ(std::count(m.begin(), m.end(), '\n') > 0, true);
  std::size_t breaks = 0;
  // Steps one character past each match, so the loop counts every part page that is preceded by a
  // turn to a right-hand page.
  for (std::size_t p = 0; (p = m.find("#turn-to-odd()\n#page(numbering: none", p)) != std::string::npos; ++p) ++breaks;
  EXPECT_EQ(breaks, 3u);
}

TEST(BookMarkup, ChapterHeadings) {
  // Renders one chapter with fresh StyleValues and a default OpeningPlan, so the result holds only
  // what the chapter itself asks for, and calls do not affect each other.
  auto chapter_markup = [](ChapterData c) {
    std::string out;
    StyleValues sv;
    render_chapter_markup(out, c, {}, OpeningPlan{}, sv);
    return out;
  };
  ChapterData c{"c", "T", "Chapter 3", "Storm", "stacked", std::nullopt, std::nullopt, std::nullopt, "", std::nullopt};
  // In the stacked layout the title travels in a state that the heading reads. Both states are
  // reset right after the heading, or the next heading would be stacked with this title.
  EXPECT_EQ(chapter_markup(c),
            "#ch-stacked-title.update(\"Storm\")\n#ch-stacked-mode.update(true)\n= Chapter 3\n\n"
            "#ch-stacked-mode.update(false)\n#ch-stacked-title.update(none)\n\n\n");
  // An empty title leaves nothing to stack: the layout is still "stacked", but the heading is
  // plain and no state is touched.
  c.headingTitle = "";
  EXPECT_EQ(chapter_markup(c), "= Chapter 3\n\n\n\n");
  c.headingTitle = "Storm";
  // Layout names are matched with their case, so "Stacked" is joined on one line like any other
  // layout.
  c.headingLayout = "Stacked";
  c.headingSeparator = "";
  EXPECT_EQ(chapter_markup(c), "= Chapter 3 Storm\n\n\n\n");
  // One space is put between separator and title, and none before the separator; a dash that needs
  // a space on its left must bring it along.
  c.headingSeparator = " \u2014";
  EXPECT_EQ(chapter_markup(c), "= Chapter 3 \u2014 Storm\n\n\n\n");
  c.headingLayout = "stacked";
  // Here the title goes into a string literal, where both the quotes and the backslash must be
  // escaped.
  c.headingTitle = "Say \"x\\y\"";
  EXPECT_TRUE(has(chapter_markup(c), "#ch-stacked-title.update(\"Say \\\"x\\\\y\\\"\")\n"));
  // With neither heading field set, the chapter's title is the heading, its markup characters
  // escaped. The value "true" turns no page.
  c = ChapterData{"c", "#1 *x* _y_", std::nullopt, std::nullopt, std::nullopt, std::nullopt, "true", "Sub", "", std::nullopt};
  EXPECT_EQ(chapter_markup(c),
            "= \\#1 \\*x\\* \\_y\\_\n\n#align(center)[#text(font: (\"Garamond\", \"Georgia\", \"serif\"), size: 12pt, "
            "weight: \"regular\", )[Sub]]\n#v(36pt)\n\n\n");
  // Only "recto" turns the page, and it does so after the heading: the title stands alone and the
  // text starts on the next right-hand page.
  c.headingTitlePage = "recto";
  c.subtitle = "";
  EXPECT_EQ(chapter_markup(c), "= \\#1 \\*x\\* \\_y\\_\n\n#turn-to-odd()\n\n\n");
}

TEST(BookMarkup, MatterPages) {
  // The flag says whether the section is front matter, and the same type can give a different kind
  // on each side. Types without a kind of their own, or in other letter case, become a foreword in
  // front and an epilogue at the back.
  EXPECT_EQ(section_page_kind("authors-note", false), "about_author");
  EXPECT_EQ(section_page_kind("authors-note", true), "foreword");
  EXPECT_EQ(section_page_kind("acknowledgments", true), "fm_acknowledgments");
  EXPECT_EQ(section_page_kind("acknowledgments", false), "bm_acknowledgments");
  EXPECT_EQ(section_page_kind("Title-Page", true), "foreword");
  EXPECT_EQ(section_page_kind("afterword", false), "epilogue");

  // Renders one section with a library of a single ornament, "d", so that corner ornaments can be
  // resolved.
  auto page = [](SectionData s, const ResolvedStyle& st, OptText author, bool facing) {
    std::string out;
    StyleValues sv;
    OrnamentLibrary lib;
    lib["d"] = OrnamentData{"unicode", "\u25CF", "", std::nullopt, std::nullopt, std::nullopt};
    render_matter_section(out, s, st, "Storm", author, facing, lib, sv);
    return out;
  };
  ResolvedStyle st;
  // White space alone counts as no content, and without an author the page holds the title and
  // nothing else.
  EXPECT_EQ(page({"Title Page", " \n ", "title-page"}, st, std::nullopt, false),
            "#page(numbering: none, header: none, footer: none)[\n  #set par(first-line-indent: 0pt, justify: false)\n"
            "  #set text(hyphenate: false)\n  #v(30%)\n  #align(center)[\n    #text(font: (\"Garamond\", \"Georgia\", "
            "\"serif\"), size: 2.5em, weight: \"regular\")[Storm]\n  ]\n]\n\n");
  st.titlePageElements.bylineFontStyle = "normal";
  // The author is empty here rather than absent, and the line "by" is printed, which the page
  // above does not have.
  std::string tp = page({"Title Page", "<p>A Novel</p>", "title-page"}, st, "", false);
  EXPECT_TRUE(has(tp, "    #v(0.5em)\n    #text(size: 0.85em)[A Novel]\n"));
  EXPECT_TRUE(has(tp, "    #text(size: 0.75em)[by]\n"));
  // One ornament serves all four corners: the right-hand ones are mirrored across, the bottom ones
  // upside down, and the last one both ways.
  st.ornamentation.cornerOrnament = "d";
  std::string quiet = page({"Dedication", "", "dedication"}, st, std::nullopt, true);
  // With facing pages a dedication turns to a right-hand page; without, and for the copyright
  // page, the quiet page follows on the next page.
  EXPECT_EQ(quiet,
            "#turn-to-odd(weak: true)\n#page(header: none, footer: none)[\n  #place(top + left)[#circle(fill: black, radius: 0.50em)]\n"
            "  #place(top + right)[#scale(x: -100%)[#circle(fill: black, radius: 0.50em)]]\n"
            "  #place(bottom + left)[#scale(y: -100%)[#circle(fill: black, radius: 0.50em)]]\n"
            "  #place(bottom + right)[#scale(x: -100%, y: -100%)[#circle(fill: black, radius: 0.50em)]]\n"
            "#v(144pt)\n]\n\n");
  for (auto [type, facing, turns] : {std::tuple{"dedication", false, false}, std::tuple{"epigraph", true, true},
                                     std::tuple{"epigraph", false, false}, std::tuple{"copyright", true, false}}) {
    SCOPED_TRACE(std::string(type) + (facing ? " facing" : ""));
    std::string q = page({"x", "", type}, st, std::nullopt, facing);
    EXPECT_EQ(q.starts_with("#turn-to-odd(weak: true)\n#page(header: none, footer: none)[\n"), turns);
    EXPECT_EQ(q.starts_with("#page(header: none, footer: none)[\n"), !turns);
  }
  ResolvedStyle ord;
  ord.alignment.textAlign = "justify";
  // The heading is put in capitals in the markup itself, so "Notes" is expected as "NOTES".
  ord.typography.textTransform = "uppercase";
  std::string o = page({"Notes", "<p>x</p>", "notes"}, ord, std::nullopt, true);
  EXPECT_EQ(o,
            "#turn-to-odd(weak: true)\n#mark-opening()\n#v(144pt)\n#align(center)[\n  #text(font: (\"Garamond\", \"Georgia\", \"serif\"), "
            "size: 1.5em, weight: \"bold\")[NOTES]\n]\n#v(1.5em)\n#[\n  #set par(first-line-indent: 0pt, justify: true)\n"
            "x\n\n\n]\n\n");
  ord.alignment.textAlign = "center";
  EXPECT_TRUE(has(page({"Notes", "<p>x</p>", "notes"}, ord, std::nullopt, false), "#pagebreak(weak: true)\n#mark-opening()\n"));
  EXPECT_TRUE(has(page({"Notes", "<p>x</p>", "notes"}, ord, std::nullopt, false), "  #set align(center)\n"));
  // Centred text and the copyright page are never justified; a title page with facing pages
  // is a right-hand page.
  EXPECT_TRUE(has(page({"Notes", "<p>x</p>", "notes"}, ord, std::nullopt, false),
                  "#[\n  #set par(first-line-indent: 0pt, justify: false)\n  #set align(center)\n"));
  ord.alignment.textAlign = "justify";
  EXPECT_TRUE(has(page({"Copyright", "<p>x</p>", "copyright"}, ord, std::nullopt, false),
                  "#[\n  #set par(first-line-indent: 0pt, justify: false)\n"));
  EXPECT_TRUE(page({"Title Page", "", "title-page"}, st, std::nullopt, true)
                  .starts_with("#turn-to-odd(weak: true)\n#page(numbering: none"));
}

TEST(BookMarkup, HalfTitlePage) {
  BookData b = book();
  b.title = "A_B";
  std::string m = markup(b);
  EXPECT_TRUE(has(m, "#text(font: (\"Garamond\", \"Georgia\", \"serif\"), size: 24pt, weight: \"regular\")[A\\_B]"));
  b.frontMatter = {{"x", "", "dedication"}, {"x", "", "half-title-page"}};
  // First and last position are the same, so the 30% space of a half-title occurs once: a
  // half-title in the front matter, even after another section, stops the generator from adding
  // its own.
  EXPECT_EQ(markup(b).find("#v(30%)"), markup(b).rfind("#v(30%)"));  // only the book's own
  b.frontMatter.clear();
  b.backMatter = {{"x", "", "half-title-page"}};
  EXPECT_TRUE(has(markup(b), "weight: \"regular\")[A\\_B]\n  ]\n]\n\n"));
}

TEST(BookMarkup, RunningHeads) {
  StyleValues sv;
  ResolvedTypography ty;
  // ty is captured by reference, so the font settings made near the end of the test apply to the
  // calls that follow them.
  auto head = [&](ResolvedRunningContent rc, std::string_view title = "Storm") {
    return render_running_header(rc, ty, title, "Ann", sv);
  };
  // With nothing to print the result is empty, not an empty context block, even when the first
  // page is to be suppressed.
  EXPECT_EQ(head({}), "");
  EXPECT_EQ(head({"", "", true}), "");
  // An absent side prints nothing on its pages, while the other side still gets its template.
  // Since suppression is off, the condition has no "pg > 1".
  EXPECT_EQ(head({std::nullopt, "%page_number%", false}),
            "context { let pg = counter(page).get().first(); let mark = page-mark(); if mark == none {\n"
            "    fit-marginal(if calc.odd(pg) { align(center)[#counter(page).display();] } else { align(center)[] })\n  } }");
  // A footer keeps the folio of its template on an opening page, and nothing else of it.
  EXPECT_EQ(render_running_header({"%title% %page_number%", "%title%", true}, ty, "Storm", "Ann", sv, true),
            "context { let pg = counter(page).get().first(); let mark = page-mark(); if mark == none and pg > 1 {\n"
            "    fit-marginal(if calc.odd(pg) { align(center)[Storm] } else { align(center)[Storm "
            "#counter(page).display();] })\n  } else if mark == \"opening\" and pg > 1 {\n"
            "    if calc.odd(pg) { align(center)[] } else { align(center)[#counter(page).display();] }\n  } }");
  // Without a page number in either template nothing would be left for an opening page, so that
  // branch is not written.
  EXPECT_FALSE(has(render_running_header({"%title%", "%title%", true}, ty, "Storm", "Ann", sv, true), "opening"));
  // The template is markup; the title and the author are text, and the tokens after their
  // own are expanded in them too.
  EXPECT_EQ(head({"*%title%* by %author% %part_title%.", "*%title%* by %author% %part_title%.", std::nullopt}, "#1 %author%"),
            "context { let pg = counter(page).get().first(); let mark = page-mark(); if mark == none and pg > 1 {\n"
            "    fit-marginal(align(center)[*\\#1 Ann* by Ann .])\n  } }");
  // The reverse case: the author is filled in after the title, so %title% inside the author's name
  // stays as it is, while %page_number% is still expanded.
  EXPECT_TRUE(has(render_running_header({"%author%", "%author%", false}, ty, "T", "%page_number% %title%", sv),
                  "align(center)[#counter(page).display(); %title%]"));
  // A template that is more than formatting is set as its plain text, and said so.
  StyleValues plain;
  EXPECT_TRUE(has(render_running_header({"#panic() [%title%", "#panic() [%title%", false}, ty, "A*", "", plain),
                  "align(center)[\\#panic() \\[A\\*]"));
  EXPECT_EQ(plain.warnings().size(), 1u);
  // The semicolon after display() ends the expression; without it the ".(x)" that follows would be
  // read as part of the code.
  EXPECT_EQ(parse_errors(render_running_header({"%page_number%.(x)", "", false}, ty, "A", "", plain)), "");
  ty.fontFamily = "serif";
  ty.fontSize = "9pt";
  ty.fontStyle = "italic";
  ty.letterSpacing = "0.1em";
  // The weight is set, but the rule expected below carries only font, size, style and tracking.
  ty.fontWeight = "bold";
  EXPECT_TRUE(has(head({"%chapter_number%", "%chapter_number%", true}),
                  "set text(font: (\"Georgia\", \"Times New Roman\", \"serif\"), size: 9pt, style: \"italic\", tracking: "
                  "0.1em,)\n    fit-marginal(align(center)[#counter(heading).display();])"));
}

TEST(BookMarkup, OpeningTreatments) {
  // Goes through a whole book, because the opening treatments are definitions in the preamble, not
  // part of a chapter.
  auto pre = [](ResolvedOpeningScene os) {
    BookData b = book();
    b.styles["first_paragraph"].openingScene = os;
    return markup(b);
  };
  ResolvedOpeningScene os;
  EXPECT_FALSE(has(pre(os), "opening-para"));
  // "none" must act like an absent transform and define nothing.
  os.textTransformType = "none";
  EXPECT_FALSE(has(pre(os), "opening-para"));
  os = {};
  os.indentSuppression = true;
  EXPECT_TRUE(has(pre(os), "#let opening-para(body) = {\n  set par(first-line-indent: 0pt)\n  body\n}\n\n"
                           "#let scene-opening-para(body) = {\n  set par(first-line-indent: 0pt)\n  body\n}\n\n"));
  os = {};
  os.dropCapEnabled = true;
  // With both initials enabled the drop cap wins. Its default height is three lines: two line
  // pitches plus the ascent of the first line. Scene openings get no initial, so their function
  // stays plain.
  os.raisedInitialEnabled = true;
  std::string m = pre(os);
  EXPECT_TRUE(has(m, "let target-h = (3 - 1) * line-pitch + body-ascent"));
  EXPECT_TRUE(has(m, "#let scene-opening-para(body) = {\n  body\n}\n"));
  os = {};
  os.raisedInitialEnabled = true;
  os.raisedInitialScale = 2.5;
  EXPECT_TRUE(has(pre(os), "#let opening-para(initial, body) = {\n  [#text(size: 2.5em, weight: \"bold\")[#initial]#h(0.05em)#body]\n}"));
  // Without a scale the raised initial is set at 2em.
  os.raisedInitialScale.reset();
  EXPECT_TRUE(has(pre(os), "size: 2em"));
  // Markup of each treatment parses.
  os = {};
  os.textTransformType = "allCaps";
  // Tracking also reaches the scene openings, which have no initial.
  os.openingLineTracking = "0.1em";
  m = pre(os);
  EXPECT_TRUE(has(m, "#let lead-in(body) = upper(body)\n"));
  EXPECT_TRUE(has(m, "#let scene-opening-para(body) = {\n  set text(tracking: 0.1em)\n  body\n}"));
  EXPECT_EQ(parse_errors(m), "");
}

TEST(BookMarkup, OpeningTransforms) {
  auto t = [](std::string_view type) {
    std::string out;
    render_opening_transform(out, type);
    return out;
  };
  EXPECT_EQ(t("none"), "");
  EXPECT_EQ(t("allCaps"), "#let lead-in(body) = upper(body)\n");
  // Small capitals are made by setting each lowercase letter as a capital at 0.8em; real capitals
  // keep their size. The backslash is doubled once for the markup's string and again for this
  // literal.
  EXPECT_EQ(t("smallCaps"),
            "#let lead-in(body) = {\n  show regex(\"\\\\p{Ll}\"): it => upper(text(size: 0.8em, it))\n  body\n}\n");
}

TEST(BookMarkup, ContentOrnamentPass) {
  OrnamentLibrary lib;
  lib["d"] = OrnamentData{"unicode", "\u25CF", "", std::nullopt, std::nullopt, std::nullopt};
  // The second argument is the size, and the radius is half of it: 2 gives 1.00em. The text around
  // the call is untouched.
  EXPECT_EQ(resolve_content_ornaments("a #__content_ornament(\"d\", 2) b", lib), "a #circle(radius: 1.00em) b");
  // A size that cannot be read counts as 1, hence the radius of 0.50em.
  EXPECT_EQ(resolve_content_ornaments("#__content_ornament(\"d\",, abc)", lib), "#circle(radius: 0.50em)");
  // An unknown id removes the whole call and leaves no gap.
  EXPECT_EQ(resolve_content_ornaments("x#__content_ornament(\"missing\", 1)y", lib), "xy");
  // A call without its closing parenthesis is left as it was written, and so is one cut off inside
  // its id.
  EXPECT_EQ(resolve_content_ornaments("#__content_ornament(\"d\", 1", lib), "#__content_ornament(\"d\", 1");
  EXPECT_EQ(resolve_content_ornaments("#__content_ornament(\"d", lib), "#__content_ornament(\"d");
}

TEST(BookMarkup, EmptyBookIsSettingsPreambleAndHalfTitle) {
  std::string m = markup(book());
  EXPECT_TRUE(m.ends_with("    #text(font: (\"Garamond\", \"Georgia\", \"serif\"), size: 24pt, weight: \"regular\")[Storm]\n  ]\n]\n\n"));
  EXPECT_TRUE(m.starts_with("#set document(title: \"Storm\", author: \"A. Writer\")\n\n#let chapter-title-state"));
  BookData b = book();
  b.author = "";
  // An empty author is left out of the document settings, just like an absent one.
  EXPECT_TRUE(markup(b).starts_with("#set document(title: \"Storm\")\n\n"));
  // From here on the expected values are defaults of the design, since the book sets no styles.
  EXPECT_TRUE(has(markup(b), "  v(144pt)\n"));
  EXPECT_TRUE(has(markup(b), "  tracking: 0.04em,\n"));
  EXPECT_TRUE(has(markup(b), "          size: 1.00em,\n"));
  EXPECT_TRUE(has(markup(b), "  set align(center)\n  block(sticky: true, breakable: false, below: 18pt)[\n    #set par(leading: 0.40em"));
  EXPECT_TRUE(has(markup(b), "#let ch-below-orn = none\n"));
}

TEST(BookMarkup, PreambleValueReadings) {
  BookData b = book();
  // These references are used again after more styles are added below, so the container behind
  // styles must keep its elements in place when it grows.
  auto& sh = b.styles["scene_header"];
  auto& ct = b.styles["chapter_title"];
  auto& bq = b.styles["blockquote"];
  sh.typography.lineHeight = "1.1";
  // Justified is no alignment for a header line; it becomes left.
  sh.alignment.textAlign = "justify";
  ct.chapterHeading.stackedTitleScale = Json("1.5");
  ct.ornamentation.ornamentVerticalAlignment = "middle";
  // Only the left ornament is set, so the grid expected below ends with an empty right cell. The
  // size of 2 gives a radius of 1.00em, and "middle" becomes horizon in all three columns.
  ct.ornamentation.ornamentLeft = "d";
  ct.ornamentation.ornamentSize = 2;
  bq.blockquoteAttribution.attributionMarginTop = "10.5pt";
  b.styles["scene_header_date"].typography.fontStyle = "oblique";
  // "bold" is not a font style and falls back to normal, while "oblique" is kept; the block
  // quote's style, by contrast, is written as sent.
  b.styles["scene_header_title"].typography.fontStyle = "bold";
  b.ornamentLibrary["d"] = OrnamentData{"unicode", "\u25CF", "", std::nullopt, std::nullopt, std::nullopt};
  std::string m = markup(b);
  EXPECT_TRUE(has(m, "leading: 0.20em"));
  EXPECT_TRUE(has(m, "  set align(left)\n"));
  EXPECT_TRUE(has(m, "size: 1.50em,"));
  EXPECT_TRUE(has(m, "align: (right + horizon, center + horizon, left + horizon),\n    circle(fill: black, radius: 1.00em),"));
  EXPECT_TRUE(has(m, "    )[#it.body],\n    [],\n  )]"));
  EXPECT_TRUE(has(m, "  v(10.5pt)\n"));
  EXPECT_TRUE(has(m, "#let sh-date-line(body) = {\n  set text(size: 11pt, weight: \"regular\", style: \"oblique\")"));
  EXPECT_TRUE(has(m, "#let sh-title-line(body) = {\n  set text(size: 11pt, weight: \"regular\", style: \"normal\")"));
  EXPECT_EQ(parse_errors(m), "");
  // The title scale is read from a string holding a number, as above; a boolean falls back to
  // 1.00em.
  ct.chapterHeading.stackedTitleScale = Json(true);
  // This margin is taken in points; a value in em gives the default of 6pt.
  bq.blockquoteAttribution.attributionMarginTop = "1em";
  sh.typography.lineHeight = "1.4em";
  m = markup(b);
  EXPECT_TRUE(has(m, "          size: 1.00em,\n"));
  EXPECT_TRUE(has(m, "  v(6pt)\n"));
  EXPECT_TRUE(has(m, "leading: 0.4em,"));
}

}  // namespace
}  // namespace proselane::pdf

namespace proselane::pdf {
namespace {

// Only the middle chapter's text depends on word, so two such books share the text of chapters 0
// and 2, while the subtitle size reaches all three.
BookData chapters_book(const std::string& word, const OptText& subtitle_size) {
  BookData b;
  b.title = "Kept";
  b.styles["chapter_subtitle"].typography.fontSize = subtitle_size;
  for (int i = 0; i < 3; ++i) {
    ChapterData c;
    c.id = "c" + std::to_string(i);
    c.title = "Chapter " + std::to_string(i);
    c.subtitle = "Sub " + std::to_string(i);
    // Both branches of the conditional must be strings for the additions around them to work.
    c.content = "<p>" + (i == 1 ? word : std::string("Same")) + " text of chapter " + std::to_string(i) + ".</p>";
    b.chapters.push_back(std::move(c));
  }
  return b;
}

// The chapters kept from the book before give the markup and the warnings of writing
// them anew; a change of the chapter's text or of its subtitle's style writes it again.
TEST(BookMarkup, ChaptersKeptFromTheLastBookAreThoseWrittenAnew) {
  const BookData before = chapters_book("First", "14pt");
  // Both the middle text and the subtitle size differ from the first book. Chapters 0 and 2
  // therefore have the same text under a changed style, and reusing them by text alone would bring
  // back 14pt.
  const BookData after = chapters_book("Second", "huge");
  (void)build_book_markup(before);
  // Must directly follow the call for the first book: this is the build that could reuse its
  // chapters.
  BookMarkup kept = build_book_markup(after);
  (void)build_book_markup(chapters_book("Other", "9pt"));  // shares no chapter with `after`
  (void)build_book_markup(BookData{});
  // The build just before this one was an empty book, so no chapter can be carried over and every
  // chapter is written again.
  BookMarkup anew = build_book_markup(after);
  EXPECT_EQ(kept.text, anew.text);
  EXPECT_EQ(kept.warnings, anew.warnings);
  EXPECT_NE(kept.text.find("Second text"), std::string::npos);
  EXPECT_EQ(kept.text.find("14pt"), std::string::npos) << "a subtitle kept with its old style";
  // The size is not a valid length, but it is written as sent, which makes it easy to tell from
  // the old one.
  EXPECT_NE(kept.text.find("size: huge"), std::string::npos);
}

}  // namespace
}  // namespace proselane::pdf
