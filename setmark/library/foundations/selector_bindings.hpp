// The `selector` type's constructor and methods (`or`, `and`, `before`, `after`), and
// the hooks through which element functions, styles and content reach selectors.
#pragma once

namespace setmark {

// Called once at start.
void install_selector_bindings();

}  // namespace setmark
