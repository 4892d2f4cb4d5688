// The PDF export: a laid-out document to the bytes of one PDF 1.7 file.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "library/foundations/time.hpp"
#include "library/model/laid_out_document.hpp"
#include "utils/diag.hpp"

namespace setmark {

// Page numbers count the document's pages from 1; absent bounds are open.
struct PageRange {
  std::optional<std::uint64_t> first;
  std::optional<std::uint64_t> last;
};

struct TimestampZone {
  enum class Kind : std::uint8_t { Utc, Offset, Unspecified };
  Kind kind = Kind::Unspecified;
  std::int8_t hours = 0;
  std::uint8_t minutes = 0;
};

struct ExportTimestamp {
  Datetime datetime;
  TimestampZone zone;
};

struct PdfArchivalId {
  std::int32_t part = 2;
  std::string level = "b";
};

struct PdfStandardSet {
  bool archival = false;
  bool files_allowed = true;
  std::optional<PdfArchivalId> archival_identification;
};

struct PdfExportSettings {
  std::optional<std::vector<PageRange>> page_selection;
  std::optional<std::string> document_identifier;
  std::optional<ExportTimestamp> creation_timestamp;
  PdfStandardSet conformance;
  // Metadata with this label marks replacement texts for extraction, copy and search: one
  // holding a text begins the text that stands for what is drawn until one holding none.
  std::optional<std::string> replacement_text_label;
};

using PdfExportResult = std::expected<std::string, DiagnosticList>;

// The whole file, or the one error that stopped the export.
PdfExportResult export_pdf(const LaidOutDocument& document, const PdfExportSettings& settings);

// The settings the book generator and `setmark-dev` use: every page, no identifier, no
// timestamp, no PDF/A.
inline PdfExportSettings default_pdf_settings() { return PdfExportSettings{}; }

// Exports and writes the file atomically (a temporary file beside it, then renamed);
// the export's errors, or one error naming the file that could not be written.
Result<void> export_pdf_to_file(const LaidOutDocument& document, const PdfExportSettings& settings,
                                const std::string& path);

}  // namespace setmark
