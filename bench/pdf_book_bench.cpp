// The 150,000-word corpus book to PDF through generate_pdf's own path: the book record the
// export dialog sends (30 chapters of scenes, a title page, running heads and page
// numbers, hyphenated justified text, scene-break ornaments), its markup, the book
// environment with the system fonts, the compile, the export and the atomic write.
// Reported: the cold time (caches emptied), the time after a one-scene edit (each edit
// new, the other chapters unchanged; the export writes the streams of changed pages only), the peak memory of the process, and the stages
// (evaluation, realization, layout, export) from the engine's timing scopes; and the first
// export of a fresh process (the design book, on 1, 2 and 8 threads).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "layout/pages/page_seams.hpp"
#include "pdf/book_data.h"
#include "pdf/book_environment.h"
#include "pdf/engine_environment.h"
#include "pdf/export_parts.hpp"
#include "pdf/generate.h"
#include "pdf/markup.h"
#include "utils/process_exit.hpp"
#include "realize/memo.hpp"
#include "realize/timing_trace.hpp"
#include "utils/timing.hpp"

namespace {

using namespace proselane::pdf;
namespace fs = std::filesystem;

// Markdown paragraphs to HTML: *emphasis*, “quotes” kept, "* * *" a scene break.
std::string html_paragraph(const std::string& md) {
  std::string out = "<p>";
  bool em = false;
  for (char c : md) {
    if (c == '*') {
      out += em ? "</em>" : "<em>";
      em = !em;
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '&') {
      out += "&amp;";
    } else {
      out += c;
    }
  }
  if (em) out += "</em>";
  return out + "</p>";
}

// Chapters of scenes, each scene a list of paragraphs.
using Chapter = std::vector<std::vector<std::string>>;

std::vector<Chapter> read_corpus(const std::string& path) {
  std::ifstream in(path);
  std::vector<Chapter> chapters;
  std::string line, para;
  auto flush = [&] {
    if (!para.empty() && !chapters.empty()) chapters.back().back().push_back(para);
    para.clear();
  };
  while (std::getline(in, line)) {
    if (line.starts_with("# ")) {
      flush();
      chapters.push_back({{}});
    } else if (line == "* * *") {
      flush();
      if (!chapters.empty()) chapters.back().push_back({});
    } else if (line.empty()) {
      flush();
    } else {
      para += para.empty() ? line : " " + line;
    }
  }
  flush();
  return chapters;
}

std::string chapter_html(const Chapter& c) {
  std::string out;
  for (std::size_t s = 0; s < c.size(); ++s) {
    if (s) out += "<hr>";
    for (const std::string& p : c[s]) out += html_paragraph(p);
  }
  return out;
}

ResolvedStyle running(std::string left, std::string right) {
  ResolvedStyle s;
  s.runningContent.leftPage = std::move(left);
  s.runningContent.rightPage = std::move(right);
  s.runningContent.suppressFirstPage = true;
  return s;
}

BookData corpus_book(const std::vector<Chapter>& chapters) {
  BookData b;
  b.title = "Bench Novel";
  b.author = "Ada Bench";
  b.trimSize = "6x9";
  b.facingPages = true;
  b.styles["paragraph"].typography.lineHeight = "1.4";
  b.styles["paragraph"].alignment.textAlign = "justify";
  b.styles["paragraph"].printTypography.hyphenation = nlohmann::json("true");
  b.styles["running_header"] = running("%title%", "%chapter_title%");
  b.styles["running_footer"] = running("%page_number%", "%page_number%");
  b.styles["scene_break"].ornamentation.ornament = "diamond";
  b.ornamentLibrary["diamond"] = OrnamentData{"unicode", "\u25C6", "\u25C6", std::nullopt, std::nullopt, std::nullopt};
  b.frontMatter = {{"Title Page", "<p>A Novel</p>", "title-page"}, {"Dedication", "<p>For M.</p>", "dedication"}};
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    ChapterData c;
    c.id = "c" + std::to_string(i + 1);
    c.title = "Chapter " + std::to_string(i + 1);
    c.content = chapter_html(chapters[i]);
    b.chapters.push_back(std::move(c));
  }
  b.backMatter = {{"About the Author", "<p>Lives by the sea.</p>", "about-author"}};
  return b;
}

