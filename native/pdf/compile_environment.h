// The typesetting engine's interface to its host, and the records it hands over.
//
// Held here until the engine's compile entry exists; the engine will own this interface
// (and Bytes, FileLoadError, FaceEntry, FontCatalog, Font, StandardLibrary, Datetime), and
// this header then only includes the engine's.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "syntax/source.hpp"
#include "utils/hash_cell.hpp"
#include "utils/span.hpp"

namespace proselane::pdf {

// A shared, read-only byte buffer with its cached hash.
struct BytesRecord {
  std::vector<std::uint8_t> data;
  mutable setmark::HashCell hash;
};
using Bytes = std::shared_ptr<const BytesRecord>;
inline Bytes bytes_new(std::vector<std::uint8_t> data) {
  auto r = std::make_shared<BytesRecord>();
  r->data = std::move(data);
  return r;
}

struct FileLoadError {
  enum class Kind : std::uint8_t { NotFound, AccessDenied, IsDirectory, NotSource, InvalidUtf8, Package, Other };
  Kind kind = Kind::Other;
  std::string detail;  // the searched path for NotFound, the optional detail for Other
  friend bool operator==(const FileLoadError&, const FileLoadError&) = default;
};
std::string load_error_message(const FileLoadError& e);

enum class FontStyle : std::uint8_t { Normal, Italic, Oblique };
struct FaceVariant {
  FontStyle style = FontStyle::Normal;
  std::uint16_t weight = 400;
  std::uint16_t stretch = 1000;  // thousandths of the normal width
  friend bool operator==(const FaceVariant&, const FaceVariant&) = default;
};

struct FaceEntry {
  std::string family;
  FaceVariant variant;
  friend bool operator==(const FaceEntry&, const FaceEntry&) = default;
};

// A face by its place: its data is read from the file when the compile uses it.
struct FontRecord {
  std::string path;
  std::uint32_t index = 0;
  FaceEntry entry;
};
using Font = std::shared_ptr<const FontRecord>;

struct FontCatalog {
  std::vector<FaceEntry> entries;
  std::unordered_map<std::string, std::vector<std::size_t>> families;  // lower-cased family -> entries
};
void font_catalog_push(FontCatalog& catalog, FaceEntry entry);

struct StandardLibrary {};
struct Datetime {
  std::int32_t year = 0;
  std::uint8_t month = 1, day = 1;
};

class CompileEnvironment {
 public:
  virtual ~CompileEnvironment() = default;
  virtual const StandardLibrary& standard_library(setmark::HashCell*& hash) const = 0;
  virtual const FontCatalog& font_catalog(setmark::HashCell*& hash) const = 0;
  virtual setmark::FileId main_file() const = 0;
  virtual std::expected<setmark::Source, FileLoadError> source_file(setmark::FileId id) const = 0;
  virtual std::expected<Bytes, FileLoadError> file_bytes(setmark::FileId id) const = 0;
  virtual std::optional<Font> font_by_index(std::uint64_t index) const = 0;
  virtual std::optional<Datetime> current_date(std::optional<std::int64_t> offset) const = 0;
};

}  // namespace proselane::pdf
