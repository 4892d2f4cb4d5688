/*
 * Turns the host's font records into the engine's catalogue and loadable faces, and answers the
 * engine's requests for one book. A book's markup is checked against the process-wide face set,
 * and where characters are uncovered an extended set is made and kept under the faces it adds.
 * Face data is read on first use, and sets that share a base share what was loaded. Throughout, a
 * face's index in the catalogue must equal its index in the slots, because the engine picks a face
 * by that number.
 */
#include "pdf/engine_environment.h"

#include <fcntl.h>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <set>
#include <limits>
#include <thread>
#include <tuple>

#include "library/foundations/library_scope.hpp"
#include "library/foundations/scope.hpp"
#include "library/library.hpp"
#include "layout/inline/text_settings.hpp"
#include "tools/font_catalog_cache.hpp"
#include "syntax/file.hpp"
#include "utils/beneath.hpp"

namespace proselane::pdf {
namespace {

}  // namespace

std::optional<std::string> BookFontSet::read_whole_file(const std::string& path) {
  // O_CLOEXEC keeps the descriptor from passing to a program the process may start meanwhile.
  setmark::beneath::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  auto data = setmark::beneath::read_all(fd.get(), std::numeric_limits<std::size_t>::max());
  if (!data) return std::nullopt;
  return std::move(*data);
}

// Adds a catalogue entry and a slot together, so that both lists keep the same numbering. A face
// that cannot be described gets neither, and later faces move up: if the second of three fails,
// `position` becomes 0, nothing, 1.
void BookFontSet::push_faces(const std::vector<Font>& fonts, std::vector<std::optional<std::size_t>>* position) {
  setmark::FaceDescriber describer;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    const Font& native = fonts[i];
    if (!native || native->path.empty()) continue;
    // As the cached scan read it, else from the face's tables.
    auto described = described_face(native->path, native->index);
    auto entry = described ? *described : describer.describe(native->path, native->index);
    if (!entry) continue;
    if (position) (*position)[i] = slots_.size();
    setmark::font_catalog_push(catalog_, std::move(*entry));
    auto slot = std::make_shared<Slot>();
    slot->path = native->path;
    slot->index = native->index;
    slots_.push_back(std::move(slot));
  }
}

BookFontSet::BookFontSet(const FontCatalog& catalog, const std::vector<Font>& fonts, ReadFile read)
    : files_(std::make_shared<Files>()) {
  files_->read = std::move(read);
  std::vector<std::optional<std::size_t>> position(fonts.size());
  push_faces(fonts, &position);
  // The scan's indices count the host's fonts, so each goes through `position`: with 0, nothing, 1
  // there, a family listing 0, 1, 2 gets faces 0 and 1. The search for duplicates is needed
  // because two names may fold to one key, or the push may already have listed the face.
  for (const auto& [name, indices] : catalog.families) {
    const std::string key = setmark::font_family_key(name);
    auto& faces = catalog_.families[key];
    for (std::size_t i : indices)
      if (i < position.size() && position[i] && std::find(faces.begin(), faces.end(), *position[i]) == faces.end())
        faces.push_back(*position[i]);
    // The lookup above creates the key, so a family left with no usable face is taken out again.
    if (faces.empty()) catalog_.families.erase(key);
  }
  catalog_.hash.reset();  // the families changed after the pushes
}

// Extra faces go after those of the base, so the base's indices stay valid here. No positions are
// needed, as no scanned family names are mapped.
BookFontSet::BookFontSet(const BookFontSet& base, const std::vector<Font>& extra)
    : catalog_(base.catalog_), slots_(base.slots_), files_(base.files_) {
  push_faces(extra, nullptr);
  catalog_.hash.reset();
}

std::optional<setmark::Bytes> BookFontSet::file(const std::string& path) const {
  // Held during the read as well, so two faces of one file never read it twice. A failed read is
  // stored too and is not tried again.
  std::lock_guard guard(files_->lock);
  auto it = files_->by_path.find(path);
  if (it == files_->by_path.end()) {
    std::optional<setmark::Bytes> bytes;
    if (auto data = files_->read(path)) bytes = setmark::Bytes(std::move(*data));
    it = files_->by_path.emplace(path, std::move(bytes)).first;
  }
  return it->second;
}

std::optional<setmark::Font> BookFontSet::font(std::size_t index) const {
  if (index >= slots_.size()) return std::nullopt;
  const Slot& slot = *slots_[index];
  // Threads asking for the same face wait here for one load, after which the font is only read and
  // needs no lock. If the file cannot be read, the font stays empty for good.
  std::call_once(slot.loaded, [&] {
    if (auto bytes = file(slot.path)) slot.font = setmark::Font::load(*bytes, slot.index);
  });
  return slot.font;
}

namespace {
// Made and filled once, and left to the end of the process: a warm-up thread may still use it.
struct FontSetCache {
  std::mutex lock;
  std::shared_ptr<const BookFontSet> set;
};
FontSetCache& font_set_cache() {
  static FontSetCache* cache = new FontSetCache();
  return *cache;
}
}  // namespace

std::shared_ptr<const BookFontSet> book_font_set(const FontCatalog& catalog, const std::vector<Font>& fonts) {
  FontSetCache& cache = font_set_cache();
  // Held while the set is built, so a caller arriving during the warm-up waits and gets the same
  // set. Once it exists, the arguments are ignored.
  std::lock_guard guard(cache.lock);
  if (!cache.set) cache.set = std::make_shared<const BookFontSet>(catalog, fonts);
  return cache.set;
}

