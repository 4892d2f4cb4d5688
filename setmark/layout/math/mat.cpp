// Matrices, vectors and cases: cells stacked and aligned, augmentation lines, and the
// body between delimiters stretched to it.
#include <hb-ot.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "layout/inline/text_settings.hpp"
#include "layout/math/parts.hpp"
#include "library/layout/alignment_resolve.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/fixed_stroke.hpp"
#include "library/math/math_casts.hpp"
#include "library/text/text_style.hpp"
#include "utils/memo_notes.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

// No value means that no delimiter is drawn on that side. For a longer string the first code point
// decides.
std::optional<char32_t> delim_char(const ScriptValue& v) {
  if (!v.is<Str>() || v.as<Str>().view().empty()) return std::nullopt;
  return utf8_at(v.as<Str>().view(), 0);
}

std::pair<std::optional<char32_t>, std::optional<char32_t>> delims(const ScriptValue& v) {
  if (v.is<Array>() && v.as<Array>().size() == 2) return {delim_char(v.as<Array>()[0]), delim_char(v.as<Array>()[1])};
  return {std::nullopt, std::nullopt};
}

// The ratio and the absolute part are added: 10% + 2pt of an extent of 200pt gives 22pt. A ratio
// of an infinite extent is not finite and counts as 0, which leaves the absolute part.
double gap_of(const ScriptValue& v, double extent, const StyleCascade& styles) {
  const Relative r = value_as_relative(v);
  double ratio = r.rel.v.v * extent;
  if (!std::isfinite(ratio)) ratio = 0;
  return ratio + resolve_length(r.abs, styles).v;
}

// A gap between rows; a ratio of it reads the region's height.
double row_gap_of(const ScriptValue& v, const MathLayoutState& st, const StyleCascade& styles) {
  // The note is made just for a nonzero ratio, as an absolute gap comes out the same whatever the
  // region's height.
  if (value_as_relative(v).rel.v.v != 0) memo_note(MemoNote::ReadsRegionHeight);
  return gap_of(v, st.region.y.v, styles);
}

AxisAlignment align_of(const ScriptValue& v, const StyleCascade& styles) {
  return resolve_alignment_dir(value_as_alignment(v), text_dir(styles)).x;
}

// Cells are set one size smaller than the surrounding math and cramped. The strut has to be
// measured with these same styles to match the cells.
const StyleCascade& cell_styles(MathLayoutState& st, const StyleCascade& styles) {
  return st.with(styles, {equation_size_property(smaller_size(equation_size_style(styles))),
                          equation_cramped_property(true)});
}

// The extent of a parenthesis in the cell style is the least height of a row, so a row of low
// letters is not set tighter than its neighbours.
std::pair<double, double> strut_of(MathLayoutState& st, const StyleCascade& cell, Span span) {
  GlyphPart g = glyph_part_new(st, cell, U'(', glyph_of_char(st, U'('), span);
  return {g.ascent, g.descent};
}

// One child can yield several rows, since math_run_rows splits its run. Children that are not
// content are skipped. The baseline row 0 given to the stack does not last, because
// layout_math_delimited sets the baseline again.
Result<Frame> vec_body(MathLayoutState& st, const StyleCascade& styles, const ScriptValue* children,
                       AxisAlignment align, double gap, Alternation alternation, Span span) {
  const StyleCascade& cell = cell_styles(st, styles);
  std::vector<MathRun> rows;
  if (children && children->is<Array>())
    for (const ScriptValue& c : children->as<Array>()) {
      if (!c.is<Content>()) continue;
      auto run = layout_into_math_fragments(st, c.as<Content>(), cell);
      if (!run) return std::unexpected(run.error());
      for (MathRun& r : math_run_rows(*run)) rows.push_back(std::move(r));
    }
  return math_stack(std::move(rows), align, gap, 0, alternation, strut_of(st, cell, span));
}

void push_delimiter(MathLayoutState& st, const StyleCascade& styles, char32_t c, double target, double short_fall,
                    Span span) {
  GlyphPart g = glyph_part_new(st, styles, c, glyph_of_char(st, c), span);
  VariantPart v = stretch_math_glyph(st, std::move(g), target, short_fall, true);
  // The top corners U+231C and U+231D align at the top (0), the bottom corners U+231E and U+231F
  // at the bottom (2), and other delimiters are centred on the axis (1).
  variant_part_align_on_axis(v, st, c == 0x231C || c == 0x231D ? 0 : c == 0x231E || c == 0x231F ? 2 : 1);
  st.parts.push_back(std::move(v));
}

}  // namespace

