// UTF-8 for text that leaves the native side as JSON: names and contents read from disk,
// decoded request paths, answers of dialogs. Built on the engine's decoder.
#pragma once

#include <string>
#include <string_view>

namespace proselane::text {

// Whether every byte belongs to a well-formed sequence.
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each maximal invalid subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace proselane::text
