// The timing loops of the evaluation benchmarks: a book's files in memory (parsed on
// first request), evaluated cold (every cache emptied, a fresh environment, so every
// file is parsed and evaluated again) and memoised (the same environment again).
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "eval/tests/helpers.hpp"
#include "library/foundations/module.hpp"

namespace setmark::bench {

using BookFiles = std::map<std::string, std::string>;  // rooted path -> text; "/main.smk" is main

inline std::unique_ptr<test::MemoryEnv> book_env(const BookFiles& files) {
  auto env = std::make_unique<test::MemoryEnv>();
  for (const auto& [path, text] : files) env->add(path, text);
  env->set_main("/main.smk");
  return env;
}

// False (and the run skipped) when the book does not evaluate cleanly.
inline bool evaluated_cleanly(benchmark::State& state, const Result<Module>& m, const DiagnosticSink& sink) {
  std::string problem;
  if (!m) problem = m.error()[0].message.str();
  else if (!sink.warnings.empty()) problem = sink.warnings[0].message.str();
  if (problem.empty()) return true;
  state.SkipWithError(problem.c_str());
  return false;
}

inline void run_cold(benchmark::State& state, const BookFiles& files) {
  for (auto _ : state) {
    state.PauseTiming();
    memo_evict(0);
    auto env = book_env(files);
    DiagnosticSink sink;
    state.ResumeTiming();
    auto m = eval_main_module(*env, sink);
    benchmark::DoNotOptimize(m);
    state.PauseTiming();
    bool ok = evaluated_cleanly(state, m, sink);
    env.reset();
    state.ResumeTiming();
    if (!ok) break;
  }
}

// Gives the plain text of the warm-up's content as a counter "text_bytes".
inline void run_memoised(benchmark::State& state, const BookFiles& files) {
  memo_evict(0);
  auto env = book_env(files);
  DiagnosticSink first;
  auto warm = eval_main_module(*env, first);
  if (!evaluated_cleanly(state, warm, first)) return;
  state.counters["text_bytes"] = double(content_plain_text(warm->record->content).size());
  for (auto _ : state) {
    DiagnosticSink sink;
    auto m = eval_main_module(*env, sink);
    benchmark::DoNotOptimize(m);
  }
}

}  // namespace setmark::bench
