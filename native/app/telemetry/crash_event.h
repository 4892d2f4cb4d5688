// Pieces of crash-report events: ids, time stamps, machine contexts and stack traces.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace proselane::telemetry {

std::string new_event_id();        // 32 lower-case hex digits (random UUID, no dashes)
std::string current_timestamp();   // "2024-05-01T12:00:00.123456Z"
nlohmann::json machine_contexts();  // {"os": …, "device": …, "runtime": …}, from uname and glibc

// The calling thread's stack as "frames" (oldest first), leaving out the innermost `skip` frames
// besides this function's own.
nlohmann::json capture_stack_frames(int skip);

// {"values": [{"type", "value", "mechanism": {"type", "handled": false}, "stacktrace"}]}
nlohmann::json exception_interface(std::string type, std::string value, std::string mechanism,
                                   nlohmann::json frames);

}  // namespace proselane::telemetry