// The book in the built-in design as the export dialog sends it (drop caps, lead-ins, scene
// titles, ornaments, a part; the record of bench/pdf_book_design.json, taken from the window),
// the corpus in it as the window benchmark's project holds it: its paragraphs in 600 scenes of
// about equal length, five to a chapter, each scene under its title. PDF_BENCH_BOOK=FILE
// typesets a record kept by the window benchmark (BENCH_BOOK=FILE) instead.
struct DesignBook {
  nlohmann::json record;
  std::vector<std::vector<std::string>> scenes;  // paragraphs, as HTML

  explicit DesignBook(const std::vector<Chapter>& chapters) {
    std::ifstream(PDF_BOOK_DESIGN) >> record;
    std::vector<std::string> paragraphs;
    std::size_t words = 0;
    for (const Chapter& c : chapters)
      for (const auto& scene : c)
        for (const std::string& p : scene) {
          if (words >= 150000) break;
          paragraphs.push_back(p);
          words += std::size_t(std::count(p.begin(), p.end(), ' ')) + 1;
        }
    const std::size_t count = 600, n = paragraphs.size();
    for (std::size_t i = 0; i < count; ++i) {
      std::vector<std::string> scene;
      for (std::size_t k = i * n / count; k < (i + 1) * n / count; ++k) scene.push_back(html_paragraph(paragraphs[k]));
      if (!scene.empty()) scenes.push_back(std::move(scene));
    }
  }
  BookData book(int edit = 0) const {
    if (const char* kept = std::getenv("PDF_BENCH_BOOK"); kept && !edit) {
      nlohmann::json given;
      std::ifstream(kept) >> given;
      return read_book_argument(given).value();
    }
    nlohmann::json r = record;
    auto& chapters = r["chapters"];
    const std::size_t per = (scenes.size() + chapters.size() - 1) / chapters.size();
    // The edit: a new word in the first paragraph of one chapter's middle scene.
    const std::size_t edited = edit ? (std::size_t(edit) % chapters.size()) * per + per / 2 : scenes.size();
    for (std::size_t i = 0; i < scenes.size(); ++i) {
      std::string& html = chapters[i / per]["content"].get_ref<std::string&>();
      if (i % per) html += "<hr class=\"scene-break\">";
      html += "<div class=\"scene-header\"><p class=\"scene-header-title\">Scene " + std::to_string(i + 1) + "</p></div>";
      for (std::size_t k = 0; k < scenes[i].size(); ++k)
        html += i == edited && k == 0 ? "<p>Edited" + std::to_string(edit) + " " + scenes[i][k].substr(3) : scenes[i][k];
    }
    return read_book_argument(r).value();
  }
};

struct Bench {
  std::vector<Chapter> chapters = read_corpus(SETMARK_BENCH_CORPUS);
  fs::path dir = fs::temp_directory_path() / ("pdf-book-bench-" + std::to_string(::getpid()));
  fs::path out = dir / "book.pdf";
  Bench() { fs::create_directories(dir); }
  // PDF_BENCH_OUT keeps the last book written, to look at.
  ~Bench() {
    std::error_code ec;
    if (const char* keep = std::getenv("PDF_BENCH_OUT")) fs::copy_file(out, keep, fs::copy_options::overwrite_existing, ec);
    fs::remove_all(dir);
  }

