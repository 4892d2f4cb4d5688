// Content benchmarks: the content tree of a 150,000-word book (chapters styled with a
// list of properties, paragraphs as sequences of sentence texts, paragraph breaks),
// built from the shared manuscript and walked with one style-chain lookup per text.
// Reported: time per node ("per_node") for building and for walking, and bytes allocated per node.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "eval/markup_elements.hpp"
#include "library/foundations/cascade.hpp"
#include "library/foundations/content_build.hpp"

namespace {
std::atomic<std::size_t> g_allocated{0};
}

void* operator new(std::size_t n) {
  g_allocated.fetch_add(n, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace setmark;

// The element whose field the lookups read: a font size, set once per chapter.
const ElementRecord& sized_record() {
  static const ElementRecord r{.name = "sized", .title = "Sized", .type_identity = 0x51ed};
  return r;
}
Length default_size() { return Length{Scalar{11.0 * 127.0}, Scalar{0.0}}; }

struct Book {
  std::vector<std::vector<std::vector<std::string>>> chapters;  // chapter, paragraph, sentence
  std::size_t words = 0;
};

// The first 150,000 words of the manuscript, split into chapters, paragraphs, sentences.
const Book& book() {
  static const Book b = [] {
    Book out;
    std::ifstream in(SETMARK_BENCH_CORPUS);
    std::string line;
    out.chapters.emplace_back();
    while (out.words < 150000 && std::getline(in, line)) {
      if (line.starts_with("# ")) {
        if (!out.chapters.back().empty()) out.chapters.emplace_back();
        continue;
      }
      if (line.empty() || line == "* * *") continue;
      auto& para = out.chapters.back().emplace_back();
      std::size_t start = 0;
      while (start < line.size()) {
        std::size_t end = line.find(". ", start);
        end = end == std::string::npos ? line.size() : end + 2;
        para.push_back(line.substr(start, end - start));
        start = end;
      }
      for (char c : line) out.words += c == ' ';
      ++out.words;
    }
    return out;
  }();
  return b;
}

struct Tree {
  Content root;
};

Tree build_tree() {
  Tree t;
  const Content parbreak = content_from_element(ParbreakElem{});
  std::vector<Content> chapters;
  for (const auto& chapter : book().chapters) {
    std::vector<Content> body;
    for (const auto& para : chapter) {
      std::vector<Content> sentences;
      for (const auto& s : para) sentences.push_back(content_from_element(TextElem{Str(s)}));
      body.push_back(sequence_from_contents(std::move(sentences)));
      body.push_back(parbreak);
    }
    Styles styles = styles_push_property(Styles{}, make_property(sized_record(), 0,
                                                                 Length{Scalar{(10.0 + chapters.size() % 3) * 127.0},
                                                                        Scalar{0.0}}));
    chapters.push_back(content_styled_with_list(sequence_from_contents(std::move(body)), std::move(styles)));
  }
  t.root = sequence_from_contents(std::move(chapters));
  return t;
}

// Visits every node; each text reads the size from the chain of styled wrappers above it.
double walk(const Content& c, const StyleCascade& chain, std::size_t& visited) {
  ++visited;
  if (const auto* kids = content_sequence_children(c)) {
    double sum = 0;
    for (const Content& k : *kids) sum += walk(k, chain, visited);
    return sum;
  }
  if (const auto* styled = content_as_styled(c)) {
    StyleCascade inner = style_cascade_extend(chain, styled->styles);
    return walk(styled->child, inner, visited);
  }
  if (content_try_as<TextElem>(c))
    return style_get<Length>(chain, sized_record(), 0, std::nullopt, &default_size).abs.v;
  return 0;
}

void set_node_counters(benchmark::State& state, std::size_t nodes) {
  state.counters["nodes"] = double(nodes);
  // Inverted rate: seconds per node, printed with its prefix ("120ns").
  state.counters["per_node"] = benchmark::Counter(
      double(nodes), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BuildBookContent(benchmark::State& state) {
  book();
  std::size_t before = g_allocated.load();
  Tree probe = build_tree();
  std::size_t bytes = g_allocated.load() - before;
  std::size_t nodes = 0;
  walk(probe.root, StyleCascade{}, nodes);
  for (auto _ : state) {
    Tree t = build_tree();
    benchmark::DoNotOptimize(t.root);
  }
  set_node_counters(state, nodes);
  state.counters["bytes_per_node"] = double(bytes) / double(nodes);
  state.counters["words"] = double(book().words);
}
BENCHMARK(BM_BuildBookContent)->Unit(benchmark::kMillisecond);

void BM_WalkBookWithStyleLookups(benchmark::State& state) {
  Tree t = build_tree();
  std::size_t visited = 0;
  for (auto _ : state) {
    visited = 0;
    benchmark::DoNotOptimize(walk(t.root, StyleCascade{}, visited));
  }
  set_node_counters(state, visited);
}
BENCHMARK(BM_WalkBookWithStyleLookups)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
