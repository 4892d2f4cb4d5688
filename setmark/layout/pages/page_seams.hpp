// Where tests put a stand-in for the flow driver that lays out the body of a page run, and
// how many threads lay the runs out.
#pragma once
#include <cstddef>

#include "layout/flow/flow.hpp"

namespace setmark {

using PageFlowDriver = Result<LayoutFragment> (*)(EngineContext& engine, std::span<const RealizedPair> children,
                                                  Locator& locator, const StyleCascade& shared,
                                                  RegionSequence regions, std::size_t columns, ColumnGutter gutter,
                                                  FlowRole role);

// The driver page runs call; `flow_layout_driver` unless a test replaced it.
PageFlowDriver& page_flow_driver();

// How many threads lay out the page runs of a document: 0 (the default) the engine's work
// pool, 1 the calling thread alone, n a pool of n threads made for the call.
std::size_t& page_run_threads();

// How many threads lay out the marginals (headers, footers, backgrounds, foregrounds) of a
// run's pages ahead of the pages, as `page_run_threads` counts them; only threads of the pool
// idle at the time help.
std::size_t& marginal_ahead_threads();

// How many page runs were laid out (not taken from the memo) since the process began.
std::size_t page_runs_laid_out();
// How many documents were laid out (not taken from the memo) since the process began.
std::size_t documents_laid_out();

}  // namespace setmark
