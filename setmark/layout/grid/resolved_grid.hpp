// The resolved cell grid that the grid layouter reads: track sizes (gutter tracks
// interleaved), cells row-major, lines per track boundary, header and footer rows.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "library/foundations/content.hpp"
#include "library/foundations/locator.hpp"
#include "library/foundations/value_cast.hpp"
#include "library/visualize/paint.hpp"
#include "library/visualize/stroke.hpp"
#include "utils/hash_cell.hpp"

namespace setmark {

using SharedStroke = std::shared_ptr<const Stroke>;
enum GridSide : std::uint8_t { kSideLeft = 0, kSideTop = 1, kSideRight = 2, kSideBottom = 3 };

struct ResolvedCell {
  Content body;
  Locator locator;
  std::optional<Paint> fill;
  std::size_t colspan = 1;  // content tracks
  std::size_t rowspan = 1;
  // Left, top, right, bottom: the cell's own stroke folded over the grid's, and whether
  // the cell's own setting gave that side.
  std::array<SharedStroke, 4> stroke{};
  std::array<bool, 4> stroke_overridden{};
  bool breakable = true;
};

// A cell starting here, or a position covered by the cell at entry index `parent`.
struct GridMerged {
  std::size_t parent = 0;
};
using GridEntry = std::variant<ResolvedCell, GridMerged>;

enum class LinePlacement : std::uint8_t { Before = 0, After = 1 };

struct ResolvedLine {
  std::size_t index = 0;             // track boundary in content tracks
  std::size_t start = 0;             // first content track covered
  std::optional<std::size_t> end;    // exclusive; none: to the far border
  SharedStroke stroke;               // null: the line erases strokes
  LinePlacement placement = LinePlacement::Before;
};

struct ResolvedHeader {
  std::size_t end = 0;  // first row track after it
  bool repeated = true;
};
struct ResolvedFooter {
  std::size_t start = 0;  // its first row track
  bool repeated = true;
};

struct ResolvedGrid {
  std::vector<TrackSize> cols;
  std::vector<TrackSize> rows;
  std::vector<GridEntry> entries;  // row-major over content positions
  std::vector<std::vector<ResolvedLine>> vlines;
  std::vector<std::vector<ResolvedLine>> hlines;
  std::optional<ResolvedHeader> header;
  std::optional<ResolvedFooter> footer;
  bool has_gutter = false;
  // What sizing the columns reads of the grid, and its cells' locators, worked out once for a
  // grid laid out again (a list's kept grid).
  mutable HashCell measured_part, cells_locators;
};

// The grid from track and gutter sizes (columns, rows), lines, header, footer and the
// entries: a track past its list repeats the list's last size (auto when empty), a gutter
// track past its list repeats the last gutter (zero when empty); gutters on both axes when
// either gutter list is given.
ResolvedGrid resolve_grid_tracks(std::pair<std::vector<TrackSize>, std::vector<TrackSize>> tracks,
                                 std::pair<std::vector<TrackSize>, std::vector<TrackSize>> gutter,
                                 std::vector<std::vector<ResolvedLine>> vlines,
                                 std::vector<std::vector<ResolvedLine>> hlines,
                                 std::optional<ResolvedHeader> header, std::optional<ResolvedFooter> footer,
                                 std::vector<GridEntry> entries);

// The grid as text, for tests and diagnostics: the tracks, header and footer, then one
// line per position (a cell with its span, fill, strokes, and the inset, alignment and
// breakability written into a grid or table cell; a covered position with its origin)
// and one per line.
std::string resolved_grid_text(const ResolvedGrid& g);

// A list item's cell: one by one, no fill, no strokes, breakable.
ResolvedCell list_cell_new(Content body, Locator locator);

// The number of content columns.
std::size_t resolved_grid_content_cols(const ResolvedGrid& g);
// Whether track y is a gutter row (x a gutter column).
inline bool resolved_grid_is_gutter(const ResolvedGrid& g, std::size_t t) { return g.has_gutter && t % 2 == 1; }
// A span of n content tracks in tracks (gutters counted).
inline std::size_t resolved_grid_effective_span(const ResolvedGrid& g, std::size_t n) {
  return g.has_gutter ? (n == 0 ? 0 : 2 * n - 1) : n;
}

// The cell starting at track position (x, y); none for gutters and covered positions.
const ResolvedCell* resolved_grid_entry(const ResolvedGrid& g, std::size_t x, std::size_t y);
// The origin of the cell covering (x, y); none on gutters.
std::optional<std::pair<std::size_t, std::size_t>> resolved_grid_parent_cell(const ResolvedGrid& g, std::size_t x,
                                                                             std::size_t y);
// Like the parent cell, but a gutter position first moves to the following real track,
// and the origin counts only at or before (x, y) on both axes.
std::optional<std::pair<std::size_t, std::size_t>> resolved_grid_effective_parent_cell(const ResolvedGrid& g,
                                                                                       std::size_t x, std::size_t y);

}  // namespace setmark
