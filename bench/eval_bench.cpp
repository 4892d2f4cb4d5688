// Evaluation benchmarks: the "main.smk" of a 150,000-word book (generated from the
// shared novel-like manuscript: headings, paragraphs, emphasis, a let-bound function
// per scene break and show rules), evaluated cold and then again from the memo cache.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "eval/evaluator.hpp"
#include "library/foundations/library_scope.hpp"
#include "realize/environment.hpp"
#include "syntax/file.hpp"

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

class BookEnv final : public CompileEnvironment {
 public:
  explicit BookEnv(std::string text)
      : library_(standard_library_new()),
        main_(file_id_new(std::nullopt, rooted_path_new("/main.smk"))),
        source_(source_new(main_, std::move(text))) {}
  LibraryScopes standard_library() const override { return library_.scopes(); }
  u128 standard_library_hash() const override { return u128(reinterpret_cast<std::uintptr_t>(&library_)); }
  FileId main_file() const override { return main_; }
  std::expected<Source, FileError> source_file(FileId id) const override {
    if (id == main_) return source_;
    return std::unexpected(FileError{FileError::Kind::NotFound, "", std::nullopt, std::nullopt});
  }
  std::expected<Bytes, FileError> file_bytes(FileId id) const override {
    if (id == main_) return Bytes(source_.text());
    return std::unexpected(FileError{FileError::Kind::NotFound, "", std::nullopt, std::nullopt});
  }
  std::optional<Datetime> current_date(std::optional<std::int64_t>) const override { return std::nullopt; }

 private:
  StandardLibrary library_;
  FileId main_;
  Source source_;
};

const std::string& markup() {
  static const std::string m = book_markup();
  return m;
}

// Each iteration evaluates a fresh source (a different first line), so nothing is reused.
void BM_EvalBookCold(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BookEnv env("// run " + std::to_string(n++) + "\n" + markup());
    DiagnosticSink sink;
    state.ResumeTiming();
    auto m = eval_main_module(env, sink);
    benchmark::DoNotOptimize(m);
    state.PauseTiming();
    if (!m) state.SkipWithError(m.error()[0].message.str().c_str());
    memo_evict(0);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(markup().size()));
}
BENCHMARK(BM_EvalBookCold)->Unit(benchmark::kMillisecond);

// The second evaluation of the same source in the same environment.
void BM_EvalBookMemoised(benchmark::State& state) {
  BookEnv env(markup());
  DiagnosticSink first;
  auto warm = eval_main_module(env, first);
  if (!warm) state.SkipWithError(warm.error()[0].message.str().c_str());
  for (auto _ : state) {
    DiagnosticSink sink;
    auto m = eval_main_module(env, sink);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_EvalBookMemoised)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
