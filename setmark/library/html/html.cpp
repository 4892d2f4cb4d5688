#include "library/html/html.hpp"

#include <mutex>

#include "library/foundations/element_table.hpp"

namespace setmark {

// The library's row group of the element table.
std::span<const ElementRow> element_rows_html();

void install_html() {
  static std::once_flag once;
  std::call_once(once, [] {
    register_element_rows(&element_rows_html);
  });
}

}  // namespace setmark
