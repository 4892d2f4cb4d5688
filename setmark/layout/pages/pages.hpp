// Document layout: the realized document laid out page run by page run into pages, with
// the introspector built from the finished pages.
#pragma once
#include "library/foundations/context.hpp"
#include "library/model/laid_out_document.hpp"

namespace setmark {

Result<LaidOutDocument> layout_document(EngineContext& engine, const Content& content, const StyleCascade& styles);

}  // namespace setmark
