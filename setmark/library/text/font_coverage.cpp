/*
 * Stores a set of code points as gap and run lengths in turn, counted from code point 0, and tests
 * membership by walking them.
 */
#include "library/text/font_coverage.hpp"

#include <algorithm>

namespace setmark {

CoverageRuns coverage_from_codepoints(std::vector<std::uint32_t> codepoints) {
  std::sort(codepoints.begin(), codepoints.end());
  codepoints.erase(std::unique(codepoints.begin(), codepoints.end()), codepoints.end());
  CoverageRuns out;
  std::uint64_t next = 0;
  for (std::uint32_t c : codepoints) {
    // The empty test makes a set starting at 0 open with a gap of 0, so runs keep odd indexes; 65,
    // 66, 68 give {65, 2, 1, 1}.
    if (c == next && !out.runs.empty()) {
      ++out.runs.back();
    } else {
      out.runs.push_back(std::uint32_t(c - next));
      out.runs.push_back(1);
    }
    next = std::uint64_t(c) + 1;
  }
  return out;
}

bool coverage_contains(const CoverageRuns& coverage, std::uint32_t c) {
  std::uint64_t start = 0;
  for (std::size_t i = 0; i < coverage.runs.size(); ++i) {
    std::uint64_t end = start + coverage.runs[i];
    if (i % 2 == 1 && c >= start && c < end) return true;
    if (c < end) return false;
    start = end;
  }
  return false;
}

}  // namespace setmark
