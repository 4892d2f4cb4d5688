#include "library/foundations/foundations.hpp"

#include <mutex>

#include "library/foundations/foundations_funcs.hpp"
#include "library/foundations/function_methods.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/foundations/native_bytes.hpp"
#include "library/foundations/native_calc.hpp"
#include "library/foundations/native_decimal.hpp"
#include "library/foundations/native_int.hpp"
#include "library/foundations/native_length.hpp"
#include "library/foundations/native_range.hpp"
#include "library/foundations/native_str.hpp"
#include "library/foundations/native_time.hpp"
#include "library/foundations/type_ctors.hpp"

namespace setmark {

void install_foundations() {
  static std::once_flag once;
  std::call_once(once, [] {
    install_foundations_functions();
    install_native_str();
    install_native_int_float();
    install_native_range();
    install_native_calc();
    install_angle_methods();
    install_native_bytes();
    install_native_time();
    install_native_decimal();
    install_type_constructors();
    install_function_methods();
    install_layout_values();
  });
}

}  // namespace setmark
