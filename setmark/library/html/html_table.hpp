// A resolved table as HTML table markup: head, body and foot sections of rows, each
// cell an element with its spans as attributes.
#pragma once
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "library/foundations/cascade.hpp"
#include "library/foundations/content.hpp"

namespace setmark {

// What the markup needs of a resolved cell grid.
struct HtmlTableGrid {
  std::vector<Content> entries;  // row-major
  std::size_t column_count = 0;  // tracks, gutters included when `gutter` is set
  bool gutter = false;
  std::optional<std::size_t> header_end;    // rows before it form the head
  std::optional<std::size_t> footer_start;  // rows from it form the foot
};

// The table element. A grid without column tracks (and no gutter) fails with "cannot
// write a table without columns as HTML" at `span`.
Result<Content> html_table_from_grid(HtmlTableGrid grid, const StyleCascade& chain, Span span);
// A table cell as a `tag` element with `colspan` and `rowspan` attributes where they are
// not 1; other content as it is.
Content table_cell_to_html(std::string_view tag, Content entry, const StyleCascade& chain);

}  // namespace setmark
