// DiagnosticSink: what a compilation collects beside its results: delayed errors,
// warnings (an equal warning is kept once) and inspected values (at most ten).
#pragma once
#include <array>
#include <optional>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "library/foundations/data_source.hpp"
#include "library/foundations/value.hpp"
#include "utils/diag.hpp"
#include "utils/siphash.hpp"

namespace setmark {

inline constexpr std::size_t kMaxTracedValues = 10;

struct TracedValue {
  ScriptValue value;
  std::optional<Styles> styles;
};

// The sink as evaluation reaches it: warnings (the WarningSink of the library), delayed
// errors and inspected values.
class EngineSink : public WarningSink {
 public:
  virtual void delay(DiagnosticList errors) = 0;
  virtual void push_value(ScriptValue value, std::optional<Styles> styles) = 0;
};

class DiagnosticSink final : public EngineSink {
 public:
  // Adds the warning unless an equal one (same span and message) is already there.
  void add_warning(SourceDiagnostic warning) override;
  void delay(DiagnosticList errors) override;
  // Records an inspected value while fewer than ten are held.
  void push_value(ScriptValue value, std::optional<Styles> styles) override;

  std::vector<SourceDiagnostic> delayed;
  std::vector<SourceDiagnostic> warnings;
  std::vector<TracedValue> values;

 private:
  std::unordered_set<u128, U128Hash> warning_hashes_;
};

inline DiagnosticSink sink_new() { return {}; }
inline void sink_warn(EngineSink& sink, SourceDiagnostic warning) { sink.add_warning(std::move(warning)); }
// The dedup key of a warning: its span and message.
u128 warning_key(const SourceDiagnostic& d);
// The full hash of a diagnostic: severity, span, message, trace and hints.
u128 hash_diagnostic(const SourceDiagnostic& d);

// The sink as an engine sink, or null. Whether a kind of sink is one is asked once per kind on
// each thread: the memo and the layout of breakable blocks ask it at every call and region.
inline EngineSink* as_engine_sink(WarningSink* sink) {
  if (!sink) return nullptr;
  struct Kind {
    const std::type_info* type = nullptr;
    bool engine = false;
  };
  thread_local std::array<Kind, 4> known{};
  thread_local std::size_t next = 0;
  const std::type_info* type = &typeid(*sink);
  for (const Kind& k : known)
    if (k.type == type) return k.engine ? static_cast<EngineSink*>(sink) : nullptr;
  EngineSink* engine = dynamic_cast<EngineSink*>(sink);
  known[next++ % known.size()] = Kind{type, engine != nullptr};
  return engine;
}

}  // namespace setmark
