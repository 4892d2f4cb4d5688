// Flow layout of a 150,000-word book body: 30 chapters of 50 paragraphs of 100 words,
// each chapter one flow over pages of 700pt (as a page run would lay it out). Paragraph
// lines come from a stand-in that sets 12 words to a 12pt line, so the figure is the
// flow's own: collection, distribution and composition. Reported: pages per second cold,
// and the second layout after a one-paragraph edit (each edit new), when the memo serves
// every chapter but the edited one. The counted book gives each chapter a numbered heading
// and a paragraph that shows the heading counter, laid out with an introspector of the
// book in play: the memo then reuses a chapter only while its recorded questions get the
// same answers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "eval/evaluator.hpp"
#include "layout/flow/flow.hpp"
#include "layout/flow/inline_seam.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/introspection/content_tags.hpp"
#include "library/introspection/tracked.hpp"
#include "library/library.hpp"
#include "realize/routines.hpp"
#include "realize/environment.hpp"
#include "realize/memo.hpp"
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

Result<LayoutFragment> shaped_lines(EngineContext&, std::span<const RealizedPair> children, Locator&,
                                    const StyleCascade&, AbsLength width, AbsLength, bool, ParagraphPlacement,
                                    const ParagraphOptions&) {
  std::size_t words = 0;
  for (const RealizedPair& p : children) {
    Str text = content_plain_text(*p.content);
    for (char c : text.view()) words += c == ' ';
  }
  LayoutFragment out;
  for (std::size_t i = 0; i < (words + 11) / 12; ++i) {
    Frame f = frame_soft({width, abs_pt(12)});
    Shape s;
    s.geometry = ShapeRect{{width, abs_pt(9)}};
    frame_push(f, {}, ShapeItem{s, Span::detached()});
    out.frames.push_back(std::move(f));
  }
  return out;
}

std::string chapter_code(int chapter, int edit, bool counted) {
  std::string code = "{ set par(spacing: 6pt, leading: 0pt); ";
  code += counted ? "heading(numbering: \"1.\")[Chapter " + std::to_string(chapter) + "]"
                  : std::string("block(height: 40pt, sticky: true)");
  if (counted) code += " + par[Chapter #context counter(heading).display() of #context counter(heading).final().first()]";
  for (int p = 0; p < 50; ++p) {
    code += " + par[";
    for (int w = 0; w < 100; ++w) code += (w == 0 && p == 7 && edit) ? "edited" + std::to_string(edit) + " " : "word ";
    code += "ch" + std::to_string(chapter) + "]";
  }
  return code + " }";
}

struct Book {
  bool counted;
  BenchEnv env;
  DiagnosticSink sink;
  EngineRoutines routines;
  EngineContext engine;
  std::vector<Content> chapters;
  std::shared_ptr<const Introspector> introspector;
  std::optional<TrackedIntrospector> tracked;

  explicit Book(bool counted_book = false) : counted(counted_book) {
    routines = counted ? engine_routines() : eval_routines();
    routines.layout_fragment = layout_fragment;
    routines.layout_frame = layout_frame;
    engine.routines = &routines;
    engine.world = &env;
    engine.sink = &sink;
    flow::set_flow_inline_layout(shaped_lines);
    for (int c = 0; c < 30; ++c) chapters.push_back(chapter(c, 0));
    locate();
  }
  // The introspector of the whole book, as the previous layout pass would give it.
  void locate() {
    if (!counted) return;
    engine.introspector = nullptr;
    SequencePayload book;
    book.children = chapters;
    auto located = locate_content_converged(content_from_sequence(std::move(book)), engine);
    introspector = located->introspector;
    engine.introspector = &tracked.emplace(*introspector);
  }
  Content chapter(int c, int edit) {
    EngineContext eval = engine;
    eval.routines = &eval_routines();
    Scope scope;
    eval.introspector = nullptr;
    return eval_string(eval, chapter_code(c, edit, counted), Span::detached(), EvalMode::Code, scope)->as<Content>();
  }
  std::size_t layout() {
    RegionSequence pages;
    pages.size = {abs_pt(340), abs_pt(700)};
    pages.full = pages.size.y;
    pages.last = pages.size.y;
    std::size_t count = 0;
    for (const Content& c : chapters) count += layout_fragment(engine, c, Locator{}, StyleCascade{}, pages)->frames.size();
    return count;
  }
};

// `state.range(0)`: 1 for the counted book.
void BM_FlowBookCold(benchmark::State& state) {
  Book book(state.range(0) != 0);
  std::size_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    memo_evict(0);
    state.ResumeTiming();
    pages = book.layout();
  }
  state.counters["pages"] = double(pages);
  state.counters["pages_per_second"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FlowBookCold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FlowBookAfterEdit(benchmark::State& state) {
  Book book(state.range(0) != 0);
  int edit = 0;
  book.layout();
  for (auto _ : state) {
    state.PauseTiming();
    book.chapters[12] = book.chapter(12, ++edit);
    book.locate();
    state.ResumeTiming();
    benchmark::DoNotOptimize(book.layout());
  }
}
BENCHMARK(BM_FlowBookAfterEdit)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
