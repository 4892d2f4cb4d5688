/*
 * Collects the side results of a compilation and computes the hashes that tell diagnostics apart.
 */
#include "realize/sink.hpp"

#include "utils/hash.hpp"

namespace setmark {

// Trace and hints stay out of the key, so one warning reached through different calls counts once.
u128 warning_key(const SourceDiagnostic& d) {
  Hasher128 h;
  feed(h, d.span);
  feed(h, d.message);
  return h.finish();
}

void DiagnosticSink::add_warning(SourceDiagnostic warning) {
  // The first of equal warnings stays, with its own hints and trace.
  if (!warning_hashes_.insert(warning_key(warning)).second) return;
  warnings.push_back(std::move(warning));
}

void DiagnosticSink::delay(DiagnosticList errors) {
  for (const auto& e : errors) delayed.push_back(e);
}

void DiagnosticSink::push_value(ScriptValue value, std::optional<Styles> styles) {
  if (values.size() >= kMaxTracedValues) return;
  values.push_back(TracedValue{std::move(value), std::move(styles)});
}

u128 hash_diagnostic(const SourceDiagnostic& d) {
  Hasher128 h;
  feed(h, d.severity);
  feed(h, d.span);
  feed(h, d.message);
  // The count marks where the trace ends and the hints begin.
  h.write_length_prefix(d.trace.size());
  for (const auto& t : d.trace) {
    feed(h, t.kind);
    feed(h, t.name);
    feed(h, t.span);
  }
  feed(h, d.hints);
  return h.finish();
}

}  // namespace setmark
