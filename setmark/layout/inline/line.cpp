/*
 * Turns byte ranges of a prepared paragraph into lines, measures them, and places a chosen line's
 * items in a frame. A line mostly borrows the paragraph's items and takes private copies of the
 * runs it cuts or changes, so the paragraph must outlive its lines. Line breaking calls
 * `line_build` on candidate ranges and costs them through `line_measure`. The two predicates that
 * recognise plain starts and ends let it bound a candidate from running sums instead, so their
 * tests have to agree with what `line_build` does at the ends of a line. `finalize_line_frame`
 * measures the line again and spreads the space left over.
 */
#include "layout/inline/line.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "layout/inline/collect.hpp"
#include "layout/inline/decoration_crossings.hpp"
#include "layout/inline/finite.hpp"
#include "layout/inline/glyph_frame.hpp"
#include "layout/inline/text_settings.hpp"
#include "library/introspection/split_locator.hpp"
#include "library/layout/align_settings.hpp"
#include "library/layout/alignment_resolve.hpp"
#include "library/text/text_style.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

// Copy on write: gives the entry a run of its own before a caller changes it. A borrowed item
// belongs to the paragraph, and an owned one may be shared with a copy of this line, so changing
// either in place would alter other lines. Returns null when the item is not text.
ShapedRun* item_text_mut(LineEntry& e) {
  if (e.borrowed) {
    if (!std::holds_alternative<ShapedRun>(*e.borrowed)) return nullptr;
    e.owned = std::make_shared<ParagraphItem>(*e.borrowed);
    e.borrowed = nullptr;
  } else if (e.owned.use_count() > 1) {
    e.owned = std::make_shared<ParagraphItem>(*e.owned);
  }
  return std::get_if<ShapedRun>(e.owned.get());
}

const ShapedRun* item_text(const LineEntry& e) { return std::get_if<ShapedRun>(&e.item()); }

bool is_weak_spacing(const LineEntry& e) {
  const auto* s = std::get_if<AbsSpacing>(&e.item());
  return s && s->weak;
}

// Appends the items of [a, b) to the line, in reverse for a right-to-left range. Text is cut at
// `trim`, an offset in the paragraph, while items other than text are taken up to `b`.
void collect_line_range(EngineContext& engine, const PreparedParagraph& p, ParagraphLine& line, std::size_t a,
                        std::size_t b, std::size_t trim, bool rtl, std::optional<ShapedRun>& fallback,
                        AdvanceSums* sums) {
  const std::size_t first = line.items.size();
  // Starting at item 0 for offset 0 also looks at items of no length before the first byte. The
  // clamp covers an `a` at the end of the text.
  std::size_t i = (a == 0 || p.item_index.empty()) ? 0 : p.item_index[std::min(a, p.item_index.size() - 1)];
  for (; i < p.items.size(); ++i) {
    const PreparedItem& it = p.items[i];
    // An empty item exactly at `b` still belongs to the range: with b = 10, an item 10..10 is
    // taken and one at 10..14 ends the loop.
    if (!(it.start < b || it.end <= b)) break;
    if (it.end < a || (it.end == a && it.start != it.end)) continue;
    if (const auto* run = std::get_if<ShapedRun>(&it.item)) {
      const std::size_t s = std::max(a, it.start);
      const std::size_t e = std::min({b, it.end, trim});
      if (e <= s) {
        // Nothing of this run is left after trimming. An empty copy with its style is kept aside,
        // the last one winning, for a line that turns out to have no text.
        ShapedRun empty = *run;
        empty.glyphs = GlyphList();
        empty.width = Scalar(0.0);
        empty.text = run->text.substr(0, 0);
        fallback = std::move(empty);
      } else if (s == it.start && e == it.end) {
        // A whole run is borrowed, which spares a copy for each candidate line.
        line.items.push_back(LineEntry{&it.item, nullptr});
      } else {
        // A cut run needs glyphs for just its part, so the line owns the result.
        line.items.push_back(LineEntry{nullptr, std::make_shared<ParagraphItem>(shaped_run_reshape(*run, engine, s, e, sums, &p.cut_words))});
      }
    } else {
      line.items.push_back(LineEntry{&it.item, nullptr});
    }
  }
  // Reverses just what this call added, as earlier visual runs are already in place.
  if (rtl) std::reverse(line.items.begin() + std::ptrdiff_t(first), line.items.end());
}

