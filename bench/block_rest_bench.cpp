// A quote broken over many pages whose paragraphs each carry a footnote, so that every page
// has room of its own height and the quote's rest is laid out again over each longer run of
// heights. A cold compile of 120 and of 480 paragraphs (about 10 and 37 pages). Reported: the
// time per compile, the pages and the layout entries the memo keeps after it.
// And a table whose repeated footer carries a footnote and nearly fills the page: a layout
// over the heights the notes leave cannot continue the frames already placed, so the rest
// keeps its first layout and tries again only now and then.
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

std::string words(int from, int to) {
  std::string out;
  for (int i = from; i < to; ++i) out += (i > from ? " w" : "w") + std::to_string(i);
  return out;
}

std::string table_with_noted_footer(int rows) {
  std::string doc = "#set page(width: 300pt, height: 200pt, margin: 20pt)\n#table(columns: (auto, 1fr), table.header([" +
                    words(0, 40) + "], [head]), ";
  for (int i = 0; i < rows; ++i) doc += "[row " + std::to_string(i) + "], ";
  return doc + "table.footer([" + words(40, 52) + "], [foot#footnote[A note on the footer.]]))\n";
}

void compile_bench(benchmark::State& state, const std::string& name, const std::string& markup) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("bench-" + name + "-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "main.smk") << markup;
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

void BM_CompileQuoteWithFootnotes(benchmark::State& state) {
  compile_bench(state, "quote-notes", quote_with_notes(int(state.range(0))));
}
BENCHMARK(BM_CompileQuoteWithFootnotes)->Arg(120)->Arg(480)->Unit(benchmark::kMillisecond);

void BM_CompileTableWithNotedFooter(benchmark::State& state) {
  compile_bench(state, "table-footer-note", table_with_noted_footer(int(state.range(0))));
}
BENCHMARK(BM_CompileTableWithNotedFooter)->Arg(40)->Arg(160)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
