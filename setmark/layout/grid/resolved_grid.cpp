/*
 * Builds a grid's interleaved track lists and answers which cell owns a track position.
 * resolve_grid_tracks fixes the column and row counts and whether gutters exist; the lookups rely
 * on that layout, in which even track indices hold content and odd ones gutters. Callers pass
 * track coordinates, while entries are stored by content position, so entry_index converts one way
 * and origin_of the other. A lookup checks its bounds first, then finds the entry, then follows a
 * merged entry to its parent. The text dump walks the same data without changing it.
 */
#include "layout/grid/resolved_grid.hpp"

#include <fmt/format.h>

#include "library/foundations/element_table.hpp"
#include "library/foundations/repr.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

TrackSize zero_track() { return TrackSize{TrackSize::Kind::Relative, Relative{}, 0}; }

// With a gutter, each size is followed by a gutter and the trailing one is dropped: 3 columns
// become 5 tracks, content at 0, 2 and 4.
std::vector<TrackSize> interleave(const std::vector<TrackSize>& sizes, const std::vector<TrackSize>& gutters,
                                  std::size_t count, bool has_gutter) {
  std::vector<TrackSize> out;
  out.reserve(has_gutter ? 2 * count : count);
  for (std::size_t j = 0; j < count; ++j) {
    // The empty test must come first, since size() - 1 would wrap around on an empty list. Two
    // sizes for a count of 4 give first, second, second, second.
    out.push_back(sizes.empty() ? TrackSize{} : sizes[std::min(j, sizes.size() - 1)]);
    if (has_gutter) out.push_back(gutters.empty() ? zero_track() : gutters[std::min(j, gutters.size() - 1)]);
  }
  // A count of zero leaves nothing to pop, as in a grid with no row sizes and no entries.
  if (has_gutter && !out.empty()) out.pop_back();
  return out;
}

[[noreturn, gnu::cold, gnu::noinline]] void out_of_bounds(const char* what) { throw FatalError(what); }

// Looked up for every cell a row, a line or a fill meets: the failure is kept out of line.
inline void check_bounds(const ResolvedGrid& g, std::size_t x, std::size_t y) {
  // Without this check, a column past the edge could land on a cell of the next row: in 3 columns
  // without gutters, (3, 0) has index 3, the same as (0, 1).
  if (x >= g.cols.size()) [[unlikely]]
    out_of_bounds("assertion failed: x < self.cols.len()");
  if (y >= g.rows.size()) [[unlikely]]
    out_of_bounds("assertion failed: y < self.rows.len()");
}

inline std::optional<std::size_t> entry_index(const ResolvedGrid& g, std::size_t x, std::size_t y) {
  if (g.has_gutter) {
    if (x % 2 == 1 || y % 2 == 1) return std::nullopt;
    // Halving turns tracks into content positions. With 5 column tracks, (4, 2) gives 3 * 1 + 2 =
    // 5.
    std::size_t i = (g.cols.size() / 2 + 1) * (y / 2) + x / 2;
    // The last row may have fewer entries than columns, so a position inside the track bounds can
    // still have no entry.
    if (i >= g.entries.size()) return std::nullopt;
    return i;
  }
  std::size_t i = y * g.cols.size() + x;
  if (i >= g.entries.size()) return std::nullopt;
  return i;
}

// The inverse of entry_index: entry 5 in 3 content columns is content position (2, 1), or track
// position (4, 2) with gutters. The column count must not be zero.
std::pair<std::size_t, std::size_t> origin_of(const ResolvedGrid& g, std::size_t index) {
  std::size_t n = resolved_grid_content_cols(g);
  std::size_t k = g.has_gutter ? 2 : 1;
  return {index % n * k, index / n * k};
}

std::string track_text(const TrackSize& t) {
  switch (t.kind) {
    case TrackSize::Kind::Auto: return "auto";
    case TrackSize::Kind::Relative: return repr_value(ScriptValue(t.rel));
    case TrackSize::Kind::Fraction: return repr_value(ScriptValue(Fraction{Scalar(t.fr)}));
  }
  return "?";
}

std::string tracks_text(const std::vector<TrackSize>& tracks) {
  std::string out;
  for (const TrackSize& t : tracks) out += (out.empty() ? "" : ", ") + track_text(t);
  return out;
}

std::string cell_text(const ResolvedCell& c) {
  std::string out = fmt::format("{}x{} fill {}", c.colspan, c.rowspan,
                                c.fill ? std::visit([](const auto& p) { return repr_value(ScriptValue(p)); }, *c.fill)
                                       : std::string("none"));
  // The order must match GridSide, which is also the order of the stroke arrays.
  static constexpr std::string_view kSides[] = {"left", "top", "right", "bottom"};
  for (std::size_t s = 0; s < 4; ++s)
    out += fmt::format(", {} {}{}", kSides[s], c.stroke[s] ? repr_stroke(*c.stroke[s]) : std::string("none"),
                       c.stroke_overridden[s] ? " (own)" : "");
  if (const TableElementKind* kind = table_element_kind_of(c.body)) {
    for (std::string_view field : {"inset", "align"})
      if (const ScriptValue* v = kind->get(c.body, field)) out += fmt::format(", {} {}", field, repr_value(*v));
  }
  out += c.breakable ? ", breakable" : ", unbreakable";
  return out;
}

}  // namespace

