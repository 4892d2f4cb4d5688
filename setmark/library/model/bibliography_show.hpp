// The show routines of the bibliography and of cite groups: the citation run over the
// document places each group's text and lists the references under the title.
#pragma once

namespace setmark {

void install_bibliography_show();

}  // namespace setmark
