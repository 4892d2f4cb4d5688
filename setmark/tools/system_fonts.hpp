// The fonts a host on the file system offers: fontconfig's fonts and font folders.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/text/font_catalog.hpp"
#include "tools/font_catalog_cache.hpp"

struct _FcConfig;

namespace setmark {

// The font files fontconfig lists, sorted by path (empty without fontconfig).
std::vector<std::filesystem::path> fontconfig_font_files();
// The .ttf, .otf, .ttc and .otc files under a folder, sorted by path.
std::vector<std::filesystem::path> font_files_in(const std::filesystem::path& folder);
// The fonts of these files in this order (unreadable files are skipped).
std::shared_ptr<const FontSet> font_set_from_files(const std::vector<std::filesystem::path>& files);
// The generic families ("serif", "sans-serif", "monospace") and the engine's default text
// family, as the book generator offers them: each that the set lacks is listed with the
// faces of the family `match` names for it (fontconfig's choice on a real machine).
inline constexpr std::string_view kGenericFamilies[] = {"serif", "sans-serif", "monospace"};
void add_generic_families(FontSet& set, const std::function<std::optional<std::string>(std::string_view)>& match);
// fontconfig's family for a name, as its font matching chooses it.
std::optional<std::string> fontconfig_family_match(std::string_view name);
// The paths whose change changes what a loaded fontconfig configuration answers: its font
// folders, its configuration files with their folders, and where a user's fontconfig settings
// and fonts would be, there or not.
std::vector<std::filesystem::path> fontconfig_sources(_FcConfig* config);
// fontconfig's font files, configuration and matches of the generic families, from one load
// of its configuration.
FontScan fontconfig_scan();
// The fonts of a scan with the generic families, through the cache file at `cache` (empty: none).
std::shared_ptr<const FontSet> font_set_from_cache(const std::filesystem::path& cache,
                                                   const std::function<FontScan()>& scan, bool* hit = nullptr);
// fontconfig's fonts with the generic families, built once per process and shared, through the
// cache file that SETMARK_FONT_CACHE names (empty: none), else "setmark/font-catalog-…" in the
// XDG cache folder (`font_cache_path`).
std::shared_ptr<const FontSet> system_font_set();

}  // namespace setmark
