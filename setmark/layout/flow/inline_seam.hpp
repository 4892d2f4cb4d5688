// The paragraph layout that flow collection calls; tests put a stand-in here.
#pragma once
#include "layout/inline/inline.hpp"

namespace setmark::flow {

using InlineLayoutFn = Result<LayoutFragment> (*)(EngineContext& engine, std::span<const RealizedPair> children,
                                                  Locator& locator, const StyleCascade& shared, AbsLength width,
                                                  AbsLength height, bool expand, ParagraphPlacement placement,
                                                  const ParagraphOptions& options);

// The routine in use (`layout_inline` unless replaced); null restores it.
InlineLayoutFn flow_inline_layout();
void set_flow_inline_layout(InlineLayoutFn fn);

}  // namespace setmark::flow
