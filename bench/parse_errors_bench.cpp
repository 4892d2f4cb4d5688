// Error recovery at scale: sources made of tens of thousands of syntax errors, parsed into
// a numbered source, their errors collected and each placed at its line and column (what
// `setmark-dev` and the compile report do). Each figure should grow linearly with the count.
#include <benchmark/benchmark.h>

#include <string>

#include "syntax/syntax.hpp"

namespace {

std::string repeat(std::string_view piece, std::int64_t n) {
  std::string out;
  for (std::int64_t i = 0; i < n; ++i) out += piece;
  return out;
}

// Parse, number, collect the errors and place each one.
void run(benchmark::State& state, std::string_view piece) {
  std::string text = repeat(piece, state.range(0));
  setmark::FileId id = setmark::file_id_new(std::nullopt, setmark::rooted_path_new("/errors.smk"));
  std::size_t errors = 0;
  for (auto _ : state) {
    setmark::Source source = setmark::source_new(id, text);
    auto list = source.root().errors();
    std::size_t columns = 0;
    for (const auto& e : list) {
      auto range = setmark::source_span_range(source, e.span);
      columns += setmark::source_line_column(source, range ? range->first : 0).second;
    }
    benchmark::DoNotOptimize(columns);
    errors = list.size();
  }
  state.counters["errors"] = double(errors);
  state.counters["source_bytes"] = double(text.size());
  state.SetComplexityN(state.range(0));
}

// Stray closing brackets on one line: the 100 KB case at the top of the range.
void BM_StrayClosingBrackets(benchmark::State& state) { run(state, "]"); }
BENCHMARK(BM_StrayClosingBrackets)->RangeMultiplier(4)->Range(6250, 100000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// One "expected expression" per line.
void BM_HashesFollowedBySpaces(benchmark::State& state) { run(state, "# x\n"); }
BENCHMARK(BM_HashesFollowedBySpaces)->RangeMultiplier(4)->Range(1875, 30000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Two errors per piece, all on one line, with a two-byte character in each.
void BM_MixedErrorsOnOneLine(benchmark::State& state) { run(state, "é ] #) "); }
BENCHMARK(BM_MixedErrorsOnOneLine)->RangeMultiplier(4)->Range(938, 15000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
