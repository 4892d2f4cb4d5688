// The `metadata` element: content that carries one value for queries of the document and
// shows as nothing.
#pragma once
#include <span>
#include <string>

#include "library/foundations/element.hpp"

namespace setmark {

struct MetadataElem {
  ScriptValue value;

  static const ElementRecord& record();
  static std::span<const ElementField<MetadataElem>> field_table();
  static std::string repr_payload(const MetadataElem& p);
};

// Binds `metadata` in the global scope.
void install_element_metadata();

}  // namespace setmark
