// Raw highlighting of 10,000 lines of code: the grammar alone (tokens and styles per
// line) and the whole raw highlighting (one raw.line of styled pieces per line), for a
// built-in grammar and for the engine's own code language. Lines per second are printed.
#include <benchmark/benchmark.h>

#include <string>

#include "highlight/syntax.hpp"
#include "library/library.hpp"
#include "library/text/raw_highlight.hpp"

namespace {

// Times the highlighting of two generated texts, first through the grammar alone and then through
// the whole raw path. BM_GrammarOnly cuts the Python text into lines itself and feeds them to
// highlight_line one at a time, while raw_lines hands a complete text to highlight_raw_lines and
// serves the other two benchmarks. The texts are built before timing starts. kLines sets their
// length and is also the factor in the lines/s counters, so each text must hold exactly that many
// lines.
constexpr int kLines = 10000;

std::string python_source() {
  // The triple-quoted string opens on the fourth entry and closes on the fifth, so the fifth can
  // only be styled correctly with state carried over from the line before.
  static const char* block[] = {
      "import os, sys  # modules",
      "",
      "class Reader(object):",
      "    \"\"\"Reads chapters.",
      "    Several lines of documentation.\"\"\"",
      "    def __init__(self, path, limit=0x40):",
      "        self.path = path",
      "        self.count = limit * 2 + 1.5e3",
      "    @property",
      "    def name(self):",
      "        return f'{self.path}: {len(self.path)}' if self.path else None",
  };
  std::string out;
  for (int i = 0; i < kLines; ++i) {
    out += block[i % std::size(block)];
    // 10,000 lines take 9,999 newlines; BM_GrammarOnly would count a trailing one as the start of
    // another, empty line.
    if (i + 1 < kLines) out += '\n';
  }
  return out;
}

std::string setmark_source() {
  std::string out;
  for (int i = 0; i < kLines; ++i) {
    out += i % 3 == 0 ? "let chapter(title, body) = heading(level: 1, title) + body // one chapter"
         : i % 3 == 1 ? "#for x in range(10) { if x > 2 [*bold* _emph_ #x] else { \"text\" } }"
                      : "$ sum_(k=1)^n k = (n(n+1)) / 2 $ and = A heading";
    if (i + 1 < kLines) out += '\n';
  }
  return out;
}

void BM_GrammarOnly(benchmark::State& state) {
  const std::string source = python_source();
  const setmark::hl::Syntax* syntax = setmark::hl::find_syntax({}, "py");
  setmark::hl::StyleResolver styles(setmark::builtin_raw_theme());
  std::vector<setmark::hl::Token> tokens;
  for (auto _ : state) {
    // One state lives through a whole pass, since strings run across lines, and a new one starts
    // the next pass at the top of the text.
    setmark::hl::ParseState ps = setmark::hl::parse_state_start(*syntax);
    std::size_t start = 0;
    // The last line sets end to source.size(), so start becomes size + 1 and the loop stops. An
    // empty line has end == start and is still highlighted.
    while (start <= source.size()) {
      std::size_t end = source.find('\n', start);
      if (end == std::string::npos) end = source.size();
      setmark::hl::highlight_line(*syntax, ps, styles, std::string_view(source).substr(start, end - start), tokens);
      benchmark::DoNotOptimize(tokens.data());
      start = end + 1;
    }
  }
  state.counters["lines/s"] = benchmark::Counter(double(kLines) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GrammarOnly)->Unit(benchmark::kMillisecond);

void raw_lines(benchmark::State& state, const std::string& source, const char* lang) {
  setmark::install_standard_library();
  setmark::RawHighlightInput in;
  in.text = source;
  in.lang = lang;
  for (auto _ : state) {
    // Made anew for each pass, so warnings do not pile up from one pass to the next.
    std::vector<setmark::SourceDiagnostic> warnings;
    auto lines = setmark::highlight_raw_lines(in, warnings);
    benchmark::DoNotOptimize(lines.data());
  }
  state.counters["lines/s"] = benchmark::Counter(double(kLines) * double(state.iterations()), benchmark::Counter::kIsRate);
}
void BM_RawPython(benchmark::State& state) { raw_lines(state, python_source(), "python"); }
void BM_RawSetmarkCode(benchmark::State& state) { raw_lines(state, setmark_source(), "smk"); }
BENCHMARK(BM_RawPython)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSetmarkCode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