// Visual runs of [a, b) by the per-byte levels: (start, end, level), left to right.
std::vector<std::tuple<std::size_t, std::size_t, std::uint8_t>> visual_runs(const PreparedParagraph& p,
                                                                            std::size_t a, std::size_t b) {
  // Splits the range into stretches of equal level, then reorders them by the usual bidi rule:
  // from the highest level down to the lowest odd one, each sequence at that level or above is
  // reversed.
  std::vector<std::tuple<std::size_t, std::size_t, std::uint8_t>> runs;
  for (std::size_t i = a; i < b;) {
    std::size_t j = i + 1;
    while (j < b && p.levels[j] == p.levels[i]) ++j;
    runs.emplace_back(i, j, p.levels[i]);
    i = j;
  }
  // Without an odd level `low_odd` stays 255 and nothing is reversed.
  std::uint8_t high = 0, low_odd = 255;
  for (auto& r : runs) {
    high = std::max(high, std::get<2>(r));
    if (std::get<2>(r) % 2) low_odd = std::min(low_odd, std::get<2>(r));
  }
  // Runs A B C D with levels 0 1 2 1: level 2 reverses C alone, level 1 reverses B C D, giving A D
  // C B.
  for (int level = high; level >= int(low_odd) && level > 0; --level) {
    for (std::size_t i = 0; i < runs.size();) {
      if (std::get<2>(runs[i]) < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < runs.size() && std::get<2>(runs[j]) >= level) ++j;
      std::reverse(runs.begin() + std::ptrdiff_t(i), runs.begin() + std::ptrdiff_t(j));
      i = j;
    }
  }
  return runs;
}

// `first` is the first character of the new line, 0 when that line is empty. Spanish repeats the
// hyphen just when that character exists and is not upper case.
bool lang_repeats_hyphen(const ShapedRun& run, char32_t first) {
  std::string_view l = lang_as_str(run.lang);
  if (l == "cs" || l == "dsb" || l == "hr" || l == "pl" || l == "pt" || l == "sk") return true;
  return l == "es" && first && !u_isupper(UChar32(first));
}

// This and the closing list are a quick look at the line's text; the glyph itself is tested
// afterwards, before anything is tightened.
bool is_cjk_opening_char(char32_t c) {
  switch (c) {
    case U'\u3008': case U'\u300A': case U'\u300C': case U'\u300E': case U'\u3010': case U'\u3014':
    case U'\u3016': case U'\uFF08': case U'\uFF3B': case U'\uFF5B': case U'\u2018': case U'\u201C':
      return true;
    default:
      return false;
  }
}

bool is_cjk_closing_char(char32_t c) {
  switch (c) {
    case U'\u3001': case U'\u3002': case U'\u3009': case U'\u300B': case U'\u300D': case U'\u300F':
    case U'\u3011': case U'\u3015': case U'\u3017': case U'\u2019': case U'\u201D': case U'\uFF01':
    case U'\uFF09': case U'\uFF0C': case U'\uFF0E': case U'\uFF1A': case U'\uFF1B': case U'\uFF1F':
    case U'\uFF3D': case U'\uFF5D':
      return true;
    default:
      return false;
  }
}

}  // namespace

// A line separator at the end justifies the line even in a paragraph that is not justified;
// otherwise a mandatory break, as at the last line, leaves the line loose.
bool line_justified(const ParagraphConfig& cfg, std::string_view text, BreakKind kind) {
  return text.ends_with("\u2028") || (cfg.justify && kind.kind != BreakKind::Mandatory);
}

