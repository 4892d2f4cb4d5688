/*
 * Keeps the descriptions of a host's font faces in a cache file and builds font sets from them.
 * cached_fonts drives the work: it tries the file first, and when that yields nothing it runs the
 * scan, describes the faces through FreeType and writes the result back. The file has two layers:
 * an outer one that decides whether the content still holds and treats the payload as plain bytes,
 * and an inner one that encodes files, faces and matches. Fields carry no tags, so each reader
 * must take them in exactly the order its writer put them.
 */
#include "tools/font_catalog_cache.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "utils/siphash.hpp"

namespace fs = std::filesystem;

namespace setmark {

namespace {

// Bumped whenever what the file holds, or how a face entry is read, changes.
constexpr std::uint32_t kCacheVersion = 2;
constexpr std::string_view kMagic = "setmark font catalogue cache\n";

// Narrows the hash to 64 bits, the 8 bytes that end the file.
std::uint64_t checksum(std::string_view bytes) { return std::uint64_t(hash128_bytes(bytes)); }

// The program itself: a rebuilt engine may read faces otherwise.
fs::path own_executable() {
  // The link is Linux's name for the running binary. When it cannot be read the path is empty, and
  // its stamp records it as absent.
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

// The environment that chooses fontconfig's configuration and the user's font folders: a cache
// made under other values stands for other fonts.
std::string font_environment() {
  std::string out;
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME", "XDG_CONFIG_HOME",
                           "XDG_DATA_HOME", "XDG_DATA_DIRS"}) {
    out += name;
    // An unset variable leaves its bare name and an empty one leaves the name with "=", so the two
    // states give different strings.
    if (const char* v = std::getenv(name)) out.append("=").append(v);
    out += '\0';
  }
  return out;
}

}  // namespace

std::vector<fs::path> scan_sources(const FontScan& scan) {
  std::vector<fs::path> out;
  std::set<fs::path> seen;
  auto add = [&](const fs::path& p) {
    // The first occurrence decides the position. The empty parent of a bare file name is dropped.
    if (!p.empty() && seen.insert(p).second) out.push_back(p);
  };
  for (const fs::path& p : scan.watched) add(p);
  // A folder's modification time changes when an entry is added or removed, which is how a new
  // font beside the known ones is noticed. Rewriting a font in place shows on the file's own stamp
  // instead.
  for (const fs::path& p : scan.files) add(p.parent_path());
  for (const fs::path& p : scan.files) add(p);
  return out;
}

void write_face_entry(CacheWriter& w, const FaceEntry& e) {
  w.str(e.family);
  w.u8(std::uint8_t(e.variant.style));
  w.u32(e.variant.weight);
  w.u32(e.variant.stretch);
  w.u32(e.flags);
  w.u32(std::uint32_t(e.coverage.runs.size()));
  for (std::uint32_t r : e.coverage.runs) w.u32(r);
  w.f64(e.optical.min);
  w.f64(e.optical.max);
}

FaceEntry read_face_entry(CacheReader& r) {
  FaceEntry e;
  e.family = r.str();
  std::uint8_t style = r.u8();
  // A byte outside 0 to 2 falls back to style 0, so a 7 is read as 0 and not cast to the enum.
  if (style > 2) style = 0;
  e.variant.style = FontStyle(style);
  e.variant.weight = std::uint16_t(r.u32());
  e.variant.stretch = std::uint16_t(r.u32());
  e.flags = r.u32();
  // The count is checked against the bytes left before anything is reserved: 100 runs claimed with
  // 40 bytes left need 400, so the reader turns not ok and the count becomes 0.
  std::size_t runs = r.count(4);
  e.coverage.runs.reserve(runs);
  for (std::size_t i = 0; i < runs && r.ok(); ++i) e.coverage.runs.push_back(r.u32());
  e.optical.min = r.f64();
  e.optical.max = r.f64();
  return e;
}

namespace {

// The file's bytes; nothing when it cannot be read.
std::optional<std::string> read_file(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data(size, '\0');
  in.read(data.data(), std::streamsize(size));
  // A file that shrank after its size was taken gives a short read and counts as unreadable.
  if (in.bad() || std::size_t(in.gcount()) != size) return std::nullopt;
  return data;
}

// Writes a sibling file and renames it over `path`; nothing is kept on a failure.
void write_atomically(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  std::random_device random;
  // The temporary file lies in the target's own folder because a rename replaces a file in one
  // step only within a file system. The process id and random number keep concurrent writers
  // apart.
  fs::path tmp = path;
  tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(random());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Flushing brings out a write error, such as a full disk, while the old cache file is still in
    // place.
    out.flush();
    if (!out) {
      out.close();
      fs::remove(tmp, ec);
      return;
    }
  }
  fs::rename(tmp, path, ec);
  if (ec) fs::remove(tmp, ec);
}

}  // namespace

