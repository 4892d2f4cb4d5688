// Break opportunities: UAX #14 through ICU with the mandatory and glue classes, links
// split between character classes, and hyphenation points inside words.
#pragma once
#include <cstdint>
#include <string_view>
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

// ICU's boundaries of `text` as byte offsets, from 0 to its end: UAX #14 line breaks (with
// the rules for Chinese and Japanese in `LineCj`) or UAX #29 word boundaries.
enum class Segmenter : std::uint8_t { Line, LineCj, Word };
std::vector<std::size_t> segment_boundaries(std::string_view text, Segmenter which);

// The longest prefix of `text` that can be an automatic link.
std::size_t link_prefix_length(std::string_view text);

}  // namespace setmark
