#include "library/layout/layout.hpp"

#include <mutex>

#include "library/foundations/capability.hpp"
#include "library/foundations/capability_show.hpp"
#include "library/foundations/element_table.hpp"
#include "library/layout/alignment_bindings.hpp"
#include "library/layout/element_page.hpp"
#include "library/layout/layout_function.hpp"
#include "library/layout/layout_show.hpp"
#include "library/layout/measure.hpp"
#include "library/layout/tiling.hpp"

namespace setmark {

// The library's row group of the element table.
std::span<const ElementRow> element_rows_layout();

// The markers of numbered lines leave their counter alone: the numbers beside the lines
// step it as they are laid out.
const CountCapability kParLineMarkerCount{[](const Content&) -> std::optional<ScriptValue> { return std::nullopt; }};

void install_layout() {
  static std::once_flag once;
  std::call_once(once, [] {
    install_alignment_bindings();
    install_element_page();
    install_measure();
    install_tiling();
    install_layout_function();
    install_layout_show();
    register_element_rows(&element_rows_layout);
    register_capability("none", "par-line-marker", kCountCapability, &kParLineMarkerCount);
  });
}

}  // namespace setmark
