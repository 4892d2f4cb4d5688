#include "pdf/engine_environment.h"

#include <algorithm>
#include <mutex>

#include "library/foundations/library_scope.hpp"
#include "library/library.hpp"
#include "syntax/file.hpp"

namespace proselane::pdf {
namespace {

const setmark::StandardLibrary& library() {
  static const setmark::StandardLibrary lib = setmark::standard_library_new();
  return lib;
}

// The book's faces as the engine loads them, each under its own family and under every
// name the book's scan gave it (the families the styles ask for, mapped to installed
// faces). Built once per process, like the scan itself.
std::shared_ptr<const setmark::FontSet> book_font_set(const BookEnvironment& book) {
  static std::mutex lock;
  static std::shared_ptr<const setmark::FontSet> cached;
  std::lock_guard guard(lock);
  if (cached) return cached;
  auto set = std::make_shared<setmark::FontSet>();
  std::map<const BytesRecord*, setmark::Bytes> files;
  std::vector<std::optional<std::size_t>> position(book.fonts().size());
  for (std::size_t i = 0; i < book.fonts().size(); ++i) {
    const Font& native = book.fonts()[i];
    if (!native || !native->data) continue;
    auto [it, fresh] = files.try_emplace(native->data.get());
    if (fresh) it->second = setmark::Bytes(std::string(native->data->data.begin(), native->data->data.end()));
    auto font = setmark::Font::load(it->second, native->index);
    if (!font) continue;
    position[i] = set->fonts.size();
    setmark::font_catalog_push(set->catalog, font->info());
    set->fonts.push_back(std::move(*font));
  }
  for (const auto& [name, indices] : book.catalog().families) {
    const std::string key = setmark::font_family_key(name);
    auto& faces = set->catalog.families[key];
    for (std::size_t i : indices)
      if (i < position.size() && position[i] && std::find(faces.begin(), faces.end(), *position[i]) == faces.end())
        faces.push_back(*position[i]);
    if (faces.empty()) set->catalog.families.erase(key);
  }
  cached = std::move(set);
  return cached;
}

std::string path_of(setmark::FileId id) {
  return std::string(setmark::rooted_path_rootless(setmark::file_id_rooted_path(id)));
}

}  // namespace

EngineBookEnvironment::EngineBookEnvironment(const BookEnvironment& book)
    : main_(book.main_source()), fonts_(book_font_set(book)) {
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
