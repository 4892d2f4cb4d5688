// BookEnvironment: what one book's compile may read — "main.smk", the ornament images and
// the system fonts.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "pdf/compile_environment.h"
#include "pdf/system_fonts.h"

namespace proselane::pdf {

class BookEnvironment final : public CompileEnvironment {
 public:
  BookEnvironment(StandardLibrary library, FontCatalog catalog, std::unordered_map<std::string, Bytes> files,
                  std::vector<Font> fonts, setmark::Source main);

  const StandardLibrary& standard_library(setmark::HashCell*& hash) const override;
  const FontCatalog& font_catalog(setmark::HashCell*& hash) const override;
  setmark::FileId main_file() const override;
  std::expected<setmark::Source, FileLoadError> source_file(setmark::FileId id) const override;
  std::expected<Bytes, FileLoadError> file_bytes(setmark::FileId id) const override;
  std::optional<Font> font_by_index(std::uint64_t index) const override;
  std::optional<Datetime> current_date(std::optional<std::int64_t> offset) const override;

  const setmark::Source& main_source() const { return main_; }
  // The files beside "main.smk" (ornament images), by path.
  const std::unordered_map<std::string, Bytes>& files() const { return files_; }
  const std::vector<Font>& fonts() const { return fonts_; }
  const FontCatalog& catalog() const { return catalog_; }

 private:
  StandardLibrary library_;
  mutable setmark::HashCell library_hash_;
  FontCatalog catalog_;
  mutable setmark::HashCell catalog_hash_;
  std::unordered_map<std::string, Bytes> files_;
  std::vector<Font> fonts_;
  setmark::Source main_;
};

// The process-wide font cache: filled by the first call (with `scan`), copied afterwards.
SystemFonts cached_system_fonts(SystemFonts (*scan)() = scan_system_fonts);

// Builds the environment of one book from its markup and its ornament image files.
BookEnvironment make_book_environment(std::string markup, std::unordered_map<std::string, std::vector<std::uint8_t>> images,
                                      SystemFonts (*scan)() = scan_system_fonts);

}  // namespace proselane::pdf
