// Math runs: spacing by class, rows split at line breaks, shared alignment columns and
// stacks of rows.
#include <algorithm>
#include <cmath>

#include "layout/math/parts.hpp"
#include "library/layout/align_settings.hpp"
#include "library/layout/alignment_resolve.hpp"
#include "library/model/par_settings.hpp"
#include "library/text/text_style.hpp"

namespace setmark {

namespace {

double nz(double v) { return std::isnan(v) ? 0 : v; }

bool in_script(const MathPart& p) {
  auto s = part_math_size(p);
  return s && (*s == MathSize::Script || *s == MathSize::ScriptScript);
}

// The em is the font size of the part passed in, so 1/6 em beside a part of size 12 is 2. A part
// without a font size gives a width of zero.
SpacingPart spacing_at(const MathPart& p, double em) { return SpacingPart{em * part_font_size(p).value_or(0), false}; }

// Picks the space between two neighbours; the first matching rule wins, so the order of the tests
// matters. A comma followed by a relation gets the thin space of the comma, because punctuation on
// the left is tested before relations. The part that asks for the space also supplies its size and
// the script check, so a relation in a script adds no thick space.
std::optional<MathPart> class_spacing(const MathPart& l, const MathPart& r, const std::optional<SpacePart>& space) {
  using C = MathClass;
  const C lc = part_class(l), rc = part_class(r);
  constexpr double thin = 1.0 / 6, medium = 2.0 / 9, thick = 5.0 / 18;
  if (rc == C::Punctuation) return std::nullopt;
  if (lc == C::Punctuation && !in_script(l)) return spacing_at(l, thin);
  if (lc == C::Opening || rc == C::Closing) return std::nullopt;
  if (lc == C::Relation && rc == C::Relation) return std::nullopt;
  if (lc == C::Relation && !in_script(l)) return spacing_at(l, thick);
  if (rc == C::Relation && !in_script(r)) return spacing_at(r, thick);
  if (lc == C::Binary && !in_script(l)) return spacing_at(l, medium);
  if (rc == C::Binary && !in_script(r)) return spacing_at(r, medium);
  if (lc == C::Large && (rc == C::Opening || rc == C::Fence)) return std::nullopt;
  // Unlike the rules for relations and binaries, the two for large operators have no script check,
  // so their thin space stays in scripts.
  if (lc == C::Large) return spacing_at(l, thin);
  if (rc == C::Large) return spacing_at(r, thin);
  // Space typed in the source counts only here, when no class rule has decided and one of the
  // parts asks to be spaced.
  if (part_spaced(l) || part_spaced(r)) {
    if (space) return MathPart(*space);
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// Turns laid-out parts into a run with class spacing inserted. `last` is the index in `out` of the
// part that spacing is measured from, and `space` is a source space seen since then; source spaces
// never enter the run directly.
MathRun math_run_new(std::vector<MathPart> parts) {
  MathRun out;
  constexpr std::size_t kNone = std::size_t(-1);
  std::size_t last = kNone;
  std::optional<SpacePart> space;
  for (MathPart& part : parts) {
    if (auto s = std::get_if<SpacePart>(&part)) {
      if (last != kNone) space = *s;
      continue;
    }
    if (auto s = std::get_if<SpacingPart>(&part)) {
      // Explicit spacing replaces class spacing: with `last` cleared, nothing is inserted across
      // it, and a following Vary part is not turned into a binary.
      last = kNone;
      space.reset();
      if (s->weak) {
        if (out.empty()) continue;
        // Adjacent weak spacings collapse to the wider one, so 2 followed by 5 leaves a single 5.
        // Weak spacing at the start of the run is dropped above, and at the end of the run below.
        if (auto prev = std::get_if<SpacingPart>(&out.back()); prev && prev->weak) {
          prev->width = std::max(prev->width, s->width);
          continue;
        }
      }
      out.push_back(std::move(part));
      continue;
    }
    // `last` and `space` survive align points and tags, so the parts on both sides still count as
    // neighbours.
    if (std::holds_alternative<AlignPointPart>(part) || std::holds_alternative<TagPart>(part)) {
      out.push_back(std::move(part));
      continue;
    }
    if (std::holds_alternative<LinebreakPart>(part)) {
      last = kNone;
      space.reset();
      out.push_back(std::move(part));
      continue;
    }
    // A sign such as minus becomes binary only after something it can operate on. In "a - b" it
    // gets medium space on both sides, while at the start of a run or after an opening it stays
    // Vary and gets none of its own.
    if (part_class(part) == MathClass::Vary && last != kNone) {
      const MathClass lc = part_class(out[last]);
      if (lc == MathClass::Normal || lc == MathClass::Alphabetic || lc == MathClass::Closing || lc == MathClass::Fence)
        part_set_class(part, MathClass::Binary);
    }
    // Ignorant parts go into the run without becoming `last`, so the spacing around them is
    // computed as if they were absent.
    if (part_ignorant(part)) {
      out.push_back(std::move(part));
      continue;
    }
    if (last != kNone) {
      auto between = class_spacing(out[last], part, space);
      space.reset();
      // The space goes directly after the left part, before any align point or tag in between. For
      // a, align point, relation the result is a, thick space, align point, relation, so the space
      // belongs to the column on the left.
      if (between) out.insert(out.begin() + std::ptrdiff_t(last + 1), std::move(*between));
    }
    last = out.size();
    out.push_back(std::move(part));
  }
  if (!out.empty())
    if (auto s = std::get_if<SpacingPart>(&out.back()); s && s->weak) out.pop_back();
  return out;
}

double math_run_ascent(const MathRun& run) {
  double a = 0;
  // Kinds 0 to 4 are the glyph to space alternatives of MathPart; line breaks, align points and
  // tags are left out. Starting from 0 means the result is never negative.
  for (const MathPart& p : run)
    if (p.index() <= 4) a = std::max(a, part_ascent(p));
  return a;
}

double math_run_descent(const MathRun& run) {
  double d = 0;
  for (const MathPart& p : run)
    if (p.index() <= 4) d = std::max(d, part_descent(p));
  return d;
}

Frame math_run_frame(MathRun run, const StyleCascade& styles) {
  const bool multi = std::any_of(run.begin(), run.end(), [](const MathPart& p) {
    return std::holds_alternative<LinebreakPart>(p);
  });
  if (multi) return math_run_into_frame(math_run_stack_rows(std::move(run), styles));
  return math_row_frame(std::move(run), {}, Alternation::None);
}

MathPart math_run_into_fragment(MathRun run, const StyleCascade& styles) {
  // A lone part is passed through unwrapped, so a single glyph stays a glyph that
  // assemble_math_glyph can still stretch. An empty run becomes an empty frame.
  if (run.size() == 1) return std::move(run.front());
  bool text_like = true;
  for (const MathPart& p : run)
    if (part_math_size(p) && !part_text_like(p)) text_like = false;
  FramePart f = frame_part_new(styles, math_run_frame(std::move(run), styles));
  f.text_like = text_like;
  return f;
}

// Splits at line breaks, so n breaks give n + 1 rows. An empty run gives one empty row, and a
// trailing break gives an empty last row.
std::vector<MathRun> math_run_rows(const MathRun& run) {
  std::vector<MathRun> rows(1);
  for (const MathPart& p : run) {
    if (std::holds_alternative<LinebreakPart>(p)) rows.emplace_back();
    else rows.back().push_back(p);
  }
  return rows;
}

// Finds the right edge of each shared column. Rows with segments 10, 4 and 6, 7 have column widths
// 10 and 7, so the points are 10 and 17 and the width is 17. Without align points in any row,
// `points` stays empty and `width` is the widest row; callers use the empty list to tell that rows
// still need horizontal alignment.
MathAlignments math_alignments(std::span<const MathRun> rows) {
  std::vector<double> widths;
  double pending = 0;
  for (const MathRun& row : rows) {
    double width = 0;
    std::size_t index = 0;
    for (const MathPart& p : row) {
      if (std::holds_alternative<AlignPointPart>(p)) {
        if (index < widths.size()) widths[index] = std::max(widths[index], width);
        else widths.push_back(std::max(width, pending));
        width = 0;
        ++index;
      } else {
        width = nz(width + part_width(p));
      }
    }
    // `pending` keeps the widest row met before any column exists, so that a column created later
    // is at least that wide.
    if (widths.empty()) pending = std::max(pending, width);
    else if (index < widths.size()) widths[index] = std::max(widths[index], width);
    else widths.push_back(std::max(width, pending));
  }
  for (std::size_t i = 1; i < widths.size(); ++i) widths[i] = nz(widths[i] + widths[i - 1]);
  MathAlignments out;
  out.width = widths.empty() ? pending : widths.back();
  out.points = std::move(widths);
  return out;
}

std::vector<double> math_row_segment_widths(const MathRun& row) {
  std::vector<double> out{0};
  for (const MathPart& p : row) {
    if (std::holds_alternative<AlignPointPart>(p)) out.push_back(0);
    else out.back() = nz(out.back() + part_width(p));
  }
  return out;
}

// Places one row on its baseline, starting each segment at a position taken from the shared column
// edges. For points 10, 17 and segments 6, 7 starting with Right, the first segment starts at 10 -
// 6 = 4 and the second at 10, so both meet at the align point. With None, every segment starts at
// the left edge of its column.
Frame math_row_frame(MathRun row, const std::vector<double>& points, Alternation alternation) {
  const double ascent = math_run_ascent(row), descent = math_run_descent(row);
  Frame f = soft_frame(0, ascent + descent, ascent);
  std::vector<double> widths;
  // Right-aligned segments need their full width before their first part is placed, so the row is
  // measured before its parts are moved out.
  if (!points.empty()) widths = math_row_segment_widths(row);
  std::size_t k = 0;
  double x = 0;
  auto step = [&] {
    const Alternation now = alternation;
    if (alternation == Alternation::Left) alternation = Alternation::Right;
    else if (alternation == Alternation::Right) alternation = Alternation::Left;
    if (k < points.size() && k < widths.size()) {
      if (now == Alternation::Right) x = points[k] - widths[k];
      else x = k == 0 ? 0 : points[k - 1];
    } else if (k == 0) {
      x = 0;
    }
    ++k;
  };
  step();
  for (MathPart& p : row) {
    if (std::holds_alternative<AlignPointPart>(p)) {
      // Without points, an align point has no effect and the parts simply follow one another.
      if (!points.empty()) step();
      continue;
    }
    const double w = part_width(p), a = part_ascent(p);
    frame_push_frame(f, P(x, ascent - a), math_fragment_into_frame(std::move(p)));
    x = nz(x + w);
  }
  f.size.x = S(x);
  return f;
}

MathRowStack math_run_stack_rows(MathRun run, const StyleCascade& styles) {
  std::vector<MathRun> rows = math_run_rows(run);
  const MathAlignments align = math_alignments(rows);
  const MathSize size = equation_size_style(styles);
  const double leading = size == MathSize::Script || size == MathSize::ScriptScript
                             ? resolve_em(0.25, styles).v
                             : par_leading(styles, &text_size_as_length).v;
  const Alignment a = style_alignment(styles);
  const AxisAlignment h = resolve_alignment_dir(a, text_dir(styles)).x;
  MathRowStack stack;
  double width = 0, height = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // A line break at the very end makes no extra line: the empty last row is skipped before its
    // leading is added. A single empty row is kept.
    if (i + 1 == rows.size() && i > 0 && rows[i].empty()) break;
    Frame row = math_row_frame(std::move(rows[i]), align.points, Alternation::Right);
    if (i > 0) height += leading;
    double x = 0;
    // Rows with align points are already positioned by their columns; shifting them separately
    // would pull the shared columns apart.
    if (align.points.empty()) {
      const double free = align.width - fw(row);
      x = h == AxisAlignment::Center ? free / 2 : h == AxisAlignment::End ? free : 0;
    }
    width = std::max(width, fw(row));
    const double y = height;
    height += fh(row);
    stack.rows.emplace_back(std::move(row), P(x, y));
  }
  stack.size = Size{S(width), S(height)};
  return stack;
}

Frame math_run_into_frame(MathRowStack stack) {
  Frame f = frame_soft(stack.size);
  for (auto& [row, at] : stack.rows) frame_push_frame(f, at, std::move(row));
  return f;
}

// Unlike math_run_stack_rows, this keeps an empty last row and takes its gap from the caller. A
// strut of ascent and descent sets a minimum row height.
Frame math_stack(std::vector<MathRun> rows, AxisAlignment align, double gap, std::size_t baseline_row,
                 Alternation alternation, std::optional<std::pair<double, double>> strut) {
  const MathAlignments al = math_alignments(rows);
  std::vector<Frame> frames;
  frames.reserve(rows.size());
  for (MathRun& r : rows) frames.push_back(math_row_frame(std::move(r), al.points, alternation));
  const double min_h = strut ? strut->first + strut->second : 0;
  double height = 0;
  for (const Frame& f : frames) height += std::max(fh(f), min_h);
  // The check keeps `size() - 1` from wrapping around when there are no rows.
  if (!frames.empty()) height += gap * double(frames.size() - 1);
  Frame out = soft_frame(al.width, height);
  double y = 0;
  for (std::size_t r = 0; r < frames.size(); ++r) {
    Frame& f = frames[r];
    double x = 0;
    if (al.points.empty()) {
      const double free = al.width - fw(f);
      x = align == AxisAlignment::Center ? free / 2 : align == AxisAlignment::End ? free : 0;
    }
    const double ascent = fascent(f);
    // A row with less ascent than the strut is moved down to the strut's baseline. With a strut of
    // 8 and 3, a row of ascent 5 moves down by 3 and its baseline lies 8 below the row's top.
    const double shift = strut ? std::max(strut->first - ascent, 0.0) : 0;
    if (r == baseline_row) out.baseline = S(y + shift + ascent);
    // The step has to be taken before the frame is moved away, and it uses the same minimum as the
    // total height above.
    const double step = std::max(fh(f), min_h) + gap;
    frame_push_frame(out, P(x, y + shift), std::move(f));
    y += step;
  }
  return out;
}

}  // namespace setmark
