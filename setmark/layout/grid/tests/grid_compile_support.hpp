// Documents compiled whole, their pages read back as words: each word with its page and
// place, and whether it lies on the page.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "layout/flow/flow_internal.hpp"
#include "layout/grid/cell_layout.hpp"
#include "library/layout/frame.hpp"
#include "library/layout/frame_dump.hpp"
#include "library/layout/glyph_run.hpp"
#include "realize/compile.hpp"
#include "realize/memo.hpp"
#include "syntax/source.hpp"
#include "tools/fs_environment.hpp"

namespace setmark::grid_test {

struct PageWord {
  std::size_t page = 0;
  double x = 0, y = 0;  // the run's baseline start, in points
  std::string text;
  bool on_page = true;
  double width = 0, size = 0;  // of the whole run, in points
};

struct Compiled {
  std::vector<PageWord> words;  // in reading order: page, line, left to right
  std::vector<std::string> errors;
  std::vector<std::string> warnings;  // "message @ source text of its span"
  std::size_t pages = 0;

  // The words' texts in reading order, those off the page left out.
  std::vector<std::string> visible() const {
    std::vector<std::string> out;
    for (const PageWord& w : words)
      if (w.on_page) out.push_back(w.text);
    return out;
  }
  // Every word, off the page too.
  std::vector<std::string> all() const {
    std::vector<std::string> out;
    for (const PageWord& w : words) out.push_back(w.text);
    return out;
  }
  // "a over b" for each two runs of text drawn over each other (their boxes, a run being
  // as tall as its size, cross by more than half a point each way).
  std::vector<std::string> overlaps() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < words.size(); ++i)
      for (std::size_t j = i + 1; j < words.size(); ++j) {
        const PageWord &a = words[i], &b = words[j];
        bool same_run = a.x == b.x && a.y == b.y && a.width == b.width;
        if (a.page != b.page || same_run) continue;
        double across = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
        double down = std::min(a.y, b.y) - std::max(a.y - a.size, b.y - b.size);
        if (across > 0.5 && down > 0.5) out.push_back(a.text + " over " + b.text);
      }
    return out;
  }
  std::size_t count(const std::string& word) const {
    std::size_t n = 0;
    for (const PageWord& w : words) n += w.on_page && w.text == word;
    return n;
  }
};

inline void collect_words(const Frame& f, double dx, double dy, double page_w, double page_h, std::size_t page,
                          std::vector<PageWord>& out) {
  for (const FrameEntry& e : frame_entries(f)) {
    double x = dx + abs_to_pt(e.point.x), y = dy + abs_to_pt(e.point.y);
    if (const FrameGroup* g = frame_node_if<FrameGroup>(&e.node)) {
      collect_words(g->frame, x + abs_to_pt(g->transform.tx), y + abs_to_pt(g->transform.ty), page_w, page_h, page,
                    out);
    } else if (const GlyphRun* run = frame_node_if<GlyphRun>(&e.node)) {
      double width = abs_to_pt(glyph_run_width(*run));
      bool on_page = x >= -0.5 && x + width <= page_w + 0.5 && y >= 0 && y <= page_h + 0.5;
      std::istringstream words{std::string(run->text.view())};
      for (std::string w; words >> w;) out.push_back({page, x, y, w, on_page, width, abs_to_pt(run->size)});
    }
  }
}

