#include "tools/font_catalog_cache.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <chrono>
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
constexpr std::uint32_t kCacheVersion = 1;
constexpr std::string_view kMagic = "setmark font catalogue cache\n";

class Writer {
 public:
  void u8(std::uint8_t v) { out_.push_back(char(v)); }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(char((v >> (8 * i)) & 0xff));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out_.push_back(char((v >> (8 * i)) & 0xff));
  }
  void f64(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    u64(bits);
  }
  void str(std::string_view s) {
    u32(std::uint32_t(s.size()));
    out_.append(s);
  }
  void opt_str(const std::optional<std::string>& s) {
    u8(s ? 1 : 0);
    if (s) str(*s);
  }
  std::string& bytes() { return out_; }

 private:
  std::string out_;
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool ok() const { return ok_; }
  bool at_end() const { return pos_ == in_.size(); }
  std::uint8_t u8() { return std::uint8_t(take(1)[0]); }
  std::uint32_t u32() {
    std::string_view b = take(4);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(std::uint8_t(b[i])) << (8 * i);
    return v;
  }
  std::uint64_t u64() {
    std::string_view b = take(8);
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t(std::uint8_t(b[i])) << (8 * i);
    return v;
  }
  double f64() {
    std::uint64_t bits = u64();
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
  }
  std::string str() {
    std::uint32_t n = u32();
    return std::string(take(n));
  }
  std::optional<std::string> opt_str() {
    if (u8() == 0) return std::nullopt;
    return str();
  }
  // A count of records of at least `least` bytes each that the rest can hold.
  std::size_t count(std::size_t least) {
    std::uint32_t n = u32();
    if (!ok_ || std::uint64_t(n) * least > in_.size() - pos_) ok_ = false;
    return ok_ ? n : 0;
  }

 private:
  std::string_view take(std::size_t n) {
    static const char zeros[8] = {};
    if (!ok_ || n > in_.size() - pos_) {
      ok_ = false;
      return {zeros, n <= 8 ? n : 0};
    }
    std::string_view out = in_.substr(pos_, n);
    pos_ += n;
    return out;
  }
  std::string_view in_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

std::uint64_t checksum(std::string_view bytes) { return std::uint64_t(hash128_bytes(bytes)); }

// The program itself: a rebuilt engine may read faces otherwise.
fs::path own_executable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe;
}

// Every path whose stamp the cache records: the program, the watched paths, the font files
// and their folders, each once, in a fixed order.
std::vector<fs::path> stamped_paths(const FontScan& scan) {
  std::vector<fs::path> out;
  std::set<fs::path> seen;
  auto add = [&](const fs::path& p) {
    if (!p.empty() && seen.insert(p).second) out.push_back(p);
  };
  add(own_executable());
  for (const fs::path& p : scan.watched) add(p);
  for (const fs::path& p : scan.files) add(p.parent_path());
  for (const fs::path& p : scan.files) add(p);
  return out;
}

