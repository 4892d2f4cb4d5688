// Diagnostics and the Result form of every fallible engine operation.
#pragma once
#include <cstdint>
#include <expected>
#include <string_view>

#include "utils/cow_string.hpp"
#include "utils/cow_vec.hpp"
#include "utils/span.hpp"

namespace setmark {

enum class Severity : std::uint8_t { Error = 0, Warning = 1 };

// One step of the trace: where an error passed through.
struct Tracepoint {
  enum class Kind : std::uint8_t { Call = 0, Show = 1, Import = 2 };
  Kind kind = Kind::Call;
  CowString name;  // function or element name; empty when unknown
  Span span;
  friend bool operator==(const Tracepoint&, const Tracepoint&) = default;
};

struct SourceDiagnostic {
  Severity severity = Severity::Error;
  Span span;
  CowString message;
  CowVec<Tracepoint> trace;
  CowVec<CowString> hints;

  static SourceDiagnostic error(Span span, std::string_view message) {
    return SourceDiagnostic{Severity::Error, span, CowString(message), {}, {}};
  }
  static SourceDiagnostic warning(Span span, std::string_view message) {
    return SourceDiagnostic{Severity::Warning, span, CowString(message), {}, {}};
  }
  SourceDiagnostic& with_hint(std::string_view hint) {
    hints.push_back(CowString(hint));
    return *this;
  }
  friend bool operator==(const SourceDiagnostic&, const SourceDiagnostic&) = default;
};

using DiagnosticList = CowVec<SourceDiagnostic>;

// A message with hints, before it is given a span.
struct HintedMessage {
  CowString message;
  CowVec<CowString> hints;
};

template <class T>
using Result = std::expected<T, DiagnosticList>;

inline std::unexpected<DiagnosticList> fail(SourceDiagnostic d) {
  DiagnosticList list;
  list.push_back(std::move(d));
  return std::unexpected(std::move(list));
}
inline std::unexpected<DiagnosticList> fail(Span span, std::string_view message) {
  return fail(SourceDiagnostic::error(span, message));
}

}  // namespace setmark
