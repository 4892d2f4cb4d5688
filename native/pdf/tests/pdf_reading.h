// Test helpers for reading books back from their PDF with command-line readers.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace proselane::pdf::testing {

// The standard output of a shell command.
inline std::string run(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// `inner` inside `depth` marks, taken in turn from `tags` (opening and closing tag pairs).
inline std::string nested(std::size_t depth, const std::vector<std::pair<std::string, std::string>>& tags,
                          const std::string& inner) {
  std::string open, close;
  for (std::size_t i = 0; i < depth; ++i) {
    const auto& [o, c] = tags[i % tags.size()];
    open += o;
    close = c + close;
  }
  return open + inner + close;
}

// Letters and digits only, lower-cased: what is left of a text when layout, small capitals
// and punctuation are set aside.
inline std::string letters(std::string_view s) {
  std::string out;
  for (char c : s)
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
    else if (c >= 'A' && c <= 'Z') out += char(c - 'A' + 'a');
  return out;
}

inline std::size_t count(std::string_view hay, std::string_view needle) {
  std::size_t n = 0;
  for (std::size_t p = hay.find(needle); !needle.empty() && p != std::string_view::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

}  // namespace proselane::pdf::testing
