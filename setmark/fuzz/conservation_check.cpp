/*
 * Compiles a markup document and reports where the laid-out text departs from the written text.
 * document_from_markup finds the marker tokens (`w` and five digits) in the markup and notes which
 * must keep their order, which may repeat and which are drawn over others. check_document compiles
 * the markup, collects the tokens from the page frames or from pdftotext's output, and hands them
 * to check_tokens; with frames it also hands the runs' boxes to check_placement. Compile errors,
 * fatal errors and failed allocations become faults in the same outcome. The standard library is
 * built once and shared by the compiles of the process.
 */
#include "fuzz/conservation_check.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

#include "library/layout/frame.hpp"
#include "library/library.hpp"
#include "pdf/pdf.hpp"
#include "realize/report.hpp"
#include "syntax/file.hpp"
#include "syntax/source.hpp"
#include "tools/system_fonts.hpp"
#include "utils/fatal.hpp"

namespace setmark::fuzz {

namespace {

// A reading, not a duration: `seconds` is a point on the steady clock, so it and `cpu_seconds`
// mean something only as the difference of two readings. `peak_mb` is the highest point since the
// process began and cannot be subtracted.
struct ProcessUse {
  double seconds = 0, cpu_seconds = 0;
  std::size_t peak_mb = 0;
};
ProcessUse process_use() {
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  auto secs = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  // User and system time are summed over the threads of the process, so processor time can exceed
  // wall time. Linux gives ru_maxrss in KiB, hence the division by 1024.
  return ProcessUse{std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
                    secs(use.ru_utime) + secs(use.ru_stime), std::size_t(use.ru_maxrss) / 1024};
}

// Built on the first call, with the thread-safe start of a local static. Its address then stays
// the same for the life of the process, which standard_library_hash relies on.
const StandardLibrary& library() {
  static const StandardLibrary lib = standard_library_new();
  return lib;
}

// One markup file and the system's fonts; nothing else exists.
class MarkupEnv final : public CompileEnvironment {
 public:
  // Keeps its own copy of the markup, so the caller's view need not outlive the constructor.
  explicit MarkupEnv(std::string_view markup)
      : text_(markup), main_(file_id_new(std::nullopt, rooted_path_new("/main.smk"))), fonts_(system_font_set()) {}
  LibraryScopes standard_library() const override { return library().scopes(); }
  // The address stands in for the content: there is one library per process, so equal addresses
  // mean equal libraries. The value means nothing in another process.
  u128 standard_library_hash() const override { return u128(reinterpret_cast<std::uintptr_t>(&library())); }
  FileId main_file() const override { return main_; }
  std::expected<Source, FileError> source_file(FileId id) const override {
    if (id != main_) return std::unexpected(missing(id));
    // The source is made at the first request and kept, under the lock because requests may come
    // from several threads. check_document asks again after the compile and gets this same source,
    // against which it resolves the spans of runs and warnings.
    std::lock_guard g(mutex_);
    if (!source_) source_ = source_new(id, text_);
    return *source_;
  }
  std::expected<Bytes, FileError> file_bytes(FileId id) const override {
    if (id != main_) return std::unexpected(missing(id));
    return Bytes(text_);
  }
  // No date is given, so a document's result cannot vary with the day it is checked.
  std::optional<Datetime> current_date(std::optional<std::int64_t>) const override { return std::nullopt; }
  std::size_t font_count() const override { return fonts_->fonts.size(); }
  std::optional<Font> font_by_index(std::size_t index) const override {
    return fonts_->fonts.at(index);
  }
  const FontCatalog* font_catalog() const override { return &fonts_->catalog; }

