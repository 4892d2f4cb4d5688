// The show routines of the bibliography and of cite groups: the citation run over the
// document places each group's text and lists the references under the title.
#pragma once
#include <cstdint>

namespace setmark {

void install_bibliography_show();
// How many times the citation processor ran over a document, for tests.
std::uint64_t citation_runs();

}  // namespace setmark
