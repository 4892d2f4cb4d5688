// Break opportunities: UAX #14 through ICU with the mandatory and glue classes, links
// split between character classes, and hyphenation points inside words.
#pragma once
#include <utility>
#include <vector>

#include "layout/inline/paragraph.hpp"

namespace setmark {

struct Breakpoint {
  std::size_t end = 0;
  BreakKind kind;
};

// Every opportunity in text order; the last is the mandatory one at the end of the text.
std::vector<Breakpoint> walk_breakpoints(const PreparedParagraph& p);

// The longest prefix of `text` that can be an automatic link.
std::size_t link_prefix_length(std::string_view text);

}  // namespace setmark