 private:
  static FileError missing(FileId id) {
    return FileError{FileError::Kind::NotFound, file_id_entry(id).path.as_str(), std::nullopt, std::nullopt};
  }
  std::string text_;
  FileId main_;
  std::shared_ptr<const FontSet> fonts_;
  mutable std::mutex mutex_;
  mutable std::optional<Source> source_;
};

double pt(AbsLength a) { return abs_to_pt(a); }

// The run's characters, one per cluster (a cluster of several glyphs counts once).
std::string run_text(const GlyphRun& run) {
  std::string out;
  // No real range starts at -1, so the first glyph is not taken for a repeat.
  int last_start = -1, last_end = -1;
  for (const TextGlyph& g : run.glyphs) {
    // Only the glyph just before is compared: a letter and its accent drawn as two glyphs of the
    // same range add their text once, while the same letter written twice has two ranges and adds
    // it twice.
    if (g.range_start == last_start && g.range_end == last_end) continue;
    last_start = g.range_start;
    last_end = g.range_end;
    out += glyph_text(run, g);
  }
  return out;
}

// Goes through the frame depth first and appends a box for each run, in frame order. `t` maps this
// frame's coordinates to the page's.
void walk(const Frame& frame, const Transform& t, std::size_t page, std::vector<PlacedText>& out) {
  for (const FrameEntry& e : frame_entries(frame)) {
    if (const auto* group = frame_node_if<FrameGroup>(&e.node)) {
      // Offsets add up through nested groups: with no other transform, a group at (10, 20) inside
      // one at (5, 5) has its origin at (15, 25) on the page.
      Transform inner = transform_concat(t, transform_concat(transform_translate(e.point.x, e.point.y), group->transform));
      walk(group->frame, inner, page, out);
    } else if (const auto* run = frame_node_if<GlyphRun>(&e.node)) {
      AbsPoint start = transform_apply(t, e.point);
      // Both ends of the baseline are transformed, not the start and the width, so a mirrored run
      // still gets its true extent once the smaller x is taken as the left edge.
      AbsPoint end = transform_apply(t, AbsPoint{Scalar(e.point.x.v + glyph_run_width(*run).v), e.point.y});
      // Only the vertical scale counts, without its sign. Where it is zero, as after a quarter
      // turn, the font size is used unscaled, since a size of zero would leave the box without
      // height.
      double scale = std::abs(t.sy.v.v);
      double size = pt(run->size) * (scale > 0 ? scale : 1.0);
      double x0 = std::min(pt(start.x), pt(end.x)), x1 = std::max(pt(start.x), pt(end.x));
      double base = pt(start.y);
      // The box reaches one size above the baseline and a fifth below: size 10 at baseline 100
      // gives 90 to 102. check_placement gets the baseline back as y1 minus a fifth of the size,
      // so the 0.2 has to change in both places.
      out.push_back(PlacedText{run_text(*run), page, x0, base - size, x1, base + size * 0.2, size,
                               run->font.has_table("MATH"), run->glyphs.empty() ? Span::detached() : run->glyphs.front().span});
    }
  }
}

// Eight entries print as the first six and then " … (8)", which keeps a fault's text short.
std::string first_few(const std::vector<std::string>& xs, std::size_t n = 6) {
  std::string s;
  for (std::size_t i = 0; i < xs.size() && i < n; ++i) s += (i ? " " : "") + xs[i];
  if (xs.size() > n) s += " … (" + std::to_string(xs.size()) + ")";
  return s;
}

// Holds only for text without a single quote. The arguments here are fixed file names in a
// directory made by mkdtemp, whose names have none.
std::string shell_quote(const std::string& s) { return "'" + s + "'"; }

// pdftotext's text of the PDF, page by page.
std::optional<std::vector<std::string>> pdftotext_pages(const std::string& pdf) {
  // An array and not a pointer to a literal, because mkdtemp writes the directory's name over the
  // X's.
  char dir[] = "/tmp/setmark-conservation-XXXXXX";
  if (!::mkdtemp(dir)) return std::nullopt;
  std::string in = std::string(dir) + "/doc.pdf", out = std::string(dir) + "/doc.txt";
  {
    // The stream lives in a block of its own so that it is flushed and closed before pdftotext
    // opens the file.
    std::ofstream f(in, std::ios::binary);
    f.write(pdf.data(), std::streamsize(pdf.size()));
  }
  std::string cmd = "pdftotext -enc UTF-8 " + shell_quote(in) + " " + shell_quote(out) + " 2>/dev/null";
  int status = std::system(cmd.c_str());
  std::ifstream t(out, std::ios::binary);
  std::stringstream text;
  text << t.rdbuf();
  // Removed before the status is looked at, so a failed run leaves nothing behind either; rmdir
  // needs the directory empty.
  std::remove(in.c_str());
  std::remove(out.c_str());
  ::rmdir(dir);
  if (status != 0) return std::nullopt;
  std::vector<std::string> pages;
  std::string all = text.str(), cur;
  for (char c : all) {
    // pdftotext ends each page with a form feed. A blank page adds an empty string, which keeps
    // the index in the vector equal to the page's index.
    if (c == '\f') {
      pages.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) pages.push_back(std::move(cur));
  return pages;
}

}  // namespace

// Called ahead of the checks, this keeps the building of the library out of the first measured
// compile, which would otherwise make it at its first request.
void prepare_conservation_check() {
  (void)library();
  (void)system_font_set();
}

CompileResult compile_markup(std::string_view markup, const CompileSettings& settings) {
  MarkupEnv env(markup);
  return compile(env, settings);
}

// Pages count from 0. The page sizes are appended to `pages`, so it must come in empty for the box
// at an index to be that of the page.
std::vector<PlacedText> document_text(const LaidOutDocument& doc, std::vector<PageBox>* pages) {
  std::vector<PlacedText> out;
  for (std::size_t i = 0; i < doc.pages.size(); ++i) {
    const Frame& f = doc.pages[i].frame;
    if (pages) pages->push_back(PageBox{pt(f.size.x), pt(f.size.y)});
    walk(f, transform_identity(), i, out);
  }
  return out;
}

std::string document_plain_text(const LaidOutDocument& doc) {
  std::string s;
  const PlacedText* prev = nullptr;
  for (const PlacedText& r : document_text(doc)) {
    // Runs that touch on one line are parts of one word, as where the font changes inside it, and
    // get no space. The lower edges are compared, and they move with the size: on one baseline
    // sizes 10 and 12 differ by 0.4 and still join, 10 and 14 differ by 0.8 and do not.
    bool joined = prev && prev->page == r.page && std::abs(prev->y1 - r.y1) < 0.5 && std::abs(prev->x1 - r.x0) < 0.5;
    if (!s.empty() && !joined) s += ' ';
    s += r.text;
    prev = &r;
  }
  return s;
}

// A token is `w` and exactly five digits, with no letter or digit before it and no digit after.
// `w123456` gives none, and `w00012w00013` only the first, since the second follows a digit.
std::vector<std::string> tokens_in(std::string_view text) {
  std::vector<std::string> out;
  // Written as a sum because `size() - 6` would wrap around for a text shorter than six bytes.
  for (std::size_t i = 0; i + 6 <= text.size(); ++i) {
    if (text[i] != 'w' || (i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1])))) continue;
    bool digits = true;
    for (std::size_t k = 1; k < 6; ++k) digits = digits && std::isdigit(static_cast<unsigned char>(text[i + k]));
    if (!digits || (i + 6 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 6])))) continue;
    out.emplace_back(text.substr(i, 6));
    i += 5;
  }
  return out;
}

