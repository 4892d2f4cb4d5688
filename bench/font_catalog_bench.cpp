// Building the font catalogue from every installed system font: time per build, and the
// memory the set holds (file bytes and catalogue entries) as counters.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

#include "tools/system_fonts.hpp"

namespace {

using namespace setmark;

std::vector<Bytes> system_font_bytes(std::size_t& total) {
  std::vector<Bytes> files;
  total = 0;
  for (const auto& p : fontconfig_font_files()) {
    std::ifstream in(p, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    total += data.size();
    if (!data.empty()) files.emplace_back(std::move(data));
  }
  return files;
}

std::size_t catalogue_bytes(const FontCatalog& c) {
  std::size_t n = c.infos.capacity() * sizeof(FaceEntry);
  for (const FaceEntry& e : c.infos) n += e.family.capacity() + e.coverage.runs.capacity() * sizeof(std::uint32_t);
  for (const auto& [k, v] : c.families) n += k.capacity() + v.capacity() * sizeof(std::size_t) + 64;
  return n;
}

void BM_BuildSystemFontCatalogue(benchmark::State& state) {
  std::size_t file_bytes = 0;
  std::vector<Bytes> files = system_font_bytes(file_bytes);
  std::size_t faces = 0, catalogue = 0;
  for (auto _ : state) {
    auto set = build_font_set(files);
    faces = set->fonts.size();
    catalogue = catalogue_bytes(set->catalog);
    benchmark::DoNotOptimize(set);
  }
  state.counters["files"] = double(files.size());
  state.counters["faces"] = double(faces);
  state.counters["file_MiB"] = double(file_bytes) / double(1 << 20);
  state.counters["catalogue_KiB"] = double(catalogue) / 1024.0;
}
BENCHMARK(BM_BuildSystemFontCatalogue)->Unit(benchmark::kMillisecond);

// Listing the fonts through fontconfig and reading the files, which the first build pays.
void BM_ListAndReadSystemFonts(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t total = 0;
    auto files = system_font_bytes(total);
    benchmark::DoNotOptimize(files);
  }
}
BENCHMARK(BM_ListAndReadSystemFonts)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
