// The element `pdf.actual-text`: what text extraction, copy and search read in place of
// the text its body draws. The PDF writer carries it as a marked-content span with a
// replacement text; layout carries it as the element's start and end tags.
#pragma once
#include <span>
#include <string>

#include "library/foundations/element.hpp"

namespace setmark {

struct ActualTextElem {
  Str text;
  Content body;

  static const ElementRecord& record();
  static std::span<const ElementField<ActualTextElem>> field_table();
  static std::string repr_payload(const ActualTextElem& p);
};

// Binds `actual-text` in the pdf module.
void install_element_actual_text();

}  // namespace setmark
