#include "pdf/engine_environment.h"

#include "library/foundations/library_scope.hpp"
#include "syntax/file.hpp"
#include "tools/system_fonts.hpp"

namespace proselane::pdf {
namespace {

const setmark::StandardLibrary& library() {
  static const setmark::StandardLibrary lib = setmark::standard_library_new();
  return lib;
}

std::string path_of(setmark::FileId id) {
  return std::string(setmark::rooted_path_rootless(setmark::file_id_rooted_path(id)));
}

}  // namespace

EngineBookEnvironment::EngineBookEnvironment(const BookEnvironment& book)
    : main_(book.main_source()), fonts_(setmark::system_font_set()) {
  for (const auto& [name, bytes] : book.files())
    files_.emplace(name, setmark::Bytes(std::string(bytes->data.begin(), bytes->data.end())));
}

setmark::LibraryScopes EngineBookEnvironment::standard_library() const { return library().scopes(); }

setmark::u128 EngineBookEnvironment::standard_library_hash() const {
  return setmark::u128(reinterpret_cast<std::uintptr_t>(&library())) | (setmark::u128(0x626f6f6b6c6962ull) << 64);
}

std::expected<setmark::Source, setmark::FileError> EngineBookEnvironment::source_file(setmark::FileId id) const {
  if (id == main_.id()) return main_;
  return std::unexpected(setmark::FileError{setmark::FileError::Kind::NotFound, path_of(id), std::nullopt, std::nullopt});
}

std::expected<setmark::Bytes, setmark::FileError> EngineBookEnvironment::file_bytes(setmark::FileId id) const {
  auto it = files_.find(path_of(id));
  if (it == files_.end())
    return std::unexpected(setmark::FileError{setmark::FileError::Kind::NotFound, path_of(id), std::nullopt, std::nullopt});
  return it->second;
}

std::size_t EngineBookEnvironment::font_count() const { return fonts_->fonts.size(); }

std::optional<setmark::Font> EngineBookEnvironment::font_by_index(std::size_t index) const {
  if (index >= fonts_->fonts.size()) return std::nullopt;
  return fonts_->fonts[index];
}

const setmark::FontCatalog* EngineBookEnvironment::font_catalog() const { return &fonts_->catalog; }

}  // namespace proselane::pdf
