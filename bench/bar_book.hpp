// The bar book: the shared manuscript as plain markup on a 5.5 x 8.5 in page in EB Garamond
// 11 pt, justified, with chapter headings (labelled), scene breaks and small capitals
// opening each chapter and scene; cut at a paragraph end to at most `limit` bytes.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

inline std::string bar_book_markup(const char* corpus_path, std::size_t limit) {
  std::ifstream in(corpus_path);
  if (!in) {
    std::fprintf(stderr, "missing %s\n", corpus_path);
    std::exit(2);
  }
  std::string out =
      "#set page(width: 5.5in, height: 8.5in, margin: (x: 0.75in, y: 1in))\n"
      "#set text(font: \"EB Garamond\", size: 11pt, lang: \"en\")\n"
      "#set par(justify: true, first-line-indent: 1.2em, leading: 0.65em)\n"
      "#show heading.where(level: 1): it => [#pagebreak(weak: true) #align(center)[#it.body]]\n"
      "#let scene-break() = align(center)[#sym.ast #sym.ast #sym.ast]\n\n";
  std::string line;
  int chapter = 0;
  bool first_paragraph = false;
  while (std::getline(in, line) && out.size() < limit) {
    if (line.rfind("# ", 0) == 0) {
      ++chapter;
      out += "= " + line.substr(2) + " <chapter-" + std::to_string(chapter) + ">\n";
      first_paragraph = true;
      continue;
    }
    if (line == "* * *") {
      out += "#scene-break()\n";
      first_paragraph = true;
      continue;
    }
    for (char& c : line)
      if (c == '*') c = '_';
    if (first_paragraph && !line.empty()) {
      std::size_t space = line.find(' ');
      out += "#smallcaps[" + line.substr(0, space) + "]" + (space == std::string::npos ? "" : line.substr(space));
      first_paragraph = false;
    } else {
      out += line;
    }
    out += '\n';
  }
  if (out.size() > limit) {
    std::size_t cut = out.rfind("\n\n", limit);
    out.resize(cut == std::string::npos ? limit : cut + 1);
  }
  return out;
}
