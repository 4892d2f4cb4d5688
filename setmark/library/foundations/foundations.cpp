/*
 * Runs the installers of the foundations library in a fixed sequence, at most once per process,
 * behind a single entry point.
 */
#include "library/foundations/foundations.hpp"

#include <mutex>

#include "library/foundations/foundations_funcs.hpp"
#include "library/foundations/function_bindings.hpp"
#include "library/foundations/bytes_bindings.hpp"
#include "library/foundations/calc_bindings.hpp"
#include "library/foundations/decimal_bindings.hpp"
#include "library/foundations/int_bindings.hpp"
#include "library/foundations/length_bindings.hpp"
#include "library/foundations/range_bindings.hpp"
#include "library/foundations/selector_bindings.hpp"
#include "library/foundations/str_bindings.hpp"
#include "library/foundations/time_bindings.hpp"
#include "library/foundations/type_ctors.hpp"

namespace setmark {

void install_foundations() {
  static std::once_flag once;
  // Callers arriving at the same time wait until the first has finished, so each returns to a
  // fully installed library. Should an installer throw, the flag stays unset and the next call
  // runs the whole sequence again.
  std::call_once(once, [] {
    install_foundations_functions();
    install_str_bindings();
    install_int_float_bindings();
    install_range_bindings();
    install_calc_bindings();
    install_angle_bindings();
    install_bytes_bindings();
    install_time_bindings();
    install_decimal_bindings();
    install_type_constructors();
    install_function_bindings();
    install_selector_bindings();
  });
}

}  // namespace setmark
