// Paragraph layout of a 150,000-word book: every paragraph of the shared manuscript set in
// EB Garamond (the installed "EB Garamond 12" family) at 11pt, justified with optimized
// breaking, on the text width of a 5.5 × 8.5 in page (4 in). Reports MB of paragraph text per second and the shares of the three phases
// (shaping, breaking, building line frames), each measured over the whole book.
#include <benchmark/benchmark.h>

#include <cctype>
#include <algorithm>
#include <chrono>
#include <deque>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "layout/inline/collect.hpp"
#include "layout/inline/hyphenation/hyphenator.hpp"
#include "layout/inline/inline.hpp"
#include "layout/inline/line.hpp"
#include "layout/inline/linebreak.hpp"
#include "layout/inline/prepare.hpp"
#include "layout/inline/text_settings.hpp"
#include "library/foundations/element_table.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/library.hpp"
#include "library/testing/element_args.hpp"
#include "library/text/text_style.hpp"
#include "tools/fs_environment.hpp"

namespace {

using namespace setmark;

// Measures paragraph layout over a manuscript that is read once and held in memory as realized
// text and space elements. Book turns each manuscript line into one paragraph, and book() shares
// that single instance between BM_InlineBook, which calls the complete layout entry, and
// BM_InlinePhases, which runs the same work step by step with a clock between the steps. The
// paragraphs point into Book's own containers, so it has to stay in place while they are used.
// BM_HyphenateWords stands apart: it reads the manuscript again and times only hyphenate_word.
struct Book {
  FsEnvironment env{"/tmp", "/tmp/main.smk"};
  EngineRoutines routines;
  EngineContext engine;
  std::deque<Styles> styles;
  std::deque<StyleCascade> chains;
  std::deque<Content> contents;
  std::vector<std::vector<RealizedPair>> paragraphs;
  std::size_t bytes = 0;

