// Realization: content walked under its styles into the flat list of realized pairs that
// layout consumes, with show rules applied and runs grouped into paragraphs, lists and
// citation groups (slot 3 of the routines table).
#pragma once
#include <vector>

#include "library/foundations/context.hpp"
#include "library/foundations/realized.hpp"

namespace setmark {

// Realizes `content` for `target`. A document (at the root locator) is kept in a memo cache
// with what it owns, and the pairs of a hit borrow from the kept form (held in `arenas`).
Result<std::vector<RealizedPair>> realize(RealizeTarget& target, EngineContext& engine, Locator& locator,
                                          RealizeArenas& arenas, const Content& content, const StyleCascade& styles);

// Documents realized afresh (not taken from the memo cache) since the process started.
std::size_t documents_realized();

}  // namespace setmark
