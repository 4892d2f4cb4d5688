// The adversarial documents of the engine's robustness test, each compiled in a forked
// child under the same limits: wall time per document (manual time), the child's CPU time
// and peak memory, and whether it ended with the expected value or error.
#include <benchmark/benchmark.h>

#include "eval/tests/robustness_cases.hpp"

namespace {

using namespace setmark::test;

void run_case(benchmark::State& state, const RobustnessCase& c) {
  BoundedRun last;
  for (auto _ : state) {
    last = run_bounded(c);
    state.SetIterationTime(last.seconds);
  }
  state.counters["peak_MiB"] = double(last.max_rss_kib) / 1024.0;
  state.counters["child_cpu_s"] = last.cpu_seconds;
  state.counters["as_expected"] = last.exited && last.text.rfind(c.expected, 0) == 0 ? 1 : 0;
}

const int kRegistered = [] {
  for (const RobustnessCase& c : robustness_cases())
    benchmark::RegisterBenchmark(("robustness/" + c.name).c_str(), run_case, c)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