namespace {

// The index of the bracket closing the one at `open` (round or square, nested), or the end.
std::size_t closing(std::string_view s, std::size_t open) {
  // `open` must be at a bracket, which takes the depth to 1. Round and square brackets share the
  // count: in `([a]b)` it runs 1, 2, 1, 0 and the result is 5. Brackets inside strings count too.
  int depth = 0;
  for (std::size_t i = open; i < s.size(); ++i) {
    if (s[i] == '(' || s[i] == '[') ++depth;
    if ((s[i] == ')' || s[i] == ']') && --depth == 0) return i;
  }
  return s.size();
}

}  // namespace

// Works in passes over the markup: first the ranges of calls and table cells, then the tokens,
// each looked up in those ranges, and last the neighbours of each placed element. A token in no
// range belongs to group 0, the main text.
WrittenDocument document_from_markup(std::string markup) {
  WrittenDocument doc{std::move(markup), {}, {}, {}};
  // A view into `doc.markup`, which therefore must not change while the passes run.
  std::string_view s = doc.markup;
  // The ranges whose tokens are a group of their own, those of placed elements (a group
  // too) and those printed more than once by design.
  struct Range {
    std::size_t first, last;
    int group;  // 0: none
  };
  std::vector<Range> groups, placed, copied;
  auto call_with_body = [&](std::size_t at, std::size_t open) {
    // For a call without parentheses the end is set just before `open`, so that the next line
    // finds the body's bracket there. `#footnote[x]` and `#figure(..)[x]` thus take the same path.
    std::size_t end = s[open] == '(' ? closing(s, open) : open - 1;
    if (end + 1 < s.size() && s[end + 1] == '[') end = closing(s, end + 1);
    return Range{at, end, 0};
  };
  int next_group = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A heading's words may be printed again by an outline. On a last line without a newline
    // `find` gives npos, and the range then holds everything to the end.
    if ((i == 0 || s[i - 1] == '\n') && s[i] == '=') copied.push_back({i, s.find('\n', i), 0});
    for (std::string_view name : {"#footnote", "#place(", "#figure(", "table.cell(", "grid.cell(", "#heading(",
                                  "table.header", "grid.header", "table.footer", "grid.footer"}) {
      if (s.substr(i, name.size()) != name) continue;
      // Names that end in a parenthesis already include the bracket; for the others it must come
      // next. The test below drops uses that are no call, such as `#footnote.entry`.
      std::size_t open = i + name.size() - (name.back() == '(' ? 1 : 0);
      if (open >= s.size() || (s[open] != '(' && s[open] != '[')) continue;
      Range range = call_with_body(i, open);
      std::string_view call = s.substr(range.first, range.last - range.first);
      std::string_view args = call.substr(0, call.find(')'));
      // A heading gets no group: its tokens may repeat but still have to keep their place in the
      // text around them.
      if (name == "#heading(") {
        copied.push_back(range);
        continue;
      }
      // Numbers start at 1, as 0 is the main text. A number may go unused when the range is not
      // kept below; only their being different matters.
      range.group = ++next_group;
      if (name.find("header") != std::string_view::npos || name.find("footer") != std::string_view::npos) {
        copied.push_back(range);
        groups.push_back(range);
        continue;
      }
      // A placed element that does not float is drawn over the page where it stands. It is kept
      // apart because its tokens are excused from the overlap check and its page is checked
      // against its neighbours.
      if (name == "#place(" && args.find("float: true") == std::string_view::npos) {
        placed.push_back(range);
        continue;
      }
      // A figure floats only with a placement other than none; otherwise it stays in the order of
      // the text around it.
      bool floats = name == "#place(" || name == "#footnote" ||
                    (name == "#figure(" && call.find("placement:") != std::string_view::npos &&
                     call.find("placement: none") == std::string_view::npos);
      if (floats || (name.ends_with("cell(") && args.find("rowspan") != std::string_view::npos)) groups.push_back(range);
    }
  }
  // Each cell of a table or grid of several columns orders its tokens apart, as the
  // generator's documents do.
  for (std::size_t i = 0; i < s.size(); ++i) {
    std::size_t name = s.substr(i, 7) == "#table(" ? 7 : s.substr(i, 6) == "#grid(" ? 6 : 0;
    if (name == 0) continue;
    std::size_t open = i + name - 1, end = closing(s, open);
    std::string_view call = s.substr(open, end - open);
    std::size_t cols = call.find("columns:");
    if (cols == std::string_view::npos) continue;
    std::size_t at = call.find_first_not_of(' ', cols + 8);
    bool several = false;
    if (at != std::string_view::npos && call[at] == '(') {
      std::string_view spec = call.substr(at, closing(call, at) - at);
      // One column may be written with a trailing comma. The closing parenthesis is not in `spec`:
      // `(1fr, 2fr` has its comma at 4 and length 9, so more follows, while `(1fr,` has length 5
      // and counts as one column.
      several = spec.find(',') != std::string_view::npos && spec.find(',') + 2 < spec.size();
    } else if (at != std::string_view::npos) {
      // A plain count is read as a number; `auto` or a length expression that begins with a letter
      // reads as 0 and counts as one column.
      several = std::atoi(std::string(call.substr(at, 4)).c_str()) > 1;
    }
    if (!several) continue;
    // A cell is a body at the call's own level or in a header's or footer's arguments.
    int depth = 0;
    std::size_t part_end = 0;  // the end of the header or footer the loop is in
    for (std::size_t k = open; k < end; ++k) {
      if (depth == 1)
        for (std::string_view part : {"table.header(", "grid.header(", "table.footer(", "grid.footer("})
          if (s.substr(k, part.size()) == part) part_end = closing(s, k + part.size() - 1);
      // Depth 1 is directly inside the table's parentheses, depth 2 inside those of a header or
      // footer. A bracket deeper than that, as in a nested call's arguments, is no cell.
      if (s[k] == '[' && (depth == 1 || (depth == 2 && k < part_end))) {
        std::size_t close = closing(s, k);
        groups.push_back({k, close, ++next_group});
        // Jumps over the whole body, so neither of its brackets reaches the depth count and nested
        // cells are left to their own table's turn.
        k = close;
        continue;
      }
      if (s[k] == '(' || s[k] == '[') ++depth;
      if (s[k] == ')' || s[k] == ']') --depth;
    }
  }
  groups.insert(groups.end(), placed.begin(), placed.end());
  auto inside = [](const Range& r, std::size_t i) { return r.first <= i && i <= r.last; };
  // The innermost group holding a position.
  auto group_at = [&](std::size_t i) {
    // Ranges nest, so of those that hold the position the one starting last is the innermost. A
    // footnote inside a table cell therefore orders its tokens apart from the cell's.
    const Range* inner = nullptr;
    for (const Range& r : groups)
      if (inside(r, i) && (!inner || r.first > inner->first)) inner = &r;
    return inner ? inner->group : 0;
  };
  std::vector<std::size_t> where;  // each token's offset
  std::string previous;
  for (std::size_t i = 0; i + 6 <= s.size(); ++i) {
    // Pairs the last token before the note with the first one inside it: `w00001#footnote[w00002
    // x]` gives w00001 as the anchor and w00002 as the note. A note before the first token has no
    // anchor and is left out.
    if (s.substr(i, 10) == "#footnote[" && !previous.empty()) {
      auto toks = tokens_in(s.substr(i, closing(s, i + 9) - i));
      if (!toks.empty()) doc.footnotes.push_back(DocFootnote{previous, toks.front()});
    }
    // The six-byte piece hides its neighbours from tokens_in, so the characters before and after
    // are tested here against the whole markup.
    auto one = tokens_in(s.substr(i, 6));
    if (one.empty() || (i > 0 && std::isalnum(static_cast<unsigned char>(s[i - 1])))) continue;
    if (i + 6 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 6]))) continue;
    bool copies = std::any_of(copied.begin(), copied.end(), [&](const Range& r) { return inside(r, i); });
    bool over = std::any_of(placed.begin(), placed.end(), [&](const Range& r) { return inside(r, i); });
    doc.tokens.push_back(DocToken{one.front(), true, group_at(i), copies, over});
    where.push_back(i);
    previous = one.front();
    i += 5;
  }
  for (const Range& r : placed) {
    DocPlacement p;
    // The position just before the call gives the group of the surrounding text; at the call
    // itself it would be the placed element's own.
    int outer = group_at(r.first == 0 ? 0 : r.first - 1);
    for (std::size_t t = 0; t < doc.tokens.size(); ++t) {
      const DocToken& tok = doc.tokens[t];
      if (inside(r, where[t])) {
        if (p.first.empty()) p.first = tok.text;
      } else if (tok.group == outer && !tok.copies) {
        // Later tokens overwrite `before`, so it ends as the nearest one ahead of the element,
        // while `after` keeps the first one behind it. Copies are passed over, as they may be
        // printed on several pages.
        if (where[t] < r.first) p.before = tok.text;
        else if (p.after.empty()) p.after = tok.text;
      }
    }
    if (!p.first.empty()) doc.placements.push_back(std::move(p));
  }
  return doc;
}

