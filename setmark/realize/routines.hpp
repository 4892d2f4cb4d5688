// The engine's one routines table: evaluation (slots 1 and 2), realization (slot 3) and the
// layout routines of the layout folders. A slot whose layouter is not built yet is null;
// the show rule that would use it reports "… is not available yet" instead.
#pragma once
#include "library/foundations/context.hpp"

namespace setmark {

const EngineRoutines& engine_routines();

}  // namespace setmark
