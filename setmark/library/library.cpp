/*
 * Runs the installers of the library parts once per process and builds scopes from the registry
 * they fill. Both builders end up in install_standard_library first, so neither assembles a scope
 * from an unfilled registry.
 */
#include "library/library.hpp"

#include <mutex>

#include "library/foundations/element_table.hpp"
#include "library/foundations/foundations.hpp"
#include "library/html/html.hpp"
#include "library/introspection/here_query.hpp"
#include "library/introspection/introspection.hpp"
#include "library/layout/layout.hpp"
#include "library/loading/loading.hpp"
#include "library/math/math.hpp"
#include "library/model/model.hpp"
#include "library/pdf/pdf.hpp"
#include "library/symbols/symbols.hpp"
#include "library/text/text.hpp"
#include "library/text/text_case.hpp"
#include "library/visualize/visualize.hpp"

namespace setmark {

void install_standard_library() {
  static std::once_flag once;
  // A thread that arrives while the first run is under way waits for its end, so it does not go on
  // with a half-filled registry.
  std::call_once(once, [] {
    install_foundations();
    install_loading();
    install_introspection();
    install_symbols();
    install_visualize();
    install_layout();
    install_text();
    set_locate_routine(&native_locate);  // text binds `locate`; introspection resolves it
    install_math();
    install_model();
    install_html();
    install_pdf();
    install_element_table();  // last: typed elements keep their own records
  });
}

StandardLibrary build_library_scope(const LibrarySettings& settings) {
  install_standard_library();
  // The second argument selects another overload, so this is not a recursive call.
  return build_library_scope(settings, library_registry());
}

StandardLibrary standard_library_new() { return build_library_scope(LibrarySettings{}); }

}  // namespace setmark
