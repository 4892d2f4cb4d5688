#include "layout/inline/linebreak.hpp"

#include <algorithm>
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
  std::vector<double> w, st, sh;
  std::vector<std::uint32_t> j;
  explicit Estimates(const PreparedParagraph& p) {
    const std::size_t n = p.text.size();
    w.assign(n + 1, 0);
    st.assign(n + 1, 0);
    sh.assign(n + 1, 0);
    j.assign(n + 1, 0);
    // Additions at the first byte of each glyph or item, then running sums.
    for (const PreparedItem& it : p.items) {
      if (const auto* run = std::get_if<ShapedRun>(&it.item)) {
        const double size = run->size.v;
        for (const ShapedRunGlyph& g : run->glyphs.view()) {
          const std::size_t at = std::min(g.text_start, n) + 1;
          if (at > n) continue;
          w[at] += finite_or_zero(g.advance * size);
          st[at] += finite_or_zero((g.stretch_left + g.stretch_right) * size);
          sh[at] += finite_or_zero((g.shrink_left + g.shrink_right) * size);
          if (g.justifiable) j[at] += 1;
        }
      } else if (it.start < n) {
        w[it.start + 1] += item_natural_width(it.item).v;
      }
    }
    for (std::size_t i = 1; i <= n; ++i) {
      w[i] += w[i - 1];
      st[i] += st[i - 1];
      sh[i] += sh[i - 1];
      j[i] += j[i - 1];
    }
  }
};

double badness_cost(double b, double penalty) {
  const double c = 1 + b + penalty;
  return c * c;
}

double hyphen_penalty(const BreakCostParams& params, BreakKind kind) {
  if (kind.kind != BreakKind::Hyphen) return 0;
  const double l = kind.before, r = kind.after;
  return (1 + 0.15 * (std::max(0.0, 5 - l) + std::max(0.0, 5 - r))) * params.hyphen_cost;
}

double linebreak_optimized_approximate(EngineContext& engine, const PreparedParagraph& p, AbsLength width,
                                       const BreakCostParams& params, const std::vector<Breakpoint>& points) {
  TimedScope timed("linebreak_optimized_approximate");
  const Estimates est(p);
  struct Entry {
    std::size_t pred;
    double total;
    std::size_t end;
    BreakKind kind;
    bool unbreakable;
  };
  std::vector<Entry> table{{0, 0.0, 0, BreakKind{BreakKind::Mandatory}, false}};
  std::size_t active = 0, prev_end = 0;
  const std::string_view text = p.text;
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
    for (std::size_t i = active; i < table.size(); ++i) {
      const Entry& pred = table[i];
      // No cost is negative: a predecessor already dearer than the best cannot win. The
      // first active one is still measured, as it may leave the active set.
      if (i != active && best && pred.total > best->total) continue;
      const std::size_t start = pred.end;
      const bool unbreakable = start == prev_end;
      const std::size_t t = std::max(trimmed, start);
      double w = est.w[t] - est.w[start];
      if (bp.kind.kind == BreakKind::Hyphen) w += params.approx_hyphen_width.v;
      const double ratio = line_ratio(p.config->font_size, width, Scalar(w), Scalar(est.st[t] - est.st[start]),
                                      Scalar(est.sh[t] - est.sh[start]), est.j[t] - est.j[start]);
      double b = 0;
      if (ratio < params.min_approx_ratio)
        b = 1e6;
      else if (bp.kind.kind != BreakKind::Mandatory || ratio < 0)
        b = 100 * std::abs(ratio * ratio * ratio);
      double pen = 0;
      if (bp.kind.kind == BreakKind::Mandatory && unbreakable) pen += params.runt_cost;
      pen += hyphen_penalty(params, bp.kind);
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
  ParagraphLine pred_line;
  std::size_t start = 0;
  double sum = 0;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    const Entry& e = table[*it];
    ParagraphLine attempt = line_build(engine, p, start, e.end, e.kind, &pred_line);
    auto [ratio, cost] = line_cost(*p.config, params, width, pred_line.dash, attempt, e.kind, e.unbreakable);
    if (ratio < params.min_ratio) return std::numeric_limits<double>::infinity();
    pred_line = std::move(attempt);
    start = e.end;
    sum += cost;
  }
  return sum;
}