  void generate(benchmark::State& state, const BookData& book) {
    // PDF_BENCH_MARKUP=FILE keeps the markup of the last book typeset.
    if (const char* keep = std::getenv("PDF_BENCH_MARKUP")) std::ofstream(keep) << build_book_markup(book).text;
    std::size_t runs = setmark::page_runs_laid_out(), written = setmark::pdf::pdf_pages_written();
    auto t0 = std::chrono::steady_clock::now();
    auto r = generate_pdf(book, out.string());
    auto t1 = std::chrono::steady_clock::now();
    if (std::getenv("PDF_BENCH_VERBOSE")) 
      std::fprintf(stderr, "generate_pdf %.1f ms, %zu page runs laid out, %zu page streams written\n",
                   std::chrono::duration<double, std::milli>(t1 - t0).count(), setmark::page_runs_laid_out() - runs,
                   setmark::pdf::pdf_pages_written() - written);
    if (!r) state.SkipWithError(r.error().c_str());
  }
  // The book with one scene of one chapter changed (a new word in its first paragraph).
  BookData edited(int edit) {
    std::vector<Chapter> copy = chapters;
    Chapter& c = copy[std::size_t(edit) % copy.size()];
    auto& scene = c[c.size() / 2];
    if (!scene.empty()) scene.front() = "Edited" + std::to_string(edit) + " " + scene.front();
    return corpus_book(copy);
  }
};

// PDF_BENCH_EDITS=N runs N edits instead of 3, to profile the after-edit path.
int edit_iterations() {
  const char* n = std::getenv("PDF_BENCH_EDITS");
  return n && std::atoi(n) > 0 ? std::atoi(n) : 3;
}

double peak_rss_mib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

// The stages from the events of one generate_pdf call: the outermost scopes of each name,
// on every thread, in milliseconds. Realization and page runs run partly on the pool's
// threads, so their figures are summed thread time; the others are wall time.
// The figures need the stages only; a trace asked for with PDF_BENCH_TRACE keeps every
// scope (each call and loop of markup code), which costs the run its own time.
setmark::TimingDetail record_detail() {
  return std::getenv("PDF_BENCH_TRACE") ? setmark::TimingDetail::Full : setmark::TimingDetail::Stages;
}

std::map<std::string, double> stage_totals(const std::vector<setmark::TimingEvent>& events) {
  std::map<std::pair<std::uint64_t, std::string_view>, std::vector<setmark::TimingEvent>> open;
  std::map<std::string_view, double> total;
  for (const auto& e : events) {
    auto& stack = open[{e.thread, e.name}];
    if (e.phase == setmark::TimingEvent::Phase::Start) {
      stack.push_back(e);
    } else if (!stack.empty()) {
      auto start = stack.back();
      stack.pop_back();
      if (stack.empty()) total[e.name] += double(e.time - start.time) / 10000.0;  // 100 ns units
    }
  }
  double layout = 0, passes = 0;
  for (const char* pass : {"layout (1)", "layout (2)", "layout (3)", "layout (4)", "layout (5)"})
    if (auto it = total.find(pass); it != total.end()) layout += it->second, passes += 1;
  return {{"eval", total["eval"]},           {"realize", total["realize"]}, {"layout", layout},
          {"page run", total["page run"]},   {"pdf", total["pdf"]},         {"passes", passes}};
}

void stage_counters(benchmark::State& state) {
  auto events = setmark::timing_events();
  std::map<std::string, double> stages = stage_totals(events);
  state.counters["eval_ms"] = stages["eval"];
  state.counters["realize_ms"] = stages["realize"];
  state.counters["layout_ms"] = stages["layout"];
  state.counters["page_runs_ms"] = stages["page run"];
  state.counters["export_ms"] = stages["pdf"];
  state.counters["passes"] = stages["passes"];
  // PDF_BENCH_TRACE=FILE keeps the last call's timing trace, for a timeline viewer.
  if (const char* trace = std::getenv("PDF_BENCH_TRACE")) std::ofstream(trace) << setmark::timing_trace_json(events);
}

// After an edit: the paragraphs of the last call that were shaped again (each paragraph
// layout that the memo did not serve prepares its text once).
void edit_counters(benchmark::State& state) {
  std::size_t shaped = 0;
  for (const auto& e : setmark::timing_events())
    if (e.phase == setmark::TimingEvent::Phase::Start && e.name == "prepare") ++shaped;
  state.counters["paragraphs_shaped"] = double(shaped);
}