// Counts bytes. Ignorable characters go first, since they may hide the spaces or the break before
// them. "ab" with two spaces keeps 2 bytes at a normal break and all 4 at a hyphen break.
std::size_t line_kept_length(std::string_view full, BreakKind kind) {
  std::size_t keep = full.size();
  while (keep > 0) {
    std::size_t len = 0;
    char32_t c = utf8_before(full, keep, &len);
    if (!is_default_ignorable(c)) break;
    keep -= len;
  }
  if (kind.kind == BreakKind::Mandatory) {
    keep = trim_trailing_mandatory_breaks(full.substr(0, keep)).size();
  } else if (kind.kind == BreakKind::Normal) {
    while (keep > 0) {
      std::size_t len = 0;
      if (!is_white_space(utf8_before(full, keep, &len))) break;
      keep -= len;
    }
  }
  return keep;
}

bool line_after_hard_hyphen(const ParagraphLine& pred) { return pred.dash == LineDash::Hard && !pred.items.empty(); }

// The steps depend on their order: items are collected and trimmed first, hyphens are added to the
// items then at the ends, CJK ends are tightened, and the width is summed last so that it includes
// all of this. `pred` matters just for a repeated hyphen.
ParagraphLine line_build(EngineContext& engine, const PreparedParagraph& p, std::size_t start, std::size_t end,
                         BreakKind kind, const ParagraphLine* pred, AdvanceSums* sums) {
  if (start > end || end > p.text.size()) throw FatalError("line range out of order");
  const ParagraphConfig& cfg = *p.config;
  const std::string_view full = p.text.substr(start, end - start);
  ParagraphLine line;
  line.justify = line_justified(cfg, full, kind);
  bool add_hyphen = false;
  // A soft hyphen in the text and a hyphenation break both need a hyphen drawn. A hard hyphen is
  // already in the text but may be repeated on the next line; en and em dashes are noted for the
  // cost of consecutive dashes.
  if (kind.kind == BreakKind::Hyphen || full.ends_with("\u00AD")) {
    line.dash = LineDash::Soft;
    add_hyphen = true;
  } else if (full.ends_with("-")) {
    line.dash = LineDash::Hard;
  } else if (full.ends_with("\u2013") || full.ends_with("\u2014")) {
    line.dash = LineDash::Other;
  }
  const std::size_t trim = start + line_kept_length(full, kind);

  std::optional<ShapedRun> fallback;
  // An empty range has no visual runs, so it is collected directly, which can still find empty
  // items or a fallback run.
  if (!p.bidi || start == end) {
    collect_line_range(engine, p, line, start, end, trim, cfg.dir == Direction::Rtl, fallback, sums);
  } else {
    for (auto [a, b, level] : visual_runs(p, start, end))
      collect_line_range(engine, p, line, a, b, trim, level % 2 == 1, fallback, sums);
  }

  // Done after reordering, so these are the visual ends of the line. It must come before the steps
  // below, which look at the first and last item.
  auto first_weak = std::find_if_not(line.items.begin(), line.items.end(), is_weak_spacing);
  line.items.erase(line.items.begin(), first_weak);
  while (!line.items.empty() && is_weak_spacing(line.items.back())) line.items.pop_back();

  const bool has_text = std::any_of(line.items.begin(), line.items.end(), [](const LineEntry& e) { return item_text(e); });
  // Gives a line whose text was all trimmed a run that still carries its style.
  if (!has_text && fallback) line.items.push_back(LineEntry{nullptr, std::make_shared<ParagraphItem>(std::move(*fallback))});

  // The language is that of the previous line's last run: after a Polish line ending in "biało-",
  // the next starts with "-czerwony".
  if (pred && line_after_hard_hyphen(*pred) && !line.items.empty()) {
    const ShapedRun* last = item_text(pred->items.back());
    const char32_t first_char = full.empty() ? U'\0' : utf8_at(full, 0);
    if (last && item_text(line.items.front()) && lang_repeats_hyphen(*last, first_char))
      if (ShapedRun* run = item_text_mut(line.items.front())) shaped_run_prepend_hyphen(*run, engine, cfg.fallback, &p.hyphens);
  }
  if (add_hyphen && !line.items.empty() && item_text(line.items.back()))
    if (ShapedRun* run = item_text_mut(line.items.back())) shaped_run_push_hyphen(*run, engine, cfg.fallback, &p.hyphens);

  if (!full.empty()) {
    const char32_t c = utf8_at(full, 0);
    if ((is_cjk_opening_char(c) || (cfg.cjk_latin_spacing && is_cj_char(c))) && !line.items.empty()) {
      const ShapedRun* peek = item_text(line.items.front());
      if (peek && !peek->glyphs.empty()) {
        // `peek` decides without copying; the run is made the line's own just when a glyph really
        // changes.
        const ShapedRunGlyph& g0 = peek->glyphs.view().front();
        const bool opening = glyph_is_cjk_opening(g0);
        if (opening || (cfg.cjk_latin_spacing && is_cjk_script(g0) && g0.x_offset > 0)) {
          ShapedRun* run = item_text_mut(line.items.front());
          ShapedRunGlyph& g = run->glyphs.mut().front();
          double x = 0;
          if (opening) {
            // The blank half before an opening mark goes. With advance 1, offset 0.5 and shrink
            // 0.5, the glyph ends at advance 0.5, offset 0 and shrink 0, so it cannot shrink a
            // second time.
            x = g.shrink_left;
            g.x_offset -= x;
            g.advance -= x;
            g.shrink_left -= x;
          } else {
            // The gap put before a CJK glyph next to Latin text has no use at the line's start:
            // offset 0.25 and advance 1.25 become 0 and 1.
            x = g.x_offset;
            g.advance -= x;
            g.x_offset = 0;
            g.shrink_left = 0;
          }
          // Advances are multiples of the font size and the run's width is absolute, so 0.5 at
          // size 10 takes 5 off. The width must follow the glyphs.
          run->width = Scalar(run->width.v - finite_or_zero(x * run->size.v));
        }
      }
    }
    std::size_t len = 0;
    // Read from the untrimmed text, as in `line_end_plain`; the two have to agree.
    const char32_t z = utf8_before(full, full.size(), &len);
    if ((is_cjk_closing_char(z) || (cfg.cjk_latin_spacing && is_cj_char(z))) && !line.items.empty()) {
      const ShapedRun* peek = item_text(line.items.back());
      if (peek && !peek->glyphs.empty()) {
        const ShapedRunGlyph& gl = peek->glyphs.view().back();
        const CjkPunctConvention conv = cjk_convention(peek->lang, peek->region);
        const bool closing = is_cjk_closing_punct(gl.ch, gl.advance, gl.stretch_right, conv);
        if (closing || (cfg.cjk_latin_spacing && is_cjk_script(gl) && gl.advance - gl.x_offset > 1.0)) {
          ShapedRun* run = item_text_mut(line.items.back());
          ShapedRunGlyph& g = run->glyphs.mut().back();
          double x = 0;
          if (closing) {
            // The blank is behind the mark, so the offset stays as it is.
            x = g.shrink_right;
            g.advance -= x;
            g.shrink_right -= x;
          } else {
            // What exceeds one em behind the offset is the added gap: advance 1.25 with offset 0
            // gives 0.25.
            x = g.advance - g.x_offset - 1.0;
            g.advance -= x;
            g.shrink_right = 0;
          }
          run->width = Scalar(run->width.v - finite_or_zero(x * run->size.v));
        }
      }
    }
  }

  double width = 0;
  for (const LineEntry& e : line.items) width += item_natural_width(e.item()).v;
  line.width = Scalar(finite_or_zero(width));
  return line;
}

