// Document layout.
#include "layout/pages/pages.hpp"

#include "utils/diag.hpp"

namespace setmark {

Result<LaidOutDocument> layout_document(EngineContext&, const Content&, const StyleCascade&) {
  return fail(Span::detached(), "page layout is not available yet");
}

}  // namespace setmark
