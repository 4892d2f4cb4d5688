// Whole documents through the compiler and the PDF: every word of the source is printed,
// in order, and every footnote entry on or after the page of its reference.
#include <gtest/gtest.h>

#include <regex>

#include "layout/flow/tests/compiled_document.hpp"

namespace setmark {
namespace {

using compiled_test::compile_markup;
using compiled_test::CompiledDocument;
using compiled_test::token;

// The words from..to-1 joined by `sep`, each wrapped in `before` and `after`.
std::string joined_tokens(std::size_t from, std::size_t to, std::string_view sep = " ", std::string_view before = "",
                  std::string_view after = "") {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out += sep;
    out += std::string(before) + token(i) + std::string(after);
  }
  return out;
}
std::vector<std::string> tokens(std::size_t from, std::size_t to) {
  std::vector<std::string> out;
  for (std::size_t i = from; i < to; ++i) out.push_back(token(i));
  return out;
}

struct LongCase {
  const char* name;
  std::string markup;
  std::size_t count;  // the document's words are w00000 .. count - 1, in order
  // Words of a footnote among them: in order among themselves, the rest in order too.
  std::size_t note_from = 0, note_to = 0;
};

class LongContent : public ::testing::TestWithParam<LongCase> {};

TEST_P(LongContent, EveryWordIsPrintedInOrder) {
  const LongCase& c = GetParam();
  CompiledDocument doc = compile_markup(c.markup);
  ASSERT_EQ(doc.status, 0) << doc.err;
  std::vector<std::string> body = tokens(0, c.note_from), rest = tokens(c.note_to, c.count);
  body.insert(body.end(), rest.begin(), rest.end());
  EXPECT_EQ(doc.lost(body), "") << c.name;
  EXPECT_EQ(doc.lost(tokens(c.note_from, c.note_to)), "") << c.name;
  EXPECT_EQ(doc.err, "") << c.name;
}

std::string table_of(std::size_t from, std::size_t to) {
  return "#table(columns: 1, " + joined_tokens(from, to, ", ", "[", "]") + ")\n";
}

std::vector<LongCase> long_cases() {
  std::string short_page = "#set page(height: 200pt, width: 250pt)\n";
  return {
      {"a 300-row table on A4", table_of(0, 300) + "\n" + token(300) + "\n", 301},
      {"four three-page tables in a row",
       short_page + table_of(0, 30) + table_of(30, 60) + table_of(60, 90) + table_of(90, 120) + token(120) + "\n", 121},
      {"a breakable block of eight pages", short_page + "#block(breakable: true)[" + joined_tokens(0, 400) + "]\n" + token(400),
       401},
      {"a block quote of eight pages", short_page + "#quote(block: true)[" + joined_tokens(0, 400) + "]\n" + token(400), 401},
      {"a list of eight pages", short_page + joined_tokens(0, 120, "\n", "- ") + "\n\n" + token(120), 121},
      {"columns of eight pages", short_page + "#columns(2)[" + joined_tokens(0, 500) + "]\n" + token(500), 501},
      {"a footnote of six pages",
       short_page + joined_tokens(0, 20) + "#footnote[" + joined_tokens(20, 420) + "] " + joined_tokens(420, 700) + "\n", 700, 20, 420},
  };
}

INSTANTIATE_TEST_SUITE_P(Flow, LongContent, ::testing::ValuesIn(long_cases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The number in superscript digits, as the entries print it.
std::string superscript(std::size_t n) {
  static const char* digits[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
  std::string out;
  for (char d : std::to_string(n)) out += digits[d - '0'];
  return out;
}

// Each footnote entry "nNNNNN" is printed once, numbered from 1, on the page of the word
// before its marker or a later one, and every word of the text is printed in order.
void expect_notes_follow_references(const CompiledDocument& doc, const std::vector<std::string>& text,
                                    const std::vector<std::pair<std::string, std::string>>& notes) {
  EXPECT_EQ(doc.lost(text), "");
  std::string all = doc.text();
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const auto& [before, note] = notes[i];
    EXPECT_EQ(doc.count(note), 1u) << note;
    EXPECT_GE(doc.page_of(note), doc.page_of(before)) << note << " is before its reference " << before;
    std::regex numbered("(^|\\s)" + superscript(i + 1) + "\\s*" + note);
    EXPECT_TRUE(std::regex_search(all, numbered)) << note << " is not numbered " << i + 1 << "\n" << all;
  }
}

struct NoteCase {
  const char* name;
  std::string markup;
  std::vector<std::string> text;
  std::vector<std::pair<std::string, std::string>> notes;
};

class FootnoteCases : public ::testing::TestWithParam<NoteCase> {};

TEST_P(FootnoteCases, EntryAndReferenceArePrinted) {
  const NoteCase& c = GetParam();
  CompiledDocument doc = compile_markup(c.markup);
  ASSERT_EQ(doc.status, 0) << doc.err;
  expect_notes_follow_references(doc, c.text, c.notes);
}

std::vector<NoteCase> note_cases() {
  std::string page = "#set page(height: 200pt, width: 250pt)\n";
  auto text = [](std::size_t from, std::size_t to, std::vector<std::string> more = {}) {
    std::vector<std::string> out = tokens(from, to);
    out.insert(out.end(), more.begin(), more.end());
    return out;
  };
  // A note of 150 words, w01000 to w01149: several pages of entry.
  std::string long_note = "#footnote[" + joined_tokens(1000, 1150) + "]";
  return {
      // Widow control takes the reference line to the next page after its entry was set.
      {"a reference line moved on by widow control",
       page + joined_tokens(0, 55) + "\n\n" + joined_tokens(55, 67) + "#footnote[n00066] " + joined_tokens(67, 69) + "\n", text(0, 69),
       {{token(66), "n00066"}}},
      {"a long note in a block quote",
       page + joined_tokens(0, 30) + "\n\n#quote(block: true)[" + joined_tokens(30, 36) + long_note + " " + joined_tokens(36, 42) + "]\n",
       text(0, 42), {{token(35), "w01000"}}},
      {"a long note in a list item",
       page + joined_tokens(0, 30) + "\n\n" + joined_tokens(30, 36, "\n", "- ") + long_note + "\n" + joined_tokens(36, 42, "\n", "- ") + "\n",
       text(0, 42), {{token(35), "w01000"}}},
      {"a long note in a table row",
       page + joined_tokens(0, 30) + "\n\n#table(columns: 1, " + joined_tokens(30, 36, ", ", "[", "]") +
           ", [w00036" + long_note + "], " + joined_tokens(37, 42, ", ", "[", "]") + ")\n",
       text(0, 42), {{token(36), "w01000"}}},
      {"a note in a parent-scoped float",
       "#place(auto, float: true, scope: \"parent\", clearance: 1em)[w00000#footnote[n00000]]\n" + joined_tokens(1, 20) + "\n",
       text(0, 20), {{token(0), "n00000"}}},
      {"a long note in a block quote on a two-column page",
       "#set page(height: 150pt, width: 420pt, columns: 2)\n" + joined_tokens(0, 90) +
           "\n\n#quote(block: true)[w00090 w00091" + long_note + " $sum_(i=1)^n i$ w00092]\n",
       text(0, 93), {{token(91), "w01000"}}},
      // The entry fills the next pages: the quote's rest is laid out again over regions too
      // small for a line, which must not pull a line back onto a page already set.
      {"a long note in a block quote breaking after a full page",
       page + joined_tokens(0, 128) + "\n\n#quote(block: true)[" + joined_tokens(128, 134) + long_note + " " + joined_tokens(134, 140) + "]\n",
       text(0, 140), {{token(133), "w01000"}}},
      // As above, the note's last page leaving room for a line but not for two.
      {"a note of several pages in a block quote on a short page",
       "#set page(height: 150pt, width: 250pt)\n" + joined_tokens(0, 124) + "\n\n#quote(block: true)[" + joined_tokens(124, 130) +
           "#footnote[" + joined_tokens(1000, 1300) + "] " + joined_tokens(130, 136) + "]\n" + joined_tokens(136, 144) + "\n",
       text(0, 144), {{token(129), "w01000"}}},
  };
}

INSTANTIATE_TEST_SUITE_P(Flow, FootnoteCases, ::testing::ValuesIn(note_cases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A note split in the first column of a two-column page, then a parent-scoped float that
// sets the page again from its first column: the rest of the note is printed once (it was
// printed a second time in the next column, beside the whole note).
TEST(FlowColumns, NoteSplitBeforeAParentFloatIsPrintedOnce) {
  CompiledDocument doc = compile_markup("#set page(width: 300pt, height: 260pt, margin: 25pt, columns: 2)\n" +
                                        joined_tokens(0, 60) + "#footnote[" + joined_tokens(1000, 1060) + "]\n\n" +
                                        "#place(top, float: true, scope: \"parent\", clearance: 1em)[" +
                                        joined_tokens(2000, 2003) + "]\n\n" + joined_tokens(60, 120) + "\n");
  ASSERT_EQ(doc.status, 0) << doc.err;
  EXPECT_EQ(doc.lost(tokens(0, 120)), "");
  EXPECT_EQ(doc.lost(tokens(1000, 1060)), "");
  for (const std::string& t : tokens(1000, 1060)) EXPECT_EQ(doc.count(t), 1u) << t << "\n" << doc.text();
  EXPECT_EQ(doc.lost(tokens(2000, 2003)), "");
}

TEST(FlowColumns, HeadingInThreeColumnsIsPrintedOnce) {
  CompiledDocument doc = compile_markup("#set page(height: 150pt, width: 300pt)\n#columns(3)[" + joined_tokens(0, 81) +
                                        "\n\n= w00081\n\n" + joined_tokens(82, 100) + "]\n");
  ASSERT_EQ(doc.status, 0) << doc.err;
  EXPECT_EQ(doc.count(token(81)), 1u) << doc.text();
  EXPECT_EQ(doc.lost(tokens(0, 100)), "");
}

// A block's rest whose every page is taken by a repeated header and the notes it brings
// stops waiting for a taller page: its last lines are placed, and the table ends.
TEST(FlowBlocks, RestThatNeverFindsRoomEnds) {
  CompiledDocument doc = compile_markup(
      "#set page(width: 420pt, height: 150pt, margin: 20pt)\n"
      "#table(columns: (auto, auto, auto), table.header([w00000#footnote[" + joined_tokens(1, 9) + "] w00009 w00010"
      "#footnote[" + joined_tokens(11, 15) + "] w00015], [" + joined_tokens(16, 23) + "], [w00023 w00024]), "
      "table.cell(rowspan: 3)[" + joined_tokens(25, 31) + "])\n\nw00031\n");
  ASSERT_EQ(doc.status, 0) << doc.err;
  // The header repeats and the notes sit under it: every word is looked for, not its order.
  for (const std::string& t : tokens(0, 32)) EXPECT_GE(doc.count(t), 1u) << t << "\n" << doc.text();
  EXPECT_LE(doc.pages.size(), 20u);
}

// A block that cannot break and no page can hold runs off the page, and the compile says so
// at the block; one in a block that cannot break is told of by the outer one alone; one
// that fits says nothing.
TEST(FlowBlocks, UnbreakableBlocksTallerThanThePageWarn) {
  const std::string page = "#set page(width: 250pt, height: 200pt, margin: 20pt)\n";
  const std::string warning = "block that cannot break is taller than the page";
  struct Case {
    std::string markup;
    std::size_t warnings;
    std::string at;  // "line:column" of the warning
  };
  const Case cases[] = {
      {page + "#block(breakable: false)[" + joined_tokens(0, 60) + "]\n", 1, "2:2"},
      {page + joined_tokens(0, 10) + "\n\n#block(breakable: false)[" + joined_tokens(10, 70) + "]\n", 1, "4:2"},
      {page + "#block(breakable: false)[#block(breakable: false)[" + joined_tokens(0, 60) + "]]\n", 1, "2:2"},
      {page + "#block(breakable: false)[" + joined_tokens(0, 20) + "]\n", 0, ""},
  };
  for (const Case& c : cases) {
    CompiledDocument doc = compile_markup(c.markup);
    ASSERT_EQ(doc.status, 0) << doc.err;
    std::size_t n = 0;
    for (std::size_t at = doc.err.find(warning); at != std::string::npos; at = doc.err.find(warning, at + 1)) ++n;
    EXPECT_EQ(n, c.warnings) << c.markup << "\n" << doc.err;
    if (!c.at.empty()) EXPECT_NE(doc.err.find("warning: " + c.at + ": " + warning), std::string::npos) << doc.err;
  }
}

// Content that cannot fit at all says so, once, at its place; content that fits says nothing
// (a grid's columns measured in no width included). A float is laid out no taller than the
// page, so what it draws past its frame (below it, or above it when aligned to its foot)
// tells that it is taller.
TEST(FlowOverflow, WhatCannotFitWarns) {
  const std::string page = "#set page(width: 250pt, height: 200pt, margin: 20pt)\n";
  const std::string line = "a line is wider than the space available and overflows it";
  const std::string tall = "float that is taller than the page overflows it";
  const std::string squeezed = "row that cannot fit beside the repeated header and footer overflows them";
  const std::string beside = "content that cannot fit beside a float overflows it";
  struct Case {
    std::string markup;
    std::string warning;  // empty: none of the four
    std::string at;       // "line:column" of the warning
  };
  const Case cases[] = {
      {page + "#columns(3)[incomprehensibilities " + joined_tokens(0, 10) + "]\n", line, "2:13"},
      {page + "#place(auto, float: true)[" + joined_tokens(0, 80) + "]\n", tall, "2:2"},
      {page + "#place(auto, float: true, block(height: 300pt, width: 10pt, fill: red))\n", tall, "2:2"},
      {page + "#place(auto, float: true)[" + joined_tokens(0, 10) + "]\n", "", ""},
      // Floats at the bottom whose content, aligned to their foot, runs above the page's top.
      {"#set page(width: 250pt, height: 200pt, margin: 20pt, columns: 2)\n"
       "#place(bottom, float: true, clearance: 1em)[w00001 $x^2 + \"w00002\"$ " + joined_tokens(3, 15) + "\n\n" +
           joined_tokens(15, 22) + "\n\n]\n",
       tall, "2:2"},
      {"#set page(width: 420pt, height: 150pt, margin: 20pt)\n"
       "#enum([#columns(2, gutter: 12pt)[#place(bottom, float: true, clearance: 1em)[w00001 w00002 w00003 w00004 "
       "#place(top + left)[] w00005 w00006 #box(stroke: 0.5pt, inset: 2pt)[w00007 #place(top + left)[] w00008 w00009] " +
           joined_tokens(10, 18) + "\n\n]\n\n]\n\n])\n",
       tall, "2:35"},
      {page + "w00001#footnote[]\n"
              "#quote(block: true)[#terms(([], [#place(bottom, float: true, clearance: 1em)[w00002 w00003 w00004 w00005 "
              "#place(top + left)[] w00006 w00007 w00008#footnote[w00009 w00010 w00011 #box(stroke: 0.5pt, inset: 2pt)[w00012 "
              "w00013] w00014 w00015 w00016 w00017 #[#list([], [w00018 w00019 w00020 w00021 w00022\n])\n]] w00023 w00024 "
              "$sum_(i=1)^n i + \"w00025\"$ w00026 w00027 w00028\n]\n]))\n]\n",
       tall, "3:35"},
      {"#set page(width: 250pt, height: 200pt, margin: 20pt, columns: 2)\n"
       "#place(bottom, float: true, clearance: 1em)[#pad(x: 12pt, y: 4pt)[" + joined_tokens(1, 13) + "\n\n]\n\n]\n",
       tall, "2:2"},
      {"#set page(width: 300pt, height: 260pt, margin: 25pt)\n"
       "#place(bottom, float: true, clearance: 1em)[" + joined_tokens(1, 17) + "#footnote[] correspondence $x^2 + \"w00017\"$ " +
           joined_tokens(18, 24) + " $x^2 + \"w00024\"$ " + joined_tokens(25, 28) + " #place(top + left)[] " + joined_tokens(28, 39) +
           " $x^2 + \"w00039\"$ " + joined_tokens(40, 43) + "#footnote[] " + joined_tokens(43, 45) +
           " #box(stroke: 0.5pt, inset: 2pt)[" + joined_tokens(45, 48) + "] w00048 $x^2 + y$ w00049 #place(top + left)[] " +
           joined_tokens(50, 54) + " extraordinary\n\n]\n",
       tall, "2:2"},
      {"#set page(width: 420pt, height: 150pt, margin: 20pt, columns: 2)\n"
       "#figure([" + joined_tokens(1, 11) + " #place(top + left)[] " + joined_tokens(11, 18) + "\n], caption: [" +
           joined_tokens(18, 21) + "\n], placement: bottom)\n",
       tall, "2:2"},
      // A bottom float in padding in a block that cannot break, cut to the page: its content,
      // aligned to its foot, is drawn over its own first block, inside its frame.
      {"#set page(width: 300pt, height: 260pt, margin: 25pt)\n"
       "#block(breakable: false, stroke: 0.5pt, inset: 6pt)[#pad(x: 12pt, y: 4pt)[#place(bottom, float: true, "
       "clearance: 1em)[#block(breakable: false, stroke: 0.5pt, inset: 6pt)[#box(stroke: 0.5pt, inset: 2pt)[w00001]\n\n]\n\n"
       "#terms(([w00002 w00003], [" + joined_tokens(4, 11) + "\n\n" + joined_tokens(11, 18) + " extraordinary " +
           joined_tokens(18, 21) + " $sum_(i=1)^n i + y$ #box(stroke: 0.5pt, inset: 2pt)[w00021 w00022] " +
           joined_tokens(23, 29) + " $x^2 + y$ " + joined_tokens(29, 32) + "\n\n]))\n\n]\n\n]\n\n]\n",
       tall, "2:76"},
      // A stack in a block that cannot break, beside a figure at the block's foot: its children
      // past the room the figure leaves follow one another, over the figure's room.
      {"#set page(width: 300pt, height: 260pt, margin: 25pt)\n"
       "#block(breakable: false, stroke: 0.5pt, inset: 6pt)[#figure([#table(columns: (60pt,), [" + joined_tokens(1, 7) +
           "\n\n])\n\n], caption: [" + joined_tokens(7, 12) + "\n\n], placement: bottom)\n\n"
           "#heading(level: 1, numbering: \"I.a\")[]\n\n#stack(dir: ttb, spacing: 4pt, [#box(stroke: 0.5pt, inset: 2pt)[" +
           joined_tokens(12, 15) + "] w00015 w00016\n\n], [w00017\n\n], [w00018\n\n])\n\n]\n",
       beside, "2:54"},
      // A float over all the columns of a block that cannot break: the content past the room
      // it leaves is drawn over it, in one column or in two; content that fits says nothing,
      // and beside a float taller than the page the float's own warning is the one.
      {page + "#block(breakable: false)[#place(bottom, float: true, scope: \"parent\", clearance: 1em)[" +
           joined_tokens(0, 10) + "]\n\n" + joined_tokens(10, 45) + "]\n",
       beside, "2:27"},
      {page + "#block(breakable: false)[#columns(2)[#place(bottom, float: true, scope: \"parent\", clearance: 1em)[" +
           joined_tokens(0, 10) + "]\n\n" + joined_tokens(10, 40) + "]]\n",
       beside, "2:39"},
      {page + "#block(breakable: false)[#place(bottom, float: true, scope: \"parent\", clearance: 1em)[" +
           joined_tokens(0, 10) + "]\n\n" + joined_tokens(10, 20) + "]\n",
       "", ""},
      {page + "#block(breakable: false)[#place(bottom, float: true, scope: \"parent\", clearance: 1em)[" +
           joined_tokens(0, 80) + "]\n\n" + joined_tokens(80, 90) + "]\n",
       tall, "2:27"},
      // Body rows squeezed into the room a repeated footer leaves draw over it.
      {"#set page(width: 420pt, height: 150pt, margin: 20pt)\n"
       "#grid(columns: (60pt,), gutter: 4pt, [#box(stroke: 0.5pt, inset: 2pt)[w00001]\n\n], grid.footer([" +
           joined_tokens(2, 9) + "\n\n]))\n",
       squeezed, "2:2"},
      {"#set page(width: 420pt, height: 150pt, margin: 20pt)\n"
       "#columns(2, gutter: 12pt)[#table(columns: (auto, auto), [#terms(([w00001 #box(stroke: 0.5pt, inset: 2pt)[w00002 "
       "w00003]], []))\n\n], table.footer([w00004\n\n], [w00005 w00006 #place(top + left)[] w00007 w00008 w00009\n\n]))\n\n]\n",
       squeezed, "2:28"},
      // A line too tall for any region, kept in the measure's second region, moved on by the
      // layout into the row's short last piece: drawn past it, over the footer.
      {"#set page(width: 226pt, height: 192pt, margin: 20pt)\n"
       "#grid(columns: (auto, auto), gutter: 4pt, grid.header([w00001 w00002 w00003]), [], [w00004 "
       "#box(stroke: 0.5pt, inset: 2pt)[w00005 w00006 w00007] w00008], grid.footer([], [" + joined_tokens(9, 14) + "]))\n",
       squeezed, "2:2"},
      {page + "#table(columns: 2, table.header([" + joined_tokens(0, 2) + "], [w00002]), " + [] {
         std::string rows;
         for (std::size_t i = 3; i < 60; i += 2) rows += "[" + token(i) + "], [" + token(i + 1) + "], ";
         return rows;
       }() + "table.footer([w00061], [w00062]))\n",
       "", ""},
      {page + "#table(columns: (1fr, auto, 1fr), [" + joined_tokens(0, 3) + "], [" + joined_tokens(3, 6) + "], [" + joined_tokens(6, 9) + "])\n", "", ""},
      {page + joined_tokens(0, 200) + "\n", "", ""},
      // A term list's indent wider than its column: its lines, set in less than no width, run
      // into the next column. A fraction column's floor, measured in no width, says nothing.
      {page + "#columns(3, gutter: 12pt)[#columns(3, gutter: 12pt)[#terms(([" + joined_tokens(0, 4) + "], []))]]\n", line,
       "2:54"},
      {page + "#table(columns: (1fr, auto), [#terms(([w00000], [w00001 w00002]))], [w00003])\n", "", ""},
      // Justified lines longer than the measure until their spaces shrink fit it.
      {"#set page(width: 5.5in, height: 8.5in, margin: (x: 0.75in, y: 1in))\n"
       "#set text(font: \"EB Garamond\", size: 11pt, lang: \"en\")\n"
       "#set par(justify: true, first-line-indent: 1.2em, leading: 0.65em)\n"
       "Across man talk cut field voice next box. Always whole sound happened am body being wind. Before mind morning who year idea mother. Between seen small example usually third moon notice being say explain back so around under along floor been past whether.\n",
       "", ""},
  };
  for (const Case& c : cases) {
    CompiledDocument doc = compile_markup(c.markup);
    ASSERT_EQ(doc.status, 0) << doc.err;
    for (const std::string& w : {line, tall, squeezed, beside}) {
      std::size_t n = 0;
      for (std::size_t at = doc.err.find(w); at != std::string::npos; at = doc.err.find(w, at + 1)) ++n;
      EXPECT_EQ(n, w == c.warning ? 1u : 0u) << c.markup << "\n" << doc.err;
    }
    if (!c.at.empty()) EXPECT_NE(doc.err.find("warning: " + c.at + ": " + c.warning), std::string::npos) << doc.err;
  }
}

// The rest of a note split at the foot of a page was laid out for a whole column of the next:
// a float over the page's columns that would leave less room than that rest takes waits for the
// page after it, instead of being drawn over by the rest.
TEST(FlowFootnotes, AParentFloatWaitsWhereItWouldSqueezeTheRestOfASplitNote) {
  struct Case {
    std::size_t before, note;  // words before the noted line, words of the note
  };
  for (const Case& c : {Case{90, 120}, Case{70, 200}}) {
    const std::size_t anchor = c.before + 4, float_from = anchor + c.note, end = float_from + 60;
    CompiledDocument doc = compile_markup(
        "#set page(width: 420pt, height: 400pt, margin: 30pt, columns: 2)\n\n" + joined_tokens(0, c.before) + "\n\n" +
        joined_tokens(c.before, anchor) + "#footnote[" + joined_tokens(anchor, float_from) +
        "]\n\n#place(top, float: true, scope: \"parent\", clearance: 1em)[" + joined_tokens(float_from, end) + "]\n");
    ASSERT_EQ(doc.status, 0) << doc.err;
    EXPECT_EQ(doc.lost(tokens(0, anchor)), "");
    EXPECT_EQ(doc.lost(tokens(anchor, float_from)), "");
    EXPECT_EQ(doc.lost(tokens(float_from, end)), "");
    EXPECT_EQ(doc.page_of(token(float_from - 1)), 2u) << c.note;
    EXPECT_EQ(doc.page_of(token(float_from)), 3u) << c.note;
    EXPECT_EQ(doc.err, "");
  }
}

}  // namespace
}  // namespace setmark