// Each test refuses something that would let a built line differ from the running sums; one
// failure gives up the bounds for the whole paragraph.
EstimateBounds line_estimate_bounds(const PreparedParagraph& p) {
  if (p.bidi || p.config->dir != Direction::Ltr) return EstimateBounds::None;
  std::size_t terms = p.items.size();
  bool weak = false;
  for (const PreparedItem& it : p.items) {
    const auto* run = std::get_if<ShapedRun>(&it.item);
    // An empty item at a line's end is in the line but not in the estimates before that end.
    if (it.start == it.end && (item_natural_width(it.item).v != 0 || (run && !run->glyphs.empty()))) return EstimateBounds::None;
    if (!run) {
      // Written as a negated comparison so that a NaN width is refused too.
      if (!(item_natural_width(it.item).v >= 0)) return EstimateBounds::None;
      if (const auto* s = std::get_if<AbsSpacing>(&it.item)) weak = weak || s->weak;
      continue;
    }
    if (!run->forward() || !(run->size.v >= 0)) return EstimateBounds::None;
    // Counted before the glyphs are walked, so an oversized paragraph is given up early.
    terms += run->glyphs.size();
    if (terms > kMaxEstimateTerms) return EstimateBounds::None;
    // Summed in glyph order and scaled once at the end, because the result is compared with the
    // run's width for exact equality.
    double sum = 0;
    std::size_t at = it.start;
    for (const ShapedRunGlyph& g : run->glyphs.view()) {
      if (g.advance < 0 || g.stretch_left + g.stretch_right < 0 || g.shrink_left + g.shrink_right < 0)
        return EstimateBounds::None;
      // Slices take the glyphs of their range: clusters in text order within the run.
      if (g.text_start < at || g.text_start >= it.end) return EstimateBounds::None;
      at = g.text_start;
      sum += finite_or_zero(g.advance);
    }
    // A slice sums its advances the same way: no slice is then wider than its run.
    if (Scalar(finite_or_zero(sum * run->size.v)).v != run->width.v) return EstimateBounds::None;
  }
  // Weak spacing at a line's ends is left out of it.
  return weak ? EstimateBounds::Above : EstimateBounds::Both;
}