// The parts go out in the order left, body, right, and a side without a character adds none.
// Delimiters aim at 110% of the body's height, and stretch_math_glyph gets 0.1em as the allowed
// shortfall.
void layout_math_delimited(MathLayoutState& st, const StyleCascade& styles, Frame body, std::optional<char32_t> left,
                           std::optional<char32_t> right, Span span) {
  const double short_fall = resolve_em(0.1, styles).v;
  const double axis = math_constant(st, HB_OT_MATH_CONSTANT_AXIS_HEIGHT, styles);
  double extra = fh(body) * 0.1;
  if (!std::isfinite(extra)) extra = 0;
  const double target = fh(body) + extra;
  // This puts the middle of the body on the math axis. For a height of 40 and an axis of 3 the
  // baseline lies 23 below the top, so the middle, at 20, is 3 above it.
  body.baseline = S(fh(body) / 2 + axis);
  if (left) push_delimiter(st, styles, *left, target, short_fall, span);
  st.parts.push_back(frame_part_new(styles, std::move(body)));
  if (right) push_delimiter(st, styles, *right, target, short_fall, span);
}

Result<void> layout_math_mat(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  TimedScope timing("math.mat", element.span);
  auto field = [&](std::string_view f) { return math_field(element, "math", "mat", f, styles); };
  const ScriptValue rows_v = field("rows");
  std::vector<std::vector<Content>> rows;
  if (rows_v.is<Array>())
    for (const ScriptValue& r : rows_v.as<Array>()) {
      rows.emplace_back();
      // A row that is not an array stays as an empty row, and a cell that is not content becomes
      // empty content, so later cells keep their column.
      if (r.is<Array>())
        for (const ScriptValue& c : r.as<Array>()) rows.back().push_back(c.is<Content>() ? c.as<Content>() : Content());
    }
  // The first row sets the number of columns. Cells of other rows beyond that number are not laid
  // out.
  const std::size_t nrows = rows.size(), ncols = rows.empty() ? 0 : rows.front().size();
  std::optional<MatrixAugment> augment;
  if (auto a = cast_augment_or_none(field("augment")); a) augment = *a;
  if (augment) {
    for (std::int64_t h : augment->hline) {
      const std::int64_t n = std::int64_t(nrows);
      // With 3 rows the valid offsets are 1, 2, -1 and -2, where -1 means the same line as 2.
      // Rejecting 0 and anything of size 3 or more keeps the index into the row metrics in range
      // further down.
      if (h == 0 || std::llabs(h) >= n)
        return fail(element.span, fmt::format("cannot draw a horizontal line after row {} of a matrix with {} rows",
                                              h < 0 ? h + n : h, n));
    }
    for (std::int64_t v : augment->vline) {
      const std::int64_t n = std::int64_t(ncols);
      if (v == 0 || std::llabs(v) >= n)
        return fail(element.span, fmt::format("cannot draw a vertical line after column {} of a matrix with {} columns",
                                              v < 0 ? v + n : v, n));
    }
  }
  const auto [left, right] = delims(field("delim"));
  const AxisAlignment align = align_of(field("align"), styles);
  const double column_gap = gap_of(field("column-gap"), st.region.x.v, styles);
  const double row_gap = row_gap_of(field("row-gap"), st, styles);
  // This return must come before the layout below, where nrows - 1 would wrap around for 0 rows.
  // An empty matrix still gets its delimiters.
  if (nrows == 0 || ncols == 0) {
    layout_math_delimited(st, styles, soft_frame(0, 0), left, right, element.span);
    return {};
  }
  FixedStroke stroke;
  stroke.paint = text_fill_of(styles);
  stroke.thickness = resolve_em(0.05, styles);
  stroke.cap = LineCap::Square;
  // The default stroke is 0.05em thick in the text's fill with square caps. It supplies what the
  // augment's own stroke leaves unset.
  if (augment && augment->stroke) stroke = stroke_filled(*augment->stroke, stroke, styles);
  const StyleCascade& cell = cell_styles(st, styles);
  const auto strut = strut_of(st, cell, element.span);
  std::vector<std::pair<double, double>> metrics(nrows);
  std::vector<std::vector<MathRun>> columns(ncols);
  // Cells are laid out row by row but stored by column: the metrics are shared along a row, while
  // alignment points are shared down a column.
  for (std::size_t r = 0; r < nrows; ++r)
    for (std::size_t c = 0; c < std::min(ncols, rows[r].size()); ++c) {
      auto run = layout_into_math_fragments(st, rows[r][c], cell);
      if (!run) return std::unexpected(run.error());
      double ascent = 0;
      // The index test relies on the order of the alternatives in MathPart: the first five count
      // towards the ascent. Reordering them would change row heights.
      for (const MathPart& p : *run)
        if (p.index() <= 4) ascent = std::max(ascent, part_ascent(p));
      // Ascent and descent grow separately, so cells of 7 + 2 and 5 + 4 make a row of 11. The
      // strut sets the lower bound for both.
      metrics[r].first = std::max({metrics[r].first, ascent, strut.first});
      metrics[r].second = std::max({metrics[r].second, math_run_descent(*run), strut.second});
      columns[c].push_back(std::move(*run));
    }
  double total = row_gap * double(nrows - 1);
  for (auto& [a, d] : metrics) total += a + d;
  Frame body = soft_frame(0, total);
  double x = 0;
  auto has = [](const std::vector<std::int64_t>& list, std::int64_t v) {
    return std::find(list.begin(), list.end(), v) != list.end();
  };
  for (std::size_t c = 0; c < ncols; ++c) {
    // The alignments must be taken before the loop below moves the runs out of the column.
    const MathAlignments al = math_alignments(columns[c]);
    double y = 0;
    for (std::size_t r = 0; r < columns[c].size(); ++r) {
      Frame f = math_row_frame(std::move(columns[c][r]), al.points, Alternation::Right);
      double dx = 0;
      // With alignment points the row frames are already placed against each other, so the align
      // setting applies just to columns without them.
      if (al.points.empty()) {
        const double free = al.width - fw(f);
        dx = align == AxisAlignment::Center ? free / 2 : align == AxisAlignment::End ? free : 0;
      }
      // The cell is lowered by the difference between the row's ascent and its own, which puts the
      // cells of a row on one baseline.
      const double cy = y + metrics[r].first - fascent(f);
      frame_push_frame(body, P(x + dx, cy), std::move(f));
      y += metrics[r].first + metrics[r].second + row_gap;
    }
    x += al.width;
    // k counts the columns left of the line, and k - n is the same place counted from the end:
    // with 3 columns, -1 matches k = 2. After the last column k - n is 0, a value refused above.
    const std::int64_t n = std::int64_t(ncols), k = std::int64_t(c + 1);
    if (augment && (has(augment->vline, k) || has(augment->vline, k - n)))
      push_line(body, x + column_gap / 2, 0, 0, total, stroke, element.span);
    x += column_gap;
  }
  // The loop adds a gap after the last column too, which is taken off here. The width is known
  // from this point on, so horizontal lines have to be drawn after it.
  const double width = x - column_gap;
  body.size.x = S(width);
  if (augment)
    for (std::int64_t h : augment->hline) {
      const std::int64_t k = h < 0 ? h + std::int64_t(nrows) : h;
      // The line lies in the middle of the gap below row k. For k = 2, rows of 10 and a gap of 4,
      // y is 4 + 2 + 20 = 26, halfway between the end of row 2 at 24 and the start of row 3 at 28.
      double y = row_gap * double(k - 1) + row_gap / 2;
      for (std::int64_t i = 0; i < k; ++i) y += metrics[std::size_t(i)].first + metrics[std::size_t(i)].second;
      push_line(body, 0, y, width, 0, stroke, element.span);
    }
  layout_math_delimited(st, styles, std::move(body), left, right, element.span);
  return {};
}

