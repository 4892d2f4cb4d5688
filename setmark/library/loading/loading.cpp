/*
 * Runs the data bindings' installer under a once flag, so concurrent callers wait until it is
 * done.
 */
#include "library/loading/loading.hpp"

#include <mutex>

#include "library/loading/data_bindings.hpp"

namespace setmark {

void install_loading() {
  static std::once_flag once;
  std::call_once(once, [] {
    install_data_bindings();
  });
}

}  // namespace setmark