// Mirrors the conditions under which `line_build` tightens the first glyph; a change to one needs
// the same change in the other.
bool line_start_is_slice(const PreparedParagraph& p, std::size_t start) {
  if (start >= p.text.size() || start >= p.item_index.size()) return false;
  const char32_t c = utf8_at(p.text, start);
  if (is_cjk_opening_char(c) || (p.config->cjk_latin_spacing && is_cj_char(c))) return false;
  const PreparedItem& it = p.items[p.item_index[start]];
  // At an item's start no run is cut, so no safe break has to be looked for.
  if (it.start == start) return true;
  const auto* run = std::get_if<ShapedRun>(&it.item);
  return run && run->forward() && shaped_run_safe_break_index(*run, start).has_value();
}

// Works on the text from the paragraph's start, as the line's own start is not known here. That
// gives the same trimming for starts before `text_end`, and makes `kept` an offset in the
// paragraph.
std::optional<PlainLineEnd> line_end_plain(const PreparedParagraph& p, std::size_t end, BreakKind kind) {
  const std::string_view full = p.text.substr(0, end);
  if (full.empty() || end > p.item_index.size()) return std::nullopt;
  std::size_t len = 0;
  const char32_t z = utf8_before(full, full.size(), &len);
  if (is_cjk_closing_char(z) || (p.config->cjk_latin_spacing && is_cj_char(z))) return std::nullopt;
  const std::size_t kept = line_kept_length(full, kind);
  // Nothing but text after the kept text: no item there joins the line.
  bool text_after = true;
  for (std::size_t i = kept; i < end && text_after; ++i)
    text_after = std::holds_alternative<ShapedRun>(p.items[p.item_index[i]].item);
  const bool hyphen = kind.kind == BreakKind::Hyphen || full.ends_with("\u00AD");
  if (kept == 0) return std::nullopt;
  const PreparedItem& it = p.items[p.item_index[kept - 1]];
  const auto* run = std::get_if<ShapedRun>(&it.item);
  if (run && kept != it.end && !(run->forward() && shaped_run_safe_break_index(*run, kept)))
    return std::nullopt;
  // If an item other than text follows the kept text, it may join the line, so the range is
  // widened to `end` and stays a bound from above just as long as it is marked inexact.
  PlainLineEnd out{text_after ? kept : end, 0.0, text_after};
  if (hyphen) {
    // The hyphen goes on the run the kept text ends in, the one found for its style.
    if (!run || !text_after) return std::nullopt;
    // An outer null means this hyphen has not been looked up yet, so its width is unknown. An
    // inner null means the search gave no glyph, and the width stays 0.
    const std::optional<HyphenGlyph>* found = p.hyphens.find(*run, p.config->fallback);
    if (!found) return std::nullopt;
    if (*found) {
      if (!((*found)->advance >= 0)) return std::nullopt;
      out.hyphen = finite_or_zero((*found)->advance * run->size.v);
    }
  }
  return out;
}

