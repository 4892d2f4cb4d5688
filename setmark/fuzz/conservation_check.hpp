// The content-conservation check of one document: compiled in this process with the
// system's fonts, its laid-out pages read back as positioned text, and what must hold:
// every token printed once (copies by design aside), in source order within its group, placed
// elements on the page of their place, nothing drawn over text or off the page, no internal
// error, no footnote before its reference.
#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/budget.hpp"
#include "fuzz/doc_gen.hpp"
#include "realize/compile.hpp"

namespace setmark::fuzz {

// Builds the standard library and reads the system's fonts, which every later check
// shares (a forking driver calls it before the first fork).
void prepare_conservation_check();

// Compiles one markup file ("/main.smk") with layout.
CompileResult compile_markup(std::string_view markup, const CompileSettings& settings = {});

// A run of text as laid out: its characters, page (from 0) and box in points, y down.
struct PlacedText {
  std::string text;
  std::size_t page = 0;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // from the baseline: one em up, a fifth down
  double size = 0;
  bool math = false;  // set in a face with math tables: a piece of an equation
  Span span = Span::detached();  // the first glyph's
};
struct PageBox {
  double width = 0, height = 0;
};

// Every text run of the document's pages, in the order the frames hold them.
std::vector<PlacedText> document_text(const LaidOutDocument& doc, std::vector<PageBox>* pages = nullptr);
// The runs' texts joined by single spaces, runs on one line and touching joined without.
std::string document_plain_text(const LaidOutDocument& doc);

// The kinds of finding, as a failing run names them.
inline constexpr std::string_view kFaultLost = "lost";
inline constexpr std::string_view kFaultOrder = "order";
inline constexpr std::string_view kFaultOverlap = "overlap";
inline constexpr std::string_view kFaultOffPage = "off-page";
// Off the page where the compile warned that content overflows (content that cannot fit at
// all, said so): listed, never a failure.
inline constexpr std::string_view kFaultOffPageWarned = "off-page-warned";
// Text drawn over text where the compile warned that content overflows: listed, never a
// failure.
inline constexpr std::string_view kFaultOverlapWarned = "overlap-warned";
// An equation's piece reaching into a neighbouring line: inline equations may reach beyond
// their line by up to 0.7 times the leading instead of growing it. Listed, never a failure.
inline constexpr std::string_view kFaultOverlapReach = "overlap-equation-reach";
// The kinds listed without failing the run.
inline bool expected_kind(std::string_view kind) {
  return kind == kFaultOffPageWarned || kind == kFaultOverlapWarned || kind == kFaultOverlapReach;
}
inline constexpr std::string_view kFaultInternal = "internal";
inline constexpr std::string_view kFaultError = "error";
inline constexpr std::string_view kFaultFootnote = "footnote-before-reference";
// A token printed more than once that is printed once by design (headings and table headers
// and footers are copied).
inline constexpr std::string_view kFaultDuplicate = "duplicate";
// A placed element's first token on a page before that of the token before it or after that
// of the token after it.
inline constexpr std::string_view kFaultPlacedPage = "placed-on-wrong-page";
inline constexpr std::string_view kFaultTimeout = "timeout";
inline constexpr std::string_view kFaultMemory = "memory";
inline constexpr std::string_view kFaultCrash = "crash";

struct Fault {
  std::string kind;
  std::string detail;
};

struct CheckSettings {
  // Read the text from `pdftotext` of the exported PDF instead of the laid-out pages
  // (presence, order and footnote pages; no boxes, so no overlap or page-edge check).
  bool pdftotext = false;
};

struct CheckOutcome {
  std::vector<Fault> faults;
  std::size_t pages = 0;
  std::vector<std::string> warnings;
  // The compile alone, before the checks: wall and processor time, this process's peak
  // resident memory when it ended.
  double compile_seconds = 0, compile_cpu_seconds = 0;
  std::size_t compile_peak_mb = 0;
};

// Compiles and checks the document. Never throws.
CheckOutcome check_document(const WrittenDocument& doc, const CheckSettings& settings = {});

// The checks over text already read: the tokens found, in reading order, with their pages.
struct FoundToken {
  std::string text;
  std::size_t page = 0;
};
std::vector<Fault> check_tokens(const WrittenDocument& doc, const std::vector<FoundToken>& found);
// Pairs of runs whose boxes overlap, and runs beyond the page's edges. Runs holding one of
// the `drawn_over` tokens (placed elements, set where the author puts them: over what flows
// there, past the page's edges) are not checked.
// A run for which `warned` holds (given whether it is off its page) is one the compile
// warned of: its findings are the -warned kinds.
std::vector<Fault> check_placement(const std::vector<PlacedText>& runs, const std::vector<PageBox>& pages,
                                   const std::set<std::string>& drawn_over = {},
                                   const std::function<bool(const PlacedText&, bool off_page)>& warned = {});
// Whether a run's box leaves its page by more than a point.
bool off_page(const PlacedText& r, const PageBox& p);
// The engine's warning that text lies outside the page (once a page, at its first lost glyph).
inline constexpr std::string_view kTextOffPageWarning = "text lies outside the page and is not printed";

// The tokens (w + five digits) of a text, in order.
std::vector<std::string> tokens_in(std::string_view text);

// A document written by hand, with its tokens read from the markup: each footnote, float
// (`place` with `float: true`, a `figure` with a placement), placed element (`place`
// without), cell over several rows and cell of a table of several columns ordered as a
// group of its own; headings' and table headers' and footers' tokens copied; each
// footnote's anchor (the token right before `#footnote`) and each placed element's
// neighbours.
WrittenDocument document_from_markup(std::string markup);

}  // namespace setmark::fuzz
