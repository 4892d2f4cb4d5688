// The characters a font face covers, as alternating gaps and runs of code points.
#pragma once
#include <cstdint>
#include <vector>

namespace setmark {

// Pairs of (gap since the end of the previous run, length of the run).
struct CoverageRuns {
  std::vector<std::uint32_t> runs;
  friend bool operator==(const CoverageRuns&, const CoverageRuns&) = default;
};

// Any order, repeats allowed.
CoverageRuns coverage_from_codepoints(std::vector<std::uint32_t> codepoints);
bool coverage_contains(const CoverageRuns& coverage, std::uint32_t c);

}  // namespace setmark
