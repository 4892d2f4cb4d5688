// The PDF export of the bar book (the 150,000-word manuscript as plain markup, some 490
// pages), laid out once: cold (memo caches emptied) with the pages written in their turn on
// the exporting thread as the serial export does, and with the pages written apart on a
// work pool of 1, 2 and 8 threads (the exporting thread among them); and with every page
// from the memo of the export before. The bytes of every variant are checked against the
// serial export's.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bar_book.hpp"
#include "pdf/export_parts.hpp"
#include "realize/compile.hpp"
#include "realize/memo.hpp"
#include "realize/work_pool.hpp"
#include "tools/fs_environment.hpp"

namespace {

namespace fs = std::filesystem;

struct BarBook {
  setmark::LaidOutDocument doc;
  std::string serial;  // the bytes of the serial export
};

const BarBook& bar_book() {
  static const BarBook book = [] {
    fs::path dir = fs::temp_directory_path() / ("pdf-export-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "main.smk") << bar_book_markup(SETMARK_BENCH_CORPUS, std::size_t(1) << 20);
    setmark::FsEnvironment env(dir, dir / "main.smk");
    setmark::CompileResult result = setmark::compile(env);
    fs::remove_all(dir);
    if (!result.document) {
      std::fprintf(stderr, "bench_pdf_export: the bar book did not compile\n");
      std::exit(2);
    }
    BarBook b{std::move(*result.document), {}};
    setmark::memo_evict(0);
    b.serial = setmark::pdf::export_pdf_run(b.doc, setmark::default_pdf_settings(), nullptr, true).value();
    return b;
  }();
  return book;
}

// A pool of `threads` - 1 workers beside the exporting thread; none for one thread.
std::unique_ptr<setmark::WorkPool> pool_of(std::int64_t threads) {
  if (threads <= 1) return nullptr;
  return std::make_unique<setmark::WorkPool>(std::size_t(threads - 1));
}

void export_and_check(benchmark::State& state, setmark::WorkPool* pool, bool in_turn) {
  const BarBook& book = bar_book();
  auto r = setmark::pdf::export_pdf_run(book.doc, setmark::default_pdf_settings(), pool, in_turn);
  if (!r) state.SkipWithError("the export failed");
  else if (*r != book.serial) state.SkipWithError("the bytes differ from the serial export's");
}

void BM_BarBookExportSerial(benchmark::State& state) {
  const BarBook& book = bar_book();
  for (auto _ : state) {
    state.PauseTiming();
    setmark::memo_evict(0);
    state.ResumeTiming();
    export_and_check(state, nullptr, true);
  }
  state.counters["pages"] = double(book.doc.pages.size());
}
BENCHMARK(BM_BarBookExportSerial)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BarBookExportCold(benchmark::State& state) {
  auto pool = pool_of(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    setmark::memo_evict(0);
    state.ResumeTiming();
    export_and_check(state, pool.get(), false);
  }
}
BENCHMARK(BM_BarBookExportCold)->ArgName("threads")->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)
    ->Iterations(3)->UseRealTime();

void BM_BarBookExportFromMemo(benchmark::State& state) {
  auto pool = pool_of(state.range(0));
  setmark::memo_evict(0);
  export_and_check(state, pool.get(), false);
  for (auto _ : state) export_and_check(state, pool.get(), false);
}
BENCHMARK(BM_BarBookExportFromMemo)->ArgName("threads")->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond)
    ->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
