/*
 * Looks up the array type's `range` record on the first call and binds it as a global definition;
 * if there is no such record, nothing is bound.
 */
#include "library/foundations/range_bindings.hpp"

#include <mutex>

#include "library/foundations/array_bindings.hpp"
#include "library/foundations/library_scope.hpp"

namespace setmark {

void install_range_bindings() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (const NativeFunctionRecord* rec = array_method_record("range"))
      install_library_definition(LibraryTarget::Global, "range", LibraryDefinition{.function = rec});
  });
}

}  // namespace setmark
