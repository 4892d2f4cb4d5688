// Realization: content walked under its styles into the flat list of realized pairs that
// layout consumes, with show rules applied and runs grouped into paragraphs, lists and
// citation groups (slot 3 of the routines table).
#pragma once
#include <vector>

#include "library/foundations/context.hpp"
#include "library/foundations/realized.hpp"

namespace setmark {

Result<std::vector<RealizedPair>> realize(RealizeTarget& target, EngineContext& engine, Locator& locator,
                                          RealizeArenas& arenas, const Content& content, const StyleCascade& styles);

}  // namespace setmark
