// The engine's view of one book: "main.smk", the ornament images beside it and the host's
// fonts, as the typesetting engine's compile environment.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundations/library_scope.hpp"
#include "library/text/font_catalog.hpp"
#include "pdf/book_environment.h"
#include "realize/environment.hpp"
#include "utils/hash_cell.hpp"

namespace proselane::pdf {

// The book's faces as the engine takes them: the catalogue is made at once from what each
// face says of itself (its file's tables, read in part), a face's data is read from its file
// the first time the compile asks for that face and then kept.
class BookFontSet {
 public:
  // The whole file, or nothing when it cannot be read.
  using ReadFile = std::function<std::optional<std::string>(const std::string& path)>;
  static std::optional<std::string> read_whole_file(const std::string& path);

  // Each face under its own family and under every name the scan gave it (the families the
  // styles ask for, mapped to installed faces). A face the engine cannot load is left out.
  BookFontSet(const FontCatalog& catalog, const std::vector<Font>& fonts, ReadFile read = read_whole_file);
  // `base` and, after its faces, the faces of `extra` under their own families. The faces of
  // `base` are shared with it, loaded or not.
  BookFontSet(const BookFontSet& base, const std::vector<Font>& extra);

  std::size_t size() const { return slots_.size(); }
  const setmark::FontCatalog& catalog() const { return catalog_; }
  // Safe from several threads at once.
  std::optional<setmark::Font> font(std::size_t index) const;

 private:
  struct Slot {
    std::string path;
    std::uint32_t index = 0;
    mutable std::once_flag loaded;
    mutable std::optional<setmark::Font> font;
  };
  // The files read so far, by path, shared by their faces and by the sets made from this one.
  struct Files {
    ReadFile read;
    std::mutex lock;
    std::map<std::string, std::optional<setmark::Bytes>> by_path;
  };
  std::optional<setmark::Bytes> file(const std::string& path) const;
  void push_faces(const std::vector<Font>& fonts, std::vector<std::optional<std::size_t>>* position);

  setmark::FontCatalog catalog_;
  std::vector<std::shared_ptr<Slot>> slots_;
  std::shared_ptr<Files> files_;
};

// The engine's set of the system fonts, made once per process from the first book's fonts.
std::shared_ptr<const BookFontSet> book_font_set(const FontCatalog& catalog, const std::vector<Font>& fonts);

// The characters of `text` that no face of `catalog` has, white space, controls and
// characters that show nothing aside; distinct, in code-point order.
std::vector<char32_t> uncovered_characters(const setmark::FontCatalog& catalog, std::string_view text);
// The machine's faces for characters the book's faces lack (`fallback_faces`).
using FallbackFinder = std::function<std::vector<Font>(const std::vector<char32_t>& chars)>;
// The book's faces: the process's set, with the faces `find` gives for the characters of the
// book's markup that none of them has.
std::shared_ptr<const BookFontSet> book_font_set_for(const BookEnvironment& book, const FallbackFinder& find);

// Scans the system fonts and makes their engine set, and installs the engine's library
// definitions, on a thread of its own, so that the first export finds them ready; an export
// that comes sooner waits for them.
void start_book_font_warm_up();
// Waits for that scan to end (at shutdown, before the process's statics go).
void finish_book_font_warm_up();

class EngineBookEnvironment final : public setmark::CompileEnvironment {
 public:
  explicit EngineBookEnvironment(const BookEnvironment& book, const FallbackFinder& find = fallback_faces);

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
  std::shared_ptr<const BookFontSet> fonts_;
  // The standard library of this generation, its hash computed on first use.
  setmark::StandardLibrary library_;
  mutable setmark::HashCell library_hash_;
};

}  // namespace proselane::pdf
