#include "library/model/model.hpp"

#include <mutex>

#include "library/foundations/element_table.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/model/numbering_bindings.hpp"

namespace setmark {

// The library's row group of the element table.
std::span<const ElementSpec> element_rows_model();

void install_model() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_element_rows(&element_rows_model);
    install_library_definition(LibraryTarget::Global, "numbering", {.function = &numbering_record()});
  });
}

}  // namespace setmark
