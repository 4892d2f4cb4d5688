// Evaluation of a generated 150,000-word book: "main.smk" with set and show rules, a
// style module imported by every chapter and one included file per chapter (headings,
// paragraphs, emphasis, strong text, function calls, scene breaks). Measured cold (every
// cache emptied, every file parsed again) and memoised (the second evaluation).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>

#include "eval/evaluator.hpp"
#include "eval/markup_elements.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/library_scope.hpp"
#include "realize/environment.hpp"
#include "realize/sink.hpp"
#include "syntax/file.hpp"

namespace {

using namespace setmark;

constexpr int kChapters = 30;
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
  std::string_view next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return kWords[(state_ >> 33) % std::size(kWords)];
  }
  std::uint32_t roll(std::uint32_t n) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return std::uint32_t(state_ >> 33) % n;
  }

 private:
  std::uint64_t state_ = 42;
};

std::string chapter_text(int n, WordStream& words) {
  std::string out = "#import \"../style.smk\": scene-break, aside, name\n";
  out += "#set math.root([3])\n";
  out += "= Chapter " + std::to_string(n) + ": The " + std::string(words.next()) + "\n\n";
  int written = 0, in_paragraph = 0;
  while (written < kWordsPerChapter) {
    std::uint32_t r = words.roll(100);
    std::string w(words.next());
    if (r < 3) out += "_" + w + "_";
    else if (r < 5) out += "*" + w + "*";
    else if (r < 6) out += "#name[" + w + "]";
    else if (r < 7) out += "#aside(\"" + w + "\")";
    else out += w;
    ++written;
    if (++in_paragraph >= 120) {
      out += words.roll(8) == 0 ? ".\n\n#scene-break()\n\n" : ".\n\n";
      in_paragraph = 0;
    } else {
      out += ' ';
    }
  }
  return out + "\n";
}

std::map<std::string, std::string> book_files() {
  std::map<std::string, std::string> files;
  files["/style.smk"] =
      "#let centered(body) = [#body]\n"
      "#let scene-break() = centered[\\* \\* \\*]\n"
      "#let aside(word) = [(_#(word)_)]\n"
      "#let name(body) = [*#body*]\n";
  WordStream words;
  std::string main = "#import \"style.smk\": *\n#show heading: it => [#it.body]\n#set math.root([2])\n";
  for (int c = 1; c <= kChapters; ++c) {
    std::string path = "/chapters/ch" + std::to_string(c) + ".smk";
    files[path] = chapter_text(c, words);
    main += "#include \"" + path.substr(1) + "\"\n";
  }
  files["/main.smk"] = main;
  return files;
}

const std::map<std::string, std::string>& files() {
  static const auto f = book_files();
  return f;
}

// The book's files in memory; each file is parsed on its first request.
class BookEnv final : public CompileEnvironment {
 public:
  BookEnv() : library_(standard_library_new()) {}
  LibraryScopes standard_library() const override { return library_.scopes(); }
  u128 standard_library_hash() const override { return u128(reinterpret_cast<std::uintptr_t>(&library_)); }
  FileId main_file() const override { return file_id_new(std::nullopt, rooted_path_new("/main.smk")); }
  std::expected<Source, FileError> source_file(FileId id) const override {
    if (auto it = sources_.find(id); it != sources_.end()) return it->second;
    auto text = files().find(file_id_rooted_path(id).as_str());
    if (text == files().end())
      return std::unexpected(FileError{FileError::Kind::NotFound, "", std::nullopt, std::nullopt});
    return sources_.emplace(id, source_new(id, text->second)).first->second;
  }
  std::expected<Bytes, FileError> file_bytes(FileId id) const override {
    auto source = source_file(id);
    if (!source) return std::unexpected(source.error());
    return Bytes(source->text());
  }
  std::optional<Datetime> current_date(std::optional<std::int64_t>) const override { return std::nullopt; }

 private:
  StandardLibrary library_;
  mutable std::map<FileId, Source> sources_;
};

// False (and the run skipped) when the book does not evaluate cleanly.
bool check(benchmark::State& state, const Result<Module>& m, const DiagnosticSink& sink) {
  std::string problem;
  if (!m) problem = m.error()[0].message.str();
  else if (!sink.warnings.empty()) problem = sink.warnings[0].message.str();
  if (problem.empty()) return true;
  state.SkipWithError(problem.c_str());
  return false;
}

void BM_EvalBookCold(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    memo_evict(0);
    auto env = std::make_unique<BookEnv>();
    DiagnosticSink sink;
    state.ResumeTiming();
    auto m = eval_main_module(*env, sink);
    benchmark::DoNotOptimize(m);
    state.PauseTiming();
    env.reset();
    state.ResumeTiming();
    if (!check(state, m, sink)) break;
  }
  state.counters["words"] = double(kChapters) * kWordsPerChapter;
}
BENCHMARK(BM_EvalBookCold)->Unit(benchmark::kMillisecond);

void BM_EvalBookMemoised(benchmark::State& state) {
  memo_evict(0);
  BookEnv env;
  DiagnosticSink first;
  auto warm = eval_main_module(env, first);
  if (!check(state, warm, first)) return;
  state.counters["text_bytes"] = double(content_plain_text(warm->record->content).size());
  for (auto _ : state) {
    DiagnosticSink sink;
    auto m = eval_main_module(env, sink);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_EvalBookMemoised)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
