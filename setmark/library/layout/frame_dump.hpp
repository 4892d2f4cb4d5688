// The frame tree as text, one item a line with its position, for tests and setmark-dev:
// the same frames always give the same text.
#pragma once
#include <span>
#include <string>

#include "library/layout/frame.hpp"

namespace setmark {

// "frame soft 100pt x 50pt baseline 40pt", then every entry indented by two spaces
// ("(10pt, 20pt) text ..."), a group's frame below the group's line.
std::string frame_dump(const Frame& f);
// Each page's frame under a "page N" line, N from 1.
std::string pages_dump(std::span<const Frame> pages);

}  // namespace setmark
