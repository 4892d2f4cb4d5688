/*
 * Registers the array method record named range as a global library definition, at most once per
 * process; without such a record it installs nothing.
 */
#include "library/foundations/native_range.hpp"

#include <mutex>

#include "library/foundations/array_methods.hpp"
#include "library/foundations/library_scope.hpp"

namespace setmark {

void install_native_range() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (const NativeFunctionRecord* rec = array_method_record("range"))
      install_library_definition(LibraryTarget::Global, "range", LibraryDefinition{.function = rec});
  });
}

}  // namespace setmark
