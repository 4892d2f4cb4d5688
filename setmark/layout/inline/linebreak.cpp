#include "layout/inline/linebreak.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "layout/inline/breakpoints.hpp"
#include "layout/inline/finite.hpp"
#include "layout/inline/line.hpp"
#include "layout/inline/text_settings.hpp"
#include "library/text/text_style.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

std::atomic<std::size_t> g_lines_built{0};

std::vector<ParagraphLine> linebreak_simple(EngineContext& engine, const PreparedParagraph& p, AbsLength width,
                                            const std::vector<Breakpoint>& points) {
  TimedScope timed("linebreak_simple");
  std::vector<ParagraphLine> lines;
  lines.reserve(16);
  std::size_t start = 0;
  std::optional<std::pair<ParagraphLine, std::size_t>> last;
  AdvanceSums sums;
  for (const Breakpoint& bp : points) {
    ParagraphLine attempt =
        line_build(engine, p, start, bp.end, bp.kind, lines.empty() ? nullptr : &lines.back(), &sums);
    if (!abs_fits(width, attempt.width) && last) {
      lines.push_back(std::move(last->first));
      start = last->second;
      last.reset();
      attempt = line_build(engine, p, start, bp.end, bp.kind, &lines.back(), &sums);
    }
    if (bp.kind.kind == BreakKind::Mandatory || !abs_fits(width, attempt.width)) {
      lines.push_back(std::move(attempt));
      start = bp.end;
      last.reset();
    } else {
      last.emplace(std::move(attempt), bp.end);
    }
  }
  if (last) lines.push_back(std::move(last->first));
  return lines;
}

struct Estimates {
  // Running sums of widths, stretch, shrink and justifiable glyphs before each byte offset.
  struct Sums {
    double w = 0, st = 0, sh = 0;
    std::uint32_t j = 0;
  };
  std::vector<Sums> at;
  // Whether no width or stretch added is negative: the estimates of a range then shrink, to
  // the last bit, as its start moves right.
  bool rising = true;
  Estimates() = default;
  explicit Estimates(const PreparedParagraph& p) {
    const std::size_t n = p.text.size();
    at.assign(n + 1, Sums{});
    Sums* const sums = at.data();
    bool up = true;
    // Additions at the first byte of each glyph or item, then running sums.
    for (const PreparedItem& it : p.items) {
      if (const auto* run = std::get_if<ShapedRun>(&it.item)) {
        const double size = run->size.v;
        for (const ShapedRunGlyph& g : run->glyphs.view()) {
          if (g.text_start >= n) continue;
          Sums& s = sums[g.text_start + 1];
          const double advance = finite_or_zero(g.advance * size);
          const double stretch = finite_or_zero((g.stretch_left + g.stretch_right) * size);
          up = up && advance >= 0 && stretch >= 0;
          s.w += advance;
          s.st += stretch;
          s.sh += finite_or_zero((g.shrink_left + g.shrink_right) * size);
          s.j += g.justifiable ? 1 : 0;
        }
      } else if (it.start < n) {
        const double width = item_natural_width(it.item).v;
        up = up && width >= 0;
        sums[it.start + 1].w += width;
      }
    }
    rising = up;
    for (std::size_t i = 1; i <= n; ++i) {
      sums[i].w += sums[i - 1].w;
      sums[i].st += sums[i - 1].st;
      sums[i].sh += sums[i - 1].sh;
      sums[i].j += sums[i - 1].j;
    }
  }
};

// The lines of the approximate pass's path, by start: the exact pass takes a copy of one
// instead of building it again when neither comes after a hard hyphen (then both are alike).
struct BuiltLine {
  std::size_t start, end;
  BreakKind kind;
  bool after_hard_hyphen;
  ParagraphLine line;
};

double badness_cost(double b, double penalty) {
  const double c = 1 + b + penalty;
  return c * c;
}

