// The check of a text set rule's font families against the host's font catalogue.
#pragma once
#include "library/foundations/context.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

// Warns "unknown font family: NAME" at the `font` argument's value for each family of
// the list (the last `font` argument, as the set rule takes it) that the host's
// catalogue lacks. A value that does not cast is left to the set rule; a host without
// a catalogue is not checked.
void warn_unknown_font_families(EngineContext& engine, const Arguments& args);

}  // namespace setmark
