// Liang's pattern hyphenation over the embedded patterns, with the minimum letter counts
// before and after a break of each language.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

namespace setmark {

// Whether patterns exist for a two-letter language code.
bool hyphenation_supported(std::string_view lang);
// The break points of a word as counts of characters before each break, ascending, within
// the language's minima; empty for an unsupported language.
std::vector<std::size_t> hyphenate_word(std::string_view lang, std::u32string_view word);
// The fewest characters a word of the language needs to have a break point at all.
std::size_t hyphenation_shortest_word(std::string_view lang);

}  // namespace setmark
