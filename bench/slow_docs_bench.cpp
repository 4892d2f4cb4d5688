// The shapes of the documents the conservation fuzzer found too slow (issue 57): a breakable
// structure over many pages that holds a table or grid whose repeated header carries a
// footnote, so that every page gets a note and a height of its own and the structure is laid
// out again from its start at every page; and documents of many floats, page breaks and notes
// whose cost grew faster than their length. Each compile is cold. Reported: the time per
// compile, the pages, the memo's hits and misses, the stored records asked again on a hit
// (`validated`), the introspector question lists asked again (`checked`), the lists handed on
// to a caller (`handed`) and the entries the memo keeps.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "realize/compile.hpp"
#include "realize/memo.hpp"
#include "tools/fs_environment.hpp"

namespace {

using namespace setmark;

std::string words(int from, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? " w" : "w") + std::to_string(from + i);
  return out;
}

// A table with a noted header and a footer, in three columns (seed 104194's shape).
std::string table_in_columns(int rows) {
  std::string doc = "#set page(width: 300pt, height: 260pt, margin: 25pt)\n#columns(3, gutter: 12pt)[\n";
  doc += "#table(columns: (auto, 1fr), table.header([Head#footnote[The header's note.]], [More]),\n";
  for (int i = 0; i < rows; ++i) doc += "  [" + words(i * 10, 2) + "], [" + words(i * 10 + 2, 6) + "],\n";
  return doc + "  table.footer([Foot], [End]))\n]\n";
}

// A numbered list whose item holds a grid with a noted header (seed 101035's shape).
std::string grid_in_enum(int rows) {
  std::string doc = "#set page(width: 300pt, height: 260pt, margin: 25pt)\n#enum([First item.], [\n";
  doc += "#grid(columns: (auto, 1fr), gutter: 4pt, grid.header([Key#footnote[The key's note.]], [Value]),\n";
  for (int i = 0; i < rows; ++i)
    doc += "  [" + words(i * 10, 2) + "], [" + words(i * 10 + 2, 8) + (i % 5 == 0 ? "#footnote[A note.]" : "") + "],\n";
  return doc + ")\n], [Last item.])\n";
}

void run(benchmark::State& state, const std::string& markup, const char* name) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / (std::string("bench-slow-") + name + "-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "main.smk") << markup;
  FsEnvironment env(dir, dir / "main.smk");
  std::size_t pages = 0, entries = 0;
  MemoStats delta;
  for (auto _ : state) {
    memo_evict(0);
    MemoStats before = memo_stats();
    CompileResult r = compile(env);
    if (!r.document) {
      state.SkipWithError("the document did not compile");
      break;
    }
    MemoStats after = memo_stats();
    delta.hits = after.hits - before.hits;
    delta.misses = after.misses - before.misses;
    delta.walked = after.walked - before.walked;
    delta.validated = after.validated - before.validated;
    delta.checked = after.checked - before.checked;
    delta.handed = after.handed - before.handed;
    pages = r.document->pages.size();
    entries = memo_entry_count();
  }
  state.counters["pages"] = double(pages);
  state.counters["hits"] = double(delta.hits);
  state.counters["misses"] = double(delta.misses);
  state.counters["validated"] = double(delta.validated);
  state.counters["checked"] = double(delta.checked);
  state.counters["handed"] = double(delta.handed);
  state.counters["memo_entries"] = double(entries);
  fs::remove_all(dir);
}

