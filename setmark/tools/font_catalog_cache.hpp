// The font catalogue of a host kept in a cache file between starts, so that a start reads
// neither fontconfig's configuration nor any font file: the file records what the catalogue
// was made from (the font files, their folders and fontconfig's configuration files, each
// with its size and modification time) and is used only while all of it is unchanged.
// Faces are read from their files when first used.
#pragma once
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/text/font_catalog.hpp"

struct FT_LibraryRec_;

namespace setmark {

// The little-endian fields of a cache file: written in order, and read back in order with every
// read past the end or beyond a sane count turning the reader not ok (and yielding zeros).
class CacheWriter {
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

class CacheReader {
 public:
  explicit CacheReader(std::string_view in) : in_(in) {}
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

// A cache file of `kind`: its payload, with the size and modification time of each path it was
// made from (and of the program itself), the fontconfig environment it was made under and a
// checksum; nothing when it is broken, of another kind, version or environment, or when a
// recorded path no longer stands as it was.
std::optional<std::string> stamped_cache_read(const std::filesystem::path& file, std::string_view kind);
// Writes it atomically (a sibling file renamed over it); a file that cannot be written is not kept.
void stamped_cache_write(const std::filesystem::path& file, std::string_view kind,
                         const std::vector<std::filesystem::path>& made_from, std::string_view payload);

// What a catalogue is made from, as a scan of the host finds it.
struct FontScan {
  // The font files, in catalogue order.
  std::vector<std::filesystem::path> files;
  // Files and folders whose change (or coming into being) changes the scan's answer; the
  // font files and their folders are watched without being listed here.
  std::vector<std::filesystem::path> watched;
  // Answers of the host's family matching that the catalogue's aliases are made from.
  std::map<std::string, std::optional<std::string>> matches;
};

// One face of a cached catalogue: its file (a position in `FontScan::files`), its index in
// the file, its entry and the older family it is also reachable under.
struct CachedFace {
  std::uint32_t file = 0;
  std::uint32_t index = 0;
  FaceEntry entry;
  std::optional<std::string> legacy_family;
  friend bool operator==(const CachedFace&, const CachedFace&) = default;
};

struct CachedFonts {
  std::vector<std::string> files;
  std::vector<CachedFace> faces;
  std::map<std::string, std::optional<std::string>> matches;
};

// The size and modification time of a path, or its absence.
struct PathStamp {
  std::string path;
  bool exists = false;
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  friend bool operator==(const PathStamp&, const PathStamp&) = default;
};
PathStamp path_stamp(const std::filesystem::path& path);

// What the face at `index` of a font file says of itself, as a loaded font's `info()` says it;
// FreeType reads the tables an entry needs, not the whole file.
class FaceDescriber {
 public:
  FaceDescriber();
  ~FaceDescriber();
  FaceDescriber(const FaceDescriber&) = delete;
  FaceDescriber& operator=(const FaceDescriber&) = delete;
  // The number of faces of the file (0 when it is no font).
  std::uint32_t face_count(const std::string& path);
  std::optional<FaceEntry> describe(const std::string& path, std::uint32_t index,
                                    std::optional<std::string>* legacy_family = nullptr);

 private:
  ::FT_LibraryRec_* lib_ = nullptr;
};

// The faces of the scanned files, read through FreeType (only the tables an entry needs).
CachedFonts describe_fonts(const FontScan& scan);

// The stamped payload of `fonts`, and its reading back (nothing when it does not read whole).
std::string cached_fonts_payload(const CachedFonts& fonts);
std::optional<CachedFonts> cached_fonts_from_payload(std::string_view payload);
// Everything a scan's catalogue is made from: the watched paths, the font files and their folders.
std::vector<std::filesystem::path> scan_sources(const FontScan& scan);
// An entry's fields, as the cache files write them.
void write_face_entry(CacheWriter& w, const FaceEntry& e);
FaceEntry read_face_entry(CacheReader& r);

// The cached fonts of `kind` from the file at `cache` while it holds, else `scan()` described
// and written there (atomically; a cache that cannot be written is only not kept). An empty
// `cache` keeps nothing. `hit` tells which way it went.
CachedFonts cached_fonts(const std::filesystem::path& cache, std::string_view kind,
                         const std::function<FontScan()>& scan, bool* hit = nullptr);

// The font set of cached fonts: the catalogue pushed in order with each legacy family as an
// alias, every face read from its file when first asked for.
std::shared_ptr<FontSet> font_set_of(const CachedFonts& fonts);

// The cache file of a program's fonts: `override_var`'s value when that variable is set (empty:
// no cache), else `name` (a path relative to it) in the XDG cache folder, followed by a hash of
// the program's own path, so that the builds of one machine keep a file each.
std::filesystem::path font_cache_path(const char* override_var, std::string_view name);

}  // namespace setmark
