// What a document's compile may cost for its length: seconds per 100 pages and megabytes
// of peak memory per 1,000 pages, with floors (a document of few pages gets the time of 100
// pages and the memory of 1,000).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include <fmt/format.h>

namespace setmark::fuzz {

struct Budget {
  double seconds_per_100_pages = 2;
  double mb_per_1000_pages = 300;
};

// What one compile took: wall time, processor time of all its threads, peak resident memory.
struct CompileCost {
  std::size_t pages = 0;
  double seconds = 0;
  double cpu_seconds = 0;
  std::size_t peak_mb = 0;
};

inline double allowed_seconds(const Budget& b, std::size_t pages) {
  return b.seconds_per_100_pages * double(std::max<std::size_t>(pages, 100)) / 100;
}
inline double allowed_mb(const Budget& b, std::size_t pages) {
  return b.mb_per_1000_pages * double(std::max<std::size_t>(pages, 1000)) / 1000;
}

// The larger of time over allowed time and memory over allowed memory: above 1, over budget.
inline double budget_share(const Budget& b, const CompileCost& c) {
  return std::max(c.seconds / allowed_seconds(b, c.pages), double(c.peak_mb) / allowed_mb(b, c.pages));
}
inline bool over_budget(const Budget& b, const CompileCost& c) { return budget_share(b, c) > 1; }

// "12 pages, 3.10 s of 2.00 (4.20 s CPU), 250 MB of 300": what was over is marked with "!".
inline std::string describe_cost(const Budget& b, const CompileCost& c) {
  double s = allowed_seconds(b, c.pages), mb = allowed_mb(b, c.pages);
  return fmt::format("{} pages, {:.2f} s{} of {:.2f} ({:.2f} s CPU), {} MB{} of {:.0f}", c.pages, c.seconds,
                     c.seconds > s ? "!" : "", s, c.cpu_seconds, c.peak_mb, double(c.peak_mb) > mb ? "!" : "", mb);
}

}  // namespace setmark::fuzz
