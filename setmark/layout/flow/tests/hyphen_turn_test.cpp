// Whole documents through the compiler and the PDF: hyphenated lines at a page's foot, and
// every word still printed, in order.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "layout/flow/tests/compiled_document.hpp"

namespace setmark {
namespace {

using compiled_test::compile_markup;
using compiled_test::CompiledDocument;

// Prose with long words enough that a narrow justified column hyphenates many lines.
std::vector<std::string> prose_words(std::size_t count) {
  static const char* const kWords[] = {"the",   "extraordinary", "sea",          "of",    "international", "was",
                                       "old",   "particularly",  "dry",          "for",   "considerable",  "and",
                                       "a",     "environmental", "unquestionably", "in",  "representative", "it",
                                       "cold",  "organised"};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(kWords[(i * 7 + i / 20) % 20]);
  return out;
}

std::string prose_between(const std::vector<std::string>& words, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += (i > from ? " " : "") + words[i];
  return out;
}

std::vector<std::string> page_lines(const std::string& page) {
  std::vector<std::string> out;
  std::istringstream in(page);
  for (std::string line; std::getline(in, line);)
    if (line.find_first_not_of(" ") != std::string::npos) out.push_back(line.substr(line.find_first_not_of(" ")));
  return out;
}

bool ends_in_word_hyphen(const std::string& line) { return std::regex_search(line, std::regex("[a-z]-\\s*$")); }

// The printed words in reading order, a word broken at a line's end joined again.
std::vector<std::string> printed_words(const CompiledDocument& doc) {
  std::vector<std::string> out;
  bool open = false;
  for (const std::string& page : doc.pages)
    for (const std::string& line : page_lines(page)) {
      std::istringstream in(line);
      for (std::string w; in >> w;) {
        if (open) {
          out.back().pop_back();
          out.back() += w;
          open = false;
        } else {
          out.push_back(w);
        }
      }
      open = !out.empty() && ends_in_word_hyphen(out.back());
    }
  return out;
}

// The pages (1-based) whose last line ends inside a word that goes on on the next page.
std::vector<std::size_t> split_turns(const CompiledDocument& doc) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i + 1 < doc.pages.size(); ++i) {
    std::vector<std::string> lines = page_lines(doc.pages[i]);
    if (!lines.empty() && ends_in_word_hyphen(lines.back())) out.push_back(i + 1);
  }
  return out;
}

struct TurnCase {
  const char* name;
  std::string setup;   // set rules before the text
  std::size_t words;   // of prose_words, in paragraphs of 60
  bool hyphenated;     // whether lines may end in a hyphenated word at all
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

constexpr std::size_t kParagraphWords = 60;

std::string document(const TurnCase& c, const std::vector<std::string>& words) {
  std::string out = c.setup;
  for (std::size_t from = 0; from < c.words; from += kParagraphWords)
    out += prose_between(words, from, std::min(c.words, from + kParagraphWords)) + ".\n\n";
  return out;
}

// The words as the document prints them: each paragraph's last with its full stop.
std::vector<std::string> with_stops(std::vector<std::string> words) {
  for (std::size_t i = 0; i < words.size(); ++i)
    if ((i + 1) % kParagraphWords == 0 || i + 1 == words.size()) words[i] += ".";
  return words;
}

class HyphenAtPageFoot : public ::testing::TestWithParam<TurnCase> {};

TEST_P(HyphenAtPageFoot, EveryWordIsPrintedInOrder) {
  const TurnCase& c = GetParam();
  const std::vector<std::string> words = prose_words(c.words);
  CompiledDocument doc = compile_markup(document(c, words), "-raw");
  ASSERT_EQ(doc.status, 0) << doc.err;
  EXPECT_EQ(doc.err, "");
  EXPECT_EQ(printed_words(doc), with_stops(words)) << doc.text();
  std::size_t broken = 0;
  for (const std::string& page : doc.pages)
    for (const std::string& line : page_lines(page)) broken += ends_in_word_hyphen(line);
  if (c.hyphenated)
    EXPECT_GT(broken, 10u) << "the case no longer hyphenates enough lines to test the page foot";
  else
    EXPECT_EQ(broken, 0u);
}

std::vector<TurnCase> turn_cases() {
  const std::string text = "#set text(lang: \"en\", hyphenate: true)\n#set par(justify: true)\n";
  auto page = [](int height) {
    return "#set page(width: 200pt, height: " + std::to_string(height) + "pt, margin: 20pt)\n";
  };
  std::vector<TurnCase> out;
  // Page heights a line apart and between, so that the page foot meets many different lines.
  for (int h = 130; h <= 190; h += 5) out.push_back({"hyphenated prose", page(h) + text, 240, true});
  out.push_back({"widow and orphan control off",
                 page(150) + text + "#set text(costs: (widow: 0%, orphan: 0%))\n", 240, true});
  out.push_back({"hyphenation off", page(150) + "#set text(lang: \"en\", hyphenate: false)\n#set par(justify: true)\n",
                 240, false});
  out.push_back({"two columns", page(150) + "#set page(columns: 2, width: 380pt)\n" + text, 240, true});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Flow, HyphenAtPageFoot, ::testing::ValuesIn(turn_cases()),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A line that ends in a hyphenated word keeps nothing with it: over page heights a line apart,
// some page ends inside a word that the next page goes on with.
TEST(HyphenAtPageFoot, APageMayEndInsideAWord) {
  std::size_t split = 0;
  for (const TurnCase& c : turn_cases()) {
    if (!c.hyphenated) continue;
    CompiledDocument doc = compile_markup(document(c, prose_words(c.words)), "-raw");
    ASSERT_EQ(doc.status, 0) << doc.err;
    split += split_turns(doc).size();
  }
  EXPECT_GT(split, 0u);
}

// Pages with room for one line (or two): the lines are set one page after another, every
// word printed once.
TEST(HyphenAtPageFoot, ShortPagesStillPrintEverything) {
  const std::vector<std::string> words = prose_words(120);
  for (int height : {52, 62}) {
    TurnCase c{"short pages",
               "#set page(width: 160pt, height: " + std::to_string(height) +
                   "pt, margin: 20pt)\n#set text(lang: \"en\", hyphenate: true)\n#set par(justify: true)\n",
               120, true};
    CompiledDocument doc = compile_markup(document(c, words), "-raw");
    ASSERT_EQ(doc.status, 0) << doc.err;
    EXPECT_EQ(printed_words(doc), with_stops(words)) << height << "\n" << doc.text();
    EXPECT_GT(doc.pages.size(), 20u) << height;
  }
}

}  // namespace
}  // namespace setmark