// The badness of a line that is not overfull: its looseness or tightness cubed, nothing for
// the loose last line of a paragraph that is not justified.
double fitting_badness(double ratio, BreakKind kind, bool justify) {
  if (ratio < 0 || kind.kind != BreakKind::Mandatory || justify) return 100 * std::abs(ratio * ratio * ratio);
  return 0;
}

double hyphen_penalty(const BreakCostParams& params, BreakKind kind) {
  if (kind.kind != BreakKind::Hyphen) return 0;
  const double l = kind.before, r = kind.after;
  return (1 + 0.15 * (std::max(0.0, 5 - l) + std::max(0.0, 5 - r))) * params.hyphen_cost;
}

// Fills `est` for the exact pass too.
double linebreak_optimized_approximate(EngineContext& engine, const PreparedParagraph& p, AbsLength width,
                                       const BreakCostParams& params, const std::vector<Breakpoint>& points,
                                       Estimates& est, std::vector<BuiltLine>& built) {
  TimedScope timed("linebreak_optimized_approximate");
  est = Estimates(p);
  struct Entry {
    std::size_t pred;
    double total;
    std::size_t end;
    BreakKind kind;
    bool unbreakable;
  };
  // At most one entry for each opportunity: the table never moves.
  std::vector<Entry> table;
  table.reserve(points.size() + 1);
  table.push_back({0, 0.0, 0, BreakKind{BreakKind::Mandatory}, false});
  std::size_t active = 0, prev_end = 0;
  const std::string_view text = p.text;
  const bool rising = linebreak_pruning() && est.rising && params.runt_cost >= 0 && params.hyphen_cost >= 0;
  for (const Breakpoint& bp : points) {
    std::optional<Entry> best;
    // The end of the text before this opportunity without its trailing spaces; a line
    // starting later than that ends where it starts.
    std::size_t trimmed = bp.end;
    while (trimmed > 0) {
      std::size_t len = 0;
      char32_t c = utf8_before(text, trimmed, &len);
      if (!is_white_space(c)) break;
      trimmed -= len;
    }
    // Once a line to this end is loose, a line from a later start is at least as loose when
    // the estimates rise (its width and stretch no larger, to the last bit, and `line_ratio`
    // rounds monotonically): it costs at least (1 + that badness + the hyphen penalty)², the
    // runt and consecutive-hyphen penalties being at least 0.
    std::optional<double> floor;
    double floor_badness = -1;
    const double hyphen = hyphen_penalty(params, bp.kind);
    for (std::size_t i = active; i < table.size(); ++i) {
      const Entry& pred = table[i];
      // No cost is negative: a predecessor already dearer than the best cannot win. The
      // first active one is still measured, as it may leave the active set.
      if (i != active && best && pred.total > best->total) continue;
      if (floor && i != active && best && pred.total + *floor > best->total) continue;
      const std::size_t start = pred.end;
      const bool unbreakable = start == prev_end;
      const std::size_t t = std::max(trimmed, start);
      const Estimates::Sums &to = est.at[t], &from = est.at[start];
      double w = to.w - from.w;
      if (bp.kind.kind == BreakKind::Hyphen) w += params.approx_hyphen_width.v;
      const double ratio = line_ratio(p.config->font_size, width, Scalar(w), Scalar(to.st - from.st),
                                      Scalar(to.sh - from.sh), to.j - from.j);
      const double b = ratio < params.min_approx_ratio ? 1e6 : fitting_badness(ratio, bp.kind, false);
      if (ratio > 0 && b > floor_badness && rising) {
        floor_badness = b;
        floor = badness_cost(b, hyphen);
      }
      double pen = 0;
      if (bp.kind.kind == BreakKind::Mandatory && unbreakable) pen += params.runt_cost;
      pen += hyphen;
      if (bp.kind.kind == BreakKind::Hyphen && pred.kind.kind == BreakKind::Hyphen) pen += params.hyphen_cost;
      const double cost = badness_cost(b, pen);
      if (ratio < params.min_ratio && i == active) active = i + 1;
      const double total = pred.total + cost;
      if (!best || best->total >= total) best = Entry{i, total, bp.end, bp.kind, unbreakable};
    }
    if (bp.kind.kind == BreakKind::Mandatory) active = table.size();
    if (best) table.push_back(*best);
    prev_end = bp.end;
  }
  std::vector<std::size_t> path;
  path.reserve(16);
  for (std::size_t i = table.size() - 1; i > 0; i = table[i].pred) path.push_back(i);
  const ParagraphLine none;
  const ParagraphLine* pred_line = &none;
  built.reserve(path.size());
  std::size_t start = 0;
  double sum = 0;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const Entry& e = table[*it];
    ParagraphLine attempt = line_build(engine, p, start, e.end, e.kind, pred_line);
    auto [ratio, cost] = line_cost(*p.config, params, width, pred_line->dash, attempt, e.kind, e.unbreakable);
    built.push_back({start, e.end, e.kind, line_after_hard_hyphen(*pred_line), std::move(attempt)});
    if (ratio < params.min_ratio) return std::numeric_limits<double>::infinity();
    pred_line = &built.back().line;
    start = e.end;
    sum += cost;
  }
  return sum;
}

