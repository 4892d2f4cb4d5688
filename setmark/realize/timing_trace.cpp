/*
 * Builds one JSON object in a single string, events kept in the order given and their times
 * counted from the first event.
 */
#include "realize/timing_trace.hpp"

#include <fmt/format.h>

namespace setmark {

namespace {
void append_json_string(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  out += '"';
}
}  // namespace

std::string timing_trace_json(const std::vector<TimingEvent>& events) {
  std::string out = "{\"traceEvents\":[";
  const std::uint64_t origin = events.empty() ? 0 : events.front().time;
  bool first = true;
  for (const TimingEvent& e : events) {
    if (!first) out += ',';
    first = false;
    out += "\n{\"name\":";
    append_json_string(out, e.name);
    // Subtracting as doubles gives an event earlier than the first a negative time instead of a
    // wrapped one; 25 units after the origin print as 2.500.
    const double us = (double(e.time) - double(origin)) / 10.0;
    out += fmt::format(",\"ph\":\"{}\",\"ts\":{:.3f},\"pid\":1,\"tid\":{}", e.phase == TimingEvent::Phase::Start ? "B" : "E",
                       us, e.thread);
    if (e.span) out += fmt::format(",\"args\":{{\"span\":{}}}", e.span->raw());
    out += '}';
  }
  out += "\n]}\n";
  return out;
}

}  // namespace setmark