// The Chinese mainland convention is used whatever the run's language is.
bool glyph_is_cjk_justifiable(const ShapedRunGlyph& g) {
  return is_cjk_script(g) || is_cjk_closing_punct(g.ch, g.advance, g.stretch_right, CjkPunctConvention::Gb) ||
         glyph_is_cjk_opening(g) || g.ch == U'\u30FB' || g.ch == U'\u00B7';
}

// A memo is valid for lines from one start. It is matched by run, and a mismatch anywhere simply
// means summing from the first glyph.
LineMeasure line_measure(const ParagraphLine& line, LineMeasureMemo* memo) {
  LineMeasure m;
  double stretch = 0, shrink = 0;
  // Where the sums go on: the text run (by its place among the line's text runs) and glyph.
  std::size_t resume_run = 0, resume_glyph = 0;
  if (memo && !memo->lists.empty()) {
    const std::size_t last = memo->lists.size() - 1;
    std::size_t t = 0;
    for (const LineEntry& e : line.items) {
      const ShapedRun* run = item_text(e);
      if (!run) continue;
      const auto have = run->glyphs.view();
      const auto kept = memo->lists[t].view();
      // The same address means the same glyphs, as the memo holds on to its lists and their memory
      // cannot be reused meanwhile.
      if (have.data() != kept.data() || run->size.v != memo->sizes[t]) break;
      // Runs before the last must be equal in length; the last may have grown. After lists of 3
      // and 4 glyphs, a line with 3 and 6 goes on at the second run's glyph 4 and adds two.
      if (t < last ? have.size() != kept.size() : have.size() < kept.size()) break;
      if (t == last) {
        resume_run = t;
        resume_glyph = kept.size();
        stretch = memo->stretch;
        shrink = memo->shrink;
        m.justifiables = memo->justifiables;
        break;
      }
      ++t;
    }
  }
  std::size_t t = 0;
  bool shared = true;
  for (const LineEntry& e : line.items) {
    const ShapedRun* run = item_text(e);
    if (!run) continue;
    // Evaluated before the skip below, so that runs already summed count as well.
    shared = shared && (e.borrowed || run->glyphs.borrowed());
    if (t++ < resume_run) continue;
    const auto glyphs = run->glyphs.view();
    const double size = run->size.v;
    auto take = [&](const ShapedRunGlyph& g) {
      stretch += finite_or_zero((g.stretch_left + g.stretch_right) * size);
      shrink += finite_or_zero((g.shrink_left + g.shrink_right) * size);
      if (g.justifiable) ++m.justifiables;
    };
    // `t` has already moved on, so this run is `t - 1`. The offset applies to the resumed run;
    // later runs are summed whole.
    const std::size_t from = t - 1 == resume_run ? resume_glyph : 0;
    // The other glyphs add nothing (a zero to sums that are never -0).
    if (const auto marked = run->glyphs.marked(from)) {
      // Marked positions count from `first`, the view from 0.
      for (const std::uint32_t p : marked->positions) take(glyphs[p - marked->first]);
    } else {
      for (std::size_t i = from; i < glyphs.size(); ++i) take(glyphs[i]);
    }
  }
  // Only glyphs that no other line changes are kept: a line's own copies (with a hyphen, or
  // shaped again) would stop the next line from going on.
  if (memo && shared && t > 0) {
    memo->lists.clear();
    memo->sizes.clear();
    for (const LineEntry& e : line.items)
      if (const ShapedRun* run = item_text(e)) {
        memo->lists.push_back(run->glyphs);
        memo->sizes.push_back(run->size.v);
      }
    memo->stretch = stretch;
    memo->shrink = shrink;
    // Saved before the last glyph is discounted below: in a longer line that glyph is no longer
    // last and has to count.
    memo->justifiables = m.justifiables;
  }
  // Space added after the line's last glyph would push it off the edge, so a CJK glyph there is
  // not a place to justify.
  if (!line.items.empty())
    if (const ShapedRun* last = item_text(line.items.back()); last && !last->glyphs.empty())
      if (glyph_is_cjk_justifiable(last->glyphs.view().back()) && m.justifiables > 0) --m.justifiables;
  m.stretch = Scalar(finite_or_zero(stretch));
  m.shrink = Scalar(finite_or_zero(shrink));
  return m;
}

