// The conservation check of the book road: a book object through generate_pdf, the PDF
// read back with pdftotext, and every character of the manuscript looked for in order.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/book_data.h"
#include "pdf/fuzz/book_gen.h"

namespace proselane::pdf::fuzz {

// The kinds of finding.
inline constexpr std::string_view kLost = "lost";                    // a character of the source is not printed
inline constexpr std::string_view kOrder = "out-of-order";           // printed, but elsewhere
inline constexpr std::string_view kAdded = "added";                  // printed without being in the source
inline constexpr std::string_view kOverlap = "overlap";              // words drawn over other words
inline constexpr std::string_view kCase = "case";                    // letters in a case the design does not ask for
inline constexpr std::string_view kCompileError = "compile-error";   // generate_pdf answered an error
inline constexpr std::string_view kCrash = "crash";                  // the check's process died
inline constexpr std::string_view kTimeout = "timeout";              // over the time limit
inline constexpr std::string_view kToolMissing = "tool-missing";     // pdftotext is not installed

struct Finding {
  std::string kind;
  std::string detail;
};

// What a finding is about, without the places and numbers that shrinking changes: two
// findings with the same signature are taken for one fault.
std::string finding_signature(const Finding& f);

struct BookCheck {
  std::vector<Finding> findings;
  std::size_t characters = 0;  // characters of the source looked for
  std::size_t pages = 0;
};

// ---- what must be printed ------------------------------------------------------------

// The characters a reader sees in rich text (SceneHtml): tags left out, references decoded,
// a paragraph, line break, scene break or quote boundary as a line break.
std::string visible_html_text(std::string_view html);
// The same, a piece for each paragraph and for the text between them; a piece may change case
// when it is a scene header's line or, with `lead_ins`, the opening paragraph of the text or
// of a scene.
struct RichPiece {
  std::string text;
  bool case_free = false;
};
std::vector<RichPiece> visible_html_pieces(std::string_view html, bool lead_ins);

// One piece of the book that must be printed, in reading order.
struct Expected {
  std::string text;
  std::string where;        // for the report: "chapter 2 heading", "front matter \"Preface\"", ...
  int chapter_heading = -1; // the index of the chapter whose running title this piece sets
  bool case_free = true;    // the design may set it in another case (titles, labels, lead-ins)
};
std::vector<Expected> expected_pieces(const BookData& book);

// What a running-head template prints for a title, an author, a chapter title and a page.
std::string expected_running_text(std::string_view templ, std::string_view title, std::string_view author,
                                  std::string_view chapter_title, std::size_t page);

// ---- what is printed -----------------------------------------------------------------

struct PrintedLine {
  std::string text;  // the words, a space where pdftotext's boxes leave a gap
  double y = 0;      // the line's middle, from the page's top
};
struct PrintedBox {
  std::string text;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
struct PrintedPage {
  double width = 0, height = 0;
  std::vector<PrintedLine> lines;
  std::vector<PrintedBox> words;
};
// The pages of pdftotext -bbox-layout's output; nothing when it cannot run.
std::optional<std::vector<PrintedPage>> read_pdf_pages(const std::string& pdf_path, std::string* error);
std::vector<PrintedPage> parse_bbox_layout(std::string_view xhtml);

// The comparison of the printed pages with the book.
BookCheck compare_printed(const BookData& book, const std::vector<PrintedPage>& pages);

// ---- the whole road ------------------------------------------------------------------

// Reads the record from JSON as the command does, typesets it into a temporary folder,
// reads the PDF back and compares. Never throws.
BookCheck check_book(const Json& book);

// The engine and the system fonts, loaded once before any check forks.
void prepare_book_check();
// Whether pdftotext can be run.
bool pdftotext_available();

}  // namespace proselane::pdf::fuzz
