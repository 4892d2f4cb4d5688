// Data sources of the data-loading functions (a path or the bytes themselves), turning
// one into bytes, warnings from library code, and small message and hint builders.
#pragma once
#include <expected>
#include <initializer_list>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "library/foundations/diag_hints.hpp"
#include "library/foundations/value.hpp"
#include "utils/diag.hpp"

namespace setmark {

// A path as the user wrote it.
struct DataPath {
  Str path;
};
// Either a path or the data itself.
using DataSource = std::variant<DataPath, Bytes>;

// The compilation's reader of project files. Every call is recorded as an input of the
// current compilation by the implementation.
class FileBytesReader {
 public:
  virtual ~FileBytesReader() = default;
  // The file's bytes, or the display text of the file error.
  virtual std::expected<Bytes, Str> file_bytes(FileId id) = 0;
};

// Bytes come back as they are (the same shared buffer, the reader untouched); a path is
// resolved against the file of `span` and read. A failure is one error at `span`, with
// the project-root hints when its text holds "(access denied)".
Result<Bytes> load_source_bytes(const DataSource& source, Span span, FileBytesReader& reader);

inline bool contains_access_denied_text(std::string_view text) { return contains_access_denied(text); }

// The receiver of warnings: the diagnostics sink of the current compilation.
class WarningSink {
 public:
  virtual ~WarningSink() = default;
  virtual void add_warning(SourceDiagnostic warning) = 0;
};

// A sink that keeps warnings in the order given, dropping one identical to a warning
// already kept.
class WarningLog final : public WarningSink {
 public:
  void add_warning(SourceDiagnostic warning) override;
  const std::vector<SourceDiagnostic>& warnings() const noexcept { return warnings_; }

 private:
  std::vector<SourceDiagnostic> warnings_;
};

// Adds a warning at the span; never fails.
void emit_warning(WarningSink& sink, Span span, std::string_view message);
void emit_warning(WarningSink& sink, Span span, std::string_view message,
                  std::span<const std::string_view> hints);
inline void emit_warning(WarningSink& sink, Span span, std::string_view message,
                         std::initializer_list<std::string_view> hints) {
  emit_warning(sink, span, message, std::span<const std::string_view>(hints.begin(), hints.size()));
}

inline HintedMessage hinted_message_from_str(Str message) { return HintedMessage{std::move(message), {}}; }

// Appends to a list of texts; a list shared with another holder is copied first.
inline CowVec<Str> str_list_push(CowVec<Str> list, Str item) {
  list.push_back(std::move(item));
  return list;
}
inline CowVec<Str> str_list_push_text(CowVec<Str> list, std::string_view text) {
  return str_list_push(std::move(list), Str(text));
}

inline SourceDiagnostic diagnostic_with_hint(SourceDiagnostic diagnostic, Str hint) {
  diagnostic.hints.push_back(std::move(hint));
  return diagnostic;
}

}  // namespace setmark