  Book() {
    install_standard_library();
    engine.routines = &routines;
    engine.world = &env;
    Arguments a = testing::args_of({testing::named_arg("font", ScriptValue(Str("EB Garamond 12"))),
                                    testing::named_arg("size", ScriptValue(Length{abs_pt(11), Scalar(0.0)})),
                                    testing::named_arg("lang", ScriptValue(Str("en")))});
    styles.push_back(*table_element_kind("global", "text")->record->set(engine, a));
    chains.push_back(style_cascade_root(styles.back()));
    Arguments e = testing::args_of({});
    std::ifstream in(SETMARK_BENCH_CORPUS);
    std::string line;
    const TableElementKind* text = table_element_kind("global", "text");
    const TableElementKind* space = table_element_kind("none", "space");
    while (std::getline(in, line)) {
      // Blank lines, headings and scene breaks give no paragraph; each other line becomes one.
      if (line.empty() || line[0] == '#' || line == "* * *") continue;
      std::vector<RealizedPair> children;
      std::size_t i = 0;
      // For "a b" the passes start at 0 and 2, and i = 4 ends the loop. For "a " the second pass
      // starts at i == size, finds an empty word and adds nothing.
      while (i <= line.size()) {
        std::size_t j = line.find(' ', i);
        if (j == std::string::npos) j = line.size();
        std::string word = line.substr(i, j - i);
        // Emphasis marks are dropped before the bytes are counted, so "*word*" adds 4 bytes. A
        // piece made only of asterisks yields no text element, though the space after it is kept.
        std::erase(word, '*');
        if (!word.empty()) {
          contents.push_back(text->make({{"text", ScriptValue(Str(word))}}));
          // The pair stores the element's address. A deque keeps its elements in place on
          // push_back, where a growing vector would leave earlier pairs dangling.
          children.push_back(RealizedPair{&contents.back(), chains.front()});
          bytes += word.size();
        }
        if (j < line.size()) {
          contents.push_back(space->make({}));
          children.push_back(RealizedPair{&contents.back(), chains.front()});
          bytes += 1;
        }
        i = j + 1;
      }
      paragraphs.push_back(std::move(children));
    }
  }
};

Book& book() {
  // Built on the first call, which both callers make before their timed loop, so reading the
  // manuscript is not measured.
  static Book b;
  return b;
}

// The settings for the phase-by-phase run. justify and linebreaks repeat the options in
// BM_InlineBook; change them together, or the two benchmarks no longer measure the same layout.
ParagraphConfig config_of(const Book& b) {
  ParagraphConfig cfg;
  cfg.justify = true;
  cfg.linebreaks = 1;
  cfg.font_size = text_size(b.chains.front());
  cfg.hyphenate = 1;
  cfg.lang = kEnglish;
  return cfg;
}

// 4 in at 72 pt to the inch is 288 pt.
const AbsLength kWidth = abs_pt(288);

// The whole paragraph entry over the book.
void BM_InlineBook(benchmark::State& state) {
  Book& b = book();
  ParagraphOptions opts;
  opts.justify = true;
  opts.linebreaks = 1;
  std::size_t lines = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counter gives the lines of one book however many iterations run.
    // A paragraph whose layout fails adds none.
    lines = 0;
    for (const auto& children : b.paragraphs) {
      Locator loc;
      auto r = layout_inline(b.engine, children, loc, b.chains.front(), kWidth, abs_pt(1000), false,
                             ParagraphPlacement::Consecutive, opts);
      if (r) lines += r->frames.size();
    }
  }
  state.counters["MB/s"] = benchmark::Counter(double(b.bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["lines"] = double(lines);
  state.counters["paragraphs"] = double(b.paragraphs.size());
}
BENCHMARK(BM_InlineBook)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The three phases timed apart over one pass of the book.
void BM_InlinePhases(benchmark::State& state) {
  Book& b = book();
  const ParagraphConfig cfg = config_of(b);
  using Clock = std::chrono::steady_clock;
  double shaping = 0, breaking = 0, building = 0;
  std::size_t built = 0, lines_out = 0;
  for (auto _ : state) {
    // The sums cover one pass; with more iterations, only the last one would be reported.
    shaping = breaking = building = 0;
    built = lines_out = 0;
    for (const auto& children : b.paragraphs) {
      Locator loc;
      SplitLocator split(loc);
      auto t0 = Clock::now();
      auto collected = collect_inline(children, b.engine, split, cfg, Size{kWidth, abs_pt(1000)});
      // The shaping share includes collection, since t0 is taken before collect_inline. Segments
      // and spans are moved out here, so collected is not used again.
      auto prepared = prepare_inline(b.engine, cfg, collected->text, std::move(collected->segments),
                                     std::move(collected->spans));
      auto t1 = Clock::now();
      // The count keeps running across calls, so the difference is what this paragraph alone
      // added.
      const std::size_t before = linebreak_lines_built();
      auto lines = break_lines(b.engine, *prepared, kWidth);
      auto t2 = Clock::now();
      built += linebreak_lines_built() - before;
      lines_out += lines.size();
      for (const ParagraphLine& line : lines) {
        auto f = finalize_line_frame(b.engine, *prepared, line, kWidth, abs_pt(1000), split);
        benchmark::DoNotOptimize(f);
      }
      auto t3 = Clock::now();
      shaping += std::chrono::duration<double>(t1 - t0).count();
      breaking += std::chrono::duration<double>(t2 - t1).count();
      building += std::chrono::duration<double>(t3 - t2).count();
    }
  }
  // Only the three timed spans are summed, so the shares add up to 100 and the work between
  // paragraphs stays out of them.
  const double total = shaping + breaking + building;
  state.counters["shaping%"] = 100 * shaping / total;
  state.counters["breaking%"] = 100 * breaking / total;
  state.counters["lines%"] = 100 * building / total;
  // Already a rate over the seconds measured here, so it is a plain counter: 900,000 bytes in 0.5
  // s give 1.8.
  state.counters["MB/s"] = double(b.bytes) / 1e6 / total;
  // Candidate lines the exact pass of optimized breaking built, per line it chose.
  state.counters["built/line"] = double(built) / double(std::max<std::size_t>(lines_out, 1));
}
BENCHMARK(BM_InlinePhases)->Unit(benchmark::kMillisecond)->Iterations(1);

// The pattern lookup alone: every distinct word of the book's text (its runs of letters) hyphenated
// once per iteration, no word cache in front.
void BM_HyphenateWords(benchmark::State& state) {
  // Duplicates fall away here, but case counts: "The" and "the" are two entries. Headings are read
  // too, unlike in Book.
  std::set<std::u32string> distinct;
  std::ifstream in(SETMARK_BENCH_CORPUS);
  std::string line;
  while (std::getline(in, line)) {
    std::u32string word;
    for (std::size_t i = 0, len = 0; i < line.size(); i += len) {
      const char32_t c = utf8_at(line, i, &len);
      // Testing c >= 128 first keeps isalpha to the ASCII values it can take, and keeps "café"
      // whole. An ASCII apostrophe ends a word, so "don't" gives "don" and "t".
      if (c >= 128 || std::isalpha(int(c))) {
        word.push_back(c);
        continue;
      }
      if (!word.empty()) distinct.insert(word);
      word.clear();
    }
    // A word that runs to the end of the line meets no separator, so it is stored here.
    if (!word.empty()) distinct.insert(word);
  }
  const std::vector<std::u32string> words(distinct.begin(), distinct.end());
  std::size_t points = 0;
  for (auto _ : state) {
    points = 0;
    for (const std::u32string& w : words) points += hyphenate_word("en", w).size();
  }
  state.counters["words"] = double(words.size());
  state.counters["points"] = double(points);
  state.counters["words/s"] = benchmark::Counter(double(words.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HyphenateWords)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