// `found` must be in reading order, since the order check compares indices into it. Lost tokens
// are reported once and then passed over by the checks that follow.
std::vector<Fault> check_tokens(const WrittenDocument& doc, const std::vector<FoundToken>& found) {
  std::vector<Fault> faults;
  std::map<std::string, std::size_t> first_page;
  std::map<std::string, std::vector<std::size_t>> at;  // each occurrence's index in reading order
  for (std::size_t i = 0; i < found.size(); ++i) {
    // Keeps the page of the first occurrence; later ones do not overwrite it.
    first_page.try_emplace(found[i].text, found[i].page);
    at[found[i].text].push_back(i);
  }
  std::vector<std::string> lost;
  for (const DocToken& t : doc.tokens)
    if (!at.contains(t.text)) lost.push_back(t.text);
  if (!lost.empty())
    faults.push_back({std::string(kFaultLost), std::to_string(lost.size()) + " of " + std::to_string(doc.tokens.size()) +
                                                   " tokens missing: " + first_few(lost)});
  // In order: each ordered token has an occurrence after the previous one's (copies, as
  // of a repeated header or an outline entry, let the earliest fitting one count).
  struct Walk {
    // The smallest index in `found` at which this group's next token may stand.
    std::size_t pos = 0;
    std::string previous = "the start";
  };
  std::map<int, Walk> groups;
  for (const DocToken& t : doc.tokens) {
    if (!t.ordered) continue;
    auto it = at.find(t.text);
    if (it == at.end()) continue;
    Walk& w = groups[t.group];
    // With A found at 0 and 4, B at 2 and C at 1, written A B C: A takes 0, B takes 2, and C has
    // nothing from 3 on, so it is reported as printed before B.
    auto next = std::lower_bound(it->second.begin(), it->second.end(), w.pos);
    if (next == it->second.end()) {
      faults.push_back({std::string(kFaultOrder), t.text + " is printed before " + w.previous});
      // One misplaced token can put many after it out of order, so only the first is listed.
      break;
    }
    w.pos = *next + 1;
    w.previous = t.text;
  }
  std::vector<std::string> twice;
  for (const DocToken& t : doc.tokens) {
    auto it = at.find(t.text);
    if (!t.copies && it != at.end() && it->second.size() > 1) twice.push_back(t.text);
  }
  if (!twice.empty()) {
    const auto& first = at[twice.front()];
    faults.push_back({std::string(kFaultDuplicate), std::to_string(twice.size()) + " tokens printed more than once: " +
                                                        first_few(twice) + " (" + twice.front() + " on pages " +
                                                        std::to_string(found[first[0]].page + 1) + " and " +
                                                        std::to_string(found[first[1]].page + 1) + ")"});
  }
  for (const DocPlacement& p : doc.placements) {
    auto page_of = [&](const std::string& t) -> std::optional<std::size_t> {
      auto it = first_page.find(t);
      if (t.empty() || it == first_page.end()) return std::nullopt;
      return it->second;
    };
    auto placed = page_of(p.first), before = page_of(p.before), after = page_of(p.after);
    if (!placed) continue;
    // With its neighbours on pages 3 and 4, a placed element may be on either but not on page 2 or
    // 5. A neighbour that is absent sets no limit on its side.
    if ((before && *placed < *before) || (after && *placed > *after))
      faults.push_back({std::string(kFaultPlacedPage),
                        "the placed " + p.first + " is on page " + std::to_string(*placed + 1) + ", between " +
                            (p.before.empty() ? std::string("the start") : p.before + " (page " + std::to_string(*before + 1) + ")") +
                            " and " + (p.after.empty() ? std::string("the end") : p.after + " (page " + std::to_string(*after + 1) + ")")});
  }
  for (const DocFootnote& n : doc.footnotes) {
    auto anchor = first_page.find(n.anchor), note = first_page.find(n.first);
    if (anchor == first_page.end() || note == first_page.end()) continue;
    // A note may run on to a later page than its reference but not stand on an earlier one.
    if (note->second < anchor->second)
      faults.push_back({std::string(kFaultFootnote), "the note " + n.first + " is on page " + std::to_string(note->second + 1) +
                                                         ", its reference after " + n.anchor + " on page " +
                                                         std::to_string(anchor->second + 1)});
  }
  return faults;
}

