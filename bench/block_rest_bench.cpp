// A quote broken over many pages whose paragraphs each carry a footnote, so that every page
// has room of its own height and the quote's rest is laid out again over each longer run of
// heights. A cold compile of 120 and of 480 paragraphs (about 10 and 37 pages). Reported: the
// time per compile, the pages and the layout entries the memo keeps after it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "realize/compile.hpp"
#include "realize/memo.hpp"
#include "tools/fs_environment.hpp"

namespace {

using namespace setmark;

std::string quote_with_notes(int paragraphs) {
  std::string doc = "#quote(block: true)[\n";
  for (int i = 0; i < paragraphs; ++i) {
    std::string n = std::to_string(i);
    doc += "Paragraph " + n + " of the quote has some words that fill a line or two of the page, and a note here." +
           "#footnote[Note " + n + " tells a little more about paragraph " + n + ".]\n\n";
  }
  return doc + "]\n";
}

void BM_CompileQuoteWithFootnotes(benchmark::State& state) {
  namespace fs = std::filesystem;
  const int paragraphs = int(state.range(0));
  fs::path dir = fs::temp_directory_path() / ("bench-quote-notes-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "main.smk") << quote_with_notes(paragraphs);
  FsEnvironment env(dir, dir / "main.smk");
  std::size_t pages = 0, entries = 0;
  for (auto _ : state) {
    memo_evict(0);
    CompileResult r = compile(env);
    if (!r.document) {
      state.SkipWithError("the document did not compile");
      break;
    }
    pages = r.document->pages.size();
    entries = memo_entry_count();
  }
  state.counters["pages"] = double(pages);
  state.counters["memo_entries"] = double(entries);
  fs::remove_all(dir);
}
BENCHMARK(BM_CompileQuoteWithFootnotes)->Arg(120)->Arg(480)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
