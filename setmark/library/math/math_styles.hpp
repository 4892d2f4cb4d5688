// The math style functions: `display`, `inline`, `script` and `sscript` force a math
// size (and cramped scripts), `upright` … `bb` a letter style; each returns its body
// styled with the equation's internal fields, as a local set rule would.
#pragma once

namespace setmark {

// Binds the thirteen functions in the math module. Called once at start.
void install_math_styles();

}  // namespace setmark