std::vector<char32_t> uncovered_characters(const setmark::FontCatalog& catalog, std::string_view text) {
  std::vector<char32_t> out;
  std::set<char32_t> seen;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ++i;
      continue;  // every book face has ASCII
    }
    UChar32 c = 0;
    U8_NEXT(text.data(), i, text.size(), c);
    // U8_NEXT moves `i` past the sequence and gives a negative value for malformed UTF-8, which is
    // skipped. Recording the character before the other tests means a repeated one costs only this
    // lookup.
    if (c < 0 || !seen.insert(char32_t(c)).second) continue;
    if (u_isUWhiteSpace(c) || u_iscntrl(c) || setmark::is_default_ignorable(char32_t(c)) ||
        u_charType(c) == U_PRIVATE_USE_CHAR || u_charType(c) == U_UNASSIGNED)
      continue;
    const bool covered = std::any_of(catalog.infos.begin(), catalog.infos.end(), [&](const setmark::FaceEntry& e) {
      return setmark::coverage_contains(e.coverage, std::uint32_t(c));
    });
    if (!covered) out.push_back(char32_t(c));
  }
  // Sorting makes the list independent of where the characters stand in the text.
  std::sort(out.begin(), out.end());
  return out;
}

std::shared_ptr<const BookFontSet> book_font_set_for(const BookEnvironment& book, const FallbackFinder& find) {
  std::shared_ptr<const BookFontSet> base = book_font_set(book.catalog(), book.fonts());
  std::vector<char32_t> missing = uncovered_characters(base->catalog(), book.main_source().text());
  if (missing.empty() || !find) return base;
  std::vector<Font> extra = find(missing);
  if (extra.empty()) return base;
  // One set per base and list of faces, kept for the books after this one.
  struct Extended {
    std::mutex lock;
    std::map<std::pair<const BookFontSet*, std::vector<std::pair<std::string, std::uint32_t>>>,
             std::shared_ptr<const BookFontSet>>
        sets;
  };
  // The base's address can serve as a key because the process-wide set is never released. The list
  // of places keeps its order, so the same faces in another order make another set.
  static auto* extended = new Extended();
  std::vector<std::pair<std::string, std::uint32_t>> places;
  for (const Font& f : extra)
    if (f) places.emplace_back(f->path, f->index);
  std::lock_guard guard(extended->lock);
  auto& set = extended->sets[{base.get(), places}];
  if (!set) set = std::make_shared<const BookFontSet>(*base, extra);
  return set;
}

namespace {
std::thread& warm_up_thread() {
  // Never destroyed, since destroying a std::thread that is still joinable would end the process.
  static auto* thread = new std::thread();
  return *thread;
}
}  // namespace

void start_book_font_warm_up() {
  // Joinable doubles as the mark of a started warm-up. No lock guards the thread object, so calls
  // to start and finish must not overlap.
  if (warm_up_thread().joinable()) return;
  warm_up_thread() = std::thread([] {
    SystemFonts fonts = cached_system_fonts();
    book_font_set(fonts.catalog, fonts.fonts);
    setmark::install_standard_library();
  });
}

void finish_book_font_warm_up() {
  if (warm_up_thread().joinable()) warm_up_thread().join();
}

namespace {

// Gives a file id in the form used for the keys of `files_`: its path without the root.
std::string path_of(setmark::FileId id) {
  return std::string(setmark::rooted_path_rootless(setmark::file_id_rooted_path(id)));
}

}  // namespace

EngineBookEnvironment::EngineBookEnvironment(const BookEnvironment& book, const FallbackFinder& find)
    : main_(book.main_source()),
      fonts_(book_font_set_for(book, find)),
      library_(setmark::standard_library_new()) {
  for (const auto& [name, bytes] : book.files())
    files_.emplace(name, setmark::Bytes(std::string(bytes->data.begin(), bytes->data.end())));
}

setmark::LibraryScopes EngineBookEnvironment::standard_library() const { return library_.scopes(); }

// Of the library's scopes, so that the caches of one generation serve the next.
setmark::u128 EngineBookEnvironment::standard_library_hash() const {
  // The library is not changed after construction, so the hash is computed once and stays valid.
  return library_hash_.get_or_compute([&] {
    setmark::Hasher128 h;
    h.write_u64(0x626f6f6b6c6962ull);
    setmark::hash_scope(library_.global_scope(), h);
    setmark::hash_scope(library_.math_scope(), h);
    return h.finish();
  });
}

std::expected<setmark::Source, setmark::FileError> EngineBookEnvironment::source_file(setmark::FileId id) const {
  // Only the main file is available as source; an ornament's id is not found here, though
  // `file_bytes` serves it.
  if (id == main_.id()) return main_;
  return std::unexpected(setmark::FileError{setmark::FileError::Kind::NotFound, path_of(id), std::nullopt, std::nullopt});
}

// The book reads its ornament and picture files and nothing else: any other name is outside it.
std::expected<setmark::Bytes, setmark::FileError> EngineBookEnvironment::file_bytes(setmark::FileId id) const {
  auto it = files_.find(path_of(id));
  if (it == files_.end())
    return std::unexpected(setmark::FileError{setmark::FileError::Kind::AccessDenied, {}, std::nullopt, std::nullopt});
  return it->second;
}

std::size_t EngineBookEnvironment::font_count() const { return fonts_->size(); }

std::optional<setmark::Font> EngineBookEnvironment::font_by_index(std::size_t index) const {
  // Empty for an index past the end and for a face whose data did not load, so being in the
  // catalogue does not promise a font.
  return fonts_->font(index);
}

const setmark::FontCatalog* EngineBookEnvironment::font_catalog() const { return &fonts_->catalog(); }

}  // namespace proselane::pdf
