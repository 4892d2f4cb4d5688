// The engine's view of one book: "main.smk", the ornament images beside it and the host's
// fonts, as the typesetting engine's compile environment.
#pragma once

#include <map>
#include <memory>

#include "library/text/font_catalog.hpp"
#include "pdf/book_environment.h"
#include "realize/environment.hpp"

namespace proselane::pdf {

class EngineBookEnvironment final : public setmark::CompileEnvironment {
 public:
  explicit EngineBookEnvironment(const BookEnvironment& book);

  setmark::LibraryScopes standard_library() const override;
  setmark::u128 standard_library_hash() const override;
  setmark::FileId main_file() const override { return main_.id(); }
  std::expected<setmark::Source, setmark::FileError> source_file(setmark::FileId id) const override;
  std::expected<setmark::Bytes, setmark::FileError> file_bytes(setmark::FileId id) const override;
  // A book's date is left to the document: no clock is read.
  std::optional<setmark::Datetime> current_date(std::optional<std::int64_t>) const override { return std::nullopt; }
  std::size_t font_count() const override;
  std::optional<setmark::Font> font_by_index(std::size_t index) const override;
  const setmark::FontCatalog* font_catalog() const override;

 private:
  setmark::Source main_;
  std::map<std::string, setmark::Bytes> files_;
  std::shared_ptr<const setmark::FontSet> fonts_;
};

}  // namespace proselane::pdf
