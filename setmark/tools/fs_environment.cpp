/*
 * Serves a compilation from disk with parsed sources, raw bytes, fonts and the date. Both file
 * calls go through read(), which turns a file id into an open folder plus a relative path, opens
 * that beneath the folder and maps a refusal to the engine's FileError. Parsed sources are kept
 * until reset(); raw bytes are not. One mutex guards the kept sources, the read count and the font
 * pointer. It is not recursive, so read() and fonts() have to be called without holding it.
 */
#include "tools/fs_environment.hpp"

#include <fmt/format.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <system_error>

#include "library/foundations/time.hpp"
#include "library/library.hpp"
#include "syntax/file.hpp"
#include "tools/system_fonts.hpp"
#include "syntax/package.hpp"
#include "utils/beneath.hpp"
#include "utils/utf8.hpp"

namespace fs = std::filesystem;

namespace setmark {

namespace {

FileError not_found(const fs::path& p) {
  FileError e;
  e.kind = FileError::Kind::NotFound;
  e.path = p.string();
  return e;
}
FileError of_kind(FileError::Kind k) {
  FileError e;
  e.kind = k;
  return e;
}
FileError other(std::string detail) {
  FileError e = of_kind(FileError::Kind::Other);
  e.detail = Str(detail);
  return e;
}

// The cap of a read and the name of its kind of file in the error.
struct ReadCap {
  std::size_t bytes;
  std::string_view what;
};

// The use decides first and the name second: a source read of "a.png" gets 16 MiB, a data read of
// "img/A.PNG" 128 MiB and one of "table.csv" 64 MiB.
ReadCap read_cap(std::string_view path, bool source) {
  if (source) return {kMaxSourceFileBytes, "source file"};
  std::size_t dot = path.rfind('.');
  // A slash after the last dot means the dot is in a folder's name: "v1.png/data" has no extension
  // and takes the data cap.
  if (dot != std::string_view::npos && path.find('/', dot) == std::string_view::npos) {
    std::string ext(path.substr(dot + 1));
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view image : {"png", "jpg", "jpeg", "gif", "webp", "svg", "svgz", "bmp", "tif", "tiff", "avif"})
      if (ext == image) return {kMaxImageFileBytes, "image file"};
  }
  return {kMaxDataFileBytes, "data file"};
}

// The engine's file error for a refusal of the opener; `dir` and `relative` let a folder
// be told from other files that are not regular.
FileError file_error(const beneath::Failure& f, int dir, std::string_view relative, const fs::path& shown,
                     const ReadCap& cap) {
  using beneath::Refusal;
  switch (f.why) {
    case Refusal::Missing:
    case Refusal::NotFolder: return not_found(shown);
    case Refusal::BadPath:
    case Refusal::Link: return of_kind(FileError::Kind::AccessDenied);
    case Refusal::NotRegular:
      // The read has already failed; this second open only chooses which error to report.
      if (beneath::open_beneath(dir, relative, beneath::Want::Folder)) return of_kind(FileError::Kind::IsDirectory);
      return other("not a regular file");
    case Refusal::TooLarge: return other(fmt::format("{} is larger than the {} MiB limit", cap.what, cap.bytes >> 20));
    case Refusal::Os: break;
  }
  if (f.code == EACCES || f.code == EPERM) return of_kind(FileError::Kind::AccessDenied);
  return other(beneath::describe(f));
}

bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    utf8::Decoded d = utf8::decode(text, i);
    // A U+FFFD written in the text takes three bytes and passes; a replacement of length 1 is
    // taken as a malformed byte.
    if (d.ch == utf8::kReplacement && d.len == 1) return false;
    i += d.len;
  }
  return true;
}

}  // namespace

FsEnvironment::FsEnvironment(fs::path root, fs::path main, fs::path packages)
    : root_(std::move(root)), packages_(std::move(packages)), library_(standard_library_new()) {
  std::error_code ec;
  // Root "/p" and main "/p/ch/a" make "ch/a". fs::relative resolves symbolic links, so a linked
  // main file is named by its target.
  fs::path rel = fs::relative(fs::absolute(main, ec), fs::absolute(root_, ec), ec);
  main_ = file_id_new(std::nullopt, rooted_path_new(rel.generic_string()));
}

// Loads the system's set on first use, so a set given beforehand spares that work. The reference,
// like the pointer from font_catalog(), holds only while fonts_ keeps that set.
const FontSet& FsEnvironment::fonts() const {
  std::lock_guard g(mutex_);
  if (!fonts_) fonts_ = system_font_set();
  return *fonts_;
}

void FsEnvironment::use_fonts(std::shared_ptr<const FontSet> fonts) {
  std::lock_guard g(mutex_);
  fonts_ = std::move(fonts);
}

std::size_t FsEnvironment::font_count() const { return fonts().fonts.size(); }

std::optional<Font> FsEnvironment::font_by_index(std::size_t index) const {
  return fonts().fonts.at(index);
}

