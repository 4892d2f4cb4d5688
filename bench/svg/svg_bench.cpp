// Converting every generated ornament SVG: parsing to the drawing tree, and the drawing
// to frame items. The figure "per_file" is the time of one file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "layout/svg/svg.hpp"

namespace {

// Reads every SVG whole into memory on the first call and returns the same list afterwards.
// Callers fetch it before their timed loop, so disk reads stay out of the measured time.
const std::vector<std::string>& ornaments() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> out;
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::directory_iterator(SETMARK_BENCH_ORNAMENTS))
      if (e.path().extension() == ".svg") paths.push_back(e.path());
    // Directory iteration has no specified order; sorting makes each run visit the files in the
    // same sequence.
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
      std::ifstream in(p, std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      out.push_back(s.str());
    }
    return out;
  }();
  return files;
}

void report(benchmark::State& state, std::size_t files) {
  state.counters["files"] = double(files);
  // The rate is files times iterations over time, then inverted to seconds per file: 100 files
  // over 50 iterations in 2 s is 2500 files/s, shown as 0.4 ms.
  state.counters["per_file"] =
      benchmark::Counter(double(files), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SvgParseAll(benchmark::State& state) {
  const auto& files = ornaments();
  for (auto _ : state) {
    for (const auto& f : files) {
      auto d = setmark::svg_parse(f);
      if (!d) state.SkipWithError(d.error().c_str());
      benchmark::DoNotOptimize(d);
    }
  }
  report(state, files.size());
}
BENCHMARK(BM_SvgParseAll)->Unit(benchmark::kMillisecond);

// Parses inside the loop too, so the cost of framing alone is roughly this time less that of
// BM_SvgParseAll.
void BM_SvgParseAndFrameAll(benchmark::State& state) {
  const auto& files = ornaments();
  setmark::Size size{setmark::abs_pt(36), setmark::abs_pt(36)};
  for (auto _ : state) {
    for (const auto& f : files) {
      auto d = setmark::svg_parse(f);
      if (!d) {
        state.SkipWithError(d.error().c_str());
        break;
      }
      setmark::Frame frame = setmark::svg_frame(*d, size);
      benchmark::DoNotOptimize(frame);
    }
  }
  report(state, files.size());
}
BENCHMARK(BM_SvgParseAndFrameAll)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
