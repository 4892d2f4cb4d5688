// The text library: the text elements, languages, scripts and case conversion.
#pragma once

namespace setmark {

// Installs the library's definitions into the process-wide registry, once.
void install_text();

}  // namespace setmark