std::vector<ParagraphLine> linebreak_optimized_bounded(EngineContext& engine, const PreparedParagraph& p,
                                                       AbsLength width, const BreakCostParams& params,
                                                       const std::vector<Breakpoint>& points, const Estimates& est,
                                                       const std::vector<BuiltLine>& built, double bound) {
  TimedScope timed("linebreak_optimized_bounded");
  struct Entry {
    ParagraphLine line;
    std::size_t pred;
    double total;
    std::size_t end;
    // Whether lines from this entry's end are bounded by the estimates (see below).
    bool slice_start = false;
    // The widths and the measure of the last line built from this entry's end.
    AdvanceSums widths;
    LineMeasureMemo measured;
  };
  // Lines that are not built. Where `line_estimate_bounds` bounds a line by the estimates of
  // its range, the estimates and the line sum the same products (advance × size, stretch ×
  // size, item widths), none negative, at most `kMaxEstimateTerms` of them, so each sum and the
  // difference of two prefix sums is within 4 × 10⁶ × 2⁻⁵³ (< 10⁻⁹) of the paragraph's total
  // off the exact value: 10⁻⁹ of the total (plus 1) is added to each bound from above and
  // taken from each bound from below. `line_ratio` rounds monotonically in the width, stretch,
  // shrink and justifiable count, so the bounds give a ratio no higher than the line's, and,
  // with a width from below, one no lower.
  // - Loose: when the least ratio is above 0, the line is not overfull (the active set keeps
  //   it), its badness is at least that of the least ratio (justify flag and kind are the
  //   end's) and its cost at least (1 + that badness + the hyphen penalty)², the runt and
  //   consecutive-dash penalties being at least 0. A line whose least total exceeds the bound,
  //   or the best total once `lower` is known, cannot enter the table and is not built. When
  //   such a line would have set `lower` (loose, no negative item), it is kept pending: a later
  //   predecessor is skipped by `lower` when the least cost or its total already decides it,
  //   and the pending line is built only when neither does.
  // - Overfull: when the greatest ratio is below the minimum, the line costs at least
  //   (1 + 10⁶ + the hyphen penalty)², sets no `lower` and leaves the active set when it is
  //   the first active one; with a least total above the bound it is not built either.
  const EstimateBounds bounds = linebreak_pruning() && params.runt_cost >= 0 && params.hyphen_cost >= 0 &&
                                        !est.at.empty()
                                    ? line_estimate_bounds(p)
                                    : EstimateBounds::None;
  const bool shrinks = bounds != EstimateBounds::None;
  auto slice_start = [&](std::size_t start) { return shrinks && line_start_is_slice(p, start); };
  std::vector<Entry> table;
  table.reserve(points.size() + 1);
  table.push_back(Entry{ParagraphLine{}, 0, 0.0, 0, slice_start(0), {}, {}});
  std::size_t active = 0, prev_end = 0;
  const double limit = bound + 0.001;
  // The line from `start` after `pred` to the end of `bp`.
  auto build = [&](std::size_t start, const ParagraphLine& pred, AdvanceSums& widths, const Breakpoint& bp) {
    if (!line_after_hard_hyphen(pred)) {
      auto it = std::lower_bound(built.begin(), built.end(), start,
                                 [](const BuiltLine& b, std::size_t s) { return b.start < s; });
      if (it != built.end() && it->start == start && it->end == bp.end && it->kind.kind == bp.kind.kind &&
          it->kind.before == bp.kind.before && it->kind.after == bp.kind.after && !it->after_hard_hyphen)
        return ParagraphLine(it->line);
    }
    g_lines_built.fetch_add(1, std::memory_order_relaxed);
    return line_build(engine, p, start, bp.end, bp.kind, &pred, &widths);
  };
  for (const Breakpoint& bp : points) {
    // The best line to this end so far, with its predecessor and total.
    std::optional<std::size_t> best;
    double best_total = 0;
    ParagraphLine best_line;
    std::optional<double> lower;
    std::optional<std::size_t> pending;
    double pending_least = 0;
    const std::optional<PlainLineEnd> plain_end = shrinks ? line_end_plain(p, bp.end, bp.kind) : std::nullopt;
    const bool justify = line_justified(*p.config, p.text.substr(0, bp.end), bp.kind);
    const double hyphen = hyphen_penalty(params, bp.kind);
    // The ratio of the line from `start`, bounded by the estimates of its range from below,
    // and from above when they hold it exactly (else +∞; only a negative bound is kept).
    auto least_ratio = [&](std::size_t start) {
      const Estimates::Sums &to = est.at[plain_end->text_end], &from = est.at[start], &all = est.at.back();
      const double w = to.w - from.w + plain_end->hyphen + 1e-9 * (all.w + plain_end->hyphen + 1);
      const double st = to.st - from.st + 1e-9 * (all.st + 1);
      return line_ratio(p.config->font_size, width, Scalar(w), Scalar(st), Scalar(0.0), to.j - from.j);
    };
    auto most_ratio = [&](std::size_t start) {
      if (bounds != EstimateBounds::Both || !plain_end->exact) return std::numeric_limits<double>::infinity();
      const Estimates::Sums &to = est.at[plain_end->text_end], &from = est.at[start], &all = est.at.back();
      const double w = to.w - from.w - 1e-9 * (all.w + plain_end->hyphen + 1);
      const double sh = to.sh - from.sh + 1e-9 * (all.sh + 1);
      const double most = line_ratio(p.config->font_size, width, Scalar(w), Scalar(0.0), Scalar(sh), 0);
      return most < 0 ? most : std::numeric_limits<double>::infinity();
    };
    for (std::size_t i = active; i < table.size(); ++i) {
      Entry& pred = table[i];
      if (pending) {
        const Entry& k = table[*pending];
        // `lower` is the pending line's cost, at least `pending_least`, and its total is
        // above the limit.
        if (pred.total + pending_least > limit || pred.total >= k.total) continue;
        ParagraphLine line = build(k.end, k.line, table[*pending].widths, bp);
        lower = line_cost(*p.config, params, width, k.line.dash, line, bp.kind, k.end == prev_end,
                          &table[*pending].measured)
                    .second;
        pending.reset();
      }
      if (lower && pred.total + *lower > limit) continue;
      // No cost is negative: once the lower bound is known, a predecessor already dearer than
      // the best cannot win, and its line is not built. The first active one still is, as it
      // may leave the active set.
      if ((lower || pending) && i != active && best && pred.total > best_total) continue;
      const std::size_t start = pred.end;
      if (plain_end && pred.slice_start && pred.line.dash != LineDash::Hard && start < plain_end->text_end) {
        if (const double ratio = least_ratio(start); ratio > 0) {
          const double least = badness_cost(fitting_badness(ratio, bp.kind, justify), hyphen);
          const double total = pred.total + least;
          if (total > limit) {
            if (!lower && !pending) {
              pending = i;
              pending_least = least;
            }
            continue;
          }
          if ((lower || pending) && i != active && best && total > best_total) continue;
        } else if (most_ratio(start) < params.min_ratio && pred.total + badness_cost(1e6, hyphen) > limit) {
          if (i == active) active = i + 1;
          continue;
        }
      }
      const bool unbreakable = start == prev_end;
      ParagraphLine attempt = build(start, pred.line, pred.widths, bp);
      auto [ratio, cost] =
          line_cost(*p.config, params, width, pred.line.dash, attempt, bp.kind, unbreakable, &pred.measured);
      if (ratio < params.min_ratio && i == active) active = i + 1;
      const double total = pred.total + cost;
      if (ratio > 0 && !lower) {
        bool negative = false;
        for (const LineEntry& e : attempt.items) negative = negative || item_natural_width(e.item()).v < 0;
        if (!negative) lower = cost;
      }
      if (total > limit) continue;
      if (!best || best_total >= total) {
        best = i;
        best_total = total;
        best_line = std::move(attempt);
      }
    }
    if (bp.kind.kind == BreakKind::Mandatory) active = table.size();
    if (best) table.push_back(Entry{std::move(best_line), *best, best_total, bp.end, slice_start(bp.end), {}, {}});
    prev_end = bp.end;
  }
  if (table.back().end != p.text.size() || (table.size() == 1 && !p.text.empty())) {
    if (std::isinf(bound)) return {};  // cannot happen: an infinite bound prunes nothing
    return linebreak_optimized_bounded(engine, p, width, params, points, est, built,
                                       std::numeric_limits<double>::infinity());
  }
  std::vector<ParagraphLine> lines;
  lines.reserve(16);
  for (std::size_t i = table.size() - 1; i > 0; i = table[i].pred) lines.push_back(std::move(table[i].line));
  std::reverse(lines.begin(), lines.end());
  return lines;
}

}  // namespace

