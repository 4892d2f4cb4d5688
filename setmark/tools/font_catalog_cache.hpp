// The font catalogue of a host kept in a cache file between starts, so that a start reads
// neither fontconfig's configuration nor any font file: the file records what the catalogue
// was made from (the font files, their folders and fontconfig's configuration files, each
// with its size and modification time) and is used only while all of it is unchanged.
// Faces are read from their files when first used.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/text/font_catalog.hpp"

namespace setmark {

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

// The faces of the scanned files, read through FreeType (only the tables an entry needs).
CachedFonts describe_fonts(const FontScan& scan);

// The cache file's bytes for `fonts` made from `scan` (`kind` names what was built), and
// their reading back: nothing for a file that is broken, of another kind or of another
// version, or whose recorded paths no longer stand as they were.
std::string font_cache_bytes(std::string_view kind, const FontScan& scan, const CachedFonts& fonts);
std::optional<CachedFonts> font_cache_read(std::string_view kind, std::string_view bytes);

// The cached fonts of `kind` from the file at `cache` while it holds, else `scan()` described
// and written there (atomically; a cache that cannot be written is only not kept). An empty
// `cache` keeps nothing. `hit` tells which way it went.
CachedFonts cached_fonts(const std::filesystem::path& cache, std::string_view kind,
                         const std::function<FontScan()>& scan, bool* hit = nullptr);

// The font set of cached fonts: the catalogue pushed in order with each legacy family as an
// alias, every face read from its file when first asked for.
std::shared_ptr<FontSet> font_set_of(const CachedFonts& fonts);

// The cache file of a program's fonts: `override_var`'s value when that variable is set (empty:
// no cache), else `name` (a path relative to it) in the XDG cache folder.
std::filesystem::path font_cache_path(const char* override_var, std::string_view name);

}  // namespace setmark