// Each iteration one cold call of `run` (the caches emptied before it), with the stages of
// the last one.
template <class Run>
void cold_iterations(benchmark::State& state, Run&& run) {
  setmark::set_timing_enabled(true, record_detail());
  for (auto _ : state) {
    state.PauseTiming();
    setmark::memo_evict(0);
    setmark::timing_clear();
    state.ResumeTiming();
    run();
  }
  setmark::set_timing_enabled(false);
  stage_counters(state);
}

void BM_BookPdfCold(benchmark::State& state) {
  Bench bench;
  BookData book = corpus_book(bench.chapters);
  bench.generate(state, book);  // fonts scanned and loaded once, as in a running program
  cold_iterations(state, [&] { bench.generate(state, book); });
  state.counters["pages_kib"] = double(fs::file_size(bench.out)) / 1024.0;
  state.counters["peak_rss_mib"] = peak_rss_mib();
}
BENCHMARK(BM_BookPdfCold)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The corpus book as one page run: its markup with the page turns before chapters and
// matter sections taken out, so that the body is one flow of pages, compiled and exported
// cold. `runs` counts the page runs laid out in all passes (the body's one beside the title
// pages' own).
std::string one_run_markup(const BookData& book) {
  std::string text = build_book_markup(book).text;
  for (std::string_view turn : {"#turn-to-odd()\n", "  turn-to-odd()\n", "#pagebreak(weak: true)\n",
                                "  pagebreak(weak: true)\n"})
    for (std::size_t at; (at = text.find(turn)) != std::string::npos;) text.erase(at, turn.size());
  // A matter section's weak turn goes too; the title page's stays, as it always has.
  constexpr std::string_view kMatterTurn = "#turn-to-odd(weak: true)\n#mark-opening()\n";
  for (std::size_t at; (at = text.find(kMatterTurn)) != std::string::npos;)
    text.erase(at, kMatterTurn.size() - std::string_view("#mark-opening()\n").size());
  return text;
}

