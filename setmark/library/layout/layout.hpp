// The layout library: the page, the layout elements and their casts.
#pragma once

namespace setmark {

// Installs the library's definitions into the process-wide registry, once.
void install_layout();

}  // namespace setmark
