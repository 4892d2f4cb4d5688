// The native function `layout`: records a callback that layout calls with the size of
// the container (the element's show routine and its layouter come with layout).
#pragma once

namespace setmark {

// Binds `layout` in the global scope (once).
void install_layout_function();

}  // namespace setmark
