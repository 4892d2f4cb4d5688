// The model library: the document model: headings, lists, figures, tables, references, citations.
#pragma once

namespace setmark {

// Installs the library's definitions into the process-wide registry, once.
void install_model();

}  // namespace setmark
