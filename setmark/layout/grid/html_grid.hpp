// A resolved table as HTML table markup: the rows of the header and footer taken from
// their row tracks (gutter rows counted) back to content rows.
#pragma once
#include "layout/grid/resolved_grid.hpp"
#include "library/foundations/context.hpp"
#include "library/html/html_table.hpp"

namespace setmark {

// The entries row-major with the header's end and the footer's start in content rows.
HtmlTableGrid html_table_grid_from_resolved(ResolvedGrid grid);

// The table element resolved and written as an HTML `table` element.
Result<Content> table_to_html(const Content& table, EngineContext& engine, const Locator& locator,
                              const StyleCascade& styles);

}  // namespace setmark
