/*
 * Decides whether a crash event may leave and, if so, rewrites home paths inside it. The event is
 * taken by value and edited in place through the helpers, then returned. Missing fields and fields
 * of an unexpected type are passed over, so a partly formed event still goes through.
 */
#include "app/telemetry/crash_event_filter.h"

#include "app/telemetry/home_path_scrubber.h"

namespace proselane::telemetry {

std::atomic<bool> native_telemetry_enabled{false};

namespace {

// Takes a reference to the string inside the JSON tree, so the scrubbed text lands in the event
// itself.
void scrub_text_member(nlohmann::json& object, const char* key) {
  if (!object.is_object()) return;
  auto it = object.find(key);
  if (it != object.end() && it->is_string()) scrub_home_paths_in_place(it->get_ref<std::string&>());
}

// The list behind an interface that is written either as {"values": [...]} or as a bare list.
nlohmann::json* list_member(nlohmann::json& event, const char* key) {
  auto it = event.find(key);
  if (it == event.end()) return nullptr;
  // The pointer leads into the event, so edits made through it change what is returned; null means
  // neither form was found.
  if (it->is_array()) return &*it;
  if (it->is_object()) {
    auto values = it->find("values");
    if (values != it->end() && values->is_array()) return &*values;
  }
  return nullptr;
}

// The values can be nested JSON, so they go to the scrubber for whole values, not the one for
// text.
void scrub_object_values(nlohmann::json& object, const char* key) {
  if (!object.is_object()) return;
  auto it = object.find(key);
  if (it == object.end() || !it->is_object()) return;
  for (auto& value : *it) scrub_json_value(value);
}

}  // namespace

std::optional<nlohmann::json> filter_crash_event(nlohmann::json event) {
  // Checked before any other work, so a switched-off event costs no scrubbing.
  if (!native_telemetry_enabled.load(std::memory_order_relaxed)) return std::nullopt;
  if (!event.is_object()) return event;

  if (nlohmann::json* exceptions = list_member(event, "exception")) {
    for (auto& exception : *exceptions) {
      scrub_text_member(exception, "value");
      // Skips just this exception; the ones after it are still scrubbed.
      if (!exception.is_object()) continue;
      auto stacktrace = exception.find("stacktrace");
      if (stacktrace == exception.end() || !stacktrace->is_object()) continue;
      auto frames = stacktrace->find("frames");
      if (frames == stacktrace->end() || !frames->is_array()) continue;
      for (auto& frame : *frames) {
        scrub_text_member(frame, "filename");
        scrub_text_member(frame, "abs_path");
      }
    }
  }

  scrub_text_member(event, "message");
  scrub_object_values(event, "extra");

  if (nlohmann::json* breadcrumbs = list_member(event, "breadcrumbs")) {
    for (auto& breadcrumb : *breadcrumbs) {
      scrub_text_member(breadcrumb, "message");
      scrub_object_values(breadcrumb, "data");
    }
  }
  return event;
}

}  // namespace proselane::telemetry
