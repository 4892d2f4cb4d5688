// Resolving a table of 1,000 rows by 5 columns with a header into its cell grid: the
// placement of every cell, the table's default strokes and insets at each one, and the
// completion. The table is evaluated once; each iteration resolves it anew, as each
// layout of a table does. Reported: the time per table and cells per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "eval/evaluator.hpp"
#include "layout/grid/cell_layout.hpp"
#include "layout/grid/cellgrid.hpp"
#include "layout/grid/tests/nested_tables.hpp"
#include "realize/compile.hpp"
#include "realize/memo.hpp"
#include "tools/fs_environment.hpp"
#include "library/library.hpp"
#include "realize/environment.hpp"
#include "realize/sink.hpp"

namespace {

using namespace setmark;

class BenchEnv final : public CompileEnvironment {
 public:
  BenchEnv() : library_(standard_library_new()) {}
  LibraryScopes standard_library() const override { return library_.scopes(); }
  u128 standard_library_hash() const override { return u128(reinterpret_cast<std::uintptr_t>(&library_)); }
  FileId main_file() const override { return 0; }
  std::expected<Source, FileError> source_file(FileId) const override {
    return std::unexpected(FileError{FileError::Kind::NotFound, {}, std::nullopt, std::nullopt});
  }
  std::expected<Bytes, FileError> file_bytes(FileId) const override {
    return std::unexpected(FileError{FileError::Kind::NotFound, {}, std::nullopt, std::nullopt});
  }
  std::optional<Datetime> current_date(std::optional<std::int64_t>) const override { return std::nullopt; }

 private:
  StandardLibrary library_;
};

constexpr int kRows = 1000, kColumns = 5;

void BM_ResolveTableWithHeader(benchmark::State& state) {
  BenchEnv env;
  DiagnosticSink sink;
  EngineContext engine;
  engine.routines = &eval_routines();
  engine.world = &env;
  engine.sink = &sink;
  Scope scope;
  std::string code = "table(columns: " + std::to_string(kColumns) +
                     ", table.header([Name], [Place], [Year], [Pages], [Notes]), ..range(" +
                     std::to_string(kRows * kColumns) + ").map(i => [cell #i]))";
  auto table = eval_string(engine, code, Span::detached(), EvalMode::Code, scope);
  if (!table) {
    state.SkipWithError("the table did not evaluate");
    return;
  }
  std::size_t cells = 0;
  for (auto _ : state) {
    auto grid = table_to_resolved_grid(table->as<Content>(), engine, Locator{}, StyleCascade{});
    if (!grid) {
      state.SkipWithError("the table did not resolve");
      return;
    }
    cells = grid->entries.size();
    benchmark::DoNotOptimize(grid);
  }
  state.counters["cells"] = double(cells);
  state.counters["cells_per_second"] =
      benchmark::Counter(double(cells), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ResolveTableWithHeader)->Unit(benchmark::kMillisecond);

std::atomic<std::size_t> g_cell_layouts{0};
GridCellLayouter g_flow_cells = nullptr;

Result<LayoutFragment> counted_cell(const ResolvedCell& cell, EngineContext& engine, std::size_t disambiguator,
                                    const StyleCascade& styles, const RegionSequence& regions) {
  ++g_cell_layouts;
  return g_flow_cells(cell, engine, disambiguator, styles, regions);
}

// A cold compile of a document of tables nested four deep (about 14 KB of markup).
// Reported: the time per compile and the cell layouts it asks for.
void BM_CompileNestedTables(benchmark::State& state) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("bench-nested-tables-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "main.smk") << setmark::grid_test::nested_document(4, 6);
  g_flow_cells = grid_set_cell_layouter(counted_cell);
  FsEnvironment env(dir, dir / "main.smk");
  std::size_t layouts = 0;
  for (auto _ : state) {
    memo_evict(0);
    g_cell_layouts = 0;
    CompileResult r = compile(env);
    if (!r.document) {
      state.SkipWithError("the document did not compile");
      break;
    }
    layouts = g_cell_layouts;
  }
  grid_set_cell_layouter(g_flow_cells);
  state.counters["cell_layouts"] = double(layouts);
  fs::remove_all(dir);
}
BENCHMARK(BM_CompileNestedTables)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