// Compiles `markup` as the main file of a fresh project and hands the environment and the
// result to `use`.
template <class Use>
void with_compiled(const std::string& markup, Use&& use) {
  namespace fs = std::filesystem;
  static int counter = 0;
  fs::path dir = fs::temp_directory_path() /
                 ("setmark-grid-compile-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::create_directories(dir);
  std::ofstream(dir / "main.smk", std::ios::binary) << markup;
  {
    FsEnvironment env(dir, dir / "main.smk");
    CompileResult r = compile(env);
    use(env, r);
  }
  fs::remove_all(dir);
}

// The words of the pages of `markup` compiled, with its errors and warnings.
inline Compiled compile_markup(const std::string& markup) {
  Compiled out;
  with_compiled(markup, [&](const FsEnvironment& env, const CompileResult& r) {
    for (const auto& e : r.errors) out.errors.push_back(std::string(e.message.view()));
    auto source = env.source_file(env.main_file());
    for (const auto& w : r.warnings) {
      std::string at;
      if (source)
        if (auto range = source_span_range(*source, w.span))
          at = std::string(std::string_view(source->text()).substr(range->first, range->second - range->first));
      out.warnings.push_back(std::string(w.message.view()) + " @ " + at);
    }
    if (!r.document) return;
    out.pages = r.document->pages.size();
    for (std::size_t i = 0; i < r.document->pages.size(); ++i) {
      const Frame& f = r.document->pages[i].frame;
      std::vector<PageWord> page;
      collect_words(f, 0, 0, abs_to_pt(frame_width(f)), abs_to_pt(frame_height(f)), i + 1, page);
      std::stable_sort(page.begin(), page.end(), [](const PageWord& a, const PageWord& b) {
        long ay = std::lround(a.y), by = std::lround(b.y);
        return ay != by ? ay < by : a.x < b.x;
      });
      out.words.insert(out.words.end(), page.begin(), page.end());
    }
  });
  return out;
}

// The page frames of `markup` compiled, as text (its errors first).
inline std::string pages_of(const std::string& markup) {
  std::string out;
  with_compiled(markup, [&](const FsEnvironment&, const CompileResult& r) {
    for (const auto& e : r.errors) out += std::string(e.message.view()) + "\n";
    if (!r.document) return;
    std::vector<Frame> frames;
    for (const LaidOutPage& p : r.document->pages) frames.push_back(p.frame);
    out += pages_dump(frames);
  });
  return out;
}

// Counts the cells laid out while it lives: the grid's cell layouter passes through it.
class CountedCellLayouts {
 public:
  CountedCellLayouts() : previous_(grid_set_cell_layouter(&counted)) {
    next() = previous_;
    count() = 0;
  }
  ~CountedCellLayouts() { grid_set_cell_layouter(previous_); }
  std::size_t layouts() const { return count(); }
  CountedCellLayouts(const CountedCellLayouts&) = delete;
  CountedCellLayouts& operator=(const CountedCellLayouts&) = delete;

 private:
  static std::size_t& count() {
    static std::size_t n = 0;
    return n;
  }
  static GridCellLayouter& next() {
    static GridCellLayouter f = nullptr;
    return f;
  }
  static Result<LayoutFragment> counted(const ResolvedCell& cell, EngineContext& engine, std::size_t disambiguator,
                                        const StyleCascade& styles, const RegionSequence& regions) {
    ++count();
    return next()(cell, engine, disambiguator, styles, regions);
  }
  GridCellLayouter previous_;
};

// Joined with spaces, for messages.
inline std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// The words of `words` that start with `prefix`, in order.
inline std::vector<std::string> with_prefix(const std::vector<std::string>& words, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& w : words)
    if (w.rfind(prefix, 0) == 0) out.push_back(w);
  return out;
}

// A cold compile with a setting of the layout on or off (`set(on)` gives the previous setting):
// its pages, what `count()` counted over its layout, and the warnings of another.
struct CountedRun {
  std::string pages;
  std::vector<std::string> warnings;
  std::uint64_t counted = 0;
};
template <class Set, class Count>
CountedRun compile_counting(const std::string& markup, Set&& set, bool on, Count&& count) {
  bool before = set(on);
  CountedRun run;
  memo_evict(0);
  std::uint64_t start = count();
  run.pages = pages_of(markup);
  run.counted = count() - start;
  memo_evict(0);
  run.warnings = compile_markup(markup).warnings;
  set(before);
  return run;
}

// A cold compile with resumed rests on or off: its pages, the work `count` measures over that
// layout (it runs the layout it is handed), and the errors, warnings and words of another.
struct ResumeRun {
  std::string pages;
  std::vector<std::string> errors, warnings, words;
  std::size_t work = 0;
};
template <class Count>
ResumeRun compile_resuming(const std::string& markup, bool resumable, Count&& count) {
  bool before = flow::set_resumable_rests(resumable);
  ResumeRun run;
  memo_evict(0);
  run.work = count([&] { run.pages = pages_of(markup); });
  memo_evict(0);
  Compiled c = compile_markup(markup);
  run.errors = c.errors;
  run.warnings = c.warnings;
  run.words = c.visible();
  flow::set_resumable_rests(before);
  return run;
}

// Switched on, the pages and warnings of the layout switched off, with no more of its work.
inline void expect_counted_alike(const CountedRun& on, const CountedRun& off, const char* what) {
  EXPECT_EQ(on.pages, off.pages) << what;
  EXPECT_EQ(on.warnings, off.warnings) << what;
  EXPECT_LE(on.counted, off.counted) << what;
}

// The pages with the regions their flows composed.
inline ResumeRun compile_resuming_regions(const std::string& markup, bool resumable) {
  return compile_resuming(markup, resumable, [](auto&& run_layout) {
    std::size_t before = flow::flow_composed_regions();
    run_layout();
    return flow::flow_composed_regions() - before;
  });
}

// A resumed layout gives what the layout from the start gives: its pages, warnings and words.
inline void expect_resumed_alike(const ResumeRun& resumed, const ResumeRun& whole, const char* what) {
  EXPECT_TRUE(whole.errors.empty()) << what << ": " << joined(whole.errors);
  EXPECT_EQ(resumed.pages, whole.pages) << what;
  EXPECT_EQ(resumed.warnings, whole.warnings) << what;
  EXPECT_EQ(resumed.words, whole.words) << what;
}

}  // namespace setmark::grid_test