void write_entry(Writer& w, const FaceEntry& e) {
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

FaceEntry read_entry(Reader& r) {
  FaceEntry e;
  e.family = r.str();
  std::uint8_t style = r.u8();
  if (style > 2) style = 0;
  e.variant.style = FontStyle(style);
  e.variant.weight = std::uint16_t(r.u32());
  e.variant.stretch = std::uint16_t(r.u32());
  e.flags = r.u32();
  std::size_t runs = r.count(4);
  e.coverage.runs.reserve(runs);
  for (std::size_t i = 0; i < runs && r.ok(); ++i) e.coverage.runs.push_back(r.u32());
  e.optical.min = r.f64();
  e.optical.max = r.f64();
  return e;
}

// The file's bytes; nothing when it cannot be read.
std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

// Writes a sibling file and renames it over `path`; nothing is kept on a failure.
void write_atomically(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  std::random_device random;
  fs::path tmp = path;
  tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(random());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out.write(bytes.data(), std::streamsize(bytes.size()));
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

PathStamp path_stamp(const fs::path& path) {
  PathStamp s;
  s.path = path.string();
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) return s;
  s.exists = true;
  if (fs::is_regular_file(st)) s.size = fs::file_size(path, ec);
  auto t = fs::last_write_time(path, ec);
  if (!ec) s.mtime_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  return s;
}

CachedFonts describe_fonts(const FontScan& scan) {
  CachedFonts out;
  out.matches = scan.matches;
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
  for (const fs::path& path : scan.files) {
    const std::uint32_t file = std::uint32_t(out.files.size());
    out.files.push_back(path.string());
    if (!lib) continue;
    FT_Face probe = nullptr;
    if (FT_New_Face(lib, path.c_str(), -1, &probe) != 0) continue;
    const long faces = probe->num_faces;
    FT_Done_Face(probe);
    for (long i = 0; i < faces; ++i) {
      FT_Face face = nullptr;
      if (FT_New_Face(lib, path.c_str(), i, &face) != 0) continue;
      if (auto entry = face_entry_from_face(face))
        out.faces.push_back(CachedFace{file, std::uint32_t(i), std::move(*entry), face_legacy_family(face)});
      FT_Done_Face(face);
    }
  }
  if (lib) FT_Done_FreeType(lib);
  return out;
}

std::string font_cache_bytes(std::string_view kind, const FontScan& scan, const CachedFonts& fonts) {
  Writer w;
  w.bytes().append(kMagic);
  w.u32(kCacheVersion);
  w.str(kind);
  const std::vector<fs::path> stamped = stamped_paths(scan);
  w.u32(std::uint32_t(stamped.size()));
  for (const fs::path& p : stamped) {
    PathStamp s = path_stamp(p);
    w.str(s.path);
    w.u8(s.exists ? 1 : 0);
    w.u64(s.size);
    w.u64(std::uint64_t(s.mtime_ns));
  }
  w.u32(std::uint32_t(fonts.files.size()));
  for (const std::string& f : fonts.files) w.str(f);
  w.u32(std::uint32_t(fonts.faces.size()));
  for (const CachedFace& f : fonts.faces) {
    w.u32(f.file);
    w.u32(f.index);
    write_entry(w, f.entry);
    w.opt_str(f.legacy_family);
  }
  w.u32(std::uint32_t(fonts.matches.size()));
  for (const auto& [name, family] : fonts.matches) {
    w.str(name);
    w.opt_str(family);
  }
  w.u64(checksum(w.bytes()));
  return std::move(w.bytes());
}

std::optional<CachedFonts> font_cache_read(std::string_view kind, std::string_view bytes) {
  if (bytes.size() < kMagic.size() + 8 || bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  const std::string_view body = bytes.substr(0, bytes.size() - 8);
  Reader tail(bytes.substr(bytes.size() - 8));
  if (tail.u64() != checksum(body)) return std::nullopt;
  Reader r(body.substr(kMagic.size()));
  if (r.u32() != kCacheVersion || r.str() != kind || !r.ok()) return std::nullopt;
  const std::size_t stamps = r.count(17);
  for (std::size_t i = 0; i < stamps; ++i) {
    PathStamp s;
    s.path = r.str();
    s.exists = r.u8() != 0;
    s.size = r.u64();
    s.mtime_ns = std::int64_t(r.u64());
    if (!r.ok() || path_stamp(s.path) != s) return std::nullopt;
  }
  CachedFonts out;
  const std::size_t files = r.count(4);
  for (std::size_t i = 0; i < files && r.ok(); ++i) out.files.push_back(r.str());
  const std::size_t faces = r.count(8);
  for (std::size_t i = 0; i < faces && r.ok(); ++i) {
    CachedFace f;
    f.file = r.u32();
    f.index = r.u32();
    f.entry = read_entry(r);
    f.legacy_family = r.opt_str();
    if (f.file >= out.files.size()) return std::nullopt;
    out.faces.push_back(std::move(f));
  }
  const std::size_t matches = r.count(5);
  for (std::size_t i = 0; i < matches && r.ok(); ++i) {
    std::string name = r.str();
    out.matches[std::move(name)] = r.opt_str();
  }
  if (!r.ok() || !r.at_end()) return std::nullopt;
  return out;
}

CachedFonts cached_fonts(const fs::path& cache, std::string_view kind, const std::function<FontScan()>& scan,
                         bool* hit) {
  if (!cache.empty())
    if (auto bytes = read_file(cache))
      if (auto fonts = font_cache_read(kind, *bytes)) {
        if (hit) *hit = true;
        return std::move(*fonts);
      }
  if (hit) *hit = false;
  FontScan scanned = scan();
  CachedFonts fonts = describe_fonts(scanned);
  if (!cache.empty()) write_atomically(cache, font_cache_bytes(kind, scanned, fonts));
  return fonts;
}

std::shared_ptr<FontSet> font_set_of(const CachedFonts& fonts) {
  auto set = std::make_shared<FontSet>();
  std::vector<std::shared_ptr<const FontFile>> files;
  files.reserve(fonts.files.size());
  for (const std::string& f : fonts.files) files.push_back(std::make_shared<const FontFile>(f));
  for (const CachedFace& face : fonts.faces) {
    font_catalog_push(set->catalog, face.entry);
    if (face.legacy_family) font_catalog_alias(set->catalog, *face.legacy_family, set->catalog.infos.size() - 1);
    set->fonts.push_file(files.at(face.file), face.index, face.entry);
  }
  return set;
}

fs::path font_cache_path(const char* override_var, std::string_view name) {
  if (const char* v = std::getenv(override_var)) return fs::path(v);
  fs::path base;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = fs::path(home) / ".cache";
  else return {};
  return base / std::string(name);
}

}  // namespace setmark
