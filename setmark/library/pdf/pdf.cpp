/*
 * Runs the installer of the embed element once per process.
 */
#include "library/pdf/pdf.hpp"

#include <mutex>

#include "library/pdf/element_embed.hpp"

namespace setmark {

void install_pdf() {
  static std::once_flag once;
  std::call_once(once, [] { install_element_embed(); });
}

}  // namespace setmark
