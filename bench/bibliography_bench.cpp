// Citation processing at book scale: a generated 500-work BibLaTeX bibliography is read,
// then 2,000 citations (some grouped, some repeated) and the reference list are rendered
// in author-date, numeric and note styles. Figures are printed, never asserted.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "library/library.hpp"
#include "library/model/bib_entry.hpp"
#include "library/model/citation_style.hpp"
#include "library/model/csl_render.hpp"

namespace setmark {
namespace {

// The text depends only on `works`, so every run measures the same input. Even numbers become
// articles and odd ones books, keyed "w0", "w1" and so on. Author lists repeat every 8 works and
// years every 70, so works 280 apart, such as w0 and w280, share both authors and year and differ
// in an author-date label only by a suffix.
std::string generated_bibliography(int works) {
  static const char* const kFamilies[] = {"Knuth", "Lamport", "Dean", "Gamma", "Hoare", "Dijkstra", "Liskov", "Wirth"};
  static const char* const kGiven[] = {"Ada", "Barbara", "Charles", "Donald", "Edsger", "Frances", "Grace", "Niklaus"};
  std::string out;
  for (int i = 0; i < works; ++i) {
    int authors = 1 + i % 4;
    std::string names;
    for (int a = 0; a < authors; ++a) {
      if (a) names += " and ";
      // With at most four authors and eight family names, no family name occurs twice in one
      // entry. Work 5 has 1 + 5 % 4 = 2 authors: "Dijkstra, Niklaus and Liskov, Ada".
      names += std::string(kFamilies[(i + a) % 8]) + ", " + kGiven[(i * 3 + a) % 8];
    }
    if (i % 2 == 0) {
      out += "@article{w" + std::to_string(i) + ",\n  author = {" + names + "},\n  title = {On the Theory of Work " +
             std::to_string(i) + "},\n  journal = {Journal of Studies},\n  volume = {" + std::to_string(i % 40) +
             "},\n  pages = {" + std::to_string(i) + "--" + std::to_string(i + 12) + "},\n  year = {" +
             std::to_string(1950 + i % 70) + "},\n}\n";
    } else {
      out += "@book{w" + std::to_string(i) + ",\n  author = {" + names + "},\n  title = {The Book of Work " +
             std::to_string(i) + "},\n  publisher = {Press " + std::to_string(i % 9) + "},\n  address = {Bristol},\n  year = {" +
             std::to_string(1950 + i % 70) + "},\n}\n";
    }
  }
  return out;
}

void BM_ReadBiblatex(benchmark::State& state) {
  // Built before the loop, so only the reading is timed.
  std::string text = generated_bibliography(500);
  for (auto _ : state) {
    auto entries = read_biblatex(text);
    benchmark::DoNotOptimize(entries);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_ReadBiblatex)->Unit(benchmark::kMillisecond);

void BM_RenderCitations(benchmark::State& state, const char* style_name) {
  install_standard_library();
  auto entries = read_biblatex(generated_bibliography(500)).value();
  auto style = csl_archive_style(*find_builtin_citation_style(style_name));
  std::vector<CslRequest> requests;
  // `i` counts cited items, not requests, and is advanced by the inner loop; that loop checks the
  // limit too, so a group cannot run past 2,000.
  for (int i = 0; i < 2000;) {
    CslRequest r{{}, style, "en"};
    // Each run of seven items gives five requests: one of three works, then four of one. In all,
    // 2,000 items make 1,428 requests.
    int size = i % 7 == 0 ? 3 : 1;  // every seventh citation names three works
    // 37 and 500 share no factor, so 500 consecutive items cite every work once before any
    // repeats, and each work is cited four times.
    for (int k = 0; k < size && i < 2000; ++k, ++i)
      r.items.push_back(CslItem{std::size_t((i * 37) % 500), i % 5 == 0, false, CslPurpose::None});
    requests.push_back(std::move(r));
  }
  for (auto _ : state) {
    CslRendered out = csl_render(entries, requests, *style, "en");
    benchmark::DoNotOptimize(out);
  }
  state.counters["citations"] = 2000;
  // The rate is divided by elapsed time, so the total over all iterations goes in.
  state.counters["citations/s"] = benchmark::Counter(2000.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_RenderCitations, author_date_apa, "apa")->Unit(benchmark::kMillisecond);
// Given names expanded for every first name, cites grouped and year suffixes collapsed.
BENCHMARK_CAPTURE(BM_RenderCitations, author_date_chicago, "chicago-author-date")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderCitations, author_date_ams, "american-meteorological-society")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderCitations, numeric_ieee, "ieee")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RenderCitations, note_chicago, "chicago-notes")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace setmark

BENCHMARK_MAIN();
