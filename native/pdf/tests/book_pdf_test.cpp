// Whole books through the generator, checked with poppler's readers on the PDF they give.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include <fmt/format.h>

#include "pdf/generate.h"
#include "pdf/markup.h"
#include "pdf/image_files.h"
#include "pdf/tests/pdf_reading.h"

namespace proselane::pdf {
namespace {

namespace fs = std::filesystem;

using testing::count;
using testing::letters;
using testing::run;

struct Exported {
  fs::path dir = fs::temp_directory_path() / ("book-pdf-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
  fs::path pdf = dir / "book.pdf";
  std::string error;
  static inline int serial = 0;

  explicit Exported(BookData book, CompileStep compile = nullptr) {
    fs::create_directories(dir);
    auto r = compile ? generate_pdf_with(std::move(book), pdf.string(), compile)
                     : generate_pdf(std::move(book), pdf.string());
    if (r) warnings = r->warnings;
    else error = r.error();
  }
  std::vector<std::string> warnings;
  ~Exported() {
    // BOOK_PDF_KEEP=dir keeps the books for a look.
    if (const char* keep = std::getenv("BOOK_PDF_KEEP"); keep && fs::exists(pdf))
      fs::copy_file(pdf, fs::path(keep) / ("book-" + std::to_string(serial_of_this) + ".pdf"),
                    fs::copy_options::overwrite_existing);
    fs::remove_all(dir);
  }
  int serial_of_this = serial;

  // The text layer in content order.
  std::string text(int page = 0) const {
    std::string range = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return run("pdftotext -raw" + range + " " + pdf.string() + " -");
  }
  int pages() const {
    std::smatch m;
    std::string info = run("pdfinfo " + pdf.string());
    return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : 0;
  }
  std::string fonts() const { return run("pdffonts " + pdf.string()); }
  // The words with their boxes, of one page or of all.
  std::string bbox(int page = 0) const { return bbox_of(pdf, page); }
  // The same of the glyphs as drawn: the replacement texts of the text layer set aside.
  std::string drawn_bbox(int page = 0) const {
    fs::path plain = dir / "plain.pdf", drawn = dir / "drawn.pdf";
    run("qpdf --qdf --object-streams=disable " + pdf.string() + " " + plain.string());
    std::ifstream in(plain, std::ios::binary);
    std::string qdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t at = qdf.find("/ActualText"); at != std::string::npos; at = qdf.find("/ActualText", at))
      qdf.replace(at, 11, "/ActualTexX");
    std::ofstream(drawn, std::ios::binary) << qdf;
    return bbox_of(drawn, page);
  }
  static std::string bbox_of(const fs::path& file, int page) {
    std::string range = page ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    return run("pdftotext -bbox" + range + " " + file.string() + " -");
  }
  // The page as an image, for comparing what is drawn.
  std::string picture(int page, int dpi = 50) const {
    fs::path out = dir / ("page-" + std::to_string(page));
    run("pdftoppm -gray -singlefile -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
        std::to_string(page) + " " + pdf.string() + " " + out.string());
    std::ifstream in(out.string() + ".pgm", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The objects of the file uncompressed, for what the text layer does not show.
  std::string objects() const {
    fs::path plain = dir / "plain.pdf";
    run("qpdf --qdf --object-streams=disable " + pdf.string() + " " + plain.string());
    return run("cat " + plain.string());
  }
};

// The book design of the built-in template: a drop cap opens each chapter, small capitals
// the first phrase of each scene.
BookData book_with(std::string content) {
  BookData b;
  b.title = "Test";
  b.styles["paragraph"].typography.fontFamily = "EB Garamond";
  auto& os = b.styles["first_paragraph"].openingScene;
  os.dropCapEnabled = true;
  os.textTransformType = "smallCaps";
  os.textTransformScope = "firstPhrase";
  ChapterData c;
  c.id = "c1";
  c.title = "One";
  c.content = std::move(content);
  b.chapters.push_back(std::move(c));
  return b;
}

struct OpeningCase {
  const char* name;
  std::string html;
  // The paragraphs' words as a reader gets them back, in order.
  std::string words;
  bool italic = false;
  // A phrase of the extracted text, exactly.
  std::string shows = "";
};

// Each opening of a chapter or a scene exports, prints every word once and in order, and
// keeps its own italics.
TEST(BookPdf, OpeningParagraphs) {
  const std::string filler_text = "Filler text follows here so the scene has a body.";
  const std::string filler = "<p>" + filler_text + "</p>";
  const OpeningCase cases[] = {
      {"empty first paragraph", "<p></p><p>Whole nights went by.</p>", "Whole nights went by.", false,
       "Whole nights"},
      {"white-space first paragraph", "<p> &nbsp; </p><p><br></p><p>Whole nights went by.</p>",
       "Whole nights went by.", false, "Whole nights"},
      {"opening quote", "<p>&ldquo;Whole,&rdquo; she said, &ldquo;or nothing.&rdquo;</p>",
       "Whole she said or nothing"},
      {"italics at the start", "<p><em>Whole</em> nights went by, and more.</p>", "Whole nights went by and more",
       true},
      {"italics in the middle", "<p>Whole <em>nights</em> went by, and more.</p>", "Whole nights went by and more",
       true},
      {"scene opening in italics", filler + "<hr><p>It was <em>very</em> late, she said.</p>",
       "It was very late she said", true, "IT WAS VERY LATE, she said."},
      {"scene opening without comma",
       filler + "<hr><p>The night was long. Then the morning came and nobody spoke of it for hours.</p>",
       "The night was long Then the morning came and nobody spoke of it for hours", false,
       "THE NIGHT WAS LONG. Then the morning"},
      {"scene opening in one italic phrase", filler + "<hr><p><em>It was late, she said</em> and left.</p>",
       "It was late she said and left", true, "IT WAS LATE, she said"},
      {"link", "<p>Go <a href=\"https://example.org/x\">there</a> now and stay for a long while.</p>",
       "Go there now and stay for a long while"},
      {"cap below its baseline",
       "<p>Quietly the water rose over the stones of the old quay while the boats knocked together in "
       "the dark and the gulls slept on the roofs of the sheds along the harbour wall.</p>",
       "Quietly the water rose over the stones of the old quay while the boats knocked together in the dark and "
       "the gulls slept on the roofs of the sheds along the harbour wall"},
      {"long opening paragraph",
       "<p>Whole nights went by while the lamps burned low and the river ran past the old mill in the dark, "
       "and none of the people in the village could say when the wheel had last turned or who had stopped "
       "it, for the miller had gone away long before any of them were born.</p>",
       "Whole nights went by while the lamps burned low and the river ran past the old mill in the dark and none "
       "of the people in the village could say when the wheel had last turned or who had stopped it for the "
       "miller had gone away long before any of them were born"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exported e(book_with(c.html));
    EXPECT_EQ(e.error, "");
    if (!e.error.empty()) continue;
    std::string text = e.text();
    // The words once, in order, and nothing else but the book and chapter titles, the filler
    // and the page numbers.
    std::string rest = letters(text);
    EXPECT_EQ(count(rest, letters(c.words)), 1u) << text;
    for (std::string part : {letters(c.words), std::string("test"), std::string("one"), letters(filler_text)})
      if (auto at = rest.find(part); at != std::string::npos && !part.empty()) rest.erase(at, part.size());
    std::erase_if(rest, [](char ch) { return ch >= '0' && ch <= '9'; });
    EXPECT_EQ(rest, "") << text;
    if (!c.shows.empty()) EXPECT_NE(text.find(c.shows), std::string::npos) << text;
    if (c.italic) EXPECT_NE(e.fonts().find("Italic"), std::string::npos) << e.fonts();
  }
}

// A book with every kind of opening: scene headers, quotes, ornaments, parts, facing pages.
TEST(BookPdf, EveryKindOfOpeningCompilesAndKeepsItsWords) {
  BookData b = book_with(
      "<div class=\"scene-header\"><p class=\"scene-header-title\">Dawn</p></div><p>It was a <em>dark</em> "
      "night, said she.</p><blockquote><p>Words.</p><p>\u2014 Old proverb</p></blockquote><hr>"
      "<div class=\"scene-header\"><p class=\"scene-header-location\">The Inn</p></div><p><strong>Bold</strong> "
      "start; then more.</p><hr><p></p><p>&lsquo;Quoted&rsquo; opening <a href=\"https://example.org\">link</a>.</p>");
  b.facingPages = true;
  b.trimSize = "a5";
  auto& os = b.styles["first_paragraph"].openingScene;
  os.indentSuppression = true;
  os.openingLineTracking = "0.05em";
  b.parts = {{"p1", "Part One", "Part One", "Arrival", std::nullopt, std::nullopt},
             {"p2", "Part Two", "Part Two", "", "inline", ":"}};
  b.chapters[0].partId = "p1";
  ChapterData second = b.chapters[0];
  second.id = "c2";
  second.partId = "p2";
  second.content = "<p>&ldquo;<em>Second</em> chapter,&rdquo; it began.</p>";
  b.chapters.push_back(second);
  Exported e(std::move(b));
  ASSERT_EQ(e.error, "");
  std::string text = letters(e.text());
  for (const char* words : {"itwasadarknightsaidshe", "wordsoldproverb", "boldstartthenmore", "quotedopeninglink",
                            "secondchapteritbegan", "dawn", "theinn"})
    EXPECT_EQ(count(text, words), 1u) << words << "\n" << text;
}

// A raised initial keeps the rest of the paragraph as it was written.
TEST(BookPdf, RaisedInitialKeepsTheParagraph) {
  BookData b = book_with("<p></p><p>&ldquo;<em>Whole</em> nights,&rdquo; she said.</p>");
  auto& os = b.styles["first_paragraph"].openingScene;
  os.dropCapEnabled = false;
  os.raisedInitialEnabled = true;
  Exported e(std::move(b));
  ASSERT_EQ(e.error, "");
  std::string text = e.text();
  EXPECT_EQ(count(letters(text), "wholenightsshesaid"), 1u) << text;
  EXPECT_NE(e.fonts().find("Italic"), std::string::npos) << e.fonts();
}

// The opening quotation mark is part of the drop cap, which keeps a gap to the words beside.
// The words of a page of `pdftotext -bbox` with their boxes.
struct WordBox {
  double x0, y0, x1, y1;
  std::string text;
};
std::vector<WordBox> word_boxes(const std::string& bbox) {
  std::regex word("<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">([^<]*)</word>");
  std::vector<WordBox> out;
  for (std::sregex_iterator it(bbox.begin(), bbox.end(), word), end; it != end; ++it)
    out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
  return out;
}

TEST(BookPdf, DropCapTakesTheOpeningQuote) {
  Exported e(book_with("<p>&ldquo;Whole,&rdquo; she said, &ldquo;or nothing at all, and that is the end of "
                       "it for the night and the morning after.&rdquo;</p>"));
  ASSERT_EQ(e.error, "");
  // The text layer reads the word whole; the cap is found among the glyphs as drawn.
  EXPECT_NE(e.bbox().find("\">\u201CWhole,\u201D</word>"), std::string::npos) << e.bbox();
  std::string bbox = e.drawn_bbox();
  std::vector<WordBox> words = word_boxes(bbox);
  const WordBox* cap = nullptr;
  for (const auto& w : words)
    if (w.text.starts_with("\u201C") && w.y1 - w.y0 > 30) cap = &w;
  ASSERT_NE(cap, nullptr) << bbox;
  EXPECT_EQ(cap->text, "\u201CW") << bbox;
  for (const auto& w : words) {
    if (&w == cap || w.y1 <= cap->y0 || w.y0 >= cap->y1 || w.x0 < cap->x0) continue;
    // Beside the cap: at least a clear gap away.
    if (w.x0 > cap->x0) EXPECT_GE(w.x0 - cap->x1, 1.5) << w.text;
  }
}

std::vector<std::string> words_of(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The book's markup compiled with the replacement texts of its initials taken out: the
// book as drawn without them.
CompileOutcome compile_without_actual_texts(const BookEnvironment& env) {
  std::string markup = env.main_source().text();
  markup = std::regex_replace(markup, std::regex(R"(replaced-text\("", ("(?:[^"\\]|\\.)*")\))"), "$1");
  markup = std::regex_replace(markup, std::regex(R"(#replaced-text\("(?:[^"\\]|\\.)*"\)\[((?:[^\]\\]|\\.)*)\])"),
                              "$1");
  return compile_book(make_book_environment(std::move(markup), {}));
}

// A drop cap or a raised initial reads as part of its word: copy and search find the first
// word whole, once, and the rest of the paragraph as written, whichever way the text layer
// is read; the page is drawn as it is without the replacement texts.
TEST(BookPdf, InitialsReadAsPartOfTheirWord) {
  struct Case {
    const char* name;
    std::string html;
    std::string first;  // the first word as the text layer gives it
    std::string text;   // the paragraph as written
  };
  const std::string more =
      " went by while the lamps burned low and the river ran past the old mill in the dark, and nobody in "
      "the village could say when the wheel had last turned.";
  const Case cases[] = {
      {"a word", "<p>Whole nights" + more + "</p>", "Whole", "Whole nights" + more},
      {"opening quotation mark", "<p>&ldquo;Whole,&rdquo; she said, &ldquo;or nothing.&rdquo;</p>",
       "\u201CWhole,\u201D", "\u201CWhole,\u201D she said, \u201Cor nothing.\u201D"},
      {"a word of one letter", "<p>A man walked in from the rain.</p>", "A", "A man walked in from the rain."},
      {"punctuation after the word", "<p>Whole, she said, and left.</p>", "Whole,", "Whole, she said, and left."},
      {"emphasis after the initial", "<p>W<em>hole</em> nights went by.</p>", "Whole", "Whole nights went by."},
      {"an emphasised word", "<p><em>Whole</em> nights went by.</p>", "Whole", "Whole nights went by."},
      // Below a scene header the large initial is read after the header, with its words.
      {"a word of one letter under a scene header",
       "<div class=\"scene-header\"><p class=\"scene-header-date\">May 1984</p></div><p>A man walked in from the rain.</p>",
       "A", "May 1984 A man walked in from the rain."},
      {"a sign of its own under a scene header",
       "<div class=\"scene-header\"><p class=\"scene-header-date\">May 1984</p></div><p>$ 1984 was the price.</p>", "$",
       "May 1984 $ 1984 was the price."},
      {"a word of one letter before emphasis under a scene header",
       "<div class=\"scene-header\"><p class=\"scene-header-date\">May 1984</p></div><p>A <em>man</em> walked in.</p>",
       "A", "May 1984 A man walked in."},
      {"a dash before a line break", "<p>&ndash;<br>twice she said it.</p>", "\u2013", "\u2013 twice she said it."},
      {"a line break before the initial", "<p><br>Whole nights went by.</p>", "Whole", "Whole nights went by."},
      {"a word of one letter before a line break under a scene header",
       "<div class=\"scene-header\"><p class=\"scene-header-date\">May 1984</p></div><p>A <br>man walked in.</p>",
       "A", "May 1984 A man walked in."},
  };
  for (bool raised : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(raised ? "raised initial, " : "drop cap, ") + c.name);
      BookData b = book_with(c.html);
      b.styles["first_paragraph"].openingScene.dropCapEnabled = !raised;
      b.styles["first_paragraph"].openingScene.raisedInitialEnabled = raised;
      Exported e(b), drawn(b, compile_without_actual_texts);
      ASSERT_EQ(e.error, "");
      ASSERT_EQ(drawn.error, "");
      EXPECT_EQ(e.warnings, drawn.warnings);
      for (const char* mode : {"", "-raw ", "-layout "}) {
        std::string text = run(std::string("pdftotext ") + mode + "-f 2 -l 2 " + e.pdf.string() + " -");
        std::vector<std::string> words = words_of(text);
        EXPECT_EQ(std::count(words.begin(), words.end(), c.first), 1) << mode << text;
        // The chapter title, the paragraph and the page number.
        EXPECT_EQ(letters(text), "one" + letters(c.text) + "2") << mode << text;
      }
      EXPECT_EQ(run("qpdf --check " + e.pdf.string() + " > /dev/null 2>&1 && echo clean"), "clean\n");
      ASSERT_EQ(e.pages(), drawn.pages());
      for (int page = 1; page <= e.pages(); ++page) {
        std::string picture = e.picture(page);
        EXPECT_FALSE(picture.empty());
        EXPECT_TRUE(picture == drawn.picture(page)) << "page " << page;
      }
    }
}

// A paragraph of one letter or sign has nothing to set beside a drop cap: it is set as it
// stands and reads in its place, after a scene header above it.
TEST(BookPdf, OpeningOfOneLetterOrSignReadsInItsPlace) {
  const std::string header = "<div class=\"scene-header\"><p class=\"scene-header-date\">May 1984</p></div>";
  for (std::string sign : {"+", "A", "$", "/", "\u00DF", "\u201CA\u201D"})
    for (std::string before : {"", "<p></p><hr class=\"scene-break\">"}) {
      SCOPED_TRACE(before + sign);
      BookData b = book_with(before + header + "<p>" + sign + "</p>");
      b.styles.erase("paragraph");  // the default face, whose initial reaches higher
      b.styles["first_paragraph"].openingScene.textTransformType.reset();
      Exported e(b);
      ASSERT_EQ(e.error, "");
      for (const char* mode : {"", "-raw ", "-layout "}) {
        std::string text = run(std::string("pdftotext ") + mode + "-f 2 -l 2 " + e.pdf.string() + " -");
        EXPECT_EQ(words_of(text), (std::vector<std::string>{"One", "May", "1984", sign, "2"})) << mode << text;
      }
      // A reader that orders by place finds it after the header.
      auto words = word_boxes(e.bbox(2));
      auto at = [&](std::string_view t) { return std::find_if(words.begin(), words.end(), [&](auto& w) { return w.text == t; }); };
      auto header = at("1984");
      auto letter = at(sign);
      ASSERT_NE(header, words.end());
      ASSERT_NE(letter, words.end());
      EXPECT_GT(letter->y0, header->y0 + 1);
    }
}

// The lines of the page that holds the drop cap, from the cap down, as drawn: how many stand
// beside it, and what is wrong below it.
struct CapLines {
  bool found = false;
  std::size_t beside = 0;
  std::vector<std::string> faults;
};
CapLines drop_cap_lines(const Exported& e) {
  std::vector<WordBox> words;
  const WordBox* cap = nullptr;
  for (int page = 1; page <= e.pages() && !cap; ++page) {
    words.clear();
    for (WordBox& w : word_boxes(e.drawn_bbox(page)))
      if (!std::regex_match(w.text, std::regex("[0-9]+"))) words.push_back(std::move(w));
    for (const auto& w : words)
      if (w.y1 - w.y0 > 30) cap = &w;
  }
  CapLines out;
  if (!cap) return out;
  out.found = true;
  // The lines from the cap down, by their top, their words from the left: first the lines
  // beside the cap, then those at the margin. Words of another face on a line stand a little
  // higher or lower.
  std::map<double, std::vector<const WordBox*>> lines;
  for (const auto& w : words) {
    // The heading above (the tall face box of a small letter set as large reaches up to it).
    if (&w == cap || w.y1 <= cap->y0 || w.text == "One") continue;
    auto near = std::find_if(lines.begin(), lines.end(), [&](auto& l) { return std::abs(l.first - w.y0) < 4; });
    (near == lines.end() ? lines[w.y0] : near->second).push_back(&w);
  }
  for (auto& [y, ws] : lines) std::sort(ws.begin(), ws.end(), [](auto* u, auto* v) { return u->x0 < v->x0; });
  for (auto it = lines.begin(); it != lines.end() && it->second.front()->x0 > cap->x1; ++it) ++out.beside;
  std::size_t at = 0;
  for (auto& [y, ws] : lines) {
    if (at++ < out.beside) continue;
    if (std::abs(ws.front()->x0 - cap->x0) > 1.0)
      out.faults.push_back(fmt::format("\"{}\" at {:.1f}, {:.1f} starts beside the cap", ws.front()->text, ws.front()->x0, y));
    // A line below the cap reads on from the margin: no word over another, none set apart.
    for (std::size_t k = 1; k < ws.size(); ++k) {
      double gap = ws[k]->x0 - ws[k - 1]->x1;
      if (gap < -0.5 || gap > 15)
        out.faults.push_back(fmt::format("\"{}\" stands {:.1f} pt after \"{}\"", ws[k]->text, gap, ws[k - 1]->text));
    }
  }
  return out;
}

// Beside the drop cap stand as many words as its lines hold, whatever the paragraph's length
// (short, about the eighty words tried, far longer): every line beside it is filled down to
// the cap's last line, and every line below it starts at the margin. All words in order.
TEST(BookPdf, DropCapHoldsAsManyWordsBesideAsFit) {
  const char* vocabulary[] = {"harbour", "lantern", "at", "the", "quiet", "of", "morning", "tide", "a", "wind"};
  for (int n : {1, 4, 19, 40, 79, 80, 81, 160}) {
    std::string para, expected;
    for (int i = 0; i < n; ++i) {
      std::string w = std::string(vocabulary[(i * 7) % 10]) + std::to_string(i);
      para += (i ? " " : "") + w;
      expected += letters(w);
    }
    Exported e(book_with("<p>Whole " + para + ".</p>"));
    ASSERT_EQ(e.error, "") << n;
    // The text without its page numbers.
    std::string text = std::regex_replace(e.text(), std::regex("(^|\n)[0-9]+\n"), "$1");
    EXPECT_NE(letters(text).find("whole" + expected), std::string::npos) << n << ": " << text;
    CapLines cap = drop_cap_lines(e);
    ASSERT_TRUE(cap.found) << n;
    if (n >= 40) EXPECT_EQ(cap.beside, 3u) << n;
    EXPECT_GE(cap.beside, 1u) << n;
    EXPECT_EQ(cap.faults, std::vector<std::string>{}) << n;
  }
}

// The words beside a drop cap end on its last line: the last of them (justified, as words
// follow below) is measured as it is set, in the width the page has.
TEST(BookPdf, DropCapWordsEndBesideTheCap) {
  struct Case {
    const char* name;
    const char* trim;
    const char* tracking;
    int lines;
    std::string html;
  };
  const Case cases[] = {
      {"the last word beside the cap hyphenated when justified", "6x9", "0.05em", 4,
       "<p style=\"text-align: center\"><span data-font-family=\"Courier Prime\">salt don&apos;t 42,</span> diffcult "
       "well-known fa\u00E7ade, wnty-one&mdash; was na\u00EFve. <s> extraordinarily London <u> overwhelmingly\u2014</u>, "
       "a\\b</s>! night night! we\u2019d bridge office,\u2019 first window =  , caf\u00E9...</p>"},
      {"the last word beside the cap at the edge of an A5 page", "a5", "0.05em", 3,
       "<p>*not bod*,   affine?! O'Brien self-evident flow&nbsp;twenty-one na\u00EFve <em> \"characteristically\"&nbsp;to "
       " <span data-font-family=\"Courier Prime\"> river London</span>.</em> he <a href=\"https://example.org/\"> "
       "window\u2014 office\"</a> don't? garden. u  </p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BookData b = book_with(c.html);
    b.styles.erase("paragraph");
    b.trimSize = c.trim;
    auto& os = b.styles["first_paragraph"].openingScene;
    os.textTransformType.reset();
    os.textTransformScope.reset();
    os.openingLineTracking = c.tracking;
    os.dropCapLines = c.lines;
    Exported e(b);
    ASSERT_EQ(e.error, "");
    CapLines cap = drop_cap_lines(e);
    ASSERT_TRUE(cap.found);
    EXPECT_EQ(cap.beside, std::size_t(c.lines));
    EXPECT_EQ(cap.faults, std::vector<std::string>{});
  }
}

// The paragraphs after a short opening paragraph go on beside the drop cap for its full
// height: the next paragraph's first line stands beside the cap, not below it, and every line
// below the cap starts at the margin. All words in order, the opening word whole.
TEST(BookPdf, ParagraphsAfterAShortOpeningWrapBesideTheCap) {
  const std::string longer =
      "<p>It fell on the harbour for three days, and nobody went out to the boats, not even the old men who had "
      "always gone out whatever the weather, and the town was quiet all week while the water rose.</p>";
  struct Case {
    const char* name;
    std::string html;
    std::uint32_t lines;
    std::string words, second;
  };
  const Case cases[] = {
      {"a one-word opening, three lines", "<p>Rain.</p>" + longer, 3, "Rain. It fell on the harbour", "It"},
      {"a one-word opening, two lines", "<p>Rain.</p>" + longer, 2, "Rain. It fell on the harbour", "It"},
      {"a one-word opening, four lines", "<p>Rain.</p>" + longer, 4, "Rain. It fell on the harbour", "It"},
      {"two short paragraphs", "<p>Rain.</p><p>Then <em>wind</em>.</p>" + longer, 3, "Rain. Then wind. It fell on", "Then"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BookData b = book_with(c.html + "<p>The end of it.</p>");
    b.styles["first_paragraph"].openingScene.dropCapLines = c.lines;
    Exported e(b);
    ASSERT_EQ(e.error, "");
    CapLines cap = drop_cap_lines(e);
    ASSERT_TRUE(cap.found);
    EXPECT_EQ(cap.beside, std::size_t(c.lines));
    // The last paragraph, after the one cut short below the cap, starts indented: the only
    // line below it that does not start at the margin.
    ASSERT_EQ(cap.faults.size(), 1u) << fmt::format("{}", fmt::join(cap.faults, "; "));
    EXPECT_TRUE(cap.faults[0].starts_with("\"The\"")) << cap.faults[0];
    std::string text = letters(e.text());
    EXPECT_NE(text.find(letters(c.words)), std::string::npos) << e.text();
    EXPECT_NE(text.find(letters("rose.The end of it.")), std::string::npos) << e.text();
    // The second paragraph's first word beside the cap, on one of its lines.
    auto words = word_boxes(e.drawn_bbox(2));
    auto big = std::find_if(words.begin(), words.end(), [](auto& w) { return w.y1 - w.y0 > 30; });
    auto second = std::find_if(words.begin(), words.end(), [&](auto& w) { return w.text == c.second; });
    ASSERT_NE(big, words.end());
    ASSERT_NE(second, words.end());
    EXPECT_GT(second->x0, big->x1);
    EXPECT_LT(second->y0, big->y1);
  }
}

// With facing pages the title page is a right-hand page and the copyright page its back.
TEST(BookPdf, FacingPagesPutTheTitlePageOnTheRight) {
  BookData b = book_with("<p>Whole nights went by.</p>");
  b.title = "Lantern Harbour";
  b.author = "Ann Writer";
  b.facingPages = true;
  b.frontMatter = {{"Title Page", "", "title-page"},
                   {"Copyright", "<p>Copyright 2026 Ann Writer. All rights reserved.</p>", "copyright"},
                   {"Dedication", "<p>For M.</p>", "dedication"}};
  Exported e(std::move(b));
  ASSERT_EQ(e.error, "");
  int title = 0, copyright = 0;
  for (int p = 1; p <= e.pages(); ++p) {
    std::string t = e.text(p);
    if (t.find("Ann Writer") != std::string::npos && t.find("by") != std::string::npos && !title) title = p;
    if (t.find("All rights reserved") != std::string::npos) copyright = p;
  }
  EXPECT_EQ(title % 2, 1) << title;
  EXPECT_EQ(copyright, title + 1);
}

// A running-head template is formatting: asterisks make bold, the title stays text.
TEST(BookPdf, RunningHeadTemplatesAreFormatting) {
  BookData b = book_with("<p>Whole nights went by.</p><p>More.</p>");
  b.title = "Storm *Not Bold*";
  std::string filler;
  for (int i = 0; i < 60; ++i) filler += "<p>Filler words to fill the pages of the book.</p>";
  b.chapters[0].content += filler;
  b.styles["running_header"].runningContent.leftPage = "*Heading* %title%";
  b.styles["running_header"].runningContent.rightPage = "*Heading* %title%";
  b.styles["running_header"].typography.fontFamily = "EB Garamond";
  // Nothing else of the book is bold.
  b.styles["first_paragraph"].openingScene.dropCapEnabled = false;
  Exported e(std::move(b));
  ASSERT_EQ(e.error, "");
  std::string text = e.text();
  EXPECT_NE(text.find("Heading Storm *Not Bold*"), std::string::npos) << text;
  EXPECT_NE(e.fonts().find("Bold"), std::string::npos) << e.fonts();
}

// The link of an opening paragraph stays a link.
TEST(BookPdf, OpeningParagraphKeepsItsLink) {
  Exported e(book_with("<p>Go <a href=\"https://example.org/x\">there</a> now.</p>"));
  ASSERT_EQ(e.error, "");
  EXPECT_NE(e.objects().find("https://example.org/x"), std::string::npos);
}

// However the text falls, a scene-break ornament is never the last line of a page.
TEST(BookPdf, SceneBreakStaysWithItsScene) {
  for (int lines = 16; lines <= 36; lines += 2) {
    SCOPED_TRACE(lines);
    std::string html;
    for (int i = 0; i < lines; ++i) html += "<p>Line " + std::to_string(i) + " of the scene.</p>";
    html += "<hr><p>After the break the story goes on for a while.</p><p>And on.</p>";
    BookData b = book_with(html);
    b.ornamentLibrary["stars"] = OrnamentData{"textPattern", "* * *", "* * *", 1.0, std::nullopt, std::nullopt};
    b.styles["scene_break"].ornamentation.ornament = "stars";
    Exported e(std::move(b));
    ASSERT_EQ(e.error, "");
    for (int p = 1; p <= e.pages(); ++p) {
      std::string t = e.text(p);
      std::size_t star = t.find("* * *");
      if (star == std::string::npos) continue;
      EXPECT_NE(letters(t.substr(star)).find("afterthebreak"), std::string::npos) << "page " << p << ":\n" << t;
    }
  }
}

// Every family of the font catalogue is set in its book face everywhere it is named: body,
// headings, running heads, drop caps and page numbers; the PDF embeds nothing else.
TEST(BookPdf, EachCatalogueFamilyIsSetInItsBookFace) {
  const std::pair<const char*, const char*> families[] = {
      {"Georgia", "TeXGyreSchola"},       {"Times New Roman", "TeXGyreTermes"}, {"Palatino", "TeXGyrePagella"},
      {"Baskerville", "BaskervaldADFStd"}, {"Charter", "CharisSIL"},            {"Iowan Old Style", "TeXGyrePagella"},
      {"Garamond", "EBGaramond"},          {"Hoefler Text", "EBGaramond"},       {"Cochin", "EBGaramond"},
      {"Helvetica Neue", "TeXGyreHeros"},  {"Avenir", "TeXGyreAdventor"},      {"Futura", "TeXGyreAdventor"},
      {"Gill Sans", "GilliusADF"},         {"Optima", "GilliusADF"},           {"Verdana", "DejaVuSans"},
      {"Courier New", "TeXGyreCursor"},    {"Menlo", "DejaVuSansMono"},        {"Monaco", "DejaVuSansMono"}};
  std::string filler;
  for (int i = 0; i < 40; ++i) filler += "<p>Filler words to fill the pages of the book, <em>with some in italics</em>.</p>";
  for (const auto& [family, postscript] : families) {
    SCOPED_TRACE(family);
    BookData b = book_with("<p>Whole nights went by.</p><h2>Part way</h2>" + filler);
    b.title = "Test";
    for (auto target : {"paragraph", "first_paragraph", "chapter_title", "h2", "running_header", "half_title_page"})
      b.styles[target].typography.fontFamily = family;
    b.styles["first_paragraph"].openingScene.dropCapFont = family;
    b.styles["running_header"].runningContent.leftPage = "%title%";
    b.styles["running_header"].runningContent.rightPage = "%title%";
    Exported e(std::move(b));
    ASSERT_EQ(e.error, "");
    EXPECT_GE(count(e.text(), "Test"), 2u);  // the running heads are printed
    // pdffonts: two header lines, then one line per font: "ABCDEF+Name-Style Type ... emb sub uni ...".
    std::istringstream lines(e.fonts());
    std::string line;
    std::size_t faces = 0;
    for (int n = 0; std::getline(lines, line); ++n) {
      if (n < 2 || line.empty()) continue;
      ++faces;
      std::string name = line.substr(0, line.find(' '));
      name = name.substr(name.find('+') + 1);
      EXPECT_EQ(name.rfind(postscript, 0), 0u) << line;
      EXPECT_NE(line.find(" yes "), std::string::npos) << "not embedded: " << line;
    }
    EXPECT_GE(faces, 2u) << e.fonts();  // the regular and the italic face at least
  }
}

// ---- the page template --------------------------------------------------------------

// The lines of a page as pdftotext lays them out: top, bottom (the baseline of one face and
// size), text and left edge.
struct PageLine {
  double top, bottom;
  std::string text;
  double left = 0;
};
std::vector<PageLine> page_lines(const fs::path& pdf, int page) {
  std::string xml = run("pdftotext -bbox-layout -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                        pdf.string() + " -");
  std::regex line("<line xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"[-0-9.]+\" yMax=\"([-0-9.]+)\">([\\s\\S]*?)</line>");
  std::regex word(">([^<]*)</word>");
  std::vector<PageLine> out;
  for (std::sregex_iterator it(xml.begin(), xml.end(), line), end; it != end; ++it) {
    std::string words, inner = (*it)[4];
    for (std::sregex_iterator w(inner.begin(), inner.end(), word); w != end; ++w)
      words += (words.empty() ? "" : " ") + (*w)[1].str();
    out.push_back({std::stod((*it)[2]), std::stod((*it)[3]), words, std::stod((*it)[1])});
  }
  std::sort(out.begin(), out.end(), [](const PageLine& a, const PageLine& b) { return a.bottom < b.bottom; });
  return out;
}

// Paragraphs of a few lines each, numbered, so that every page holds several paragraph ends.
std::string numbered_paragraphs(int n) {
  // Italic and bold words among them: a line holding one keeps to the grid.
  const char* words[] = {"harbour", "<em>lantern</em>", "the", "quiet", "of", "morning", "<strong>tide</strong>", "a", "wind", "stone"};
  std::string html;
  for (int p = 0; p < n; ++p) {
    html += "<p>";
    for (int i = 0; i < 20 + (p * 13) % 40; ++i) html += std::string(i ? " " : "") + words[(p * 3 + i * 7) % 10];
    html += " end" + std::to_string(p) + ".</p>";
  }
  return html;
}

// Paragraphs are set with the markup's own spacing between them: the body rules leave the
// paragraph spacing and the lines' top edge to the engine, and the design's paragraph
// spacing is the spacing of blocks.
TEST(BookPdf, ParagraphsAreSpacedByTheEngine) {
  for (const char* spacing : {"0pt", "6pt"}) {
    SCOPED_TRACE(spacing);
    BookData b;
    b.title = "Test";
    b.styles["paragraph"].typography.fontFamily = "EB Garamond";
    b.styles["paragraph"].typography.lineHeight = "1.5";
    b.styles["paragraph"].spacing.paragraphSpacing = spacing;
    b.chapters.push_back(ChapterData{"c1", "One", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt, std::nullopt, numbered_paragraphs(60), std::nullopt});
    const std::string m = build_book_markup(b).text;
    EXPECT_EQ(m.find("top-edge: 0.65em"), std::string::npos);
    EXPECT_NE(m.find("#set par(\n  leading: 0.88em,\n  first-line-indent: (amount: 18pt, all: true),\n  justify: true,\n)\n"),
              std::string::npos);
    EXPECT_EQ(m.find("#set block(spacing: 6pt)"), std::string(spacing) == "6pt" ? m.find("#set block(spacing: ")
                                                                                  : std::string::npos);
    Exported e(std::move(b));
    ASSERT_EQ(e.error, "");
    ASSERT_GE(e.pages(), 4);
    // Page 3 is the chapter's second page: body text from top to bottom, between the
    // margins (0.85in) that hold the page number below.
    std::vector<PageLine> body;
    for (const PageLine& l : page_lines(e.pdf, 3))
      if (l.top > 61 && l.bottom < 612 - 61) body.push_back(l);
    ASSERT_GE(body.size(), 20u);
    double line_gap = 1e9;
    for (std::size_t i = 1; i < body.size(); ++i) line_gap = std::min(line_gap, body[i].bottom - body[i - 1].bottom);
    std::size_t ends = 0;
    for (std::size_t i = 1; i < body.size(); ++i) {
      double gap = body[i].bottom - body[i - 1].bottom;
      bool after_end = std::regex_search(body[i - 1].text, std::regex("end[0-9]+\\.$"));
      ends += after_end;
      // Within a paragraph the lines follow at the leading (a line's faces move it a little);
      // a paragraph's end adds the paragraph spacing.
      if (after_end)
        EXPECT_GT(gap, line_gap + 2) << body[i - 1].text << " | " << body[i].text;
      else
        EXPECT_LT(gap, line_gap + 0.5) << body[i - 1].text << " | " << body[i].text;
    }
    EXPECT_GE(ends, 2u);
  }
}

// The lines of a page's text area, one for each baseline (a line in small capitals and
// roman is read as several pieces), top to bottom.
constexpr double kTextTop = 61.2, kTextFoot = 612 - 61.2;
std::vector<PageLine> body_lines(const fs::path& pdf, int page) {
  std::vector<PageLine> out;
  for (const PageLine& l : page_lines(pdf, page)) {
    // The last line's baseline may stand at the foot, its descenders below it.
    if (l.top < kTextTop - 1 || l.top > kTextFoot) continue;
    if (!out.empty() && l.bottom - out.back().bottom < 3) {
      out.back().text += " " + l.text;
      out.back().bottom = std::max(out.back().bottom, l.bottom);
      out.back().top = std::min(out.back().top, l.top);
    } else {
      out.push_back(l);
    }
  }
  return out;
}

// One-line paragraphs, then a scene break, with a header or without: the HTML, and the
// text a reader gets back from it with the chapter's title.
std::pair<std::string, std::string> lines_then_break(int lines, bool header) {
  std::string html, source = "One";
  for (int i = 0; i < lines; ++i) {
    html += "<p>Line " + std::to_string(i) + " of the scene.</p>";
    source += "Line " + std::to_string(i) + " of the scene.";
  }
  html += "<hr>";
  if (header) {
    html += "<div class=\"scene-header\"><p class=\"scene-header-title\">Night Falls</p></div>";
    source += "Night Falls";
  }
  return {html, source};
}

// The built-in design without its drop cap, the scene break a line of text.
BookData scene_break_book(std::string html) {
  BookData b = book_with(std::move(html));
  b.styles["first_paragraph"].openingScene.dropCapEnabled = false;
  b.ornamentLibrary["stars"] = OrnamentData{"textPattern", "* * *", "* * *", 1.0, std::nullopt, std::nullopt};
  b.styles["scene_break"].ornamentation.ornament = "stars";
  return b;
}

// A scene break near the foot of a page takes no more than it must to the next page: the
// page ends full, or the break (with the scene's header) goes on with the first two lines
// of the scene, for which the page had no room. The scene's first paragraph breaks like any
// other, two lines at least on each page, and every word is printed once and in order.
TEST(BookPdf, SceneOpeningNearTheFootKeepsThePageFull) {
  const char* words[] = {"harbour", "lantern", "quiet", "morning", "tide", "wind", "stone", "gull", "rope", "sail"};
  std::string para = "Nightfall came over the harbour, and";
  for (int i = 0; i < 140; ++i) para += std::string(" ") + words[(i * 7) % 10];
  para += " lastword.";
  std::string tail;
  for (int i = 0; i < 40; ++i) tail += "<p>Tail " + std::to_string(i) + " goes on.</p>";
  for (bool header : {false, true}) {
    for (int lines = 36; lines <= 50; ++lines) {
      SCOPED_TRACE(fmt::format("{} lines, {}", lines, header ? "a header" : "no header"));
      auto [html, source] = lines_then_break(lines, header);
      source += para;
      for (int i = 0; i < 40; ++i) source += "Tail " + std::to_string(i) + " goes on.";
      BookData b = scene_break_book(html + "<p>" + para + "</p>" + tail);
      Exported e(std::move(b));
      ASSERT_EQ(e.error, "");
      int pages = e.pages();
      std::vector<std::vector<PageLine>> page(pages + 1);
      for (int p = 2; p <= pages; ++p) page[p] = body_lines(e.pdf, p);
      // Every word once, in order.
      std::string printed;
      for (int p = 2; p <= pages; ++p)
        for (const PageLine& l : page[p]) printed += letters(l.text);
      EXPECT_EQ(printed, letters(source));
      // The pitch of the body lines.
      double pitch = 1e9;
      for (int p = 3; p <= pages; ++p)
        for (std::size_t i = 1; i < page[p].size(); ++i)
          pitch = std::min(pitch, page[p][i].bottom - page[p][i - 1].bottom);
      ASSERT_LT(pitch, 30);
      // The lines of the scene's first paragraph, by page.
      std::map<int, int> para_lines;
      bool in_para = false;
      for (int p = 2; p <= pages; ++p)
        for (const PageLine& l : page[p]) {
          std::string t = letters(l.text);
          if (t.starts_with("nightfall")) in_para = true;
          if (in_para) ++para_lines[p];
          if (t.find("lastword") != std::string::npos) in_para = false;
        }
      ASSERT_GE(para_lines.size(), 1u);
      for (auto [p, n] : para_lines) EXPECT_GE(n, 2) << "page " << p;
      for (int p = 2; p < pages; ++p) {
        SCOPED_TRACE(fmt::format("page {}", p));
        ASSERT_FALSE(page[p].empty());
        const PageLine& last = page[p].back();
        EXPECT_EQ(last.text.find("* * *"), std::string::npos) << "the break ends the page";
        if (header) EXPECT_NE(last.text, "Night Falls") << "the header ends the page";
        double gap = kTextFoot - last.bottom;
        if (gap <= 2 * pitch) continue;
        // A page that ends short is followed by the break, with its header and two lines of
        // the scene, that did not fit in the room left.
        const auto& next = page[p + 1];
        ASSERT_GE(next.size(), header ? 4u : 3u);
        EXPECT_NE(next[0].text.find("* * *"), std::string::npos) << "ends " << gap / pitch << " lines short";
        double needed = next[header ? 3 : 2].bottom - kTextTop;
        EXPECT_GT(needed + pitch / 2, gap) << "ends " << gap / pitch << " lines short";
      }
    }
  }
}

// A scene break that ends a chapter, with no scene after it, keeps its header with it and
// loses nothing, wherever it falls; the next chapter opens a page of its own. (One that
// finds no room at the foot stands on a page of its own: nothing follows it to keep it
// company.)
TEST(BookPdf, SceneBreakThatEndsAChapterKeepsItsHeader) {
  for (bool header : {false, true}) {
    for (int lines = 42; lines <= 47; ++lines) {
      SCOPED_TRACE(fmt::format("{} lines, {}", lines, header ? "a header" : "no header"));
      auto [html, source] = lines_then_break(lines, header);
      source += "TwoThe second chapter.";
      BookData b = scene_break_book(html);
      b.chapters.push_back(ChapterData{"c2", "Two", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                       std::nullopt, std::nullopt, "<p>The second chapter.</p>", std::nullopt});
      Exported e(std::move(b));
      ASSERT_EQ(e.error, "");
      std::string printed;
      for (int p = 2; p <= e.pages(); ++p) {
        std::vector<PageLine> lines = body_lines(e.pdf, p);
        for (const PageLine& l : lines) printed += letters(l.text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
          if (lines[i].text.find("* * *") != std::string::npos) {
            EXPECT_EQ(i + (header ? 2 : 1), lines.size()) << "page " << p;
            if (header) EXPECT_EQ(lines[i + 1].text, "Night Falls") << "page " << p;
          }
          if (lines[i].text == "Two") EXPECT_EQ(i, 0u) << "page " << p;
        }
      }
      EXPECT_EQ(printed, letters(source));
    }
  }
}

// The chapter titles as the running heads print them, every character kept.
TEST(BookPdf, RunningHeadKeepsEveryCharacterOfTheChapterTitle) {
  BookData b;
  b.title = "Test";
  b.styles["paragraph"].typography.fontFamily = "EB Garamond";
  b.styles["running_header"].runningContent.leftPage = "%chapter_title%";
  b.styles["running_header"].runningContent.rightPage = "%chapter_title%";
  const std::string titles[] = {"Ketter's Cross", "The \"Long\" Road", "'Tis Night -- and (\"Day\")"};
  for (std::size_t i = 0; i < std::size(titles); ++i)
    b.chapters.push_back(ChapterData{"c" + std::to_string(i), titles[i], std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt, std::nullopt, std::nullopt, numbered_paragraphs(20), std::nullopt});
  Exported e(std::move(b));
  ASSERT_EQ(e.error, "");
  const std::string printed[] = {"Ketter\u2019s Cross", "The \u201cLong\u201d Road", "\u2018Tis Night -- and (\u201cDay\u201d)"};
  std::map<std::string, int> heads;
  for (int p = 1; p <= e.pages(); ++p) {
    std::vector<PageLine> lines = page_lines(e.pdf, p);
    if (!lines.empty() && lines.front().bottom < 61) ++heads[lines.front().text];
  }
  for (const std::string& t : printed) EXPECT_GE(heads[t], 1) << t;
  for (const auto& [head, n] : heads)
    EXPECT_NE(std::find(std::begin(printed), std::end(printed), head), std::end(printed)) << head;
}

// A straight quote that ends a paragraph after a letter or a sign closes, as a reader reads
// it, whether or not one opened before it; one that opens its line or follows a space opens.
TEST(BookPdf, AStraightQuoteThatEndsAParagraphCloses) {
  const std::pair<std::string, std::string> cases[] = {
      {"She said no!\"", "no!\u201D"},
      {"She said <em>no</em>\"", "no\u201D"},
      {"She said <em>no!</em>\" ", "no!\u201D"},
      {"She \"said\" no\"", "\u201Csaid\u201D no\u201D"},
      {"Then it was <strong>over.\"</strong></p><p>Next", "over.\u201D"},
      {"Whose it was, nobody knew, not even the twins'", "twins\u2019"},
      {"The end...'", "end...\u2019"},
      {"\"Yes,\" she said", "\u201CYes,\u201D"},
      {"Now \"", "Now \u201C"},
  };
  std::string html = "<p>Opening words here.</p>";
  for (const auto& [p, _] : cases) html += "<p>" + p + "</p>";
  BookData b = book_with(html);
  Exported e(b);
  ASSERT_EQ(e.error, "");
  std::string text = e.text();
  for (const auto& [p, shown] : cases) EXPECT_NE(text.find(shown), std::string::npos) << p << "\n" << text;
}

// A running head or foot that takes several lines at its size is set smaller within its
// margin: every word of it is printed on each page that carries it, none off the page or
// over the text.
TEST(BookPdf, TallRunningHeadsFitTheirMargins) {
  BookData b;
  b.title = "The Long Title of a Book That Goes On and On Through the Night";
  b.author = "Marianne Elisabeth Whitcombe-Harrington";
  b.trimSize = "5x8";
  for (const char* target : {"running_header", "running_footer"}) {
    b.styles[target].runningContent.leftPage = "%title% %chapter_title% %author% %page_number%";
    b.styles[target].runningContent.rightPage = "%title% %chapter_title% %author% %page_number%";
  }
  b.chapters.push_back(ChapterData{"c1", "Ketter's Cross by the Water and the Mill", std::nullopt, std::nullopt,
                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt, numbered_paragraphs(30),
                                   std::nullopt});
  Exported e(std::move(b));
  ASSERT_EQ(e.error, "");
  ASSERT_GE(e.pages(), 3);
  const double height = 8 * 72, margin = 0.75 * 72;
  // Pages after the chapter's opening carry both.
  for (int p = 3; p <= e.pages(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    std::string head, foot;
    for (const PageLine& l : page_lines(e.pdf, p)) {
      EXPECT_GE(l.top, 0) << l.text;
      EXPECT_LE(l.bottom, height) << l.text;
      if (l.bottom <= margin) head += letters(l.text);
      else if (l.top >= height - margin) foot += letters(l.text);
    }
    std::string whole = letters("The Long Title of a Book That Goes On and On Through the Night Ketter's Cross by the "
                                "Water and the Mill Marianne Elisabeth Whitcombe-Harrington") +
                        std::to_string(p);
    EXPECT_EQ(head, whole);
    EXPECT_EQ(foot, whole);
  }
}

// A block quote is kept whole: one taller than the room left on its page goes to the next
// page with every word; one taller than a page cannot be kept on it, and the export says so.
TEST(BookPdf, ABlockQuoteIsKeptWhole) {
  for (int count : {120, 300}) {
    SCOPED_TRACE(count);
    std::string quote, said;
    for (int i = 0; i < count; ++i) {
      std::string w = "word" + std::to_string(i);
      quote += (i ? " " : "") + w;
      said += w;
    }
    std::string before;
    for (int i = 0; i < 18; ++i) before += "<p>Before it, line " + std::to_string(i) + ".</p>";
    BookData b = book_with(before + "<blockquote><p>" + quote + "</p></blockquote><p>After it.</p>");
    b.trimSize = "5x8";
    Exported e(std::move(b));
    ASSERT_EQ(e.error, "");
    const bool overflows = count == 300;
    EXPECT_EQ(std::count(e.warnings.begin(), e.warnings.end(),
                         "block that cannot break is taller than the page and overflows it (hint: let it break "
                         "across pages (`breakable: true`) or make it shorter)"),
              overflows ? 1 : 0);
    if (overflows) continue;
    // On one page, all of it, within the text area.
    int pages_with_quote = 0;
    std::string all;
    for (int p = 1; p <= e.pages(); ++p) {
      std::string page;
      for (const PageLine& l : page_lines(e.pdf, p)) {
        if (l.top > 576 - 54) continue;  // the folio
        page += l.text + " ";
      }
      if (page.find("word") != std::string::npos) ++pages_with_quote;
      all += page;
    }
    EXPECT_EQ(pages_with_quote, 1);
    EXPECT_NE(letters(all).find(said), std::string::npos);
    EXPECT_NE(letters(all).find("afterit"), std::string::npos);
  }
}

// Each page's running head names the chapter whose text stands on it, its last page too (the
// next chapter's title stood there).
TEST(BookPdf, RunningHeadNamesTheChapterOfItsPage) {
  for (bool facing : {false, true}) {
    SCOPED_TRACE(facing ? "facing pages" : "single pages");
    BookData b;
    b.title = "Test";
    b.facingPages = facing;
    b.styles["paragraph"].typography.fontFamily = "EB Garamond";
    b.styles["running_header"].runningContent.leftPage = "%chapter_title%";
    b.styles["running_header"].runningContent.rightPage = "%chapter_title%";
    const std::string titles[] = {"Alder", "Birch", "Cedar"};
    for (std::size_t i = 0; i < std::size(titles); ++i) {
      std::string marker = "tree" + std::to_string(i);
      std::string html;
      for (int p = 0; p < 30; ++p) html += "<p>" + marker + " walked along the river where the " + marker + " grew tall and the water ran slow and brown past the mill.</p>";
      b.chapters.push_back(ChapterData{"c" + std::to_string(i), titles[i], std::nullopt, std::nullopt, std::nullopt,
                                       std::nullopt, std::nullopt, std::nullopt, html, std::nullopt});
    }
    Exported e(std::move(b));
    ASSERT_EQ(e.error, "");
    int checked = 0;
    for (int p = 1; p <= e.pages(); ++p) {
      std::vector<PageLine> lines = page_lines(e.pdf, p);
      if (lines.empty() || lines.front().bottom >= 61) continue;
      std::string body;
      for (std::size_t k = 1; k < lines.size(); ++k) body += lines[k].text + " ";
      for (std::size_t i = 0; i < std::size(titles); ++i)
        if (body.find("tree" + std::to_string(i)) != std::string::npos) {
          EXPECT_EQ(lines.front().text, titles[i]) << "page " << p;
          ++checked;
        }
    }
    EXPECT_GE(checked, 6);
  }
}

// The text of content as the running heads take it: no character of any inline content is lost.
TEST(BookPdf, ContentToStringKeepsEveryCharacter) {
  const std::pair<const char*, const char*> cases[] = {
      {"[Ketter's Cross]", "Ketter\u2019s Cross"},
      {"[\"Long\" road, 'short' one ('x') \u2014'y']", "\u201cLong\u201d road, \u2018short\u2019 one (\u2018x\u2019) \u2014\u2018y\u2019"},
      {"[*strong* and _emph_ #strong[\"q\"]]", "strong and emph \u201cq\u201d"},
      {"[a #link(\"https://example.org\")[link] b]", "a link b"},
      {"[line \\ break #linebreak() end]", "line break end"},
      {"[\\#1 \\*x\\* a\\~b c~d]", "#1 *x* a~b c\u00a0d"},
      {"[#text(fill: red)[styled] #h(1em) gap]", "styled gap"},
      {"[#emph[\"open]\" shut]", "\u201copen\u201d shut"},
  };
  std::string checks;
  for (auto [content, text] : cases)
    checks += fmt::format("#assert.eq(content-to-string({}), \"{}\")\n", content, escape_string_literal(text));
  BookData b;
  b.title = "Test";
  BookEnvironment env = make_book_environment(build_book_markup(b).text + checks, {});
  CompileOutcome out = compile_book(env);
  std::string errors;
  if (!out.pdf)
    for (const auto& d : out.pdf.error()) errors += format_engine_diagnostic(d, env) + "\n";
  EXPECT_EQ(errors, "");
}

// Each page's mark as its head and its foot find it, the head standing before the page's text
// and the foot after it: "o" an opening, "b" a blank page, "-" none.
TEST(BookPdf, PageMarksAreTheSameForHeadAndFoot) {
  const std::pair<const char*, const char*> cases[] = {
      {"#mark-opening() A #pagebreak() B #pagebreak() #mark-opening() C", "o-o"},
      {"A #turn-to-odd() #mark-opening() B", "-bo"},
      {"A #pagebreak() B #turn-to-odd() #mark-opening() C", "--o"},
      {"A #pagebreak() #turn-to-odd() #mark-opening() C", "-bo"},
      {"A #v(1fr) #turn-to-odd() B", "-b-"},
      {"A #turn-to-odd() #turn-to-odd() #mark-opening() B #turn-to-odd(weak: true) C #pagebreak() "
       "#turn-to-odd(weak: true) D", "-b--ob-b-"},
      {"#mark-opening() A #turn-to-odd() #mark-opening() B #pagebreak() C #turn-to-odd() #mark-opening() D "
       "#turn-to-odd() E #pagebreak() #pagebreak() F #turn-to-odd() #mark-opening() G", "obo-ob---bo"},
      {"#lorem(300) #turn-to-odd() #mark-opening() B #lorem(200) #turn-to-odd() C",
       "-------------------bo------------b-"},
  };
  BookData b;
  b.title = "Test";
  // The book's definitions of the marks alone, on pages of their own.
  const std::string text = build_book_markup(b).text;
  const std::size_t from = text.find("#let mark-page-of"), to = text.find("#let fit-marginal");
  ASSERT_LT(from, to);
  const std::string book = text.substr(from, to - from);
  const fs::path pdf = fs::temp_directory_path() / ("page-marks-" + std::to_string(::getpid()) + ".pdf");
  for (auto [body, marks] : cases) {
    SCOPED_TRACE(body);
    CompileOutcome out = compile_book(make_book_environment(
        book + "#set page(width: 8cm, height: 6cm, margin: 1.5cm, header: context [H:#repr(page-mark())], "
               "footer: context [F:#repr(page-mark())])\n" + body + "\n", {}));
    ASSERT_TRUE(out.pdf);
    std::ofstream(pdf, std::ios::binary).write(reinterpret_cast<const char*>(out.pdf->data()),
                                               std::streamsize(out.pdf->size()));
    std::string heads, feet;
    for (std::size_t page = 1; page <= std::strlen(marks) + 1; ++page) {
      std::string text = run("pdftotext -raw -f " + std::to_string(page) + " -l " + std::to_string(page) + " " +
                             pdf.string() + " - 2>/dev/null");
      for (auto [side, into] : {std::pair{"H:", &heads}, std::pair{"F:", &feet}}) {
        std::size_t at = text.find(side);
        if (at == std::string::npos) continue;
        char c = text[at + 2];
        *into += c == 'n' ? '-' : text.compare(at + 2, 9, "\"opening\"") == 0 ? 'o' : c == '"' ? 'b' : '?';
      }
    }
    EXPECT_EQ(heads, marks);
    EXPECT_EQ(feet, marks);
  }
  fs::remove(pdf);
}

// Facing pages: a blank page left before a right-hand opening is wholly blank, and no page
// that opens a chapter, a part or a section carries a running head; an opening keeps its folio.
TEST(BookPdf, BlankPagesAndOpeningsCarryNoRunningHead) {
  BookData b;
  b.title = "Lantern Harbour";
  b.author = "Ann Writer";
  b.facingPages = true;
  b.styles["paragraph"].typography.fontFamily = "EB Garamond";
  b.styles["running_header"].runningContent.leftPage = "%title%";
  b.styles["running_header"].runningContent.rightPage = "%chapter_title%";
  b.frontMatter = {{"Title Page", "", "title-page"}, {"Foreword", numbered_paragraphs(3), "foreword"}};
  b.backMatter = {{"Notes", numbered_paragraphs(2), "notes"}};
  b.parts = {{"p1", "Part One", "Part One", "", std::nullopt, std::nullopt},
             {"p2", "Part Two", "Part Two", "", std::nullopt, std::nullopt}};
  const std::string titles[] = {"Alder", "Birch", "Cedar", "Damson", "Elder"};
  for (std::size_t i = 0; i < std::size(titles); ++i)
    b.chapters.push_back(ChapterData{"c" + std::to_string(i), titles[i], std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt, i == 3 ? OptText("recto") : std::nullopt, std::nullopt,
                                     numbered_paragraphs(8 + 9 * int(i)), i < 2 ? OptText("p1") : OptText("p2")});
  Exported e(std::move(b));
  ASSERT_EQ(e.error, "");
  std::vector<std::string> heads = {"Lantern Harbour", "Alder", "Birch", "Cedar", "Damson", "Elder"};
  int blank = 0;
  std::map<std::string, int> opening;  // the page each heading first appears on
  for (int p = 1; p <= e.pages(); ++p) {
    SCOPED_TRACE(p);
    std::vector<PageLine> lines = page_lines(e.pdf, p);
    // Without a footer of the design, the page rule's folio stands on every page, a blank
    // one too; nothing else does.
    if (lines.size() == 1 && lines[0].text == std::to_string(p) && lines[0].top > 612 - 61.2) {
      ++blank;
      EXPECT_EQ(p % 2, 0) << "a blank page is a left-hand page";
      EXPECT_EQ(e.text(p).find_first_not_of(" \n\f0123456789"), std::string::npos);
      continue;
    }
    ASSERT_FALSE(lines.empty());
    // Not a page of a running head and a page number alone.
    bool heads_only = std::all_of(lines.begin(), lines.end(), [&](const PageLine& l) {
      return std::find(heads.begin(), heads.end(), l.text) != heads.end() || std::regex_match(l.text, std::regex("[0-9]+"));
    });
    EXPECT_FALSE(heads_only && lines.front().top < 61) << "a blank page with a running head";
    for (const std::string& h : {"Alder", "Birch", "Cedar", "Damson", "Elder", "FOREWORD", "Foreword", "NOTES", "Notes",
                                  "Part One", "Part Two"})
      for (const PageLine& l : lines)
        if (l.text == h && !opening.contains(h)) opening[h] = p;
  }
  EXPECT_GE(blank, 3);
  ASSERT_GE(opening.size(), 7u);
  for (const auto& [heading, p] : opening) {
    SCOPED_TRACE(heading);
    std::vector<PageLine> lines = page_lines(e.pdf, p);
    EXPECT_EQ(p % 2, 1) << "an opening is a right-hand page";
    // Nothing above the text area: the heading comes first. Below it, the folio.
    EXPECT_GT(lines.front().top, 61) << lines.front().text;
    if (!heading.starts_with("Part")) EXPECT_EQ(lines.back().text, std::to_string(p));
  }
}

// A book whose own half-title comes later in its front matter opens with the first section,
// on its first page: no blank pages before it, none of them with a running head.
TEST(BookPdf, ASectionThatOpensTheBookStartsOnItsFirstPage) {
  struct Case {
    std::vector<SectionData> front;
    std::string first;  // the first line of page 1
  };
  const Case cases[] = {
      {{{"Foreword", numbered_paragraphs(2), "foreword"}, {"Half Title", "", "half-title-page"}}, "Foreword"},
      {{{"Table of Contents", "", "table-of-contents"}, {"Half Title", "", "half-title-page"}}, "Table of Contents"},
      {{{"Preface", "<p>Why.</p>", "preface"}, {"Title Page", "", "title-page"}, {"Half Title", "", "half-title-page"}},
       "Preface"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    BookData b = book_with(numbered_paragraphs(4));
    b.title = "Lantern Harbour";
    b.facingPages = true;
    b.styles["running_header"].runningContent.leftPage = "%title%";
    b.styles["running_header"].runningContent.rightPage = "%chapter_title%";
    b.frontMatter = c.front;
    Exported e(std::move(b));
    ASSERT_EQ(e.error, "");
    std::vector<PageLine> first = page_lines(e.pdf, 1);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front().text, c.first);
    for (int p = 1; p <= e.pages(); ++p) {
      std::vector<PageLine> lines = page_lines(e.pdf, p);
      // Text above or below the text area alone: a blank page with a running head (the
      // folio of the page rule stands on every page).
      bool marginal_only = std::all_of(lines.begin(), lines.end(),
                                       [](const PageLine& l) { return l.bottom < 61.2 || l.top > 612 - 61.2; });
      bool folio_only = lines.size() == 1 && lines[0].text == std::to_string(p);
      EXPECT_FALSE(!lines.empty() && marginal_only && !folio_only) << "page " << p << ": " << lines.front().text;
    }
  }
}

// With facing pages a dedication and an epigraph open on right-hand pages, a blank left page
// before each where the page before them is a right-hand one; the copyright page stays the
// back of the title page. A blank page carries nothing: no running head, no folio.
TEST(BookPdf, FacingPagesPutTheDedicationAndTheEpigraphOnTheRight) {
  const SectionData title{"Title Page", "", "title-page"};
  const SectionData copyright{"Copyright", "<p>Copyright notice.</p>", "copyright"};
  const SectionData dedication{"Dedication", "<p>For the keepers of the light.</p>", "dedication"};
  const SectionData epigraph{"Epigraph", "<p>The sea is the sea.</p>", "epigraph"};
  struct Case {
    const char* name;
    bool facing;
    std::vector<SectionData> front;
    std::map<std::string, int> starts;  // a text of each page → the page it is on
    std::vector<int> blank;
  };
  const Case cases[] = {
      {"every quiet page", true, {title, copyright, dedication, epigraph},
       {{"Lantern Harbour", 1}, {"Ann Writer", 3}, {"Copyright notice.", 4}, {"keepers of the light", 5},
        {"The sea is the sea.", 7}, {"end0.", 9}},
       {2, 6, 8}},
      {"a dedication after the half-title", true, {dedication},
       {{"Lantern Harbour", 1}, {"keepers of the light", 3}, {"end0.", 5}}, {2, 4}},
      {"an epigraph after the copyright page", true, {title, copyright, epigraph},
       {{"Ann Writer", 3}, {"Copyright notice.", 4}, {"The sea is the sea.", 5}, {"end0.", 7}}, {2, 6}},
      {"single pages", false, {dedication, epigraph},
       {{"Lantern Harbour", 1}, {"keepers of the light", 2}, {"The sea is the sea.", 3}, {"end0.", 4}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BookData b = book_with(numbered_paragraphs(2));
    b.title = "Lantern Harbour";
    b.author = "Ann Writer";
    b.facingPages = c.facing;
    b.styles["running_header"].runningContent.leftPage = "%title%";
    b.styles["running_header"].runningContent.rightPage = "%chapter_title%";
    b.styles["running_footer"].runningContent.leftPage = "%page_number%";
    b.styles["running_footer"].runningContent.rightPage = "%page_number%";
    b.frontMatter = c.front;
    Exported e(std::move(b));
    ASSERT_EQ(e.error, "");
    std::vector<std::string> texts;
    for (int p = 1; p <= e.pages(); ++p) texts.push_back(e.text(p));
    for (const auto& [shown, page] : c.starts) {
      auto at = std::find_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(shown) != std::string::npos; });
      EXPECT_EQ(at == texts.end() ? 0 : int(at - texts.begin()) + 1, page) << shown;
    }
    std::vector<int> blank;
    for (std::size_t i = 0; i < texts.size(); ++i)
      if (texts[i].find_first_not_of(" \n\f") == std::string::npos) blank.push_back(int(i) + 1);
    EXPECT_EQ(blank, c.blank);
  }
}

// The engine's notes on what the author's book does on the pages are passed on; its notes on
// the code of the markup are not the author's to act on.
TEST(BookPdf, OnlyNotesOnTheBookReachTheAuthor) {
  const std::pair<std::string, bool> cases[] = {
      {"#path(fill: black, closed: true, (0pt, 0pt), (1pt, 0pt), (0pt, 1pt))", false},
      {"#let x = decimal(1.5)\n#x", false},
      {"#text(font: \"No Such Family\")[Words.]", true},
      {"#box(width: 2em)[" + std::string(80, 'w') + "]", true},
  };
  for (const auto& [source, on_the_book] : cases) {
    SCOPED_TRACE(source);
    CompileOutcome out = compile_book(make_book_environment(source, {}));
    ASSERT_TRUE(out.pdf.has_value());
    ASSERT_FALSE(out.warnings.empty());
    for (const auto& w : out.warnings) EXPECT_EQ(is_note_on_the_book(w), on_the_book) << w.message.view();
  }
}

// The generator's own markup, with every ornament it draws, gives the engine nothing to note:
// the kept markups of the tests, and a book with each drawn ornament in its text.
TEST(BookPdf, TheGeneratedMarkupGivesNoNotes) {
  auto code_notes = [](const CompileOutcome& out) {
    std::vector<std::string> notes;
    for (const auto& w : out.warnings)
      if (!is_note_on_the_book(w)) notes.emplace_back(w.message.view());
    return notes;
  };
  for (const auto& entry : fs::directory_iterator(PDF_GOLDEN_DIR)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The picture the whole book names: a one-pixel PNG.
    auto pixel = decode_base64_strict("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    ASSERT_TRUE(pixel);
    CompileOutcome out = compile_book(make_book_environment(kept, {{"ornament-art.png", {pixel->begin(), pixel->end()}}}));
    ASSERT_TRUE(out.pdf.has_value()) << (out.pdf.has_value() ? "" : std::string(out.pdf.error()[0].message.view()));
    EXPECT_EQ(code_notes(out), std::vector<std::string>{});
  }
  BookData b = book_with("");
  std::string html;
  int n = 0;
  for (const char* shape : {"\u25C6", "\u25C7", "\u25CF", "\u25A1", "\u2726", "\u25B3", "\u25BC", "\u2550", "\u2500",
                            "\u2605", "\u2606", "\u263E", "\u263D", "\u2042", "\u2665", "\u2661", "\u2767", "\u2766"}) {
    std::string id = "o" + std::to_string(n++);
    b.ornamentLibrary[id] = OrnamentData{"unicode", shape, shape, std::nullopt, std::nullopt, std::nullopt};
    html += "<p>Shape <span class=\"ornament-inline\" data-ornament-id=\"" + id + "\"></span> drawn.</p>";
  }
  b.chapters[0].content = html;
  b.styles["chapter_title"].ornamentation.ornamentBelow = "o16";
  b.styles["dedication"].ornamentation.cornerOrnament = "o14";
  b.frontMatter = {{"Dedication", "<p>For M.</p>", "dedication"}};
  BookMarkup m = build_book_markup(b);
  EXPECT_EQ(m.text.find("#path("), std::string::npos);
  CompileOutcome out = compile_book(make_book_environment(m.text, {}));
  ASSERT_TRUE(out.pdf.has_value());
  EXPECT_EQ(code_notes(out), std::vector<std::string>{});
}

// A small letter as the drop cap stands where a capital does: its top at the first line's
// cap height, its foot on the last line's baseline (not a line lower, set at a capital's size).
TEST(BookPdf, DropCapOfASmallLetterStandsAsHighAsACapital) {
  // The rows of ink at the left of the text area, where the initial stands alone (its few words
  // beside it, none below): top and bottom.
  auto initial_rows = [](const std::string& first_word) {
    Exported e(book_with("<p>" + first_word + " were lit.</p>"));
    EXPECT_EQ(e.error, "");
    std::string pgm = e.picture(2, 72);
    std::istringstream in(pgm);
    std::string magic;
    int w = 0, h = 0, max = 0;
    in >> magic >> w >> h >> max;
    const std::size_t at = pgm.size() - std::size_t(w) * std::size_t(h);
    int top = -1, bottom = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 62; x < 85; ++x)
        if (std::uint8_t(pgm[at + std::size_t(y) * std::size_t(w) + std::size_t(x)]) < 128) {
          if (top < 0) top = y;
          bottom = y;
        }
    return std::pair{top, bottom};
  };
  const auto [cap_top, cap_bottom] = initial_rows("Nights");
  ASSERT_GT(cap_top, 0);
  for (const char* word : {"nights", "mornings", "river"}) {
    SCOPED_TRACE(word);
    const auto [top, bottom] = initial_rows(word);
    EXPECT_NEAR(top, cap_top, 2);
    EXPECT_NEAR(bottom, cap_bottom, 2);
  }
}

// A sub-heading never ends a page alone: wherever the text before it ends, the first lines
// of the text after it stand on its page.
TEST(BookPdf, SubHeadingStaysWithTheTextAfterIt) {
  const char* words[] = {"harbour", "lantern", "the", "quiet", "of", "morning", "tide", "a", "wind", "stone"};
  auto paragraph = [&](int k, int n) {
    std::string p = "<p>";
    for (int i = 0; i < n; ++i) p += std::string(i ? " " : "") + words[(k * 3 + i * 7) % 10];
    return p + " end" + std::to_string(k) + ".</p>";
  };
  // Short paragraphs before the heading move it down a line at a time, past the page's foot.
  for (int before : {5, 11, 12, 13, 14, 20}) {
    SCOPED_TRACE(before);
    std::string html;
    for (int k = 0; k < 6; ++k) html += paragraph(k, 40);
    for (int k = 0; k < before; ++k) html += paragraph(100 + k, 6);
    html += "<h2>The Sub Heading</h2>";
    for (int k = 0; k < 6; ++k) html += paragraph(200 + k, 40);
    BookData b;
    b.title = "Test";
    b.chapters.push_back(ChapterData{"c1", "One", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                     std::nullopt, html, std::nullopt});
    Exported e(std::move(b));
    ASSERT_EQ(e.error, "");
    int found = 0;
    for (int p = 1; p <= e.pages(); ++p) {
      std::vector<PageLine> lines = page_lines(e.pdf, p);
      // The body: between the margins (0.85 in).
      std::erase_if(lines, [](const PageLine& l) { return l.bottom < 61.2 || l.top > 612 - 61.2; });
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].text != "The Sub Heading") continue;
        ++found;
        ASSERT_LT(i + 2, lines.size()) << "page " << p << ": the heading ends the page";
        EXPECT_TRUE(lines[i + 1].text.starts_with("harbour")) << lines[i + 1].text;
      }
    }
    EXPECT_EQ(found, 1);
  }
}

// A quotation's last paragraph and the attribution that ends it, moved down the page a line at
// a time past a page turn: the paragraph sticks to the attribution, so the attribution never
// opens a page alone, and every word is printed once, in order.
struct QuoteEnding {
  int page = 0;
  std::size_t at = 0;  // its line among the page's body lines
  std::vector<PageLine> body;
};
// The lines of a page that stand in its text block (a line's glyphs may reach past its edges).
std::vector<PageLine> text_block_lines(const fs::path& pdf, int page) {
  std::vector<PageLine> lines = page_lines(pdf, page);
  std::erase_if(lines, [](const PageLine& l) { return l.bottom < kTextTop || l.top > kTextFoot; });
  return lines;
}
std::string quotation_book_html(int before, int quote_words, const std::string& by = "Letters") {
  const char* words[] = {"harbour", "lantern", "the", "quiet", "of", "morning", "tide", "a", "wind", "stone"};
  const char* quoted[] = {"silver", "river", "under", "bright", "hills", "over", "many", "years", "gone", "low"};
  auto paragraph = [&](const char* const* list, int k, int n, std::string end) {
    std::string p = "<p>";
    for (int i = 0; i < n; ++i) p += std::string(i ? " " : "") + list[(k * 3 + i * 7) % 10];
    return p + " " + end + std::to_string(k) + ".</p>";
  };
  std::string html;
  for (int k = 0; k < 6; ++k) html += paragraph(words, k, 40, "end");
  for (int k = 0; k < before; ++k) html += paragraph(words, 100 + k, 6, "end");
  html += "<blockquote>" + paragraph(quoted, 1, 30, "said") + paragraph(quoted, 2, quote_words, "said") +
          "<p data-attribution=\"true\">\u2014 Ann Marlow, " + by + "</p></blockquote>";
  for (int k = 0; k < 6; ++k) html += paragraph(words, 200 + k, 40, "end");
  return html;
}
BookData quotation_book(std::string html, std::optional<std::string> align = std::nullopt) {
  BookData b;
  b.title = "Test";
  b.styles["blockquote"].blockquoteAttribution.attributionTextAlign = align;
  b.chapters.push_back(ChapterData{"c1", "One", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                   std::nullopt, std::move(html), std::nullopt});
  return b;
}
std::optional<QuoteEnding> find_attribution(const Exported& e) {
  for (int p = 1; p <= e.pages(); ++p) {
    std::vector<PageLine> lines = text_block_lines(e.pdf, p);
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text.find("Ann Marlow") != std::string::npos) return QuoteEnding{p, i, std::move(lines)};
  }
  return std::nullopt;
}
bool quoted_line(const PageLine& l) {
  return l.text.find("said") != std::string::npos || l.text.find("silver") != std::string::npos ||
         l.text.find("river") != std::string::npos || l.text.find("bright") != std::string::npos;
}
// Whether the quotation's last paragraph (the one after the line that ends in "said1.") stands
// whole on the attribution's page.
bool last_paragraph_with_attribution(const Exported& e, const QuoteEnding& found) {
  for (int p = 1; p <= e.pages(); ++p) {
    std::vector<PageLine> lines = text_block_lines(e.pdf, p);
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text.find("said1.") != std::string::npos) return i + 1 < lines.size() ? p == found.page : p + 1 == found.page;
  }
  return false;
}

// The quotation's last paragraph of one line, of two and of several, and the paragraphs before
// it that move its end from the foot of page 3 to a few lines into page 4.
struct QuoteEndings {
  int quote_words, first, last;
};
constexpr QuoteEndings kQuoteEndings[] = {{4, 7, 15}, {14, 7, 14}, {60, 0, 9}};

TEST(BookPdf, AnAttributionKeepsTheQuotationsLastParagraphWithIt) {
  for (auto [quote_words, first, last] : kQuoteEndings) {
    for (int before = first; before <= last; ++before) {
      SCOPED_TRACE(fmt::format("{} words, {} paragraphs before", quote_words, before));
      std::string html = quotation_book_html(before, quote_words);
      Exported e(quotation_book(html));
      ASSERT_EQ(e.error, "");
      auto found = find_attribution(e);
      ASSERT_TRUE(found);
      if (found->at < 1) {
        ADD_FAILURE() << "page " << found->page << ": the attribution opens the page";
        continue;
      }
      EXPECT_TRUE(quoted_line(found->body[found->at - 1])) << found->body[found->at - 1].text;
      EXPECT_TRUE(last_paragraph_with_attribution(e, *found)) << "page " << found->page;
      // Every word once, in order, across the pages' body lines.
      std::string printed;
      for (int p = 1; p <= e.pages(); ++p)
        for (const PageLine& l : text_block_lines(e.pdf, p)) printed += l.text + " ";
      std::string source = std::regex_replace(html, std::regex("<[^>]*>"), " ");
      EXPECT_EQ(count(letters(printed), letters(source)), 1u);
    }
  }
}

// The attribution set as a paragraph of the quotation, and the paragraph before it as a plain
// one: nothing kept with it.
CompileOutcome compile_with_loose_attribution(const BookEnvironment& env) {
  std::string markup = std::regex_replace(
      env.main_source().text(), std::regex(R"(align\(\w+, block\(breakable: false, above: auto, below: auto, (align\(\w+\)\[#body\])\)\))"),
      "$1");
  const std::string kept = "#let bq-kept(body) = block(sticky: true, above: auto, below: auto, par(body))";
  if (std::size_t at = markup.find(kept); at != std::string::npos)
    markup.replace(at, kept.size(), "#let bq-kept(body) = body");
  else
    ADD_FAILURE() << "the markup keeps no paragraph with its attribution";
  return compile_book(make_book_environment(std::move(markup), {}));
}

// Where the quotation's last paragraph already stood whole with its attribution, every line of
// the book stands where it stood when nothing was kept; only the books that parted them change.
TEST(BookPdf, AnAttributionThatHadCompanyDoesNotMove) {
  auto lines_of = [](const Exported& e) {
    std::string out;
    for (int p = 1; p <= e.pages(); ++p)
      for (const PageLine& l : text_block_lines(e.pdf, p)) out += fmt::format("{} {:.2f} {:.2f} {}\n", p, l.left, l.bottom, l.text);
    return out;
  };
  int stayed = 0, moved = 0;
  auto compare = [&](const std::string& html, std::optional<std::string> align) {
    Exported kept(quotation_book(html, align)), loose(quotation_book(html, align), compile_with_loose_attribution);
    ASSERT_EQ(kept.error, "");
    ASSERT_EQ(loose.error, "");
    auto was = find_attribution(loose);
    ASSERT_TRUE(was);
    bool company = was->at >= 1 && last_paragraph_with_attribution(loose, *was);
    if (company) {
      EXPECT_EQ(lines_of(kept), lines_of(loose));
      ++stayed;
    } else {
      EXPECT_NE(lines_of(kept), lines_of(loose));
      ++moved;
    }
  };
  for (auto [quote_words, first, last] : kQuoteEndings) {
    for (int before = first; before <= last; ++before) {
      SCOPED_TRACE(fmt::format("{} words, {} paragraphs before", quote_words, before));
      compare(quotation_book_html(before, quote_words), std::nullopt);
    }
  }
  // An attribution of three lines, centred and set flush left, in the middle of a page.
  const std::string by = "in her letters to the harbour master of the northern town, written over many years of "
                         "quiet work along the coast";
  for (const char* align : {"center", "left"}) {
    SCOPED_TRACE(align);
    compare(quotation_book_html(20, 14, by), align);
  }
  // A quotation is kept whole on its page (the quote rule), so its attribution is never left
  // alone by it.
  EXPECT_GE(stayed, 22);
  EXPECT_EQ(moved, 0);
}

// Polytonic Greek in the default design's body face, whose stack sets it in a face that has
// no composed letters for most of its accents: each accented letter is drawn as its base
// letter with a mark, the base letter's glyph also standing alone. Read back, every
// character comes in order.
TEST(BookPdf, PolytonicGreekReadsBackEveryCharacter) {
  const std::string greek =
      "\u1f18\u03bd \u1f00\u03c1\u03c7\u1fc7 \u1f26\u03bd \u1f41 \u03bb\u03cc\u03b3\u03bf\u03c2, \u03ba\u03b1\u1f76 "
      "\u1f41 \u03bb\u03cc\u03b3\u03bf\u03c2 \u1f26\u03bd \u03c0\u03c1\u1f78\u03c2 \u03c4\u1f78\u03bd \u03b8\u03b5\u03cc\u03bd, "
      "\u03ba\u03b1\u1f76 \u03b8\u03b5\u1f78\u03c2 \u1f26\u03bd \u1f41 \u03bb\u03cc\u03b3\u03bf\u03c2. \u03b9 \u03bf \u03b1";
  BookData b;
  b.title = "Test";
  ChapterData c;
  c.id = "c1";
  c.title = "One";
  c.content = "<p>Before.</p><p>" + greek + "</p><p>After.</p>";
  b.chapters.push_back(std::move(c));
  Exported e(std::move(b));
  ASSERT_EQ(e.error, "");
  EXPECT_NE(e.fonts().find("TeXGyreSchola"), std::string::npos) << e.fonts();
  // Words joined over the line ends, blanks set aside.
  auto joined = [](const std::string& s) {
    std::string out;
    for (char ch : s)
      if (ch != ' ' && ch != '\n') out += ch;
    return out;
  };
  std::string text = joined(e.text());
  std::size_t from = text.find("Before."), to = text.find("After.");
  ASSERT_NE(from, std::string::npos) << e.text();
  ASSERT_NE(to, std::string::npos) << e.text();
  from += std::string("Before.").size();
  EXPECT_EQ(text.substr(from, to - from), joined(greek)) << e.text();
}

// Characters that no face of the machine has print as the font's empty box: the export says
// which, once, and those that print are no part of it. Cuneiform and Old Hungarian are in no
// font here; Greek, Cyrillic and emoji are.
TEST(BookPdf, CharactersWithoutAFontAreAWarning) {
  struct Case {
    std::string html;
    std::string warning;  // empty: none
  };
  const Case cases[] = {
      {"<p>Greek αβγ, Cyrillic жёлка, a heart ❤ and 😀.</p>", ""},
      {"<p>The tablet read 𒀀𒀁 and 𒀀 again.</p>",
       "no font on this machine has the characters \"𒀀𒀁\": 3 of them are printed as empty boxes"},
      {"<p>One 𐲀 alone.</p>", "no font on this machine has the character \"𐲀\": it is printed as an empty box"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    Exported e(book_with("<p>Before.</p>" + c.html));
    ASSERT_EQ(e.error, "");
    std::vector<std::string> boxed;
    for (const std::string& w : e.warnings)
      if (w.starts_with("no font on this machine")) boxed.push_back(w);
    EXPECT_EQ(boxed, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
  }
}

// Every character of the titles, the running heads and the text prints, each in a face the
// export names: the chosen family, the stand-ins of its chain (EB Garamond Bold has neither the
// apostrophe nor Greek: Georgia's face sets them before any other), or a face of the machine
// that has it (Japanese). Only what no face has is an empty box.
TEST(BookPdf, EveryCharacterIsSetInAFaceTheExportNames) {
  const std::string japanese = "木漏れ日";
  const bool has_cjk = run("fc-list ':charset=6728' family").find_first_not_of(" \n") != std::string::npos;
  BookData b = book_with("<p>Before <em>αλήθεια тоска дом</em> and " + japanese + " and 𒀀.</p><p>After.</p>");
  b.title = "KETTLE’S ΘΆΛΑΣΣΑ";
  for (auto target : {"paragraph", "first_paragraph", "chapter_title", "running_header"})
    b.styles[target].typography.fontFamily = "Garamond";
  b.styles["chapter_title"].typography.fontWeight = "bold";
  // Georgia's face is also a list's own face: the drop cap's.
  b.styles["first_paragraph"].openingScene.dropCapFont = "Georgia";
  b.styles["running_header"].runningContent.leftPage = "%title%";
  b.styles["running_header"].runningContent.rightPage = "%title%";
  b.chapters[0].title = "KETTLE’S ΘΆΛΑΣΣΑ";
  b.chapters.push_back(b.chapters[0]);
  b.chapters[1].id = "c2";
  b.chapters[1].content = "";
  for (int i = 0; i < 60; ++i) b.chapters[1].content += "<p>Filler words to fill the pages of the book.</p>";
  Exported e(std::move(b));
  ASSERT_EQ(e.error, "");
  const std::string text = e.text();
  // The titles in the chapter heads and the running heads, the words in the text.
  for (const char* word : {"KETTLE’S", "ΘΆΛΑΣΣΑ"}) EXPECT_GE(count(text, word), 3u) << word << "\n" << text;
  EXPECT_NE(text.find("Before αλήθεια тоска дом and "), std::string::npos) << text;
  const std::string fonts = e.fonts();
  EXPECT_NE(fonts.find("EBGaramond12-Bold"), std::string::npos) << fonts;
  EXPECT_NE(fonts.find("TeXGyreSchola-Bold"), std::string::npos) << fonts;
  EXPECT_EQ(fonts.find("DejaVuSerif"), std::string::npos) << fonts;
  std::string named;
  for (const std::string& w : e.warnings) named += w + "\n";
  // The stand-in of the bold titles is named with what it sets.
  EXPECT_NE(named.find("are set in \"TeX Gyre Schola\""), std::string::npos) << named;
  for (const char* c : {"’", "Θ", "Σ"}) {
    std::size_t line = named.find("are set in \"TeX Gyre Schola\"");
    EXPECT_NE(named.rfind(c, line), std::string::npos) << c << "\n" << named;
  }
  if (has_cjk) {
    EXPECT_NE(text.find(japanese), std::string::npos) << text;
    EXPECT_NE(fonts.find("DroidSansFallback"), std::string::npos) << fonts;
    EXPECT_NE(named.find("the characters \"" + japanese + "\" are set in \"Droid Sans Fallback\""), std::string::npos)
        << named;
  }
  // Only the cuneiform sign is in no face.
  EXPECT_NE(named.find("no font on this machine has the character \"𒀀\": it is printed as an empty box"),
            std::string::npos)
      << named;
}

// ---- pictures placed in the text ----------------------------------------------------

// 40 × 20 pixels each.
constexpr std::string_view kPng =
    "iVBORw0KGgoAAAANSUhEUgAAACgAAAAUAQMAAADFiO34AAAABGdBTUEAALGPC/xhBQAAACBjSFJNAAB6JgAAgIQAAPoAAACA6AAAdTAAAOpgAAA6"
    "mAAAF3CculE8AAAABlBMVEX/AAD///9BHTQRAAAAAWJLR0QB/wIt3gAAAAd0SU1FB+oMERMcCk6c5tUAAAAMSURBVAjXY2AYGAAAAHgAAdrtolcA"
    "AAAldEVYdGRhdGU6Y3JlYXRlADIwMjYtMTItMTdUMTk6Mjg6MTArMDA6MDCIaiDGAAAAJXRFWHRkYXRlOm1vZGlmeQAyMDI2LTEyLTE3VDE5OjI4"
    "OjEwKzAwOjAw+TeYegAAAABJRU5ErkJggg==";
constexpr std::string_view kJpeg =
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDABALDA4MChAODQ4SERATGCgaGBYWGDEjJR0oOjM9PDkzODdASFxOQERXRTc4UG1RV19iZ2hnPk1xeXBk"
    "eFxlZ2P/2wBDARESEhgVGC8aGi9jQjhCY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2P/wAARCAAUACgD"
    "ASIAAhEBAxEB/8QAFQABAQAAAAAAAAAAAAAAAAAAAAb/xAAUEAEAAAAAAAAAAAAAAAAAAAAA/8QAFgEBAQEAAAAAAAAAAAAAAAAAAAQG/8QAFBEB"
    "AAAAAAAAAAAAAAAAAAAAAP/aAAwDAQACEQMRAD8AjQG8SgAAAAAAAAAP/9k=";
// 2000 × 100 pixels: wider than any text width at its natural size.
constexpr std::string_view kWidePng =
    "iVBORw0KGgoAAAANSUhEUgAAB9AAAABkAQMAAADkCjnXAAAABGdBTUEAALGPC/xhBQAAACBjSFJNAAB6JgAAgIQAAPoAAACA6AAAdTAAAOpgAAA6"
    "mAAAF3CculE8AAAABlBMVEUAgAD///8UPy9PAAAAAWJLR0QB/wIt3gAAAAd0SU1FB+oMERMcCk6c5tUAAAAvSURBVHja7cExAQAAAMKg9U9tCU+g"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAeBliDAAB0InLJwAAACV0RVh0ZGF0ZTpjcmVhdGUAMjAyNi0xMi0xN1QxOToyODoxMCswMDowMIhqIMYA"
    "AAAldEVYdGRhdGU6bW9kaWZ5ADIwMjYtMTItMTdUMTk6Mjg6MTArMDA6MDD5N5h6AAAAAElFTkSuQmCC";
constexpr std::string_view kSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\"><rect width=\"40\" height=\"20\" "
    "fill=\"#336699\"/></svg>";

void write_file(const fs::path& p, std::string_view data) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary).write(data.data(), std::streamsize(data.size()));
}
void write_base64(const fs::path& p, std::string_view b64) {
  auto bytes = decode_base64_strict(b64).value();
  write_file(p, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A project folder with its pictures, a file outside it, and the book made of it.
struct Project {
  fs::path base = fs::temp_directory_path() / ("content-images-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
  fs::path root = base / "My Novel";
  fs::path pdf = base / "book.pdf";
  static inline int serial = 0;

  Project() {
    write_base64(root / "assets/red.png", kPng);
    write_base64(root / "assets/blue photo.jpg", kJpeg);
    write_base64(root / "assets/wide.png", kWidePng);
    write_file(root / "assets/shape.svg", kSvg);
    write_file(root / "assets/notes.txt", "not a picture");
    write_base64(base / "outside.png", kPng);
    fs::create_symlink(base / "outside.png", root / "assets/link.png");
  }
  ~Project() { fs::remove_all(base); }

  std::expected<GenerateReport, std::string> export_scene(std::string content) {
    BookData b;
    b.title = "Test";
    b.projectPath = root.string();
    ChapterData c;
    c.id = "c1";
    c.title = "One";
    c.content = std::move(content);
    b.chapters.push_back(std::move(c));
    return generate_pdf(std::move(b), pdf.string());
  }
  std::string text() const { return run("pdftotext -raw " + pdf.string() + " -"); }
  // The lines of `pdfimages -list` after its two header lines.
  std::vector<std::string> images() const {
    std::vector<std::string> rows;
    std::istringstream in(run("pdfimages -list " + pdf.string()));
    int n = 0;
    for (std::string line; std::getline(in, line);)
      if (++n > 2 && !line.empty()) rows.push_back(line);
    return rows;
  }
  std::string objects() const {
    fs::path plain = base / "plain.pdf";
    run("qpdf --qdf --object-streams=disable " + pdf.string() + " " + plain.string());
    return run("cat '" + plain.string() + "'");
  }
};

// The warnings about pictures (the default design names fonts that may be missing here).
std::vector<std::string> image_warnings(const GenerateReport& r) {
  std::vector<std::string> out;
  for (const auto& w : r.warnings)
    if (w.starts_with("image ")) out.push_back(w);
  return out;
}

std::string asset_address(const fs::path& p) {
  std::string out = "asset://localhost";
  for (char c : p.string()) {
    if (c == ' ') out += "%20";
    else out += c;
  }
  return out;
}

// Text before and after the picture, in order, with nothing of the picture's markup.
void expect_text_around(const std::string& text) {
  auto before = text.find("Before the picture.");
  auto after = text.find("After the picture.");
  ASSERT_NE(before, std::string::npos) << text;
  ASSERT_NE(after, std::string::npos) << text;
  EXPECT_LT(before, after);
  EXPECT_EQ(text.find("content"), std::string::npos) << text;
}

TEST(ContentImages, ProjectPicturesArePrintedWithTheirAltText) {
  struct Case {
    const char* name;
    std::string src;  // relative to the project, or an asset address when it starts with "/"
    bool raster;
  };
  const Case cases[] = {
      {"png", "assets/red.png", true},
      {"jpeg", "/assets/blue photo.jpg", true},
      {"svg", "assets/shape.svg", false},
      {"data address", "data:image/png;base64," + std::string(kPng), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    std::string src = c.src.starts_with("/") ? asset_address(p.root / c.src.substr(1)) : c.src;
    auto r = p.export_scene("<p>Before the picture.</p><p><img src=\"" + src +
                            "\" alt=\"A lighthouse &amp; its keeper\"></p><p>After the picture.</p>");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(image_warnings(*r), std::vector<std::string>{});
    expect_text_around(p.text());
    EXPECT_EQ(p.images().size(), c.raster ? 1u : 0u);
    std::string objects = p.objects();
    EXPECT_NE(objects.find("/Alt (A lighthouse & its keeper)"), std::string::npos);
  }
}

// A picture is never set larger than its pixels at 72 per inch, and a wide one is scaled
// down to the text width.
TEST(ContentImages, PicturesFitTheTextWidthWithoutGrowing) {
  Project p;
  auto r = p.export_scene("<p>Before the picture.</p><img src=\"assets/red.png\" alt=\"small\">"
                          "<img src=\"assets/wide.png\" alt=\"wide\"><p>After the picture.</p>");
  ASSERT_TRUE(r) << r.error();
  auto rows = p.images();
  ASSERT_EQ(rows.size(), 2u);
  auto ppi = [](const std::string& row) {
    std::istringstream in(row);
    std::vector<std::string> cols;
    for (std::string col; in >> col;) cols.push_back(col);
    return std::stod(cols.at(12));  // x-ppi
  };
  EXPECT_NEAR(ppi(rows[0]), 72, 1);
  // The 2000-pixel picture fits a text width well under 7 inches.
  EXPECT_GT(ppi(rows[1]), 2000.0 / 7);
}

TEST(ContentImages, UnreadablePicturesAreLeftOutWithOneWarning) {
  struct Case {
    const char* name;
    std::string src;
    std::string warning;
  };
  const Case cases[] = {
      {"missing", "assets/gone.png", "image \"assets/gone.png\" is left out: not found"},
      {"outside", "assets/../../outside.png", ""},
      {"outside asset", "/../outside.png", ""},
      {"symlink outside", "assets/link.png", "image \"assets/link.png\" is left out: outside the project folder"},
      {"not an image", "assets/notes.txt",
       "image \"assets/notes.txt\" is left out: not a supported image (PNG, JPEG, GIF, WebP or SVG)"},
      {"folder", "assets", "image \"assets\" is left out: not a file"},
      {"network", "https://example.org/a.png", "image \"https://example.org/a.png\" is left out: not a file of the project"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Project p;
    std::string src = c.src.starts_with("/") ? asset_address(p.root.string() + c.src) : c.src;
    std::string warning =
        c.warning.empty() ? "image \"" + (p.base / "outside.png").string() + "\" is left out: outside the project folder"
                          : c.warning;
    // Twice in the text: still one warning.
    auto r = p.export_scene("<p>Before the picture.</p><p><img src=\"" + src + "\" alt=\"x\"></p>"
                            "<p>After the picture.<img src=\"" + src + "\"></p>");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(image_warnings(*r), std::vector<std::string>{warning});
    expect_text_around(p.text());
    EXPECT_EQ(p.images().size(), 0u);
  }
}

// A picture inside the opening paragraph, under the drop cap and the small capitals.
TEST(ContentImages, PictureInTheOpeningParagraphKeepsItsWords) {
  Project p;
  BookData b = book_with("<p><img src=\"assets/red.png\" alt=\"red\">Before the picture. <em>Still</em> "
                         "<img src=\"assets/red.png\" alt=\"red\">here.</p><p>After the picture.</p>");
  b.projectPath = p.root.string();
  auto r = generate_pdf(std::move(b), p.pdf.string());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(image_warnings(*r), std::vector<std::string>{});
  EXPECT_EQ(p.images().size(), 2u);
  EXPECT_NE(letters(p.text()).find("beforethepicturestillhereafterthepicture"), std::string::npos) << p.text();
}

TEST(ContentImages, NoProjectFolderLeavesPicturesOut) {
  auto r = read_content_image(std::nullopt, "assets/red.png");
  EXPECT_EQ(r.shown, "assets/red.png");
  EXPECT_EQ(r.bytes.error(), "no project folder is open");
}

}  // namespace
// A chapter's own ornaments take the place of the book's for its title and its scene breaks,
// and for no other chapter.
TEST(BookPdf, ChapterOrnamentsOfItsOwn) {
  BookData b;
  b.title = "Test";
  b.ornamentLibrary["sect"] = OrnamentData{"unicode", "\u00a7", "\u00a7", 1.0, std::nullopt, std::nullopt};
  b.ornamentLibrary["pilcrow"] = OrnamentData{"unicode", "\u00b6", "\u00b6", 1.0, std::nullopt, std::nullopt};
  b.ornamentLibrary["stars"] = OrnamentData{"textPattern", "* * *", "* * *", 1.0, std::nullopt, std::nullopt};
  b.styles["scene_break"].ornamentation.ornament = "stars";
  for (const char* id : {"c1", "c2", "c3"}) {
    ChapterData c;
    c.id = id;
    c.title = std::string("Chapter ") + id;
    c.content = "<p>First scene of " + std::string(id) + ".</p><hr><p>Second scene of " + id + ".</p>";
    b.chapters.push_back(std::move(c));
  }
  auto own = read_chapter_data(Json::parse(R"({"id": "c2", "title": "Chapter c2", "content": "<p>First scene of c2.</p><hr><p>Second scene of c2.</p>",
    "ornamentOverrides": {"chapter_title": {"ornamentAbove": "sect", "ornamentSizeAbove": 1.5}, "scene_break": {"ornament": "pilcrow"}}})"));
  ASSERT_TRUE(own) << own.error();
  b.chapters[1] = *own;
  {
    // The chapter's own rule turns pages as the book's does: facing pages, its text on the
    // next right-hand page.
    BookData facing = b;
    facing.facingPages = true;
    facing.chapters[1].headingTitlePage = "recto";
    Exported f(std::move(facing));
    ASSERT_EQ(f.error, "");
    std::string t = f.text();
    EXPECT_LT(t.find("\u00a7"), t.find("Chapter c2")) << t;
    EXPECT_LT(t.find("Chapter c2"), t.find("First scene of c2")) << t;
  }
  Exported e(std::move(b));
  ASSERT_EQ(e.error, "");
  std::string text = e.text();
  // The text between a chapter's two scenes: its scene break.
  auto between = [&](const std::string& id) {
    std::size_t from = text.find("First scene of " + id), to = text.find("Second scene of " + id);
    return from == std::string::npos || to == std::string::npos || to < from ? std::string("?") : text.substr(from, to - from);
  };
  EXPECT_EQ(count(text, "\u00a7"), 1u) << text;
  EXPECT_EQ(count(text, "\u00b6"), 1u) << text;
  EXPECT_NE(between("c2").find("\u00b6"), std::string::npos) << text;
  EXPECT_EQ(between("c2").find("* * *"), std::string::npos) << text;
  for (const char* id : {"c1", "c3"}) EXPECT_NE(between(id).find("* * *"), std::string::npos) << id << "\n" << text;
  // The section sign stands above the second chapter's title, on its page.
  for (int page = 1; page <= e.pages(); ++page) {
    std::string t = e.text(page);
    if (t.find("\u00a7") != std::string::npos) EXPECT_NE(t.find("Chapter c2"), std::string::npos) << t;
  }
}

// A chapter with a title ornament of its own sets its text as every other chapter does: the
// line after a sub-heading and the line after the title stand where they would without it.
TEST(BookPdf, ChapterOrnamentsOfItsOwnLeaveTheTextInPlace) {
  auto make_book = [](bool own) {
    BookData b;
    b.title = "Test";
    b.ornamentLibrary["sect"] = OrnamentData{"unicode", "\u00a7", "\u00a7", 1.0, std::nullopt, std::nullopt};
    b.styles["chapter_title"].ornamentation.ornamentBelow = "sect";
    ChapterData c;
    c.id = "c1";
    c.title = "One";
    c.content = "<p>Opening words of the chapter.</p><h2>A Sub Heading</h2><p>Words after the sub heading.</p>";
    if (own) {
      c.titleOrnaments.emplace();
      c.titleOrnaments->ornamentBelow = "sect";
    }
    b.chapters.push_back(std::move(c));
    return b;
  };
  Exported bookwide(make_book(false)), own(make_book(true));
  ASSERT_EQ(bookwide.error, "");
  ASSERT_EQ(own.error, "");
  auto line_of = [](const Exported& e, const std::string& start) {
    for (int page = 1; page <= e.pages(); ++page)
      for (const PageLine& l : page_lines(e.pdf, page))
        if (l.text.starts_with(start)) return std::pair<int, double>(page, l.bottom);
    return std::pair<int, double>(0, 0);
  };
  for (const char* start : {"Opening", "A Sub Heading", "Words after"}) {
    SCOPED_TRACE(start);
    auto a = line_of(bookwide, start), b = line_of(own, start);
    EXPECT_NE(a.first, 0);
    EXPECT_EQ(a.first, b.first);
    EXPECT_NEAR(a.second, b.second, 0.01);
  }
}

}  // namespace proselane::pdf

namespace proselane::pdf {
namespace {

// "Capitalize" gives each word of a title, a subtitle, a section heading and a scene header's
// line a capital, as the previews' style sheet does; the running head keeps the title as typed.
TEST(BookPdf, CapitalizeGivesEachWordItsCapital) {
  BookData b;
  b.title = "Test";
  b.styles["paragraph"].typography.fontFamily = "EB Garamond";
  b.styles["running_header"].runningContent.leftPage = "%chapter_title%";
  b.styles["running_header"].runningContent.rightPage = "%chapter_title%";
  for (const char* target : {"chapter_title", "chapter_subtitle", "scene_header_title", "foreword"})
    b.styles[target].typography.textTransform = "capitalize";
  b.frontMatter = {{"the long foreword", "<p>Some words.</p>", "foreword"}};
  ChapterData c;
  c.id = "c1";
  c.title = "'tis the dog's élan";
  c.subtitle = "a tale of two-towns, 3rd part";
  c.content = "<p>Opening words.</p><div class=\"scene-header\"><p class=\"scene-header-title\">night <em>falls</em> "
              "o'er 'ñu</p></div>" +
              numbered_paragraphs(40);
  b.chapters.push_back(std::move(c));
  Exported e(std::move(b));
  ASSERT_EQ(e.error, "");
  const std::string text = e.text();
  for (const char* shown : {"\u2018Tis The Dog\u2019s \u00C9lan", "A Tale Of Two-Towns, 3rd Part", "Night Falls O\u2019er \u2018\u00D1u",
                            "The Long Foreword"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << "\n" << text.substr(0, 600);
  EXPECT_NE(text.find("\u2018tis the dog\u2019s \u00E9lan"), std::string::npos) << "the running head";
}

}  // namespace
}  // namespace proselane::pdf
