/*
 * Runs the installers of the model library in a fixed sequence, exactly once per process. It holds
 * no behaviour itself: it registers the element rows, lets each installer add its own part, and
 * defines `numbering` in the global scope.
 */
#include "library/model/model.hpp"

#include <mutex>

#include "library/foundations/element_table.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/model/bibliography_show.hpp"
#include "library/model/block_show.hpp"
#include "library/model/equation_info.hpp"
#include "library/model/figure_show.hpp"
#include "library/model/footnote.hpp"
#include "library/model/footnote_show.hpp"
#include "library/model/heading_show.hpp"
#include "library/model/link_show.hpp"
#include "library/model/outline_show.hpp"
#include "library/model/numbering_bindings.hpp"
#include "library/model/quote_show.hpp"
#include "library/model/raw_show.hpp"
#include "library/model/reference_show.hpp"
#include "library/model/terms_show.hpp"

namespace setmark {

// The library's row group of the element table.
std::span<const ElementRow> element_rows_model();

// Concurrent first calls wait until the installation has finished, so a caller that returns finds
// everything registered.
void install_model() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Hands over the function that supplies the rows, not the rows themselves. The element names
    // used by the installers below belong to this table.
    register_element_rows(&element_rows_model);
    install_footnote();
    install_heading_show();
    install_quote_show();
    install_figure_show();
    install_reference_show();
    install_block_show();
    install_equation_info();
    install_raw_show();
    install_footnote_show();
    install_link_show();
    install_terms_show();
    install_outline_show();
    install_bibliography_show();
    install_library_definition(LibraryTarget::Global, "numbering", {.function = &numbering_record()});
  });
}

}  // namespace setmark
