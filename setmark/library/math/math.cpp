/*
 * Installs the math library in one guarded pass: element root, element rows, math styles, math
 * functions, then the equation's show capabilities. Later or concurrent calls to install_math do
 * not repeat it.
 */
#include "library/math/math.hpp"

#include <mutex>

#include "library/foundations/element_table.hpp"
#include "library/math/equation_show.hpp"
#include "library/math/element_root.hpp"
#include "library/math/math_functions.hpp"
#include "library/math/math_styles.hpp"

namespace setmark {

// The library's row group of the element table.
std::span<const ElementRow> element_rows_math();

void install_math() {
  static std::once_flag once;
  std::call_once(once, [] {
    install_element_root();
    register_element_rows(&element_rows_math);
    install_math_styles();
    install_math_functions();
    install_equation_show();
  });
}

}  // namespace setmark