bool& linebreak_pruning() {
  static bool on = true;
  return on;
}

std::size_t linebreak_lines_built() { return g_lines_built.load(std::memory_order_relaxed); }

BreakCostParams break_cost_params(const ParagraphConfig& cfg) {
  BreakCostParams params;
  params.min_ratio = cfg.justify ? -1.0 : 0.0;
  params.min_approx_ratio = cfg.justify ? -0.5 : 0.0;
  params.approx_hyphen_width = em_at_size(0.33, cfg.font_size);
  params.hyphen_cost = 135 * cfg.hyphenation_cost;
  params.runt_cost = 100 * cfg.runt_cost;
  return params;
}

std::pair<double, double> line_cost(const ParagraphConfig& cfg, const BreakCostParams& params, AbsLength available,
                                    LineDash pred_dash, const ParagraphLine& line, BreakKind kind, bool unbreakable,
                                    LineMeasureMemo* memo) {
  const LineMeasure m = line_measure(line, memo);
  const double ratio = line_ratio(cfg.font_size, available, line.width, m.stretch, m.shrink, m.justifiables);
  const double b = ratio < params.min_ratio ? 1e6 : fitting_badness(ratio, kind, line.justify);
  double pen = 0;
  if (kind.kind == BreakKind::Mandatory && unbreakable) pen += params.runt_cost;
  pen += hyphen_penalty(params, kind);
  if (line.dash != LineDash::None && pred_dash != LineDash::None) pen += params.hyphen_cost;
  return {ratio, badness_cost(b, pen)};
}

std::vector<ParagraphLine> break_lines(EngineContext& engine, const PreparedParagraph& p, AbsLength width) {
  const std::vector<Breakpoint> points = walk_breakpoints(p);
  if (p.config->linebreaks != 1) return linebreak_simple(engine, p, width, points);
  TimedScope timed("linebreak_optimized");
  const BreakCostParams params = break_cost_params(*p.config);
  Estimates est;
  std::vector<BuiltLine> built;
  const double bound = linebreak_optimized_approximate(engine, p, width, params, points, est, built);
  return linebreak_optimized_bounded(engine, p, width, params, points, est, built, bound);
}

}  // namespace setmark