// Absence is a state of its own: a path missing at both times compares equal, and one that has
// since appeared does not. Symbolic links are followed, so the target is what gets stamped.
PathStamp path_stamp(const fs::path& path) {
  PathStamp s;
  s.path = path.string();
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) return s;
  s.exists = true;
  // Folders keep size 0 and are told apart by their time alone.
  if (fs::is_regular_file(st)) s.size = fs::file_size(path, ec);
  auto t = fs::last_write_time(path, ec);
  if (!ec) s.mtime_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  return s;
}

FaceDescriber::FaceDescriber() {
  if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
}

FaceDescriber::~FaceDescriber() {
  if (lib_) FT_Done_FreeType(lib_);
}

std::uint32_t FaceDescriber::face_count(const std::string& path) {
  FT_Face probe = nullptr;
  // Index -1 asks FreeType only for the number of faces. The probe handle still has to be
  // released.
  if (!lib_ || FT_New_Face(lib_, path.c_str(), -1, &probe) != 0) return 0;
  const auto faces = std::uint32_t(probe->num_faces);
  FT_Done_Face(probe);
  return faces;
}

std::optional<FaceEntry> FaceDescriber::describe(const std::string& path, std::uint32_t index,
                                                 std::optional<std::string>* legacy_family) {
  FT_Face face = nullptr;
  if (!lib_ || FT_New_Face(lib_, path.c_str(), FT_Long(index), &face) != 0) return std::nullopt;
  std::optional<FaceEntry> entry = face_entry_from_face(face);
  // When the face cannot be opened, the caller's value is left untouched; when it opens but gives
  // no entry, the value is cleared.
  if (legacy_family) *legacy_family = entry ? face_legacy_family(face) : std::nullopt;
  FT_Done_Face(face);
  return entry;
}

CachedFonts describe_fonts(const FontScan& scan) {
  CachedFonts out;
  out.matches = scan.matches;
  FaceDescriber describer;
  for (const fs::path& path : scan.files) {
    // A file without readable faces keeps its place in the list, so positions match the scan. If
    // the middle of three faces in file 2 has no entry, (2, 0) and (2, 2) remain.
    const auto file = std::uint32_t(out.files.size());
    out.files.push_back(path.string());
    const std::uint32_t faces = describer.face_count(out.files.back());
    for (std::uint32_t i = 0; i < faces; ++i) {
      std::optional<std::string> legacy;
      if (auto entry = describer.describe(out.files.back(), i, &legacy))
        out.faces.push_back(CachedFace{file, i, std::move(*entry), std::move(legacy)});
    }
  }
  return out;
}

std::optional<std::string> stamped_cache_read(const fs::path& file, std::string_view kind) {
  if (file.empty()) return std::nullopt;
  std::optional<std::string> bytes = read_file(file);
  // The magic is 29 bytes long, so anything under 37 is refused and the subtractions of 8 below
  // cannot wrap.
  if (!bytes || bytes->size() < kMagic.size() + 8 || std::string_view(*bytes).substr(0, kMagic.size()) != kMagic)
    return std::nullopt;
  const std::string_view body = std::string_view(*bytes).substr(0, bytes->size() - 8);
  CacheReader tail(std::string_view(*bytes).substr(bytes->size() - 8));
  if (tail.u64() != checksum(body)) return std::nullopt;
  CacheReader r(body.substr(kMagic.size()));
  // The fields are read by the conditions themselves, so their order is the file's order. ok()
  // comes last because a failed read yields zeros.
  if (r.u32() != kCacheVersion || r.str() != kind || r.str() != font_environment() || !r.ok()) return std::nullopt;
  const std::size_t stamps = r.count(17);
  for (std::size_t i = 0; i < stamps; ++i) {
    PathStamp s;
    s.path = r.str();
    s.exists = r.u8() != 0;
    s.size = r.u64();
    s.mtime_ns = std::int64_t(r.u64());
    // Each path is stamped afresh and compared by existence, size and time; contents are not read.
    // The first difference rejects the whole file.
    if (!r.ok() || path_stamp(s.path) != s) return std::nullopt;
  }
  std::string payload = r.str();
  if (!r.ok() || !r.at_end()) return std::nullopt;
  return payload;
}

