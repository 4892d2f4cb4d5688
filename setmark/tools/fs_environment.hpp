// A compile environment over a project folder on disk, with packages from a local
// package folder (<packages>/<namespace>/<name>/<version>/...). Nothing is downloaded.
// Files are opened beneath the root (or the package's folder) with no symbolic link
// followed, regular files only, and read up to a cap per kind of file.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "library/foundations/library_scope.hpp"
#include "library/text/font_catalog.hpp"
#include "realize/environment.hpp"

namespace setmark {

// The most a read takes of each kind of file; a larger file fails with "failed to load file
// (… is larger than the N MiB limit)".
inline constexpr std::size_t kMaxSourceFileBytes = std::size_t(16) << 20;
inline constexpr std::size_t kMaxDataFileBytes = std::size_t(64) << 20;
inline constexpr std::size_t kMaxImageFileBytes = std::size_t(128) << 20;

class FsEnvironment final : public CompileEnvironment {
 public:
  // `main` is a path inside `root`; `packages` may be empty (no packages).
  FsEnvironment(std::filesystem::path root, std::filesystem::path main, std::filesystem::path packages = {});

  LibraryScopes standard_library() const override { return library_.scopes(); }
  u128 standard_library_hash() const override;
  FileId main_file() const override { return main_; }
  std::expected<Source, FileError> source_file(FileId id) const override;
  std::expected<Bytes, FileError> file_bytes(FileId id) const override;
  std::optional<Datetime> current_date(std::optional<std::int64_t> offset) const override;
  // The system's fonts (fontconfig), unless `use_fonts` gave others.
  std::size_t font_count() const override;
  std::optional<Font> font_by_index(std::size_t index) const override;
  const FontCatalog* font_catalog() const override;
  // Replaces the fonts (before the first compilation).
  void use_fonts(std::shared_ptr<const FontSet> fonts);

  // How many times a file was read from disk (sources are kept once read).
  std::size_t disk_reads() const;
  // Forgets the kept sources so that changed files are read again.
  void reset();

 private:
  std::expected<std::string, FileError> read(FileId id, bool source) const;

  std::filesystem::path root_, packages_;
  FileId main_;
  StandardLibrary library_;
  mutable std::mutex mutex_;
  mutable std::map<FileId, Source> sources_;
  mutable std::size_t reads_ = 0;
  const FontSet& fonts() const;
  mutable std::shared_ptr<const FontSet> fonts_;
};

}  // namespace setmark
