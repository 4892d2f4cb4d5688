// What realization hands to layout: content paired with the style chain in force, the
// target a layout step realizes for, and the arenas the caller owns for what realization
// makes on the way.
#pragma once
#include <cstdint>

#include "library/foundations/cascade.hpp"
#include "library/foundations/styles.hpp"
#include "library/foundations/value.hpp"
#include "utils/stable_list.hpp"

namespace setmark {

// Whether a realized fragment is one run of inline content or a list of blocks.
enum class FragmentForm : std::uint8_t { Inline = 0, Block = 1 };

// What the caller realizes; `out` is the record the kind fills (the document information
// for the document kinds, a FragmentForm for the fragment kinds), or null.
struct RealizeTarget {
  enum Kind : std::uint64_t { Document = 0, Fragment = 1, Paragraph = 2, HtmlDocument = 3, HtmlFragment = 4, Math = 5 };
  Kind kind = Fragment;
  void* out = nullptr;
};

// Owned by the caller and kept until layout is done with the pairs: content and style
// lists made during realization, and the links of the style chains, in lists that never move
// what they hold.
struct RealizeArenas {
  StableList<Content> content;
  StableList<Styles> styles;
  StableList<StyleCascade> links;
};

// One piece of realized content with the chain of styles that applies to it. Both borrow
// from the input, the arenas or a shared static.
struct RealizedPair {
  const Content* content = nullptr;
  StyleCascade styles;
};

}  // namespace setmark
