// The math library: the math elements.
#pragma once

namespace setmark {

// Installs the library's definitions into the process-wide registry, once.
void install_math();

}  // namespace setmark
