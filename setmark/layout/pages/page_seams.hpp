// Where tests put a stand-in for the flow driver that lays out the body of a page run.
#pragma once
#include "layout/flow/flow.hpp"

namespace setmark {

using PageFlowDriver = Result<LayoutFragment> (*)(EngineContext& engine, std::span<const RealizedPair> children,
                                                  Locator& locator, const StyleCascade& shared,
                                                  RegionSequence regions, std::size_t columns, ColumnGutter gutter,
                                                  FlowRole role);

// The driver page runs call; `flow_layout_driver` unless a test replaced it.
PageFlowDriver& page_flow_driver();

}  // namespace setmark
