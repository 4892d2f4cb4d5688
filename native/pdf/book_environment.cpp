#include "pdf/book_environment.h"

#include <map>
#include <mutex>

#include "syntax/file.hpp"

namespace proselane::pdf {
namespace {

// Path of a file id as the file table names it: no leading separator.
std::string file_path(setmark::FileId id) {
  return std::string(setmark::rooted_path_rootless(setmark::file_id_rooted_path(id)));
}

}  // namespace

BookEnvironment::BookEnvironment(StandardLibrary library, FontCatalog catalog,
                                 std::unordered_map<std::string, Bytes> files, std::vector<Font> fonts,
                                 setmark::Source main)
    : library_(std::move(library)),
      catalog_(std::move(catalog)),
      files_(std::move(files)),
      fonts_(std::move(fonts)),
      main_(std::move(main)) {}

const StandardLibrary& BookEnvironment::standard_library(setmark::HashCell*& hash) const {
  hash = &library_hash_;
  return library_;
}

const FontCatalog& BookEnvironment::font_catalog(setmark::HashCell*& hash) const {
  hash = &catalog_hash_;
  return catalog_;
}

setmark::FileId BookEnvironment::main_file() const { return main_.id(); }

std::expected<setmark::Source, FileLoadError> BookEnvironment::source_file(setmark::FileId id) const {
  if (id == main_.id()) return main_;
  return std::unexpected(FileLoadError{FileLoadError::Kind::NotFound, file_path(id)});
}

std::expected<Bytes, FileLoadError> BookEnvironment::file_bytes(setmark::FileId id) const {
  auto it = files_.find(file_path(id));
  if (it == files_.end()) return std::unexpected(FileLoadError{FileLoadError::Kind::AccessDenied, {}});
  return it->second;
}

std::optional<Font> BookEnvironment::font_by_index(std::uint64_t index) const {
  if (index >= fonts_.size()) return std::nullopt;
  return fonts_[index];
}

std::optional<Datetime> BookEnvironment::current_date(std::optional<std::int64_t>) const { return std::nullopt; }

// One scan per process and scanner: a test's stand-in scanner never serves the real one. The
// cache is never destroyed: a warm-up thread may still be scanning when the process ends.
SystemFonts cached_system_fonts(SystemFonts (*scan)()) {
  struct Cache {
    std::mutex lock;
    std::map<SystemFonts (*)(), SystemFonts> scans;
  };
  static Cache* cache = new Cache();
  std::lock_guard guard(cache->lock);
  auto it = cache->scans.find(scan);
  if (it == cache->scans.end()) it = cache->scans.emplace(scan, scan()).first;
  return it->second;  // the catalog is copied, the fonts are shared
}

// The main source of the last book, whose span numbers the next one keeps where its text is
// unchanged: after a small edit the engine's memo then serves the unchanged chapters.
setmark::Source main_source_beside_last(setmark::FileId id, std::string markup) {
  static std::mutex lock;
  static std::optional<setmark::Source> last;
  std::optional<setmark::Source> previous;
  {
    std::lock_guard guard(lock);
    previous = last;
  }
  setmark::Source main = previous ? setmark::source_new_beside(id, std::move(markup), *previous)
                                  : setmark::source_new(id, std::move(markup));
  std::lock_guard guard(lock);
  last = main;
  return main;
}

BookEnvironment make_book_environment(std::string markup,
                                      std::unordered_map<std::string, std::vector<std::uint8_t>> images,
                                      SystemFonts (*scan)()) {
  SystemFonts fonts = cached_system_fonts(scan);
  setmark::FileId main_id = setmark::file_id_new(std::nullopt, setmark::rooted_path_new("main.smk"));
  setmark::Source main = main_source_beside_last(main_id, std::move(markup));
  std::unordered_map<std::string, Bytes> files;
  files.reserve(images.size());
  for (auto& [name, data] : images) files.insert_or_assign(name, bytes_new(std::move(data)));
  return BookEnvironment(StandardLibrary{}, std::move(fonts.catalog), std::move(files), std::move(fonts.fonts),
                         std::move(main));
}

}  // namespace proselane::pdf