namespace {

// The markup of each heading: `#heading(...)[...]` to its closing bracket (past strings in its
// arguments), or a line that starts with `=`.
std::vector<std::string_view> heading_texts(std::string_view markup) {
  std::vector<std::string_view> out;
  for (std::size_t at = markup.find("#heading("); at != std::string_view::npos; at = markup.find("#heading(", at + 1)) {
    std::size_t depth = 0, end = at;
    for (; end < markup.size(); ++end) {
      char ch = markup[end];
      if (ch == '"') {
        // A bracket inside a string, as in a numbering "1)", must not end the heading. A backslash
        // takes the next character with it, so an escaped quote does not end the string.
        for (++end; end < markup.size() && markup[end] != '"'; ++end)
          if (markup[end] == '\\') ++end;
        continue;
      }
      if (ch == '(' || ch == '[') ++depth;
      // Closing the arguments does not end the heading when a body follows directly: in
      // `#heading(level: 2)[x]` the loop goes on to the last bracket.
      if ((ch == ')' || ch == ']') && depth > 0 && --depth == 0 && (end + 1 >= markup.size() || markup[end + 1] != '['))
        break;
    }
    out.push_back(markup.substr(at, end - at + 1));
  }
  for (std::size_t at = 0; at < markup.size();) {
    std::size_t end = std::min(markup.find('\n', at), markup.size());
    if (markup[at] == '=') out.push_back(markup.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

}  // namespace

// Whether a run's box leaves its page by more than a point.
bool off_page(const PlacedText& r, const PageBox& p) {
  // At the top half a size is allowed for, since capitals do not fill the box: at size 10 a
  // baseline at 5 passes, one at 2 gives -3 and is off the page.
  return r.x1 > p.width + 1 || r.x0 < -1 || r.y0 + r.size * 0.5 < -1 || r.y1 > p.height + 1;
}

// Finds runs off their page and words printed over each other. Faults that a warning excuses go
// under kinds of their own, once per kind, and the search continues; the first unexcused fault
// ends its search. `warned` may be empty, and then nothing is excused.
std::vector<Fault> check_placement(const std::vector<PlacedText>& runs, const std::vector<PageBox>& pages,
                                   const std::set<std::string>& drawn_over,
                                   const std::function<bool(const PlacedText&, bool)>& warned) {
  auto is_warned = [&](const PlacedText& r, bool off) { return warned && warned(r, off); };
  bool off_listed = false, over_listed = false;
  std::vector<Fault> faults;
  auto placed = [&](const PlacedText& r) {
    if (drawn_over.empty()) return false;
    auto tokens = tokens_in(r.text);
    return std::any_of(tokens.begin(), tokens.end(), [&](const std::string& t) { return drawn_over.contains(t); });
  };
  // Off the page: a run whose box leaves the page by more than a point.
  for (const PlacedText& r : runs) {
    if (r.page >= pages.size() || r.text.find_first_not_of(' ') == std::string::npos || placed(r)) continue;
    const PageBox& p = pages[r.page];
    if (off_page(r, p)) {
      bool excused = is_warned(r, true);
      // Further excused runs are skipped, but the loop goes on, as an unexcused one may still
      // follow.
      if (excused && off_listed) continue;
      off_listed = off_listed || excused;
      faults.push_back({std::string(excused ? kFaultOffPageWarned : kFaultOffPage), "\"" + r.text + "\" on page " + std::to_string(r.page + 1) + " at (" +
                                                        std::to_string(int(r.x0)) + ", " + std::to_string(int(r.y1)) +
                                                        ") pt, the page being " + std::to_string(int(p.width)) + " × " +
                                                        std::to_string(int(p.height)) + " pt"});
      if (!excused) break;
    }
  }
  // Overlap: the cores of two runs' boxes (between a twentieth and three fifths of an em
  // above the baseline, a tenth of an em in from the sides) meet by more than a tenth.
  struct Core {
    double x0, y0, x1, y1;
    const PlacedText* run;
  };
  std::map<std::size_t, std::vector<Core>> by_page;
  for (const PlacedText& r : runs) {
    // Only words: the parts of a stretched radical or delimiter overlap by design.
    if (std::none_of(r.text.begin(), r.text.end(), [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)); }))
      continue;
    if (placed(r)) continue;
    // Undoes the fifth of a size that `walk` adds below the baseline.
    double base = r.y1 - r.size * 0.2;
    // Size 10 at baseline 100 gives a core from 94 to 99.5, drawn in by 1 on each side. A run no
    // wider than a fifth of its size has no core and is not compared.
    Core c{r.x0 + r.size * 0.1, base - r.size * 0.6, r.x1 - r.size * 0.1, base - r.size * 0.05, &r};
    if (c.x1 > c.x0) by_page[r.page].push_back(c);
  }
  bool reach_listed = false;
  for (auto& [page, cores] : by_page) {
    // Sorted by upper edge, so the inner loop can stop at the first core that starts below the
    // current one's lower edge.
    std::sort(cores.begin(), cores.end(), [](const Core& a, const Core& b) { return a.y0 < b.y0; });
    for (std::size_t i = 0; i < cores.size(); ++i) {
      for (std::size_t k = i + 1; k < cores.size() && cores[k].y0 < cores[i].y1; ++k) {
        const Core &a = cores[i], &b = cores[k];
        double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0), h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
        if (w <= 0 || h <= 0) continue;
        double least = std::min((a.x1 - a.x0) * (a.y1 - a.y0), (b.x1 - b.x0) * (b.y1 - b.y0));
        // Measured against the smaller core: if that is 20 by 5.5, an area of 110, a shared part
        // of 10 passes and one of 15 does not.
        if (w * h <= 0.1 * least) continue;
        std::string where = "\"" + a.run->text + "\" and \"" + b.run->text + "\" on page " + std::to_string(page + 1) +
                            " at (" + std::to_string(int(a.x0)) + ", " + std::to_string(int(a.y1)) + ") pt";
        // An equation's piece meeting a run on another baseline: inline equations reach beyond
        // their lines (by up to 0.7 times the leading each way) instead of growing them.
        bool other_line = std::abs(a.run->y1 - b.run->y1) > 0.25 * std::max(a.run->size, b.run->size);
        if ((a.run->math || b.run->math) && other_line) {
          if (!reach_listed) faults.push_back({std::string(kFaultOverlapReach), where});
          reach_listed = true;
          continue;
        }
        if (is_warned(*a.run, false) || is_warned(*b.run, false)) {
          if (!over_listed) faults.push_back({std::string(kFaultOverlapWarned), where});
          over_listed = true;
          continue;
        }
        faults.push_back({std::string(kFaultOverlap), where});
        return faults;
      }
    }
  }
  return faults;
}

