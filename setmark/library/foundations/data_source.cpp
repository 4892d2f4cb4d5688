/*
 * Loads the bytes behind a data source and collects warnings from library code. The free functions
 * build a finished SourceDiagnostic before handing it to the sink, so WarningLog compares warnings
 * with their hints already attached.
 */
#include "library/foundations/data_source.hpp"

#include <algorithm>

#include "library/foundations/diag_hints.hpp"
#include "syntax/file.hpp"

namespace setmark {

Result<Bytes> load_source_bytes(const DataSource& source, Span span, FileBytesReader& reader) {
  if (const Bytes* bytes = std::get_if<Bytes>(&source)) return *bytes;
  const Str& path = std::get<DataPath>(source).path;
  auto id = span_resolve_path(span, path.view());
  if (!id) return std::unexpected(attach_root_hints(span, id.error()));
  auto bytes = reader.file_bytes(*id);
  // Resolving and reading can both fail; each failure becomes an error at the same span, so
  // callers need not tell them apart.
  if (!bytes) return std::unexpected(attach_root_hints(span, bytes.error().view()));
  return std::move(*bytes);
}

void WarningLog::add_warning(SourceDiagnostic warning) {
  // A repeat leaves the first occurrence at its place in the list.
  if (std::find(warnings_.begin(), warnings_.end(), warning) != warnings_.end()) return;
  warnings_.push_back(std::move(warning));
}

void emit_warning(WarningSink& sink, Span span, std::string_view message) {
  sink.add_warning(SourceDiagnostic::warning(span, message));
}

void emit_warning(WarningSink& sink, Span span, std::string_view message,
                  std::span<const std::string_view> hints) {
  SourceDiagnostic d = SourceDiagnostic::warning(span, message);
  for (std::string_view h : hints) d.with_hint(h);
  sink.add_warning(std::move(d));
}

}  // namespace setmark
