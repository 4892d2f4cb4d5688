// The introspection library: counters, states, metadata and the kinds that introspection makes.
#pragma once

namespace setmark {

// Installs the library's definitions into the process-wide registry, once.
void install_introspection();

}  // namespace setmark
