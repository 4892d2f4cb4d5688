#include "tools/fs_environment.hpp"

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <system_error>

#include "library/foundations/time.hpp"
#include "library/library.hpp"
#include "syntax/file.hpp"
#include "syntax/package.hpp"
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

// Whether `p` (made absolute and with links resolved) lies inside `base`.
bool inside(const fs::path& base, const fs::path& p) {
  std::error_code ec;
  fs::path b = fs::weakly_canonical(base, ec);
  if (ec) return false;
  fs::path c = fs::weakly_canonical(p, ec);
  if (ec) return false;
  auto bi = b.begin(), ci = c.begin();
  for (; bi != b.end(); ++bi, ++ci)
    if (ci == c.end() || *bi != *ci) return false;
  return true;
}

bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    utf8::Decoded d = utf8::decode(text, i);
    if (d.ch == utf8::kReplacement && d.len == 1) return false;
    i += d.len;
  }
  return true;
}

}  // namespace

FsEnvironment::FsEnvironment(fs::path root, fs::path main, fs::path packages)
    : root_(std::move(root)), packages_(std::move(packages)), library_(standard_library_new()) {
  std::error_code ec;
  fs::path rel = fs::relative(fs::absolute(main, ec), fs::absolute(root_, ec), ec);
  main_ = file_id_new(std::nullopt, rooted_path_new(rel.generic_string()));
}

u128 FsEnvironment::standard_library_hash() const {
  return u128(reinterpret_cast<std::uintptr_t>(&library_)) | (u128(0x6c696272617279ull) << 64);
}

std::expected<std::string, FileError> FsEnvironment::read(FileId id) const {
  const FileEntry& entry = file_id_entry(id);
  fs::path base = root_;
  if (entry.package) {
    if (packages_.empty()) {
      FileError e = of_kind(FileError::Kind::Package);
      e.package = PackageError{PackageError::Kind::NotFound, *entry.package, {}, std::nullopt};
      return std::unexpected(e);
    }
    const PackageSpec& spec = *entry.package;
    base = packages_ / spec.namespace_ / spec.name / fmt_package_version(spec.version);
    std::error_code ec;
    if (!fs::is_directory(base, ec)) {
      FileError e = of_kind(FileError::Kind::Package);
      e.package = PackageError{PackageError::Kind::NotFound, spec, {}, std::nullopt};
      return std::unexpected(e);
    }
  }
  for (std::string_view c : entry.path.components())
    if (c == "..") return std::unexpected(of_kind(FileError::Kind::AccessDenied));
  fs::path p = base / fs::path(std::string(rooted_path_rootless(entry.path)));
  std::error_code ec;
  if (!fs::exists(p, ec)) return std::unexpected(not_found(p));
  if (!inside(base, p)) return std::unexpected(of_kind(FileError::Kind::AccessDenied));
  if (fs::is_directory(p, ec)) return std::unexpected(of_kind(FileError::Kind::IsDirectory));
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::unexpected(of_kind(FileError::Kind::AccessDenied));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::lock_guard g(mutex_);
  ++reads_;
  return text;
}

std::expected<Source, FileError> FsEnvironment::source_file(FileId id) const {
  {
    std::lock_guard g(mutex_);
    if (auto it = sources_.find(id); it != sources_.end()) return it->second;
  }
  auto text = read(id);
  if (!text) return std::unexpected(text.error());
  if (!valid_utf8(*text)) return std::unexpected(of_kind(FileError::Kind::InvalidUtf8));
  Source s = source_new(id, std::move(*text));
  std::lock_guard g(mutex_);
  return sources_.emplace(id, s).first->second;
}

std::expected<Bytes, FileError> FsEnvironment::file_bytes(FileId id) const {
  {
    std::lock_guard g(mutex_);
    if (auto it = sources_.find(id); it != sources_.end()) return Bytes(it->second.text());
  }
  auto text = read(id);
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
