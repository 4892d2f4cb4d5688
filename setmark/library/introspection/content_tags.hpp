// Until layout exists, the introspector of a document is built from its content: the
// located elements (the locatable kinds and every labelled element) are materialized from
// their style chain, located by their key and the number of earlier elements with the
// same key, prepared, shown (the kinds of the introspection library: context, counter
// display, updates; with `show_all`, every kind with a show routine, its show styles
// applied around it) and recorded in document order at page 1, point (0, 0), as
// the start and end tags layout would place. The compile loop replaces this with the
// introspector built from the laid-out frames.
#pragma once
#include <memory>

#include "library/foundations/cascade.hpp"
#include "library/introspection/introspector.hpp"

namespace setmark {

struct LocatedDocument {
  Content content;  // located, with those elements shown
  std::shared_ptr<const Introspector> introspector;
};

// One pass: locates and shows `content`; contextual readings ask `engine`'s introspector
// (the previous pass's, or none in the first).
Result<LocatedDocument> locate_content(const Content& content, EngineContext& engine, bool show_all = false);

// Passes until the introspector's elements stop changing, at most `max_passes` (5 in
// the compile loop); the last pass's document.
Result<LocatedDocument> locate_content_converged(const Content& content, EngineContext& engine,
                                                 bool show_all = false, int max_passes = 5);

}  // namespace setmark