const FontCatalog* FsEnvironment::font_catalog() const { return &fonts().catalog; }

u128 FsEnvironment::standard_library_hash() const {
  // Tells libraries apart by address, not by content. The mutex member rules out copies and moves,
  // so the value is fixed for the object's life, but it means nothing to another process.
  return u128(reinterpret_cast<std::uintptr_t>(&library_)) | (u128(0x6c696272617279ull) << 64);
}

std::expected<std::string, FileError> FsEnvironment::read(FileId id, bool source) const {
  const FileEntry& entry = file_id_entry(id);
  fs::path base = root_;
  beneath::Fd dir;
  if (entry.package) {
    const PackageSpec& spec = *entry.package;
    auto missing = [&] {
      FileError e = of_kind(FileError::Kind::Package);
      e.package = PackageError{PackageError::Kind::NotFound, spec, {}, std::nullopt};
      return std::unexpected(e);
    };
    if (packages_.empty()) return missing();
    std::string folder = spec.namespace_ + "/" + spec.name + "/" + fmt_package_version(spec.version);
    auto packages = beneath::open_root(packages_.string());
    if (!packages) return missing();
    auto opened = beneath::open_beneath(packages->get(), folder, beneath::Want::Folder);
    if (!opened) {
      if (opened.error().why == beneath::Refusal::Link) return std::unexpected(of_kind(FileError::Kind::AccessDenied));
      return missing();
    }
    // `base` only builds the path shown in errors; the file itself is opened through `dir`.
    base = packages_ / folder;
    dir = std::move(opened->fd);
  } else {
    auto opened = beneath::open_root(root_.string());
    if (!opened) return std::unexpected(not_found(root_));
    dir = std::move(*opened);
  }
  std::string relative(rooted_path_rootless(entry.path));
  fs::path shown = base / fs::path(relative);
  if (relative.empty()) return std::unexpected(of_kind(FileError::Kind::IsDirectory));
  ReadCap cap = read_cap(relative, source);
  // Opened with no link followed and checked on the descriptor: a name swapped for a link
  // while it is read never reaches a file outside.
  auto text = beneath::read_beneath(dir.get(), relative, cap.bytes);
  if (!text) return std::unexpected(file_error(text.error(), dir.get(), relative, shown, cap));
  // Locked only now, so that a slow read does not hold up other threads. Failed reads are not
  // counted.
  std::lock_guard g(mutex_);
  ++reads_;
  return std::move(*text);
}

std::expected<Source, FileError> FsEnvironment::source_file(FileId id) const {
  {
    std::lock_guard g(mutex_);
    if (auto it = sources_.find(id); it != sources_.end()) return it->second;
  }
  auto text = read(id, true);
  if (!text) return std::unexpected(text.error());
  if (!valid_utf8(*text)) return std::unexpected(of_kind(FileError::Kind::InvalidUtf8));
  Source s = source_new(id, std::move(*text));
  std::lock_guard g(mutex_);
  // Two threads may both have read the file, as the lock is not held meanwhile. emplace keeps the
  // first entry and returns it to both, so the later parse is dropped.
  return sources_.emplace(id, s).first->second;
}

std::expected<Bytes, FileError> FsEnvironment::file_bytes(FileId id) const {
  {
    std::lock_guard g(mutex_);
    // A file already kept as a source is answered from memory, so its bytes match the parsed text
    // even if the disk has changed since.
    if (auto it = sources_.find(id); it != sources_.end()) return Bytes(it->second.text());
  }
  auto text = read(id, false);
  if (!text) return std::unexpected(text.error());
  return Bytes(std::move(*text));
}

std::optional<Datetime> FsEnvironment::current_date(std::optional<std::int64_t> offset) const {
  using namespace std::chrono;
  // Hours beyond a few days are no offset any clock has; refuse them instead of overflowing.
  if (offset && (*offset < -240 || *offset > 240)) return std::nullopt;
  std::time_t now = system_clock::to_time_t(system_clock::now());
  std::tm parts{};
  if (offset) {
    // Shifts the clock and then reads it as UTC: at 23:30 UTC an offset of 2 gives 01:30, so the
    // next day's date.
    now += std::time_t(*offset) * 3600;
    if (!gmtime_r(&now, &parts)) return std::nullopt;
  } else if (!localtime_r(&now, &parts)) {
    return std::nullopt;
  }
  auto date = datetime_construct(std::int64_t(parts.tm_year) + 1900, std::int64_t(parts.tm_mon) + 1,
                                 std::int64_t(parts.tm_mday), std::nullopt, std::nullopt, std::nullopt);
  if (!date) return std::nullopt;
  return *date;
}

std::size_t FsEnvironment::disk_reads() const {
  std::lock_guard g(mutex_);
  return reads_;
}

void FsEnvironment::reset() {
  std::lock_guard g(mutex_);
  sources_.clear();
}

}  // namespace setmark
