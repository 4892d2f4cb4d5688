// The opt-in gate of native crash reports and the before-send hook that applies it.
//
// Events are JSON in the crash-report service's store format. The fields the hook reads:
//   "exception":   {"values": [exception…]} (a bare list is accepted too); of each exception its
//                  "value" and "stacktrace"."frames"[]."filename" / "abs_path";
//   "message":     text;
//   "extra":       object of JSON values;
//   "breadcrumbs": {"values": [breadcrumb…]} (or a bare list); of each its "message" and the
//                  values of its "data" object.
// Every other field, and every object key, passes unchanged.
#pragma once

#include <atomic>
#include <optional>

#include <nlohmann/json.hpp>

namespace proselane::telemetry {

// False at start; set by the set_native_telemetry_enabled command. Guards no other data: relaxed
// loads and stores.
extern std::atomic<bool> native_telemetry_enabled;

// Nothing (drop the event) while reporting is off; otherwise the event with home paths scrubbed
// in the fields listed above. Runs on the capturing thread, possibly on several at once.
std::optional<nlohmann::json> filter_crash_event(nlohmann::json event);

}  // namespace proselane::telemetry
