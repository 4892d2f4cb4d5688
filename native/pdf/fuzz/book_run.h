// Checks of books in child processes (a crash or a hang is a finding, not the end of a run)
// and the shrinking of a book to the smallest one that keeps a finding.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "pdf/fuzz/book_check.h"

namespace proselane::pdf::fuzz {

struct Verdict {
  std::vector<Finding> findings;
  std::size_t characters = 0, pages = 0;
  double seconds = 0;
};

// Checks the book in a child process; a limit of 0 seconds is none.
Verdict check_in_child(const Json& book, unsigned time_limit);
// Checks the books side by side, `jobs` at once; the verdicts in the books' order.
std::vector<Verdict> check_all_in_children(const std::vector<Json>& books, unsigned time_limit, int jobs);


// One way to make a book a little smaller; applied to the book it was found in.
using BookEdit = std::function<Json(const Json&)>;
// The ways, the largest first: parts, chapters, sections and styles left out, rich text cut
// by elements, marks, words and characters, texts by words and characters.
std::vector<BookEdit> smaller_books(const Json& book);

// The smallest book found, within the time given, for which `keeps` still holds.
Json shrink_book(Json book, const std::function<bool(const Verdict&)>& keeps, unsigned time_limit, int jobs,
                 std::chrono::seconds budget);

// A case file: the book with what it is kept for. `open` lists the kinds of finding it still
// shows (empty once its fault is mended).
struct CaseFile {
  Json book;
  std::vector<std::string> open;
  std::string note;
};
std::optional<CaseFile> read_case_file(const std::string& path, std::string* error);
std::string write_case_file(const CaseFile& c);

}  // namespace proselane::pdf::fuzz