std::string resolved_grid_text(const ResolvedGrid& g) {
  std::string out = fmt::format("columns: {}\nrows: {}\n", tracks_text(g.cols), tracks_text(g.rows));
  if (g.header) out += fmt::format("header: to row track {}{}\n", g.header->end, g.header->repeated ? ", repeated" : "");
  if (g.footer)
    out += fmt::format("footer: from row track {}{}\n", g.footer->start, g.footer->repeated ? ", repeated" : "");
  std::size_t n = resolved_grid_content_cols(g);
  for (std::size_t i = 0; i < g.entries.size(); ++i) {
    // Positions here count content tracks, unlike the track lists and the header and footer rows
    // above, which count gutters too.
    out += fmt::format("({}, {}) ", i % n, i / n);
    if (const auto* m = std::get_if<GridMerged>(&g.entries[i]))
      out += fmt::format("covered by ({}, {})\n", m->parent % n, m->parent / n);
    else
      out += cell_text(std::get<ResolvedCell>(g.entries[i])) + "\n";
  }
  for (bool horizontal : {true, false})
    for (const auto& at : horizontal ? g.hlines : g.vlines)
      for (const ResolvedLine& l : at)
        out += fmt::format("{} {}: from {} to {}, {}{}\n", horizontal ? "hline" : "vline", l.index, l.start,
                           l.end ? std::to_string(*l.end) : std::string("end"),
                           l.stroke ? repr_stroke(*l.stroke) : std::string("no stroke"),
                           l.placement == LinePlacement::After ? ", after" : "");
  return out;
}

std::size_t resolved_grid_content_cols(const ResolvedGrid& g) {
  // Relies on the list ending with a content track: 5 tracks hold 3 content columns.
  return g.has_gutter ? g.cols.size() / 2 + 1 : g.cols.size();
}

ResolvedGrid resolve_grid_tracks(std::pair<std::vector<TrackSize>, std::vector<TrackSize>> tracks,
                                 std::pair<std::vector<TrackSize>, std::vector<TrackSize>> gutter,
                                 std::vector<std::vector<ResolvedLine>> vlines,
                                 std::vector<std::vector<ResolvedLine>> hlines,
                                 std::optional<ResolvedHeader> header, std::optional<ResolvedFooter> footer,
                                 std::vector<GridEntry> entries) {
  ResolvedGrid g;
  // At least one column, so that the divisions by the column count hold even when no column sizes
  // are given.
  std::size_t c = std::max<std::size_t>(tracks.first.size(), 1);
  // Rounds up so that a partly filled row counts: 7 entries in 3 columns need 3 rows. Row sizes
  // given beyond that add empty rows.
  std::size_t r = std::max(tracks.second.size(), (entries.size() + c - 1) / c);
  // One flag serves both axes, because the parity test in entry_index is applied to x and y alike.
  // The axis without gutter sizes gets zero-width gutters.
  g.has_gutter = !gutter.first.empty() || !gutter.second.empty();
  g.cols = interleave(tracks.first, gutter.first, c, g.has_gutter);
  g.rows = interleave(tracks.second, gutter.second, r, g.has_gutter);
  g.entries = std::move(entries);
  g.vlines = std::move(vlines);
  g.hlines = std::move(hlines);
  g.header = header;
  g.footer = footer;
  return g;
}

ResolvedCell list_cell_new(Content body, Locator locator) {
  ResolvedCell cell;
  cell.body = std::move(body);
  cell.locator = std::move(locator);
  return cell;
}

const ResolvedCell* resolved_grid_entry(const ResolvedGrid& g, std::size_t x, std::size_t y) {
  check_bounds(g, x, y);
  auto i = entry_index(g, x, y);
  if (!i) return nullptr;
  // Null for a merged entry as well. The pointer refers into the grid's entries, so it lasts no
  // longer than they do.
  return std::get_if<ResolvedCell>(&g.entries[*i]);
}

std::optional<std::pair<std::size_t, std::size_t>> resolved_grid_parent_cell(const ResolvedGrid& g, std::size_t x,
                                                                             std::size_t y) {
  check_bounds(g, x, y);
  auto i = entry_index(g, x, y);
  if (!i) return std::nullopt;
  if (auto* m = std::get_if<GridMerged>(&g.entries[*i])) return origin_of(g, m->parent);
  return std::pair{x, y};
}

std::optional<std::pair<std::size_t, std::size_t>> resolved_grid_effective_parent_cell(const ResolvedGrid& g,
                                                                                       std::size_t x, std::size_t y) {
  if (!g.has_gutter) return resolved_grid_parent_cell(g, x, y);
  std::size_t x2 = x % 2 == 1 ? x + 1 : x;
  // The step stays in range for a valid gutter track, because a content track follows each gutter.
  std::size_t y2 = y % 2 == 1 ? y + 1 : y;
  check_bounds(g, x2, y2);
  auto i = entry_index(g, x2, y2);
  if (!i) return std::nullopt;
  std::pair<std::size_t, std::size_t> p{x2, y2};
  if (auto* m = std::get_if<GridMerged>(&g.entries[*i])) p = origin_of(g, m->parent);
  // Tells a gutter inside a spanning cell from one between cells. With a cell over the first two
  // columns, track (1, 0) moves to (2, 0), whose origin (0, 0) lies before it, so that cell is
  // returned. If a separate cell starts at (2, 0), its origin lies past the gutter and the result
  // is none.
  if (p.first <= x && p.second <= y) return p;
  return std::nullopt;
}

}  // namespace setmark