std::vector<ParagraphLine> linebreak_optimized_bounded(EngineContext& engine, const PreparedParagraph& p,
                                                       AbsLength width, const BreakCostParams& params,
                                                       const std::vector<Breakpoint>& points, double bound) {
  TimedScope timed("linebreak_optimized_bounded");
  struct Entry {
    ParagraphLine line;
    std::size_t pred;
    double total;
    std::size_t end;
    // The widths and the measure of the last line built from this entry's end.
    AdvanceSums widths;
    LineMeasureMemo measured;
  };
  std::vector<Entry> table;
  table.push_back(Entry{ParagraphLine{}, 0, 0.0, 0, {}, {}});
  std::size_t active = 0, prev_end = 0;
  for (const Breakpoint& bp : points) {
    std::optional<Entry> best;
    std::optional<double> lower;
    for (std::size_t i = active; i < table.size(); ++i) {
      Entry& pred = table[i];
      if (lower && pred.total + *lower > bound + 0.001) continue;
      // No cost is negative: once the lower bound is known, a predecessor already dearer than
      // the best cannot win, and its line is not built. The first active one still is, as it
      // may leave the active set.
      if (lower && i != active && best && pred.total > best->total) continue;
      const std::size_t start = pred.end;
      const bool unbreakable = start == prev_end;
      ParagraphLine attempt = line_build(engine, p, start, bp.end, bp.kind, &pred.line, &pred.widths);
      auto [ratio, cost] =
          line_cost(*p.config, params, width, pred.line.dash, attempt, bp.kind, unbreakable, &pred.measured);
      if (ratio < params.min_ratio && i == active) active = i + 1;
      const double total = pred.total + cost;
      if (ratio > 0 && !lower) {
        bool negative = false;
        for (const LineEntry& e : attempt.items) negative = negative || item_natural_width(e.item()).v < 0;
        if (!negative) lower = cost;
      }
      if (total > bound + 0.001) continue;
      if (!best || best->total >= total) best = Entry{std::move(attempt), i, total, bp.end, {}, {}};
    }
    if (bp.kind.kind == BreakKind::Mandatory) active = table.size();
    if (best) table.push_back(std::move(*best));
    prev_end = bp.end;
  }
  if (table.back().end != p.text.size() || (table.size() == 1 && !p.text.empty())) {
    if (std::isinf(bound)) return {};  // cannot happen: an infinite bound prunes nothing
    return linebreak_optimized_bounded(engine, p, width, params, points, std::numeric_limits<double>::infinity());
  }
  std::vector<ParagraphLine> lines;
  lines.reserve(16);
  for (std::size_t i = table.size() - 1; i > 0; i = table[i].pred) lines.push_back(std::move(table[i].line));
  std::reverse(lines.begin(), lines.end());
  return lines;
}

}  // namespace

BreakCostParams break_cost_params(const ParagraphConfig& cfg) {
  BreakCostParams params;
  params.min_ratio = cfg.justify ? -1.0 : 0.0;
  params.min_approx_ratio = cfg.justify ? -0.5 : 0.0;
  params.approx_hyphen_width = em_at_size(0.33, cfg.font_size);
  params.hyphen_cost = 135 * cfg.hyphenation_cost;
  params.runt_cost = 100 * cfg.runt_cost;
  return params;
}

double line_ratio(AbsLength font_size, AbsLength available, AbsLength line_width, AbsLength stretch,
                  AbsLength shrink, std::size_t justifiables) {
  double delta = finite_or_zero(available.v - line_width.v);
  if (std::abs(delta) < 1e-4) delta = 0;
  const double adjust = delta >= 0 ? stretch.v : shrink.v;
  double ratio = delta / std::max(adjust, 0.0);
  if (std::isnan(ratio)) ratio = 0;
  if (ratio > 1) ratio = 1 + ((delta - adjust) / double(std::max<std::size_t>(justifiables, 1))) / (font_size.v / 2);
  if (std::isnan(ratio)) ratio = 0;
  return std::clamp(ratio, -2.0, 10.0);
}

std::pair<double, double> line_cost(const ParagraphConfig& cfg, const BreakCostParams& params, AbsLength available,
                                    LineDash pred_dash, const ParagraphLine& line, BreakKind kind, bool unbreakable,
                                    LineMeasureMemo* memo) {
  const LineMeasure m = line_measure(line, memo);
  const double ratio = line_ratio(cfg.font_size, available, line.width, m.stretch, m.shrink, m.justifiables);
  double b = 0;
  if (ratio < params.min_ratio)
    b = 1e6;
  else if (ratio < 0 || kind.kind != BreakKind::Mandatory || line.justify)
    b = 100 * std::abs(ratio * ratio * ratio);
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
  const double bound = linebreak_optimized_approximate(engine, p, width, params, points);
  return linebreak_optimized_bounded(engine, p, width, params, points, bound);
}

}  // namespace setmark
