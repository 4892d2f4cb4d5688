// The show routine of links: the body with the destination as a style (a label resolved to
// the location of the element bearing it), or an anchor under HTML export.
#pragma once

namespace setmark {

void install_link_show();

}  // namespace setmark
