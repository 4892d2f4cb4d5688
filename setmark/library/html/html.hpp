// The html library: the html elements.
#pragma once

namespace setmark {

// Installs the library's definitions into the process-wide registry, once.
void install_html();

}  // namespace setmark
