// Flow layout: block-level content into regions. The entry points of content layout
// (routines table slots 4 and 5, `layout_flow_entry`) and the flow driver that page runs,
// containers and columns call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "library/foundations/context.hpp"
#include "library/foundations/realized.hpp"
#include "library/layout/fragment.hpp"
#include "library/layout/length.hpp"
#include "library/layout/regions.hpp"

namespace setmark {

// 0: the body of a page run, 1: the content of a container, 2: content that realization
// found to be inline only.
enum class FlowRole : std::uint8_t { Root = 0, Block = 1, Inline = 2 };

// The gutter between columns, already resolved from em.
struct ColumnGutter {
  double ratio = 0;
  AbsLength abs = 0;
};

Result<LayoutFragment> flow_layout_driver(EngineContext& engine, std::span<const RealizedPair> children,
                                          Locator& locator, const StyleCascade& shared, RegionSequence regions,
                                          std::size_t columns, ColumnGutter gutter, FlowRole role);

// Slot 4: content laid out over the regions, one frame per region used.
Result<LayoutFragment> layout_fragment(EngineContext& engine, const Content& content, Locator locator,
                                       const StyleCascade& styles, const RegionSequence& regions);
// Slot 5: content laid out into exactly one frame.
Result<Frame> layout_frame(EngineContext& engine, const Content& content, Locator locator,
                           const StyleCascade& styles, const LayoutRegion& region);
// Slot 11: the body of a `columns` element over the regions, in its count of columns.
Result<LayoutFragment> layout_columns(const Content& element, EngineContext& engine, Locator locator,
                                      const StyleCascade& styles, const RegionSequence& regions);
// Block-level content through the memoised flow layout (grid cells, stack children, padding).
Result<LayoutFragment> layout_flow_entry(EngineContext& engine, const Content& content, Locator locator,
                                         const StyleCascade& styles, const RegionSequence& regions);
// Tests: the flow layouts the memo holds.
std::size_t flow_layouts_held();

}  // namespace setmark
