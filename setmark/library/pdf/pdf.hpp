// The pdf library: the pdf module: embedded files and replacement texts.
#pragma once

namespace setmark {

// Installs the library's definitions into the process-wide registry, once.
void install_pdf();

}  // namespace setmark
