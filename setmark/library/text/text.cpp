/*
 * Enters the text library into the shared registry: its global functions, its element rows and the
 * synthesize step of raw, then the hooks of the style, show and font catalog code.
 */
#include "library/text/text.hpp"

#include <mutex>

#include "library/foundations/element_table.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/world_access.hpp"
#include "library/text/font_catalog.hpp"
#include "library/text/lorem.hpp"
#include "library/text/raw_highlight.hpp"
#include "library/text/text_case.hpp"
#include "library/text/text_show.hpp"
#include "library/text/text_style.hpp"

namespace setmark {

// The library's row group of the element table.
std::span<const ElementRow> element_rows_text();

void install_text() {
  static std::once_flag once;
  // A caller that arrives during the first run waits for it, so the entries are in place whenever
  // install_text returns, whichever thread did the work.
  std::call_once(once, [] {
    install_library_definition(LibraryTarget::Global, "lower", {.function = &lower_record()});
    install_library_definition(LibraryTarget::Global, "lorem", {.function = &lorem_record()});
    install_library_definition(LibraryTarget::Global, "upper", {.function = &upper_record()});
    install_library_definition(LibraryTarget::Global, "locate", {.function = &locate_record()});
    register_element_rows(&element_rows_text);
    register_capability("global", "raw", kSynthesizeCapability, &raw_synthesize_capability());
    install_text_style();
    install_text_show();
    install_font_catalog_hasher(&font_catalog_hash);
  });
}

}  // namespace setmark
