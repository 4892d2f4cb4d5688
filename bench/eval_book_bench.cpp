// Evaluation of a generated 150,000-word book: "main.smk" with set and show rules, a
// style module imported by every chapter and one included file per chapter (headings,
// paragraphs, emphasis, strong text, function calls, scene breaks). Measured cold (every
// cache emptied, every file parsed again) and memoised (the second evaluation).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>

#include "eval_bench_loop.hpp"

namespace {

using namespace setmark;

constexpr int kChapters = 30;
// Together with the 30 chapters this makes the 150,000 words; chapter titles come on top.
constexpr int kWordsPerChapter = 5000;

const char* const kWords[] = {
    "the", "of", "and", "a", "to", "in", "was", "she", "he", "it", "that", "her", "his", "with",
    "for", "on", "as", "had", "at", "by", "river", "morning", "lantern", "silence", "window",
    "harbour", "letter", "winter", "garden", "shadow", "voice", "road", "stone", "evening",
    "remembered", "walked", "whispered", "turned", "waited", "carried", "opened", "listened",
    "quiet", "distant", "bright", "narrow", "cold", "old", "slow", "strange", "Mara", "Elias",
};

// A deterministic stream of words.
class WordStream {
 public:
  // A linear congruential step, wrapping modulo 2^64. The low bits of such a state repeat with
  // short periods, so the index is taken from the top 31 bits.
  std::string_view next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return kWords[(state_ >> 33) % std::size(kWords)];
  }
  // Gives 0 to n - 1, so `n` must not be zero. It advances the same state as next(): adding,
  // dropping or reordering a call to either changes all the text generated after it.
  std::uint32_t roll(std::uint32_t n) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return std::uint32_t(state_ >> 33) % n;
  }

 private:
  // The fixed seed gives the same book in every run, which keeps timings comparable.
  std::uint64_t state_ = 42;
};

std::string chapter_text(int n, WordStream& words) {
  std::string out = "#import \"../style.smk\": scene-break, aside, name\n";
  out += "#set math.root([3])\n";
  out += "= Chapter " + std::to_string(n) + ": The " + std::string(words.next()) + "\n\n";
  int written = 0, in_paragraph = 0;
  while (written < kWordsPerChapter) {
    // Of 100 values, 3 give emphasis, 2 strong text, 1 a call of `name`, 1 a call of `aside`, and
    // the other 93 a bare word.
    std::uint32_t r = words.roll(100);
    std::string w(words.next());
    if (r < 3) out += "_" + w + "_";
    else if (r < 5) out += "*" + w + "*";
    else if (r < 6) out += "#name[" + w + "]";
    else if (r < 7) out += "#aside(\"" + w + "\")";
    else out += w;
    ++written;
    // 5,000 words fill 41 paragraphs of 120 and leave 80 for a last one without a full stop. The
    // scene break is rolled only at a paragraph's end, with odds of one in eight.
    if (++in_paragraph >= 120) {
      out += words.roll(8) == 0 ? ".\n\n#scene-break()\n\n" : ".\n\n";
      in_paragraph = 0;
    } else {
      out += ' ';
    }
  }
  return out + "\n";
}

bench::BookFiles book_files() {
  bench::BookFiles files;
  files["/style.smk"] =
      "#let centered(body) = [#body]\n"
      "#let scene-break() = centered[\\* \\* \\*]\n"
      "#let aside(word) = [(_#(word)_)]\n"
      "#let name(body) = [*#body*]\n";
  // One stream runs through all chapters, so their texts differ and depend on the order they are
  // generated in.
  WordStream words;
  std::string main = "#import \"style.smk\": *\n#show heading: it => [#it.body]\n#set math.root([2])\n";
  for (int c = 1; c <= kChapters; ++c) {
    std::string path = "/chapters/ch" + std::to_string(c) + ".smk";
    files[path] = chapter_text(c, words);
    // Dropping the leading slash makes the path relative to main: "chapters/ch1.smk".
    main += "#include \"" + path.substr(1) + "\"\n";
  }
  files["/main.smk"] = main;
  return files;
}

// Generated once, on first use, and shared by both benchmarks, so they evaluate the same text.
const bench::BookFiles& files() {
  static const auto f = book_files();
  return f;
}

void BM_EvalBookCold(benchmark::State& state) {
  bench::run_cold(state, files());
  state.counters["words"] = double(kChapters) * kWordsPerChapter;
}
BENCHMARK(BM_EvalBookCold)->Unit(benchmark::kMillisecond);

void BM_EvalBookMemoised(benchmark::State& state) { bench::run_memoised(state, files()); }
BENCHMARK(BM_EvalBookMemoised)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
