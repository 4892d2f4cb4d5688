// Realization of a novel's evaluated markup, without layout: the document once (headings
// under function show rules, a quote rule, paragraphs grouped under the book's set rules),
// then the body of every paragraph as a paragraph, as page layout asks for them. 30 chapters
// of 40 paragraphs (about 100,000 words) with emphasis and quotes. Reported: the time per
// realization of the whole book and the pieces it gave.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "library/foundations/element_table.hpp"
#include "library/model/document_info.hpp"
#include "realize/compile.hpp"
#include "realize/pipeline/realize.hpp"
#include "realize/pipeline/tests/realize_engine.hpp"
#include "realize/routines.hpp"
#include "tools/fs_environment.hpp"

namespace {

using namespace setmark;

constexpr const char* kWords[] = {"river", "stone", "quiet", "morning", "letter", "window", "garden", "distant",
                                  "winter", "table",  "road",  "silver",  "bright", "harbour", "candle", "across"};

std::string novel_markup(int chapters, int paragraphs) {
  std::string doc =
      "#set text(size: 11pt, lang: \"en\", hyphenate: true)\n"
      "#set par(leading: 0.8em, spacing: 0.8em, first-line-indent: (amount: 18pt, all: true), justify: true)\n"
      "#set block(breakable: true)\n"
      "#show heading.where(level: 1): it => {\n  set text(hyphenate: false)\n  v(144pt)\n"
      "  block(width: 100%, breakable: false, align(center, text(size: 18pt, it.body)))\n  v(36pt)\n}\n"
      "#show heading: it => {\n  it\n  par(first-line-indent: 0pt)[]\n}\n"
      "#show quote: it => pad(left: 2em, block(text(style: \"italic\", it.body)))\n\n";
  unsigned w = 0;
  for (int c = 0; c < chapters; ++c) {
    doc += "= Chapter " + std::to_string(c + 1) + "\n\n";
    for (int p = 0; p < paragraphs; ++p) {
      if (p % 10 == 9) doc += "#quote(block: true)[";
      if (p % 3 == 0) doc += "\u201c";
      for (int k = 0; k < 80; ++k) {
        std::string word = kWords[(w++ * 7 + unsigned(k)) % 16];
        doc += k % 23 == 11 ? "#emph[" + word + "]" : word;
        doc += k % 17 == 16 ? ", \"" + std::string(kWords[w % 16]) + "\" " : " ";
      }
      doc += p % 3 == 0 ? "end,\u201d Ada said." : "end.";
      doc += p % 10 == 9 ? "]\n\n" : "\n\n";
    }
  }
  return doc;
}

struct Book {
  std::filesystem::path dir;
  std::unique_ptr<FsEnvironment> env;
  Content content;
};

Book evaluated_book() {
  Book b;
  b.dir = std::filesystem::temp_directory_path() / ("setmark-realize-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(b.dir);
  std::ofstream(b.dir / "main.smk") << novel_markup(30, 40);
  b.env = std::make_unique<FsEnvironment>(b.dir, b.dir / "main.smk");
  CompileSettings settings;
  settings.layout = false;
  CompileResult r = compile(*b.env, settings);
  std::filesystem::remove_all(b.dir);
  if (r.content) b.content = *r.content;
  return b;
}

// The pieces of one realization of the document and of each of its paragraphs' bodies.
std::size_t realize_book(CompileEnvironment& env, const Content& content) {
  RealizeEngine fixture(env, engine_routines());
  EngineContext& engine = fixture.engine;
  Styles none;
  StyleCascade root = style_cascade_root(none);
  DocumentInfo info;
  RealizeTarget document{RealizeTarget::Document, &info};
  Locator locator;
  RealizeArenas arenas;
  auto pairs = setmark::realize(document, engine, locator, arenas, content, root);
  if (!pairs) return 0;
  std::size_t pieces = pairs->size();
  static const TableElementKind* par = table_element_kind("global", "par");
  for (const RealizedPair& p : *pairs) {
    const ScriptValue* body = par && par->is(*p.content) ? par->get(*p.content, "body") : nullptr;
    if (!body || !body->is<Content>()) continue;
    RealizeTarget paragraph{RealizeTarget::Paragraph, nullptr};
    Locator inner;
    RealizeArenas kept;
    auto run = setmark::realize(paragraph, engine, inner, kept, body->as<Content>(), p.styles);
    if (run) pieces += run->size();
  }
  return pieces;
}

void BM_RealizeNovel(benchmark::State& state) {
  static Book book = evaluated_book();
  std::size_t pieces = 0;
  for (auto _ : state) {
    pieces = realize_book(*book.env, book.content);
    benchmark::DoNotOptimize(pieces);
  }
  state.counters["pieces"] = double(pieces);
}
BENCHMARK(BM_RealizeNovel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
