// The timing events as a trace file that a timeline viewer opens (the trace event format:
// one begin and one end event per scope, by thread, times in microseconds).
#pragma once
#include <string>
#include <vector>

#include "utils/timing.hpp"

namespace setmark {

std::string timing_trace_json(const std::vector<TimingEvent>& events);

}  // namespace setmark
