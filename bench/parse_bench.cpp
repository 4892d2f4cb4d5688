// Parser benchmarks: a 1 MiB novel-like markup source, and nested parentheses
// that the parser must read twice (closures with defaults).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "bar_book.hpp"
#include "syntax/syntax.hpp"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Live heap bytes, to measure what a tree keeps.
static std::atomic<long long> g_live{0};

// Replaces the allocator for the whole program. The usable size is counted instead of n because
// operator delete can ask for the same figure again, which makes each block cancel out exactly. A
// request for 0 bytes becomes 1, since malloc(0) may return null and would look like a failure.
void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  g_live.fetch_add((long long)malloc_usable_size(p), std::memory_order_relaxed);
  return p;
}
void* operator new(std::size_t n, std::align_val_t a) {
  // aligned_alloc wants a size that is a multiple of the alignment, so n is rounded up: 100 bytes
  // at alignment 64 become 128.
  void* p = std::aligned_alloc(std::size_t(a), (n + std::size_t(a) - 1) / std::size_t(a) * std::size_t(a));
  if (!p) throw std::bad_alloc();
  g_live.fetch_add((long long)malloc_usable_size(p), std::memory_order_relaxed);
  return p;
}
// The array forms forward to the single ones, so each block is counted once.
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept {
  if (!p) return;
  // The size must be read before the block is freed.
  g_live.fetch_sub((long long)malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
// free also takes memory from aligned_alloc, so the aligned forms share the plain path.
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { operator delete(p); }

namespace {

constexpr std::size_t kSourceBytes = std::size_t(1) << 20;

const std::string& source_text() {
  // Built on the first call, which both benchmarks make before their timed loop.
  static const std::string text = bar_book_markup(SETMARK_BENCH_CORPUS, kSourceBytes);
  return text;
}

void BM_ParseNovel(benchmark::State& state) {
  const std::string& text = source_text();
  for (auto _ : state) {
    // The tree dies at the end of each iteration, so the time includes freeing it.
    setmark::SyntaxNode root = setmark::parse_markup(text);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
  long long before = g_live.load();
  // One more parse outside the timing. root is still alive when the live bytes are read again, so
  // the difference is what the tree keeps, while temporaries freed during the parse cancel out.
  setmark::SyntaxNode root = setmark::parse_markup(text);
  long long kept = g_live.load() - before;
  state.counters["source_bytes"] = double(text.size());
  state.counters["tree_bytes_per_source_byte"] = double(kept) / double(text.size());
  // The walks over nodes and errors come after the measurement, so memory they take is not counted
  // as the tree's.
  state.counters["nodes"] = double(root.descendants());
  state.counters["errors"] = double(root.errors().size());
}
BENCHMARK(BM_ParseNovel)->Unit(benchmark::kMillisecond);

void BM_SourceNew(benchmark::State& state) {
  const std::string& text = source_text();
  setmark::FileId id = setmark::file_id_new(std::nullopt, setmark::rooted_path_new("main.smk"));
  for (auto _ : state) {
    setmark::Source s = setmark::source_new(id, text);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
BENCHMARK(BM_SourceNew)->Unit(benchmark::kMillisecond);

// Closures whose defaults are closures: (a: (a: (a: x) => a) => a) => a.
// Each level is first read as a collection and again as parameters.
std::string nested_defaults(int depth) {
  std::string s = "x";
  // Builds from the inside out: depth 1 gives "(a: x) => a". Each level adds 10 characters, so the
  // text has 10 * depth + 1, or 1,281 at depth 128.
  for (int i = 0; i < depth; ++i) s = "(a: " + s + ") => a";
  return s;
}

void BM_NestedClosureDefaults(benchmark::State& state) {
  std::string text = nested_defaults(int(state.range(0)));
  for (auto _ : state) {
    setmark::SyntaxNode root = setmark::parse_code(text);
    benchmark::DoNotOptimize(root);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}
// Runs depths 8, 16, 32, 64 and 128 and fits the times to a line. Reading every level twice
// without reusing earlier work would double the time per level, already 256-fold at depth 8.
BENCHMARK(BM_NestedClosureDefaults)->RangeMultiplier(2)->Range(8, 128)->Complexity(benchmark::oN);

// Deeply nested parentheses followed by an arrow.
void BM_NestedParensArrow(benchmark::State& state) {
  int depth = int(state.range(0));
  // Depth 3 gives "(((x))) => x"; the arrow that makes it a closure comes only after the last
  // parenthesis.
  std::string text = std::string(std::size_t(depth), '(') + "x" + std::string(std::size_t(depth), ')') + " => x";
  for (auto _ : state) {
    setmark::SyntaxNode root = setmark::parse_code(text);
    benchmark::DoNotOptimize(root);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_NestedParensArrow)->RangeMultiplier(2)->Range(8, 128)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
