// Regular expressions of grammar files, on Oniguruma (Ruby syntax, UTF-8), as the
// sublime-syntax format expects them (look-behind, back references, possessive forms).
#pragma once
#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace setmark::hl {

// Byte ranges of a match: group 0 is the whole match; an unmatched group is (-1, -1).
struct Captures {
  std::vector<std::pair<int, int>> groups;
  int start() const { return groups.empty() ? -1 : groups[0].first; }
  int end() const { return groups.empty() ? -1 : groups[0].second; }
};

class Regex {
 public:
  // The compiled pattern, or the compiler's message.
  static std::expected<Regex, std::string> compile(std::string_view pattern);

  // Searches `text` from byte `start` on; fills `out` on a match. A search that the
  // engine gives up on (its retry limit) counts as no match and sets `failed`.
  bool search(std::string_view text, std::size_t start, Captures& out, bool* failed = nullptr) const;
  const std::string& pattern() const;

 private:
  struct Impl;
  std::shared_ptr<const Impl> impl_;
};

}  // namespace setmark::hl