Result<void> layout_math_vec(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  TimedScope timing("math.vec", element.span);
  auto field = [&](std::string_view f) { return math_field(element, "math", "vec", f, styles); };
  const auto [left, right] = delims(field("delim"));
  const ScriptValue children = field("children");
  auto body = vec_body(st, styles, &children, align_of(field("align"), styles),
                       row_gap_of(field("gap"), st, styles), Alternation::Right, element.span);
  if (!body) return std::unexpected(body.error());
  layout_math_delimited(st, styles, std::move(*body), left, right, element.span);
  return {};
}

Result<void> layout_math_cases(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  TimedScope timing("math.cases", element.span);
  auto field = [&](std::string_view f) { return math_field(element, "math", "cases", f, styles); };
  const auto [open, close] = delims(field("delim"));
  const ScriptValue children = field("children");
  auto body = vec_body(st, styles, &children, AxisAlignment::Start, row_gap_of(field("gap"), st, styles),
                       Alternation::None, element.span);
  if (!body) return std::unexpected(body.error());
  const bool reverse = value_as_bool(field("reverse"));
  // One side is drawn at most: the opening delimiter on the left, or with reverse the closing one
  // on the right.
  layout_math_delimited(st, styles, std::move(*body), reverse ? std::nullopt : open, reverse ? close : std::nullopt,
                        element.span);
  return {};
}

}  // namespace setmark
