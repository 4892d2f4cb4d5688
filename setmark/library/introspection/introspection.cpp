/*
 * Runs the installers of the introspection library's parts and then registers its element rows,
 * behind one once-flag, so a second or concurrent caller returns only when the first run is
 * complete.
 */
#include "library/introspection/introspection.hpp"

#include <mutex>

#include "library/foundations/element_table.hpp"
#include "library/introspection/counter_state.hpp"
#include "library/introspection/element_metadata.hpp"
#include "library/introspection/export_target.hpp"
#include "library/introspection/here_query.hpp"
#include "library/introspection/introspection_show.hpp"
#include "library/introspection/location_bindings.hpp"

namespace setmark {

// The library's row group of the element table.
std::span<const ElementRow> element_rows_introspection();

void install_introspection() {
  static std::once_flag once;
  std::call_once(once, [] {
    install_counter_state_bindings();
    install_element_metadata();
    install_here_query();
    install_introspection_show();
    install_location_bindings();
    install_export_target();
    // Hands over the function itself, not its rows, so nothing here evaluates the table.
    register_element_rows(&element_rows_introspection);
  });
}

}  // namespace setmark
