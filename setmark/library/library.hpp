// The standard library assembled: every library installs its definitions into the
// process-wide registry, then the scopes are built from it in the fixed slot order.
#pragma once
#include "library/foundations/library_scope.hpp"

namespace setmark {

// Installs every library, once; later calls return at once.
void install_standard_library();

// Installs every library, then assembles the scopes.
StandardLibrary build_library_scope(const LibrarySettings& settings);
// No features and no inputs: the library of a book.
StandardLibrary standard_library_new();

}  // namespace setmark