void BM_BookPdfOneRunCold(benchmark::State& state) {
  Bench bench;
  const std::string markup = one_run_markup(corpus_book(bench.chapters));
  const BookEnvironment env = make_book_environment(markup, {});
  std::size_t runs = 0, bytes = 0;
  auto compile = [&] {
    std::size_t before = setmark::page_runs_laid_out();
    CompileOutcome outcome = compile_book(env);
    if (!outcome.pdf) return state.SkipWithError("the one-run book did not compile");
    runs = setmark::page_runs_laid_out() - before;
    bytes = outcome.pdf->size();
  };
  compile();  // fonts loaded once, as in a running program
  cold_iterations(state, compile);
  state.counters["runs"] = double(runs);
  state.counters["pages_kib"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_BookPdfOneRunCold)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The corpus book's markup as a fresh process writes it: every chapter converted from its
// HTML (each iteration renames the chapters, so none is taken from the last book's).
void BM_BookMarkupCold(benchmark::State& state) {
  Bench bench;
  BookData book = corpus_book(bench.chapters);
  std::size_t bytes = 0;
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++round;
    for (std::size_t i = 0; i < book.chapters.size(); ++i)
      book.chapters[i].title = "Chapter " + std::to_string(i + 1) + " of round " + std::to_string(round);
    state.ResumeTiming();
    bytes = build_book_markup(book).text.size();
  }
  state.counters["markup_kib"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_BookMarkupCold)->Unit(benchmark::kMillisecond)->Iterations(40)->UseRealTime();

// The running heads and feet alone, near enough: the corpus book's markup with a body of 1,200
// pages of one line each, a chapter opening every 20 pages (after a turn to a right-hand
// page), compiled and exported cold in process; `pages_kib` is the size of its PDF.
void BM_RunningHeadsOfShortPages(benchmark::State& state) {
  std::string markup = build_book_markup(corpus_book({})).text;
  for (int p = 0; p < 1200; ++p) {
    if (p % 20 == 0) markup += "#turn-to-odd()\n#mark-opening()\n";
    markup += "Page " + std::to_string(p) + " of the book.\n#pagebreak()\n";
  }
  const BookEnvironment env = make_book_environment(markup, {});
  std::size_t bytes = 0;
  auto compile = [&] {
    CompileOutcome outcome = compile_book(env);
    if (!outcome.pdf) return state.SkipWithError("the book of short pages did not compile");
    bytes = outcome.pdf->size();
  };
  compile();  // fonts loaded once, as in a running program
  cold_iterations(state, compile);
  state.counters["pages_kib"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_RunningHeadsOfShortPages)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_BookPdfAfterSceneEdit(benchmark::State& state) {
  Bench bench;
  bench.generate(state, corpus_book(bench.chapters));
  int edit = 0;
  setmark::set_timing_enabled(true, record_detail());
  for (auto _ : state) {
    state.PauseTiming();
    BookData book = bench.edited(++edit);
    setmark::timing_clear();
    state.ResumeTiming();
    bench.generate(state, book);
  }
  setmark::set_timing_enabled(false);
  stage_counters(state);
  edit_counters(state);
  state.counters["peak_rss_mib"] = peak_rss_mib();
}
BENCHMARK(BM_BookPdfAfterSceneEdit)->Unit(benchmark::kMillisecond)->Iterations(edit_iterations())->UseRealTime();

void BM_DesignBookPdfCold(benchmark::State& state) {
  Bench bench;
  DesignBook design(bench.chapters);
  BookData book = design.book();
  bench.generate(state, book);
  cold_iterations(state, [&] { bench.generate(state, book); });
  state.counters["pages_kib"] = double(fs::file_size(bench.out)) / 1024.0;
  state.counters["peak_rss_mib"] = peak_rss_mib();
}
BENCHMARK(BM_DesignBookPdfCold)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_DesignBookPdfAfterSceneEdit(benchmark::State& state) {
  Bench bench;
  DesignBook design(bench.chapters);
  bench.generate(state, design.book());
  int edit = 0;
  setmark::set_timing_enabled(true, record_detail());
  for (auto _ : state) {
    state.PauseTiming();
    BookData book = design.book(++edit);
    setmark::timing_clear();
    state.ResumeTiming();
    bench.generate(state, book);
  }
  setmark::set_timing_enabled(false);
  stage_counters(state);
  edit_counters(state);
  state.counters["peak_rss_mib"] = peak_rss_mib();
}
BENCHMARK(BM_DesignBookPdfAfterSceneEdit)->Unit(benchmark::kMillisecond)->Iterations(edit_iterations())->UseRealTime();

// The first export of a program's life: a process of its own (this program again, with
// --first-export) scans the system fonts as the program does at start-up, then typesets the
// design book once. The figure is that generate_pdf call; the scan is a counter beside it.
// The engine works on `threads` threads in all (SETMARK_THREADS). Each run's PDF must be the
// bytes of the first run's.
struct FirstExport {
  double generate_ms = 0, scan_ms = 0, eval_ms = 0, realize_ms = 0, layout_ms = 0, export_ms = 0, passes = 0;
  std::string pdf;
};

std::string self_path() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

// What a child process reports: the typesetting, the font scan before it and the stages.
int print_child_figures(std::chrono::steady_clock::time_point t0, std::chrono::steady_clock::time_point t1,
                        std::chrono::steady_clock::time_point t2) {
  std::map<std::string, double> stages = stage_totals(setmark::timing_events());
  std::printf("%f %f %f %f %f %f %f\n", std::chrono::duration<double, std::milli>(t2 - t1).count(),
              std::chrono::duration<double, std::milli>(t1 - t0).count(), stages["eval"], stages["realize"],
              stages["layout"], stages["pdf"], stages["passes"]);
  if (const char* trace = std::getenv("PDF_BENCH_TRACE")) std::ofstream(trace) << setmark::timing_trace_json(setmark::timing_events());
  return 0;
}

int first_export_child(const char* out) {
  std::vector<Chapter> chapters = read_corpus(SETMARK_BENCH_CORPUS);
  BookData book = DesignBook(chapters).book();
  auto t0 = std::chrono::steady_clock::now();
  start_book_font_warm_up();
  finish_book_font_warm_up();
  auto t1 = std::chrono::steady_clock::now();
  setmark::set_timing_enabled(true, record_detail());
  auto r = generate_pdf(std::move(book), out);
  auto t2 = std::chrono::steady_clock::now();
  setmark::set_timing_enabled(false);
  if (!r) {
    std::fprintf(stderr, "%s\n", r.error().c_str());
    return 1;
  }
  return print_child_figures(t0, t1, t2);
}

// The corpus book in a process of its own, as one page run (--one-run) or with its chapters
// as page runs (--many-runs), after the same font scan: the compile and export, the PDF
// written to `out`.
int book_child(const char* out, bool one_run) {
  const BookData book = corpus_book(read_corpus(SETMARK_BENCH_CORPUS));
  const std::string markup = one_run ? one_run_markup(book) : build_book_markup(book).text;
  if (const char* keep = std::getenv("PDF_BENCH_MARKUP")) std::ofstream(keep) << markup;
  const BookEnvironment env = make_book_environment(markup, {});
  auto t0 = std::chrono::steady_clock::now();
  start_book_font_warm_up();
  finish_book_font_warm_up();
  auto t1 = std::chrono::steady_clock::now();
  setmark::set_timing_enabled(true, record_detail());
  CompileOutcome outcome = compile_book(env);
  auto t2 = std::chrono::steady_clock::now();
  setmark::set_timing_enabled(false);
  if (!outcome.pdf) {
    std::fprintf(stderr, "the book did not compile\n");
    return 1;
  }
  std::ofstream(out, std::ios::binary).write(outcome.pdf->data(), std::streamsize(outcome.pdf->size()));
  return print_child_figures(t0, t1, t2);
}

std::optional<FirstExport> run_first_export(std::int64_t threads, const fs::path& out, std::string& error,
                                            std::string_view mode = "--first-export") {
  std::string command = "SETMARK_THREADS=" + std::to_string(threads) + " '" + self_path() + "' " + std::string(mode) +
                        " '" + out.string() + "'";
  FILE* child = ::popen(command.c_str(), "r");
  if (!child) return error = "cannot start the child process", std::nullopt;
  FirstExport r;
  int read = std::fscanf(child, "%lf %lf %lf %lf %lf %lf %lf", &r.generate_ms, &r.scan_ms, &r.eval_ms, &r.realize_ms,
                         &r.layout_ms, &r.export_ms, &r.passes);
  if (::pclose(child) != 0 || read != 7) return error = "the first export failed", std::nullopt;
  std::ifstream in(out, std::ios::binary);
  r.pdf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

// Iterations of a child process on state.range(0) threads; every PDF must be the bytes of
// the first one of the same mode.
void child_iterations(benchmark::State& state, std::string_view mode) {
  static std::map<std::string, std::string, std::less<>> first_pdfs;
  std::string& first_pdf = first_pdfs[std::string(mode)];
  fs::path dir = fs::temp_directory_path() / ("pdf-first-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  FirstExport last;
  for (auto _ : state) {
    std::string error;
    auto r = run_first_export(state.range(0), dir / "book.pdf", error, mode);
    if (!r) {
      state.SkipWithError(error.c_str());
      break;
    }
    if (first_pdf.empty()) first_pdf = r->pdf;
    if (r->pdf != first_pdf) {
      state.SkipWithError("the PDF differs from the first run's");
      break;
    }
    state.SetIterationTime(r->generate_ms / 1000.0);
    last = *r;
  }
  fs::remove_all(dir);
  state.counters["font_scan_ms"] = last.scan_ms;
  state.counters["eval_ms"] = last.eval_ms;
  state.counters["realize_ms"] = last.realize_ms;
  state.counters["layout_ms"] = last.layout_ms;
  state.counters["export_ms"] = last.export_ms;
  state.counters["passes"] = last.passes;
}

void BM_DesignBookPdfFirstInProcess(benchmark::State& state) { child_iterations(state, "--first-export"); }
BENCHMARK(BM_DesignBookPdfFirstInProcess)->ArgName("threads")->Arg(1)->Arg(2)->Arg(8)->Iterations(3)
    ->Unit(benchmark::kMillisecond)->UseManualTime();

// The program's start as far as fonts go: a fresh process (this program again, with
// --font-start) scans the book fonts as the program's warm-up does and makes the engine's font
// set of them, through the cache file PROSELANE_FONT_CACHE names. Cold (no cache, as before the
// cache was kept) and cached runs alternate in one series; the figure is the cached start's
// median, the cold one's a counter beside it.
int font_start_child() {
  auto t0 = std::chrono::steady_clock::now();
  start_book_font_warm_up();
  finish_book_font_warm_up();
  std::printf("%f\n", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  return 0;
}

std::optional<double> run_font_start(const std::string& cache) {
  const std::string command = "PROSELANE_FONT_CACHE='" + cache + "' '" + self_path() + "' --font-start";
  FILE* child = ::popen(command.c_str(), "r");
  if (!child) return std::nullopt;
  double ms = 0;
  const int read = std::fscanf(child, "%lf", &ms);
  if (::pclose(child) != 0 || read != 1) return std::nullopt;
  return ms;
}

void BM_ProgramFontStart(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("font-start-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string cache = (dir / "book-fonts").string();
  std::vector<double> cached, cold;
  if (!run_font_start(cache)) state.SkipWithError("the font start failed");  // writes the cache
  for (auto _ : state) {
    auto c = run_font_start(cache);
    auto n = run_font_start("");
    if (!c || !n) {
      state.SkipWithError("the font start failed");
      break;
    }
    cached.push_back(*c);
    cold.push_back(*n);
    state.SetIterationTime(*c / 1000.0);
  }
  fs::remove_all(dir);
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["cached_median_ms"] = median(cached);
  state.counters["without_cache_median_ms"] = median(cold);
}
BENCHMARK(BM_ProgramFontStart)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();
// The corpus book as one page run, each compile in a fresh process on 1, 2 and 8 threads in
// all: the same bytes on each.
void BM_BookPdfOneRunOnThreads(benchmark::State& state) { child_iterations(state, "--one-run"); }
BENCHMARK(BM_BookPdfOneRunOnThreads)->ArgName("threads")->Arg(1)->Arg(2)->Arg(8)->Iterations(3)
    ->Unit(benchmark::kMillisecond)->UseManualTime();
// The corpus book with its chapters as page runs, the same way.
void BM_BookPdfManyRunsOnThreads(benchmark::State& state) { child_iterations(state, "--many-runs"); }
BENCHMARK(BM_BookPdfManyRunsOnThreads)->ArgName("threads")->Arg(1)->Arg(2)->Arg(8)->Iterations(3)
    ->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  // A child ends as `setmark-dev` does, without the teardown of its caches.
  using setmark::exit_without_teardown;
  if (argc == 3 && std::string_view(argv[1]) == "--first-export") exit_without_teardown(first_export_child(argv[2]));
  if (argc == 2 && std::string_view(argv[1]) == "--font-start") exit_without_teardown(font_start_child());
  if (argc == 3 && std::string_view(argv[1]) == "--one-run") exit_without_teardown(book_child(argv[2], true));
  if (argc == 3 && std::string_view(argv[1]) == "--many-runs") exit_without_teardown(book_child(argv[2], false));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
