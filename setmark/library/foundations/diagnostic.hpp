// The error vocabulary of the engine beyond the records of utils/diag.hpp: conversions
// between bare messages, hinted messages and diagnostic lists, hints on results, the
// file and package errors with their texts, and the reporters of value warnings.
#pragma once
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "library/foundations/data_source.hpp"
#include "library/foundations/diag_hints.hpp"
#include "syntax/package.hpp"
#include "utils/diag.hpp"

namespace setmark {

using TracePoint = Tracepoint;
using SpannedTracePoint = Tracepoint;

// "Error" or "Warning".
std::string_view severity_debug_name(Severity s);
// SourceDiagnostic { severity: …, span: …, message: "…", trace: […], hints: […] }
std::string source_diagnostic_debug(const SourceDiagnostic& d);

// Hinted messages.
inline HintedMessage hinted_message_from_text(std::string_view text) { return HintedMessage{Str(text), {}}; }
inline HintedMessage hinted_message_from_string(std::string text) { return HintedMessage{Str(text), {}}; }
inline HintedMessage hinted_message_with_hint(HintedMessage m, std::string_view hint) {
  m.hints.push_back(Str(hint));
  return m;
}

// A failure gains one more hint; a success passes through unchanged.
template <class T>
std::expected<T, HintedMessage> add_result_hint(std::expected<T, HintedMessage> r, std::string_view hint) {
  if (!r) r.error().hints.push_back(Str(hint));
  return r;
}

// One error at the span: the message first, the hints after, an empty trace.
DiagnosticList hinted_message_to_error(Span span, HintedMessage message);
// A success passes through; a failure becomes the one-entry list at the span.
template <class T>
Result<T> hinted_result_at_span(std::expected<T, HintedMessage> r, Span span) {
  if (r) return std::move(*r);
  return std::unexpected(hinted_message_to_error(span, std::move(r.error())));
}
// The same for a bare message (with the project-root rule).
template <class T>
Result<T> bare_result_at_span(std::expected<T, Str> r, Span span) {
  if (r) return std::move(*r);
  return std::unexpected(attach_root_hints(span, r.error().view()));
}
// A bare message as a hinted one, with the project-root hints when access was denied.
HintedMessage attach_root_hints_message(std::string_view message);

// Lists.
DiagnosticList wrap_single_diagnostic(SourceDiagnostic d);
// Appends `other` (moved when unshared, copied otherwise); `list` is copied first when shared.
void extend_diagnostic_list(DiagnosticList& list, DiagnosticList other);
void extend_str_vec(CowVec<Str>& list, std::span<const Str> items);
// The trace point of a call appended to every error of the list.
DiagnosticList diagnostics_with_trace(DiagnosticList list, Tracepoint point);

// The failure of resolving a package.
struct PackageError {
  enum class Kind : std::uint8_t { NotFound = 0, VersionNotFound = 1, NetworkFailed = 2, MalformedArchive = 3, Other = 4 };
  Kind kind = Kind::Other;
  PackageSpec spec;                      // NotFound, VersionNotFound
  PackageVersion latest{};               // VersionNotFound
  std::optional<Str> detail;             // NetworkFailed, MalformedArchive, Other
};
// The failure of reading a file through the host.
struct FileError {
  enum class Kind : std::uint8_t { NotFound = 0, AccessDenied = 1, IsDirectory = 2, NotSource = 3, InvalidUtf8 = 4, Package = 5, Other = 6 };
  Kind kind = Kind::Other;
  std::string path;                 // NotFound
  std::optional<PackageError> package;  // Package
  std::optional<Str> detail;        // Other
};
std::string package_error_message(const PackageError& e);
std::string load_error_message(const FileError& e);
Str file_error_message(FileError e);

// How value operations report warnings.
class WarningReporter {
 public:
  virtual ~WarningReporter() = default;
  virtual void emit(std::string_view message) = 0;
  virtual void emit_with_hints(std::string_view message, std::span<const std::string_view> hints) = 0;
};
// Hands each warning at its span straight to a sink (which drops duplicates).
class SinkWarningReporter final : public WarningReporter {
 public:
  SinkWarningReporter(WarningSink& sink, Span span) : sink_(sink), span_(span) {}
  void emit(std::string_view message) override;
  void emit_with_hints(std::string_view message, std::span<const std::string_view> hints) override;

 private:
  WarningSink& sink_;
  Span span_;
};
// Appends every warning to a caller's list, duplicates included.
class WarningCollector final : public WarningReporter {
 public:
  WarningCollector(std::vector<SourceDiagnostic>& out, Span span) : out_(out), span_(span) {}
  void emit(std::string_view message) override;
  void emit_with_hints(std::string_view message, std::span<const std::string_view> hints) override;

 private:
  std::vector<SourceDiagnostic>& out_;
  Span span_;
};
// The deprecation sink of the value operators, reporting through a reporter.
class ReporterDeprecationSink final : public DeprecationSink {
 public:
  explicit ReporterDeprecationSink(WarningReporter& r) : r_(r) {}
  void emit(std::string_view message, std::span<const std::string_view> hints) override {
    if (hints.empty()) r_.emit(message);
    else r_.emit_with_hints(message, hints);
  }

 private:
  WarningReporter& r_;
};

}  // namespace setmark
