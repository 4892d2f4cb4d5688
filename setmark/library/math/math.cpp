#include "library/math/math.hpp"

#include <mutex>

#include "library/foundations/element_table.hpp"

namespace setmark {

// The library's row group of the element table.
std::span<const ElementSpec> element_rows_math();

void install_math() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_element_rows(&element_rows_math);
  });
}

}  // namespace setmark