CheckOutcome check_document(const WrittenDocument& doc, const CheckSettings& settings) {
  // Declared outside the try, so the cost, warnings and faults gathered before an exception are
  // still returned.
  CheckOutcome out;
  try {
    MarkupEnv env(doc.markup);
    // A document is checked by one compile that no later one follows, as a command-line
    // compile is: its memory is measured without caches only a next compile would read.
    CompileSettings compile_settings;
    compile_settings.last_compile = true;
    // The readings enclose the compile alone, leaving the setup of the environment and the checks
    // out of the times.
    const ProcessUse before = process_use();
    CompileResult result = compile(env, compile_settings);
    const ProcessUse after = process_use();
    out.compile_seconds = after.seconds - before.seconds;
    out.compile_cpu_seconds = after.cpu_seconds - before.cpu_seconds;
    // The peak of the whole process up to here, so what it held before the compile counts as well.
    out.compile_peak_mb = after.peak_mb;
    for (const auto& w : result.warnings) out.warnings.push_back(diagnostic_text(env, w));
    for (const auto& e : result.errors) {
      std::string text = diagnostic_text(env, e);
      std::string_view message = e.message.view();
      std::string_view kind = message.starts_with("internal error") ? kFaultInternal
                              : message == kOutOfMemoryError        ? kFaultMemory
                                                                    : kFaultError;
      out.faults.push_back({std::string(kind), text});
    }
    if (!result.document) {
      // A compile must give a document or say why not; neither is counted as an internal fault.
      if (result.errors.empty()) out.faults.push_back({std::string(kFaultInternal), "neither a document nor an error"});
      return out;
    }
    out.pages = result.document->pages.size();
    std::vector<FoundToken> found;
    // This path sees only text by page, so it checks the tokens but not their positions.
    if (settings.pdftotext) {
      auto pdf = export_pdf(*result.document, default_pdf_settings());
      if (!pdf) {
        out.faults.push_back({std::string(kFaultError), "the PDF export failed: " + std::string(pdf.error().front().message.view())});
        return out;
      }
      auto pages = pdftotext_pages(*pdf);
      if (!pages) {
        out.faults.push_back({std::string(kFaultError), "pdftotext failed"});
        return out;
      }
      for (std::size_t p = 0; p < pages->size(); ++p)
        for (std::string& t : tokens_in((*pages)[p])) found.push_back(FoundToken{std::move(t), p});
    } else {
      std::vector<PageBox> pages;
      std::vector<PlacedText> runs = document_text(*result.document, &pages);
      // A text face may have math tables too: a piece of an equation is a run of one whose
      // source lies between dollar signs.
      std::vector<std::pair<std::size_t, std::size_t>> equations;
      for (std::size_t i = 0, open = std::string::npos; i < doc.markup.size(); ++i) {
        // An escaped dollar sign opens nothing. In `a $x$ b` the pair is 2 and 4; a last sign
        // without a partner adds no range.
        if (doc.markup[i] != '$' || (i > 0 && doc.markup[i - 1] == '\\')) continue;
        if (open == std::string::npos) {
          open = i;
        } else {
          equations.emplace_back(open, i);
          open = std::string::npos;
        }
      }
      auto source = env.source_file(env.main_file());
      for (PlacedText& r : runs) {
        // Until here `math` says only that the font has a math table. A run whose place in the
        // source cannot be found keeps that answer.
        if (!r.math || !source) continue;
        auto range = source_span_range(*source, r.span);
        if (!range) continue;
        r.math = std::any_of(equations.begin(), equations.end(),
                             [&](const auto& e) { return e.first <= range->first && range->first <= e.second; });
      }
      for (const PlacedText& r : runs)
        for (std::string& t : tokens_in(r.text)) found.push_back(FoundToken{std::move(t), r.page});
      // What a warning excuses. One that content overflows: the runs of the words in its
      // source (the whole top-level blocks it touches: a markup list's span is one item's, its
      // grid overflows with all of them) and runs of no word of the source (list markers, math
      // pieces, caption supplements). The warning that text lies outside the page (once a
      // page, at its first lost glyph): the runs off that page.
      std::vector<std::string_view> warned_text, off_page_text;
      std::string_view markup = doc.markup;
      // The blank lines between top-level blocks (outside every bracket). A string in code
      // (within parentheses) is skipped: its brackets, as in a numbering "1.a)", are text.
      std::vector<std::size_t> breaks;
      std::vector<char> open;
      // A list goes on over blank lines between its items: its kind by the marker of a line.
      auto list_kind = [&](std::size_t at) -> char {
        while (at < markup.size() && markup[at] == '\n') ++at;
        std::string_view line = markup.substr(at, markup.find('\n', at) - at);
        if (line.starts_with("- ") || line.starts_with("+ ") || line.starts_with("/ ")) return line[0];
        std::size_t digits = 0;
        while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
        // `1. ` and `+ ` both mark a numbered list, so items written either way continue each
        // other.
        return digits > 0 && line.substr(digits).starts_with(". ") ? '+' : 0;
      };
      std::size_t block_start = 0;
      for (std::size_t i = 0; i < markup.size(); ++i) {
        char ch = markup[i];
        if (ch == '"' && !open.empty() && open.back() == '(') {
          for (++i; i < markup.size() && markup[i] != '"'; ++i)
            if (markup[i] == '\\') ++i;
          continue;
        }
        if (ch == '[' || ch == '(') open.push_back(ch);
        if ((ch == ']' || ch == ')') && !open.empty()) open.pop_back();
        if (open.empty() && markup.substr(i, 2) == "\n\n") {
          char kind = list_kind(block_start);
          // In `- a`, blank line, `- b`, blank line, `text`, the first gap lies within one list
          // and is no break; the second has another kind behind it and is.
          if (kind != 0 && list_kind(i) == kind) continue;
          breaks.push_back(i);
          block_start = i;
        }
      }
      for (const auto& w : result.warnings) {
        std::string_view message = w.message.view();
        bool off_page = message == kTextOffPageWarning;
        if (!off_page && message.find("overflow") == std::string_view::npos) continue;
        std::vector<std::string_view>& covered = off_page ? off_page_text : warned_text;
        auto range = source ? source_span_range(*source, w.span) : std::nullopt;
        if (!range) {
          covered.push_back(markup);  // no place in the source: the whole document
          continue;
        }
        // `breaks` is in ascending order. With breaks at 10, 30 and 50, a warning at 35 to 40
        // covers the block from 30 to 50, and one at 35 to 60 covers everything from 30 on.
        auto to = std::lower_bound(breaks.begin(), breaks.end(), range->second);
        auto after_from = std::upper_bound(breaks.begin(), breaks.end(), range->first);
        std::size_t from = after_from == breaks.begin() ? 0 : *std::prev(after_from);
        std::string_view block = markup.substr(from, to == breaks.end() ? std::string_view::npos : *to - from);
        covered.push_back(block);
        // An outline prints its headings' words: its entries overflow with them.
        if (block.find("#outline(") != std::string_view::npos)
          for (std::string_view h : heading_texts(markup)) covered.push_back(h);
      }
      auto in_text = [&](const PlacedText& r, const std::vector<std::string_view>& texts) {
        // Without a warning nothing is excused; otherwise the last line would excuse runs that
        // hold no word of the source.
        if (texts.empty()) return false;
        bool any_word = false;
        for (std::size_t i = 0; i < r.text.size();) {
          if (!std::isalnum(static_cast<unsigned char>(r.text[i]))) {
            ++i;
            continue;
          }
          std::size_t end = i;
          while (end < r.text.size() && std::isalnum(static_cast<unsigned char>(r.text[end]))) ++end;
          std::string_view word = std::string_view(r.text).substr(i, end - i);
          i = end;
          // A list's number, a math letter, a caption's supplement: no word of the source.
          if (word.size() < 3 || markup.find(word) == std::string_view::npos) continue;
          any_word = true;
          for (std::string_view t : texts)
            if (t.find(word) != std::string_view::npos) return true;
        }
        // Reached when no word matched: a run with words of the source is not excused, one without
        // them is.
        return !any_word;
      };
      // The pages text lies off: those of an off-page run of a word the warning is at.
      std::set<std::size_t> off_pages;
      for (const PlacedText& r : runs)
        if (r.page < pages.size() && off_page(r, pages[r.page]) && !tokens_in(r.text).empty() &&
            in_text(r, off_page_text))
          off_pages.insert(r.page);
      auto warned = [&](const PlacedText& r, bool off) {
        // An overflow warning excuses both kinds of fault. The off-page warning excuses only runs
        // off the page, and only on pages where a token it covers is off too.
        return in_text(r, warned_text) || (off && off_pages.contains(r.page));
      };
      std::set<std::string> drawn_over;
      for (const DocToken& t : doc.tokens)
        if (t.drawn_over) drawn_over.insert(t.text);
      for (Fault& f : check_placement(runs, pages, drawn_over, warned)) out.faults.push_back(std::move(f));
    }
    // Done for both ways of collecting, after any placement faults.
    for (Fault& f : check_tokens(doc, found)) out.faults.push_back(std::move(f));
  } catch (const FatalError& e) {
    out.faults.push_back({std::string(kFaultInternal), std::string("internal error: ") + e.what()});
  } catch (const std::bad_alloc&) {
    out.faults.push_back({std::string(kFaultMemory), "out of memory"});
  }
  return out;
}

}  // namespace setmark::fuzz