double line_fraction_sum(const ParagraphLine& line) {
  double fr = 0;
  for (const LineEntry& e : line.items)
    if (const auto* f = std::get_if<FrSpacing>(&e.item())) fr += f->amount.v.v;
  return finite_or_zero(fr);
}

namespace {

// The share of the character's advance that may hang into the margin.
double overhang_factor(char32_t c) {
  switch (c) {
    case U',': case U'.': return 0.8;
    case U'-': return 0.55;
    case U':': case U';': return 0.3;
    case U'\u2013': case U'\u2014': return 0.2;
    case U'\u060C': case U'\u06D4': return 0.4;
    default: return 0.0;
  }
}

// How far the punctuation at the line's start and at its end hangs out of it.
struct Overhangs {
  double start = 0, end = 0;
};
// A left-to-right run can hang at the line's end and a right-to-left run at its start, the side
// where its text ends. A line made of one single glyph does not hang.
Overhangs line_overhangs(const ParagraphLine& line, RunLooks* looks = nullptr) {
  auto overhang = [&](const ShapedRun& run) { return looks ? looks->overhang(run.styles) : text_overhang(run.styles); };
  Overhangs out;
  if (line.items.empty()) return out;
  const bool several = line.items.size() > 1;
  if (const ShapedRun* run = item_text(line.items.front());
      run && !run->glyphs.empty() && !run->forward() && overhang(*run) &&
      (several || run->glyphs.size() > 1)) {
    const ShapedRunGlyph& g = run->glyphs.view().front();
    out.start = finite_or_zero(overhang_factor(g.ch) * g.advance * run->size.v);
  }
  if (const ShapedRun* run = item_text(line.items.back());
      run && !run->glyphs.empty() && run->forward() && overhang(*run) &&
      (several || run->glyphs.size() > 1)) {
    const ShapedRunGlyph& g = run->glyphs.view().back();
    // A full stop of advance 0.25 at size 10 hangs out by 0.8 × 0.25 × 10 = 2.
    out.end = finite_or_zero(overhang_factor(g.ch) * g.advance * run->size.v);
  }
  return out;
}

}  // namespace

// With 100 available, width 106, 2 hanging out and 3 of shrink, 1 is returned. Shrink is measured
// just when the line is too wide.
double line_overflow(const ParagraphLine& line, double available) {
  const Overhangs hang = line_overhangs(line);
  double remaining = available - line.width.v + hang.start + hang.end;
  if (remaining < 0) remaining += line_measure(line).shrink.v;
  return remaining < 0 ? -remaining : 0.0;
}