void stamped_cache_write(const fs::path& file, std::string_view kind, const std::vector<fs::path>& made_from,
                         std::string_view payload) {
  if (file.empty()) return;
  CacheWriter w;
  w.bytes().append(kMagic);
  w.u32(kCacheVersion);
  w.str(kind);
  w.str(font_environment());
  // The program's own path comes first, so a replaced binary invalidates the cache even when no
  // font changed.
  std::vector<fs::path> stamped{own_executable()};
  std::set<fs::path> seen{stamped.front()};
  for (const fs::path& p : made_from)
    if (!p.empty() && seen.insert(p).second) stamped.push_back(p);
  w.u32(std::uint32_t(stamped.size()));
  for (const fs::path& p : stamped) {
    PathStamp s = path_stamp(p);
    w.str(s.path);
    w.u8(s.exists ? 1 : 0);
    w.u64(s.size);
    w.u64(std::uint64_t(s.mtime_ns));
  }
  w.str(payload);
  // The sum covers everything written so far, magic included, so it must be the last field.
  w.u64(checksum(w.bytes()));
  write_atomically(file, w.bytes());
}

std::string cached_fonts_payload(const CachedFonts& fonts) {
  CacheWriter w;
  w.u32(std::uint32_t(fonts.files.size()));
  for (const std::string& f : fonts.files) w.str(f);
  w.u32(std::uint32_t(fonts.faces.size()));
  for (const CachedFace& f : fonts.faces) {
    w.u32(f.file);
    w.u32(f.index);
    write_face_entry(w, f.entry);
    w.opt_str(f.legacy_family);
  }
  w.u32(std::uint32_t(fonts.matches.size()));
  for (const auto& [name, family] : fonts.matches) {
    w.str(name);
    w.opt_str(family);
  }
  // bytes() returns a reference to the writer's buffer; without the move the whole payload would
  // be copied.
  return std::move(w.bytes());
}

std::optional<CachedFonts> cached_fonts_from_payload(std::string_view payload) {
  CacheReader r(payload);
  CachedFonts out;
  const std::size_t files = r.count(4);
  for (std::size_t i = 0; i < files && r.ok(); ++i) out.files.push_back(r.str());
  const std::size_t faces = r.count(8);
  for (std::size_t i = 0; i < faces && r.ok(); ++i) {
    CachedFace f;
    f.file = r.u32();
    f.index = r.u32();
    f.entry = read_face_entry(r);
    f.legacy_family = r.opt_str();
    // Checked here so that the later lookup in font_set_of finds a file for each face.
    if (f.file >= out.files.size()) return std::nullopt;
    out.faces.push_back(std::move(f));
  }
  // The smallest match takes 5 bytes: 4 for the length of an empty name and 1 for the flag of an
  // absent family.
  const std::size_t matches = r.count(5);
  for (std::size_t i = 0; i < matches && r.ok(); ++i) {
    std::string name = r.str();
    out.matches[std::move(name)] = r.opt_str();
  }
  // Zeros produced after a failed read may already be in the lists; this check discards them with
  // the rest.
  if (!r.ok() || !r.at_end()) return std::nullopt;
  return out;
}

CachedFonts cached_fonts(const fs::path& cache, std::string_view kind, const std::function<FontScan()>& scan,
                         bool* hit) {
  if (auto payload = stamped_cache_read(cache, kind))
    if (auto fonts = cached_fonts_from_payload(*payload)) {
      if (hit) *hit = true;
      return std::move(*fonts);
    }
  // Reached both when the outer checks fail and when a payload that passed them does not decode.
  if (hit) *hit = false;
  FontScan scanned = scan();
  CachedFonts fonts = describe_fonts(scanned);
  stamped_cache_write(cache, kind, scan_sources(scanned), cached_fonts_payload(fonts));
  return fonts;
}

std::shared_ptr<FontSet> font_set_of(const CachedFonts& fonts) {
  auto set = std::make_shared<FontSet>();
  std::vector<std::shared_ptr<const FontFile>> files;
  files.reserve(fonts.files.size());
  for (const std::string& f : fonts.files) files.push_back(std::make_shared<const FontFile>(f));
  for (const CachedFace& face : fonts.faces) {
    font_catalog_push(set->catalog, face.entry);
    // The alias points at the last catalogue entry, so it has to be added right after its own face
    // and before the next is pushed.
    if (face.legacy_family) font_catalog_alias(set->catalog, *face.legacy_family, set->catalog.infos.size() - 1);
    set->fonts.push_file(files.at(face.file), face.index, face.entry);
  }
  return set;
}

fs::path font_cache_path(const char* override_var, std::string_view name) {
  if (const char* v = std::getenv(override_var)) return fs::path(v);
  fs::path base;
  // A relative XDG_CACHE_HOME is ignored and HOME is tried next. With neither usable the result is
  // empty, which turns caching off.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = fs::path(home) / ".cache";
  else return {};
  // One file per installed program: each build's cache stands for its own binary.
  char place[17];
  // Sixteen zero-padded hex digits and the terminator fill the 17 characters exactly.
  std::snprintf(place, sizeof place, "%016llx",
                static_cast<unsigned long long>(std::uint64_t(hash128_bytes(own_executable().string()))));
  return base / (std::string(name) + "-" + place);
}

}  // namespace setmark
