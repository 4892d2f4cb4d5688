// UTF-8 checks for names and file contents read from disk.
#pragma once

#include <string>
#include <string_view>

namespace proselane::bundle {

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each maximal invalid subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace proselane::bundle
