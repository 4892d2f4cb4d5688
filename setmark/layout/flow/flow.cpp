// Flow layout.
#include "layout/flow/flow.hpp"

#include "utils/diag.hpp"

namespace setmark {

namespace {
std::unexpected<DiagnosticList> not_yet() { return fail(Span::detached(), "flow layout is not available yet"); }
}  // namespace

Result<LayoutFragment> flow_layout_driver(EngineContext&, std::span<const RealizedPair>, Locator&, const StyleCascade&,
                                          RegionSequence, std::size_t, ColumnGutter, FlowRole) {
  return not_yet();
}
Result<LayoutFragment> layout_fragment(EngineContext&, const Content&, Locator, const StyleCascade&, const RegionSequence&) {
  return not_yet();
}
Result<Frame> layout_frame(EngineContext&, const Content&, Locator, const StyleCascade&, const LayoutRegion&) {
  return not_yet();
}
Result<LayoutFragment> layout_flow_entry(EngineContext&, const Content&, Locator, const StyleCascade&, const RegionSequence&) {
  return not_yet();
}

}  // namespace setmark
