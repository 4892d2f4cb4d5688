// The global function `range`: the record of the array type's `range`, bound globally.
#pragma once

namespace setmark {

// Installs the global `range` (idempotent).
void install_range_bindings();

}  // namespace setmark
