// A linked box or block, compiled whole, is one link area of its size: the text inside
// carries none of its own; a hidden one none at all.
#include <gtest/gtest.h>

#include <sstream>

#include "layout/grid/tests/grid_compile_support.hpp"

namespace setmark {
namespace {

TEST(LinkedBoxes, AreOneAreaOfTheirSize) {
  struct Case {
    const char* what;
    const char* markup;
    std::vector<std::string> links;  // the link lines of the page dump, in order
  };
  const Case cases[] = {
      {"a box of two lines", "#link(\"https://x.org\", box(width: 50pt)[a b c d e f g h])",
       {"link Url(https://x.org) 50pt x 25.02pt"}},
      {"a block of text", "#link(\"https://x.org\", block(width: 50pt)[a b c d])",
       {"link Url(https://x.org) 50pt x 8.93pt"}},
      {"a box of a fraction's width between linked words", "#link(\"https://x.org\")[x #box(width: 1fr)[a b] y]",
       {"link Url(https://x.org) 9.7pt x 8.93pt", "link Url(https://x.org) 434.13pt x 8.93pt",
        "link Url(https://x.org) 9.71pt x 8.93pt"}},
      {"a hidden linked box", "#link(\"https://x.org\", hide(box(width: 50pt)[a b]))", {}},
  };
  for (const Case& c : cases) {
    std::string out = grid_test::pages_of(c.markup);
    std::vector<std::string> links;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (auto at = line.find("link Url"); at != std::string::npos) links.push_back(line.substr(at));
    EXPECT_EQ(links, c.links) << c.what << ":\n" << out;
  }
}

}  // namespace
}  // namespace setmark