// Seeds of the conservation fuzzer's bounded mix (`setmark_fuzz_conservation --bounded --count 1
// --seed S --show`), as found: 104194 (a table with a noted header and footer in columns),
// 101035 (a grid in a numbered list's item), 100148 (a grid in a stack in a block), 100401 (a
// grid with a repeated header and footer in a list item, on pages its notes make short), 103207
// (a table in a quote on two columns), 506155 and 508434 (a heading before a table with a
// header, in columns and in a numbered item); of the bounded mix (`--bounded`), 201243 (tables
// with rowspans and notes in a bullet list's items) and 201214 (a grid with rowspans and noted
// header cells in a numbered item, on two columns); over their budget on two cores, 507117
// (tables and grids in bullet list items and in columns), 504400 (a table in a quote, tables
// and grids in the items of a term list in a quote), 507530 (a term list's tables in a numbered
// item), 505098 (a grid and a table in a numbered item), 502134 (a quote, a grid and a table
// in bullet list items) and 864218 (a bullet list whose items hold tables with notes, stacks
// and boxes, on two short columns: an item many columns long is measured again from its start
// for every column), and stress-1112-pages (113 KB of nested lists, quotes, tables with repeated
// headers and footers, and notes on 1,112 pages of two columns: a cell whose padded block runs
// over some 570 columns kept a copy of its rest's heights in the checkpoint of every column).
void BM_FuzzSeed(benchmark::State& state) {
  const char* names[] = {"104194", "101035", "100148", "100401", "103207", "506155", "508434",
                         "201243", "201214", "507117", "504400", "507530", "505098", "502134", "864218", "stress-1112-pages"};
  const char* name = names[state.range(0)];
  std::ifstream in(std::string(SETMARK_SLOW_DOCS) + "/" + name + ".smk", std::ios::binary);
  std::string markup((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (markup.empty()) {
    state.SkipWithError("missing seed document");
    return;
  }
  state.SetLabel(std::string(name[0] >= '0' && name[0] <= '9' ? "seed " : "") + name);
  run(state, markup, name);
}
BENCHMARK(BM_FuzzSeed)->DenseRange(0, 15)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TableWithNotedHeaderInColumns(benchmark::State& state) {
  run(state, table_in_columns(int(state.range(0))), "table");
}
BENCHMARK(BM_TableWithNotedHeaderInColumns)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);

// A table of two columns on short pages of two columns, notes in every fourth row, whose
// cells' lines are kept together (they look at the height the regions repeat).
const char* const kShortColumns = "#set page(width: 420pt, height: 150pt, margin: 20pt, columns: 2)\n";
std::string table_of_kept_lines(int rows) {
  std::string doc = "#table(columns: (auto, auto),\n";
  for (int i = 0; i < rows; ++i)
    doc += "  [w" + std::to_string(i * 10) + "], [" + words(i * 10, 6) + (i % 4 == 0 ? "#footnote[A note.]" : "") + "],\n";
  return doc + ")\n";
}
std::string kept_lines_in_short_columns(int rows) { return kShortColumns + table_of_kept_lines(rows); }

void BM_TableOfKeptLinesInShortColumns(benchmark::State& state) {
  run(state, kept_lines_in_short_columns(int(state.range(0))), "kept-lines");
}
BENCHMARK(BM_TableOfKeptLinesInShortColumns)->Arg(80)->Arg(320)->Unit(benchmark::kMillisecond);

// A bullet list whose item holds such a table: the list goes on only from an item's row, so
// the item, the table in it, is laid out again from its start at every column a note shortens.
std::string kept_lines_in_a_list_item(int rows) {
  return kShortColumns + ("#list([First item.], [" + table_of_kept_lines(rows) + "], [Last item.])\n");
}

void BM_TableInAListItemInShortColumns(benchmark::State& state) {
  run(state, kept_lines_in_a_list_item(int(state.range(0))), "list-item");
}
BENCHMARK(BM_TableInAListItemInShortColumns)->Arg(40)->Arg(160)->Unit(benchmark::kMillisecond);

void BM_GridWithNotedHeaderInEnum(benchmark::State& state) {
  run(state, grid_in_enum(int(state.range(0))), "grid");
}
BENCHMARK(BM_GridWithNotedHeaderInEnum)->Arg(40)->Arg(120)->Unit(benchmark::kMillisecond);

// Documents whose cost once grew faster than their length (the shapes of
// `growth_series.py`): placed floats among paragraphs, a paragraph of page breaks, a paragraph
// of many notes, a note in every paragraph over many pages, and a table of many cells; each at
// two sizes, the second four times the first, so the time per compile grows four times when
// the cost is linear.
std::string fixed_words(int from, int n) {
  std::string out;
  char word[24];
  for (int i = 0; i < n; ++i) {
    std::snprintf(word, sizeof word, "%sw%07d", i ? " " : "", from + i);
    out += word;
  }
  return out;
}
std::string number6(int i) {
  char s[16];
  std::snprintf(s, sizeof s, "%06d", i);
  return s;
}
const char* const kGrowthPage = "#set page(width: 300pt, height: 400pt, margin: 25pt)\n";

std::string growth_doc(int shape, int n) {
  std::string doc = kGrowthPage;
  if (shape == 4) {
    doc += "#table(columns: 4";
    for (int i = 0; i < n; ++i) doc += ", [c" + std::to_string(i) + "]";
    return doc + ")\n";
  }
  for (int i = 0; i < n; ++i) {
    switch (shape) {
      case 0:
        doc += fixed_words(i * 20, 12) + "\n\n#place(top, float: true)[Float " + number6(i) + ": " + fixed_words(i, 4) + "]\n\n";
        break;
      case 1: doc += (i ? " " : "") + fixed_words(i * 5, 3) + " #pagebreak()"; break;
      case 2: doc += (i ? " " : "") + fixed_words(i * 5, 4) + "#footnote[Note " + number6(i) + ".]"; break;
      default:
        doc += fixed_words(i * 30, 25) + "#footnote[Note " + number6(i) + ": " + fixed_words(i, 3) + "]\n\n";
        break;
    }
  }
  if (shape == 1) doc += " end";
  if (shape == 1 || shape == 2) doc += "\n";
  return doc;
}

void BM_Growth(benchmark::State& state) {
  const char* names[] = {"floats", "pagebreaks", "notes_in_one_paragraph", "notes_over_pages", "table"};
  const int shape = int(state.range(0)), n = int(state.range(1));
  state.SetLabel(std::string(names[shape]) + " " + std::to_string(n));
  run(state, growth_doc(shape, n), names[shape]);
}
BENCHMARK(BM_Growth)
    ->Args({0, 2000})->Args({0, 8000})
    ->Args({1, 4000})->Args({1, 16000})
    ->Args({2, 1000})->Args({2, 4000})
    ->Args({3, 1000})->Args({3, 4000})
    ->Args({4, 5000})->Args({4, 20000})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
