#include "library/foundations/diagnostic.hpp"

#include <fmt/format.h>

#include "library/foundations/debug_text.hpp"

namespace setmark {

std::string_view severity_debug_name(Severity s) { return s == Severity::Error ? "Error" : "Warning"; }

std::string source_diagnostic_debug(const SourceDiagnostic& d) {
  std::string out = fmt::format("SourceDiagnostic {{ severity: {}, span: Span({}), message: {}, trace: [",
                                severity_debug_name(d.severity), d.span.raw(), debug_str(d.message.view()));
  bool first = true;
  for (const auto& t : d.trace) {
    if (!first) out += ", ";
    first = false;
    switch (t.kind) {
      case Tracepoint::Kind::Call:
        out += t.name.empty() ? std::string("Call(None)") : fmt::format("Call(Some({}))", debug_str(t.name.view()));
        break;
      case Tracepoint::Kind::Show: out += fmt::format("Show({})", debug_str(t.name.view())); break;
      case Tracepoint::Kind::Import: out += "Import"; break;
    }
  }
  out += "], hints: [";
  first = true;
  for (const auto& h : d.hints) {
    if (!first) out += ", ";
    first = false;
    out += debug_str(h.view());
  }
  out += "] }";
  return out;
}

DiagnosticList hinted_message_to_error(Span span, HintedMessage message) {
  SourceDiagnostic d{Severity::Error, span, std::move(message.message), {}, {}};
  d.hints = std::move(message.hints);
  return wrap_single_diagnostic(std::move(d));
}

HintedMessage attach_root_hints_message(std::string_view message) {
  HintedMessage m{Str(message), {}};
  if (contains_access_denied(message)) {
    m.hints.push_back(Str("cannot read file outside of project root"));
    m.hints.push_back(Str("you can adjust the project root with the --root argument"));
  }
  return m;
}

DiagnosticList wrap_single_diagnostic(SourceDiagnostic d) {
  DiagnosticList list;
  list.push_back(std::move(d));
  return list;
}

void extend_diagnostic_list(DiagnosticList& list, DiagnosticList other) {
  if (other.empty()) return;
  if (list.empty()) {
    list = std::move(other);
    return;
  }
  list.reserve(list.size() + other.size());
  if (other.is_unique()) {
    for (SourceDiagnostic& d : other.as_mut_span()) list.push_back(std::move(d));
  } else {
    for (const SourceDiagnostic& d : other) list.push_back(d);
  }
}

void extend_str_vec(CowVec<Str>& list, std::span<const Str> items) {
  for (const Str& s : items) list.push_back(s);
}

DiagnosticList diagnostics_with_trace(DiagnosticList list, Tracepoint point) {
  for (SourceDiagnostic& d : list.as_mut_span())
    if (d.severity == Severity::Error) d.trace.push_back(point);
  return list;
}

std::string package_error_message(const PackageError& e) {
  auto with_detail = [&](std::string_view plain, std::string_view prefix) {
    if (!e.detail) return std::string(plain);
    return fmt::format("{} ({})", prefix, e.detail->view());
  };
  switch (e.kind) {
    case PackageError::Kind::NotFound:
      return fmt::format("package not found (searched for {})", fmt_package_spec(e.spec));
    case PackageError::Kind::VersionNotFound:
      return fmt::format("package found, but version {} does not exist (latest is {})",
                         fmt_package_version(e.spec.version), fmt_package_version(e.latest));
    case PackageError::Kind::NetworkFailed:
      return with_detail("failed to download package", "failed to download package");
    case PackageError::Kind::MalformedArchive:
      return with_detail("failed to decompress package (archive malformed)", "failed to decompress package");
    case PackageError::Kind::Other: return with_detail("failed to load package", "failed to load package");
  }
  return "failed to load package";
}

std::string load_error_message(const FileError& e) {
  switch (e.kind) {
    case FileError::Kind::NotFound: return fmt::format("file not found (searched at {})", e.path);
    case FileError::Kind::AccessDenied: return "failed to load file (access denied)";
    case FileError::Kind::IsDirectory: return "failed to load file (is a directory)";
    case FileError::Kind::NotSource: return "not a setmark source file";
    case FileError::Kind::InvalidUtf8: return "file is not valid utf-8";
    case FileError::Kind::Package:
      return e.package ? package_error_message(*e.package) : std::string("failed to load package");
    case FileError::Kind::Other:
      return e.detail ? fmt::format("failed to load file ({})", e.detail->view()) : std::string("failed to load file");
  }
  return "failed to load file";
}

Str file_error_message(FileError e) { return Str(load_error_message(e)); }

void SinkWarningReporter::emit(std::string_view message) { emit_warning(sink_, span_, message); }

void SinkWarningReporter::emit_with_hints(std::string_view message, std::span<const std::string_view> hints) {
  emit_warning(sink_, span_, message, hints);
}

void WarningCollector::emit(std::string_view message) {
  out_.push_back(SourceDiagnostic{Severity::Warning, span_, Str(message), {}, {}});
}

void WarningCollector::emit_with_hints(std::string_view message, std::span<const std::string_view> hints) {
  SourceDiagnostic d{Severity::Warning, span_, Str(message), {}, {}};
  for (std::string_view h : hints) d.hints.push_back(Str(h));
  out_.push_back(std::move(d));
}

}  // namespace setmark
