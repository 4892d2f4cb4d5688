// The visualize library: colours, gradients, strokes and the drawing elements.
#pragma once

namespace setmark {

// Installs the library's definitions into the process-wide registry, once.
void install_visualize();

}  // namespace setmark
