#include "library/loading/loading.hpp"

#include <mutex>

#include "library/loading/native_data.hpp"

namespace setmark {

void install_loading() {
  static std::once_flag once;
  std::call_once(once, [] {
    install_native_data();
  });
}

}  // namespace setmark
