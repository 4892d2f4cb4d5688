// Evaluation benchmarks: the "main.smk" of a 150,000-word book (generated from the
// shared novel-like manuscript: headings, paragraphs, emphasis, a let-bound function
// per scene break and show rules), evaluated cold (parsed and evaluated) and then again
// from the memo cache.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "eval_bench_loop.hpp"

namespace {

using namespace setmark;

// The manuscript as book markup: "#" headings become headings, "*x*" emphasis stays
// markup, "* * *" scene breaks call a function.
std::string book_markup() {
  std::ifstream in(SETMARK_BENCH_CORPUS);
  std::string out =
      "#let scene-break() = [\\* \\* \\*]\n"
      "#let chapter-title(n, title) = [= Chapter #n: #title]\n"
      "#show: it => it\n";
  std::string line;
  int chapter = 0;
  while (std::getline(in, line)) {
    if (line.starts_with("# ")) {
      out += "#chapter-title(" + std::to_string(++chapter) + ", [" + line.substr(2) + "])\n";
    } else if (line == "* * *") {
      out += "#scene-break()\n";
    } else {
      for (char c : line) {
        if (c == '#' || c == '$' || c == '@' || c == '<' || c == '\\' || c == '`' || c == '=') out += '\\';
        out += c;
      }
      out += '\n';
    }
  }
  return out;
}

const bench::BookFiles& files() {
  static const bench::BookFiles f{{"/main.smk", book_markup()}};
  return f;
}

void BM_EvalBookCold(benchmark::State& state) {
  bench::run_cold(state, files());
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(files().begin()->second.size()));
}
BENCHMARK(BM_EvalBookCold)->Unit(benchmark::kMillisecond);

// The second evaluation of the same source in the same environment.
void BM_EvalBookMemoised(benchmark::State& state) { bench::run_memoised(state, files()); }
BENCHMARK(BM_EvalBookMemoised)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
