// Paragraph layout.
#include "layout/inline/inline.hpp"

#include "utils/diag.hpp"

namespace setmark {

Result<LayoutFragment> layout_inline(EngineContext&, std::span<const RealizedPair>, Locator&, const StyleCascade&,
                                     AbsLength, AbsLength, bool, ParagraphPlacement, const ParagraphOptions&) {
  return fail(Span::detached(), "inline layout is not available yet");
}

}  // namespace setmark
