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
std::string words(std::size_t from, std::size_t to, std::string_view sep = " ", std::string_view before = "",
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
  return "#table(columns: 1, " + words(from, to, ", ", "[", "]") + ")\n";
}

std::vector<LongCase> long_cases() {
  std::string short_page = "#set page(height: 200pt, width: 250pt)\n";
  return {
      {"a 300-row table on A4", table_of(0, 300) + "\n" + token(300) + "\n", 301},
      {"four three-page tables in a row",
       short_page + table_of(0, 30) + table_of(30, 60) + table_of(60, 90) + table_of(90, 120) + token(120) + "\n", 121},
      {"a breakable block of eight pages", short_page + "#block(breakable: true)[" + words(0, 400) + "]\n" + token(400),
       401},
      {"a block quote of eight pages", short_page + "#quote(block: true)[" + words(0, 400) + "]\n" + token(400), 401},
      {"a list of eight pages", short_page + words(0, 120, "\n", "- ") + "\n\n" + token(120), 121},
      {"columns of eight pages", short_page + "#columns(2)[" + words(0, 500) + "]\n" + token(500), 501},
      {"a footnote of six pages",
       short_page + words(0, 20) + "#footnote[" + words(20, 420) + "] " + words(420, 700) + "\n", 700, 20, 420},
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

TEST(FlowFootnotes, EntriesNeverPrecedeTheirReferences) {
  // Paragraphs of varied length with a note in each, so that some reference lines sit at a
  // page's foot where widow control moves them on.
  std::string markup = "#set page(height: 180pt, width: 220pt)\n";
  std::vector<std::string> text;
  std::vector<std::pair<std::string, std::string>> notes;
  std::size_t next = 0;
  for (std::size_t p = 0; p < 24; ++p) {
    std::size_t len = 9 + (p * 7) % 23, at = next + len - 1 - (p % 3);
    for (std::size_t i = next; i < next + len; ++i) {
      markup += token(i);
      if (i == at) {
        std::string note = "n" + token(i).substr(1);
        markup += "#footnote[" + note + "]";
        notes.emplace_back(token(i), note);
      }
      markup += " ";
      text.push_back(token(i));
    }
    markup += "\n\n";
    next += len;
  }
  CompiledDocument doc = compile_markup(markup);
  ASSERT_EQ(doc.status, 0) << doc.err;
  expect_notes_follow_references(doc, text, notes);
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
  std::string lead = words(0, 60) + "\n\n";
  auto text = [](std::size_t n) { return tokens(0, n); };
  return {
      {"a note in a block quote at the page's foot",
       page + lead + "#quote(block: true)[" + words(60, 75) + "#footnote[n00075] " + words(75, 90) + "]\n",
       text(90), {{token(74), "n00075"}}},
      {"a note in a list item at the page's foot",
       page + lead + words(60, 70, "\n", "- ") + "#footnote[n00070]\n" + words(70, 80, "\n", "- ") + "\n", text(80),
       {{token(69), "n00070"}}},
      {"a note in a table row at the page's foot",
       page + lead + "#table(columns: 1, " + words(60, 70, ", ", "[", "]") + ", [w00070#footnote[n00070]], " +
           words(71, 80, ", ", "[", "]") + ")\n",
       text(80), {{token(70), "n00070"}}},
      {"a note in a parent-scoped float",
       "#place(auto, float: true, scope: \"parent\", clearance: 1em)[w00000#footnote[n00000]]\n" + words(1, 20) + "\n",
       text(20), {{token(0), "n00000"}}},
      {"a note in a block quote on a two-column page",
       "#set page(height: 150pt, width: 420pt, columns: 2)\n" + words(0, 40) +
           "\n\n#quote(block: true)[w00040 w00041#footnote[n00041] $sum_(i=1)^n i$ w00042]\n",
       text(43), {{token(41), "n00041"}}},
  };
}

INSTANTIATE_TEST_SUITE_P(Flow, FootnoteCases, ::testing::ValuesIn(note_cases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(FlowColumns, HeadingInThreeColumnsIsPrintedOnce) {
  CompiledDocument doc = compile_markup("#columns(3)[= w00000\n" + words(1, 200) + "]\n");
  ASSERT_EQ(doc.status, 0) << doc.err;
  EXPECT_EQ(doc.count(token(0)), 1u) << doc.text();
  EXPECT_EQ(doc.lost(tokens(0, 200)), "");
}

}  // namespace
}  // namespace setmark
