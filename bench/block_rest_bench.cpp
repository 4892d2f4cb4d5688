// A quote broken over many pages whose paragraphs each carry a footnote, so that every page
// has room of its own height and the quote's rest is laid out again over each longer run of
// heights. A cold compile of 120 and of 480 paragraphs (about 10 and 37 pages). Reported: the
// time per compile, the pages and the layout entries the memo keeps after it.
// The same paragraphs in a plain block and in a block as wide as the page, and a table of 300
// noted rows inside a quote and inside a block: the rests of flows that hold them.
// And a long table with a footnote in every tenth row, 300 and 1200 rows (about 10 and 37
// pages), and a numbered list with a footnote in every third item, 100 and 400 items: each
// page's notes change its height, and the table's or list's rest goes on from an earlier page.
// The noted table of the quote as the body of a bullet list's only item, 150 and 300 rows.
// Tables with rowspans: rows in pairs whose first cell spans both, 150 and 600 pairs, a note in
// every fifth pair; and cells spanning eight rows each, their text broken across pages, 20 and
// 80 of them, a note in every third row: a page is handed on once no rowspan open on it is left.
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

// The same paragraphs in a plain block (its flow goes on from an earlier page) and in a block
// of its own width; and a table of noted rows inside a quote and inside a block.
std::string block_with_notes(int paragraphs, const std::string& open) {
  std::string doc = quote_with_notes(paragraphs);
  return open + doc.substr(doc.find('\n'));
}

std::string nested_table(int rows, const std::string& open) {
  std::string doc = open + "Before the table.\n\n#table(columns: 3, table.header([Year], [Place], [What happened]), ";
  for (int i = 0; i < rows; ++i) {
    std::string n = std::to_string(i);
    doc += "[" + std::to_string(1800 + i) + "], [Town " + n + "], [Something happened here" +
           (i % 10 == 0 ? "#footnote[Source " + n + ".]" : "") + "], ";
  }
  return doc + ")\n\nAfter the table.]\n";
}

std::string table_with_notes(int rows) {
  std::string doc = "#table(columns: 3, table.header([Year], [Place], [What happened]), ";
  for (int i = 0; i < rows; ++i) {
    std::string n = std::to_string(i);
    doc += "[" + std::to_string(1800 + i) + "], [Town " + n + "], [Something happened here" +
           (i % 10 == 0 ? "#footnote[Source " + n + ".]" : "") + "], ";
  }
  return doc + ")\n";
}

std::string table_with_rowspans(int pairs) {
  std::string doc = "#table(columns: 3, table.header([Year], [Place], [What happened]), ";
  for (int i = 0; i < pairs; ++i) {
    std::string n = std::to_string(i);
    doc += "table.cell(rowspan: 2)[" + std::to_string(1800 + i) + "], [Town " + n + "], [Something happened here" +
           (i % 5 == 0 ? "#footnote[Source " + n + ".]" : "") + "], [Later " + n + "], [And then more], ";
  }
  return doc + ")\n";
}

std::string table_with_long_rowspans(int spans) {
  std::string doc = "#table(columns: (2fr, 1fr), table.header([Account], [Notes]), ";
  for (int i = 0; i < spans; ++i) {
    std::string n = std::to_string(i);
    doc += "table.cell(rowspan: 8)[Account " + n + " runs on";
    for (int w = 0; w < 120; ++w) doc += " word" + std::to_string(w);
    doc += "], ";
    for (int r = 0; r < 8; ++r)
      doc += "[Row " + std::to_string(r) + (r % 3 == 0 ? "#footnote[Note " + n + "]" : "") + "], ";
  }
  return doc + ")\n";
}

std::string list_with_notes(int items) {
  std::string doc = "#enum(";
  for (int i = 0; i < items; ++i) {
    std::string n = std::to_string(i);
    doc += std::string(i ? ", " : "") + "[Item " + n + " of the list says what happened here" +
           (i % 3 == 0 ? "#footnote[Source " + n + ".]" : "") + "]";
  }
  return doc + ")\n";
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

void BM_CompileBlockWithFootnotes(benchmark::State& state) {
  compile_bench(state, "block-notes", block_with_notes(int(state.range(0)), "#block["));
}
BENCHMARK(BM_CompileBlockWithFootnotes)->Arg(120)->Arg(480)->Unit(benchmark::kMillisecond);

void BM_CompileWideBlockWithFootnotes(benchmark::State& state) {
  compile_bench(state, "wide-block-notes", block_with_notes(int(state.range(0)), "#block(width: 100%)["));
}
BENCHMARK(BM_CompileWideBlockWithFootnotes)->Arg(120)->Arg(480)->Unit(benchmark::kMillisecond);

void BM_CompileTableInQuote(benchmark::State& state) {
  compile_bench(state, "quote-table", nested_table(int(state.range(0)), "#quote(block: true)["));
}
BENCHMARK(BM_CompileTableInQuote)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_CompileTableInBlock(benchmark::State& state) {
  compile_bench(state, "block-table", nested_table(int(state.range(0)), "#block["));
}
BENCHMARK(BM_CompileTableInBlock)->Arg(300)->Unit(benchmark::kMillisecond);

// The table as the body of a bullet list's only item: the item's row breaks over every page,
// and its cell's flow is laid out to its end at each.
void BM_CompileTableInListItem(benchmark::State& state) {
  std::string doc = nested_table(int(state.range(0)), "#list([");
  compile_bench(state, "list-table", doc.substr(0, doc.size() - 2) + "])\n");
}
BENCHMARK(BM_CompileTableInListItem)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_CompileTableWithNotes(benchmark::State& state) {
  compile_bench(state, "table-notes", table_with_notes(int(state.range(0))));
}
BENCHMARK(BM_CompileTableWithNotes)->Arg(300)->Arg(1200)->Unit(benchmark::kMillisecond);

void BM_CompileTableWithRowspans(benchmark::State& state) {
  compile_bench(state, "table-rowspans", table_with_rowspans(int(state.range(0))));
}
BENCHMARK(BM_CompileTableWithRowspans)->Arg(150)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_CompileTableWithLongRowspans(benchmark::State& state) {
  compile_bench(state, "table-long-rowspans", table_with_long_rowspans(int(state.range(0))));
}
BENCHMARK(BM_CompileTableWithLongRowspans)->Arg(20)->Arg(80)->Unit(benchmark::kMillisecond);

void BM_CompileListWithNotes(benchmark::State& state) {
  compile_bench(state, "list-notes", list_with_notes(int(state.range(0))));
}
BENCHMARK(BM_CompileListWithNotes)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