// Works out the space left, spends it on glyphs or fractions, places the items from left to right,
// then aligns the whole with what remains. An error from a box's layout is passed on.
Result<Frame> finalize_line_frame(EngineContext& engine, const PreparedParagraph& p, const ParagraphLine& line,
                                  AbsLength width, AbsLength full_height, SplitLocator& locator, RunLooks* looks) {
  const ParagraphConfig& cfg = *p.config;
  const Overhangs hang = line_overhangs(line, looks);
  double remaining = width.v - line.width.v - cfg.hanging_indent.v + hang.start + hang.end;
  // In right-to-left text the hanging indent narrows the line but does not move its left edge.
  double offset = (cfg.dir == Direction::Ltr ? cfg.hanging_indent.v : 0.0) - hang.start;

  const LineMeasure m = line_measure(line);
  const double fr = line_fraction_sum(line);
  double ratio = 0, extra = 0;
  // Overfull lines shrink whether justified or not. With -4 left and 10 of shrink the ratio is
  // -0.4 and nothing remains; with -15 it stops at -1 and -5 sticks out.
  if (remaining < 0 && m.shrink.v > 0) {
    ratio = std::max(remaining / m.shrink.v, -1.0);
    remaining = std::min(remaining + m.shrink.v, 0.0);
  } else if (line.justify && fr == 0) {
    // Spaces stretch up to their limit first, and the rest is split over the justifiable glyphs:
    // 30 left with 20 of stretch and 5 glyphs gives ratio 1 and 2 extra each. A line with
    // fractions skips this, as they take the space.
    if (m.stretch.v > 0) {
      ratio = std::min(remaining / m.stretch.v, 1.0);
      remaining = std::max(remaining - m.stretch.v, 0.0);
    }
    if (m.justifiables > 0 && remaining > 0) {
      extra = remaining / double(m.justifiables);
      remaining = 0;
    }
  }

  double top = 0, bottom = 0;
  struct Placed {
    double x;
    Frame frame;
  };
  std::vector<Placed> placed;
  placed.reserve(line.items.size());
  auto add = [&](Frame f) {
    // Tracks the greatest extent above and below the baseline separately: a frame 10 high with
    // baseline 8 and one 12 high with baseline 6 need 8 + 6 = 14.
    top = std::max(top, frame_baseline(f).v);
    bottom = std::max(bottom, frame_height(f).v - frame_baseline(f).v);
    const double w = frame_width(f).v;
    placed.push_back({offset, std::move(f)});
    offset += w;
  };
  for (const LineEntry& e : line.items) {
    const ParagraphItem& item = e.item();
    // The case numbers follow the order of the alternatives in `ParagraphItem`, so reordering that
    // variant breaks this switch.
    switch (item.index()) {
      case 0:
        add(shaped_run_build_frame(std::get<ShapedRun>(item), engine, p.spans, ratio, Scalar(extra), looks));
        break;
      case 1:
        offset += std::get<AbsSpacing>(item).amount.v;
        break;
      case 2: {
        const FrSpacing& f = std::get<FrSpacing>(item);
        const double share = fraction_share(f.amount, Fraction{Scalar(fr)}, Scalar(remaining)).v;
        if (!f.box) {
          offset += share;
          break;
        }
        // A box of fractional width is laid out this late because its width is known just now.
        auto frame = inline_box_styled(f.box->element, engine, f.box->locator, f.box->styles,
                                       Size{Scalar(share), full_height});
        if (!frame) return std::unexpected(frame.error());
        add(std::move(*frame));
        break;
      }
      case 3:
        add(std::get<FrameItem>(item).frame);
        break;
      case 4: {
        Frame f = frame_soft(Size{Scalar(0.0), Scalar(0.0)});
        frame_push(f, AbsPoint{}, std::get<TagItem>(item).tag);
        // Bypasses `add`, so a tag takes no width and does not affect the line's height.
        placed.push_back({offset, std::move(f)});
        break;
      }
      default:
        break;
    }
  }
  // The fractions have used the space up; aligning with it again would shift the line.
  if (fr != 0) remaining = 0;

  Frame out = frame_soft(Size{width, Scalar(finite_or_zero(top + bottom))});
  out.baseline = Scalar(top);
  if (cfg.line_marker) {
    // Each line's marker gets a location of its own, and sits at the baseline.
    Content marker = *cfg.line_marker;
    Hasher128 h;
    hash_content(marker, h, true);
    // The key is taken before the location is set, so it depends on the marker's content alone;
    // both tags must carry the same key and location.
    const u128 key = h.finish();
    const Location location = locator.next_location(engine.introspector, key);
    content_set_location(marker, location);
    frame_push(out, AbsPoint{Scalar(0.0), Scalar(top)}, Tag::start(std::move(marker), key));
    frame_push(out, AbsPoint{Scalar(0.0), Scalar(top)}, Tag::end(location, key));
  }
  const double shift_x = align_position(cfg.align, remaining);
  for (Placed& c : placed) {
    // Lowers each frame until its baseline meets the line's: with top 8, a frame with baseline 6
    // is placed at 2.
    const double y = top - frame_baseline(c.frame).v;
    frame_push_frame(out, AbsPoint{Scalar(c.x + shift_x), Scalar(y)}, std::move(c.frame));
  }
  frame_compact_shared(out);
  return out;
}

}  // namespace setmark
