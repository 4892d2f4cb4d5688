// The text of a book as the engine prints it: the book through the generator, its PDF read
// back with poppler's pdftotext and compared with the text the author wrote.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "pdf/generate.h"
#include "pdf/tests/pdf_reading.h"

namespace proselane::pdf {
namespace {
namespace printed {

namespace fs = std::filesystem;

using testing::count;
using testing::letters;
using testing::nested;
using testing::run;

// The text as typed: curly quotes straight, ligatures spelt out, white space as one space.
std::string plain(std::string_view s) {
  const std::pair<std::string_view, std::string_view> subs[] = {
      {"\u2018", "'"}, {"\u2019", "'"}, {"\u201C", "\""}, {"\u201D", "\""}, {"\uFB00", "ff"},
      {"\uFB01", "fi"}, {"\uFB02", "fl"}, {"\uFB03", "ffi"}, {"\uFB04", "ffl"}};
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    bool done = false;
    for (auto [from, to] : subs)
      if (s.substr(i).starts_with(from)) {
        out += to;
        i += from.size();
        done = true;
        break;
      }
    if (done) continue;
    char c = s[i++];
    bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f';
    if (space) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// pdftotext is the reader of these tests: without it they fail.
void require_pdftotext() { ASSERT_EQ(::system("pdftotext -v >/dev/null 2>&1"), 0) << "pdftotext (poppler-utils) is needed"; }

struct Printed {
  std::string error, text;
};

// One chapter of `html` in a book whose opening paragraphs get nothing but `opening`.
Printed print(std::string html, ResolvedOpeningScene opening = {}) {
  BookData b;
  b.title = "Test";
  b.styles["paragraph"].typography.fontFamily = "EB Garamond";
  b.styles["first_paragraph"].openingScene = std::move(opening);
  ChapterData c;
  c.id = "c1";
  c.title = "One";
  c.content = std::move(html);
  b.chapters.push_back(std::move(c));
  static int serial = 0;
  fs::path pdf = fs::temp_directory_path() / ("rich-text-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".pdf");
  Printed p;
  auto r = generate_pdf(std::move(b), pdf.string());
  if (!r) p.error = r.error();
  else p.text = run("pdftotext -raw " + pdf.string() + " -");
  fs::remove(pdf);
  return p;
}

// Every character of the text is printed, in order: after a mark (";", "(", "[", "."), at
// the start of a paragraph, in references and stray "<".
TEST(RichTextPdf, EveryCharacterIsPrinted) {
  require_pdftotext();
  const std::pair<const char*, const char*> cases[] = {
      {"She said <em>dusk</em>; then <strong>tide</strong>; and <a href=\"https://example.org/\">link</a>; end.",
       "She said dusk; then tide; and link; end."},
      {"<em>Mr</em>.Smith and <em>a</em>(b) and <em>c</em>[d] and <b>e</b>.5 and <em>f</em>;g",
       "Mr.Smith and a(b) and c[d] and e.5 and f;g"},
      {"<span data-font-family=\"Georgia\">Font</span>; and <a href=\"javascript:x\">plain</a>(yes)",
       "Font; and plain(yes)"},
      {"= Not a heading", "= Not a heading"},
      {"- Not a list", "- Not a list"},
      {"+ Not an item", "+ Not an item"},
      {"/ Not a term: no", "/ Not a term: no"},
      {"12. Not an item, 3.14", "12. Not an item, 3.14"},
      {"Wait... and -1 and -? here", "Wait... and -1 and -? here"},
      {"a // b /* c */ d", "a // b /* c */ d"},
      {"~ ` $ # * _ @ref \\u{41} \\", "~ ` $ # * _ @ref \\u{41} \\"},
      {"&lt;label&gt; and &lt;3", "<label> and <3"},
      {"see http://example.org/a_(b here", "see http://example.org/a_(b here"},
      {"AT&T & Co; &foo bar", "AT&T & Co; &foo bar"},
      {"1 < 2 and 3 > 2", "1 < 2 and 3 > 2"},
      {"x<!-- hidden > -->y", "xy"},
      {"two\n\nlines", "two lines"},
      {"<em>Dusk</em>'s \"end\"", "Dusk's \"end\""},
  };
  std::string html;
  for (const auto& [in, _] : cases) html += std::string("<p>") + in + "</p>";
  Printed p = print(html);
  ASSERT_EQ(p.error, "");
  std::string text = plain(p.text);
  for (const auto& [in, shown] : cases) EXPECT_EQ(count(text, shown), 1u) << in << "\n" << text;
}

// The lead-in keeps the semicolon that ends it; a word count of 0 sets three words; an
// unknown scope is the first phrase.
TEST(RichTextPdf, LeadInKeepsWhatEndsIt) {
  require_pdftotext();
  struct Case {
    const char* type;
    const char* scope;
    std::optional<std::uint32_t> words;
    const char* shown;
  };
  const Case cases[] = {
      {"smallCaps", "firstPhrase", std::nullopt, "BY NOON THE RAIN HAD STOPPED; the ferry left the quay."},
      {"allCaps", "firstPhrase", std::nullopt, "BY NOON THE RAIN HAD STOPPED; the ferry left the quay."},
      {"allCaps", "firstNWords", 2u, "BY NOON the rain had stopped; the ferry left the quay."},
      {"allCaps", "firstNWords", 0u, "BY NOON THE rain had stopped; the ferry left the quay."},
      {"allCaps", "firstSentence", std::nullopt, "BY NOON THE RAIN HAD STOPPED; the ferry left the quay."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.scope);
    ResolvedOpeningScene os;
    os.textTransformType = c.type;
    os.textTransformScope = c.scope;
    os.textTransformWordCount = c.words;
    Printed p = print("<p>By noon the rain had stopped; the ferry left the quay.</p>", os);
    ASSERT_EQ(p.error, "");
    EXPECT_NE(plain(p.text).find(c.shown), std::string::npos) << p.text;
  }
}

// Small capitals take every lower-case letter of the lead-in, accented ones too.
TEST(RichTextPdf, SmallCapitalsOfAccentedLetters) {
  require_pdftotext();
  ResolvedOpeningScene os;
  os.textTransformType = "smallCaps";
  os.textTransformScope = "firstPhrase";
  Printed p = print("<p>D\u00E9j\u00E0 vu \u00E0 l\u2019\u00E9t\u00E9; then home.</p>", os);
  ASSERT_EQ(p.error, "");
  EXPECT_NE(plain(p.text).find("D\u00C9J\u00C0 VU \u00C0 L'\u00C9T\u00C9; then home."), std::string::npos) << p.text;
}

// A drop cap opens a paragraph of one word, or of its initial alone.
TEST(RichTextPdf, DropCapOfOneWord) {
  require_pdftotext();
  ResolvedOpeningScene os;
  os.dropCapEnabled = true;
  for (const char* first : {"Darkness.", "<em>Darkness</em>.", "D", "&ldquo;Darkness.&rdquo;"}) {
    SCOPED_TRACE(first);
    Printed p = print(std::string("<p>") + first + "</p><p>Then the light came back.</p>", os);
    ASSERT_EQ(p.error, "");
    std::string want = letters(first == std::string("D") ? "D" : "Darkness") + "thenthelightcameback";
    EXPECT_NE(letters(p.text).find(want), std::string::npos) << p.text;
  }
}

// However deep the marks of a text nest, the book compiles and prints every word.
TEST(RichTextPdf, DeeplyNestedMarks) {
  require_pdftotext();
  const std::vector<std::vector<std::pair<std::string, std::string>>> kinds = {
      {{"<em>", "</em>"}},
      {{"<strong>", "</strong>"}, {"<em>", "</em>"}},
      {{"<a href=\"https://example.org\">", "</a>"}, {"<span data-font-family=\"Georgia\">", "</span>"},
       {"<span data-font-family=\"Garamond\">", "</span>"}, {"<i>", "</i>"}},
      {{"<blockquote>", "</blockquote>"}, {"<b>", "</b>"}},
  };
  ResolvedOpeningScene drop_cap;
  drop_cap.dropCapEnabled = true;
  for (std::size_t depth : {100u, 10000u})
    for (const auto& tags : kinds)
      for (bool opening : {false, true}) {
        SCOPED_TRACE(std::to_string(depth) + " " + tags[0].first + (opening ? " opening" : ""));
        std::string html = "<p>Whole " + nested(depth, tags, "deep words") + "; still there.</p><p>Next one.</p>";
        Printed p = print(html, opening ? drop_cap : ResolvedOpeningScene{});
        ASSERT_EQ(p.error, "");
        EXPECT_NE(letters(p.text).find("wholedeepwordsstilltherenextone"), std::string::npos) << p.text;
      }
}

}  // namespace printed
}  // namespace
}  // namespace proselane::pdf
