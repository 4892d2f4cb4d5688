/*
 * Builds the machine's font set from fontconfig, once per process. fontconfig_scan() gathers the
 * font files, the places to watch and the answers to a few family matches; it goes to
 * cached_fonts() as a callback. From what that returns, font_set_from_cache() makes the set, and
 * add_generic_families() adds aliases out of the recorded answers without asking fontconfig again.
 * matched_names() therefore has to list each name those aliases ask for.
 */
#include "tools/system_fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <fstream>
#include <mutex>
#include <set>

#include "library/text/font_list.hpp"
#include "tools/font_catalog_cache.hpp"

namespace fs = std::filesystem;

namespace setmark {

namespace {

// The font files a loaded configuration lists, sorted by path.
std::vector<fs::path> listed_font_files(FcConfig* config) {
  // A collection file is listed once per face; the set keeps its path once and gives the sorted
  // order.
  std::set<fs::path> files;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  if (FcFontSet* set = FcFontList(config, pattern, objects)) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file)
        files.insert(fs::path(reinterpret_cast<const char*>(file)));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return {files.begin(), files.end()};
}

std::optional<std::string> matched_family(FcConfig* config, std::string_view name) {
  std::optional<std::string> out;
  const std::string n(name);
  if (FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(n.c_str()))) {
    // FcFontMatch needs both substitutions first; this one applies the configuration's own rules
    // for names such as "serif". The match is the nearest font, so the family found may differ
    // from the one asked for.
    FcConfigSubstitute(config, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result;
    if (FcPattern* m = FcFontMatch(config, p, &result)) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(m, FC_FAMILY, 0, &family) == FcResultMatch && family)
        out = reinterpret_cast<const char*>(family);
      FcPatternDestroy(m);
    }
    FcPatternDestroy(p);
  }
  return out;
}

// Takes over the list and frees it; a null list adds nothing.
void add_strings(FcStrList* list, std::vector<fs::path>& out) {
  if (!list) return;
  while (FcChar8* s = FcStrListNext(list)) out.emplace_back(reinterpret_cast<const char*>(s));
  FcStrListDone(list);
}

// The names `add_generic_families` asks fontconfig to match.
std::vector<std::string> matched_names() {
  std::vector<std::string> names(std::begin(kGenericFamilies), std::end(kGenericFamilies));
  // Nothing here adds "serif", which add_generic_families() also asks for, so it has to be in
  // kGenericFamilies.
  names.emplace_back("Latin Modern Math");
  return names;
}

// Where a user's fontconfig settings and fonts live, whether there or not yet.
std::vector<fs::path> user_font_places() {
  std::vector<fs::path> out;
  const char* home = std::getenv("HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* data = std::getenv("XDG_DATA_HOME");
  fs::path h = home ? fs::path(home) : fs::path();
  fs::path c = config && *config ? fs::path(config) : h.empty() ? fs::path() : h / ".config";
  fs::path d = data && *data ? fs::path(data) : h.empty() ? fs::path() : h / ".local/share";
  if (!c.empty()) out.insert(out.end(), {c / "fontconfig", c / "fontconfig/fonts.conf", c / "fontconfig/conf.d"});
  if (!d.empty()) out.push_back(d / "fonts");
  if (!h.empty()) out.insert(out.end(), {h / ".fonts", h / ".fonts.conf", h / ".fonts.conf.d"});
  for (const char* var : {"FONTCONFIG_FILE", "FONTCONFIG_PATH"})
    if (const char* v = std::getenv(var); v && *v) out.emplace_back(v);
  return out;
}

}  // namespace

std::vector<fs::path> fontconfig_sources(_FcConfig* config) {
  std::vector<fs::path> out;
  add_strings(FcConfigGetFontDirs(config), out);
  std::vector<fs::path> configs;
  add_strings(FcConfigGetConfigFiles(config), configs);
  for (const fs::path& c : configs) {
    out.push_back(c);
    // A configuration file added beside this one changes the folder, not the file, so both are
    // listed. A folder with several such files appears more than once.
    out.push_back(c.parent_path());
  }
  for (const fs::path& p : user_font_places()) out.push_back(p);
  return out;
}

std::vector<fs::path> fontconfig_font_files() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
  std::vector<fs::path> files = listed_font_files(config);
  FcConfigDestroy(config);
  return files;
}

FontScan fontconfig_scan() {
  FontScan scan;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return scan;
  // Files, places and matches come from one loaded configuration, so they agree with each other.
  scan.files = listed_font_files(config);
  scan.watched = fontconfig_sources(config);
  for (const std::string& name : matched_names()) scan.matches[name] = matched_family(config, name);
  FcConfigDestroy(config);
  return scan;
}

std::vector<fs::path> font_files_in(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  // An entry whose type cannot be read is skipped, since increment() sets ec afresh; a failure to
  // open the folder or to step on ends the walk with the files found so far.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc") out.push_back(it->path());
  }
  // Directory order is unspecified; sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

std::shared_ptr<const FontSet> font_set_from_files(const std::vector<fs::path>& files) {
  std::vector<Bytes> bytes;
  for (const fs::path& p : files)
    if (auto data = FontFile(p.string()).bytes()) bytes.push_back(std::move(*data));
  return build_font_set(bytes);
}

void add_generic_families(FontSet& set, const std::function<std::optional<std::string>(std::string_view)>& match) {
  auto alias = [&](std::string_view name, std::string_view asked) {
    // An installed family of that name wins. Otherwise the alias needs an answer that is itself in
    // the catalog: if "serif" matches a family with faces 3 and 4, the name "serif" gets faces 3
    // and 4.
    if (font_catalog_has_family(set.catalog, font_family_key(name))) return;
    auto family = match(asked);
    if (!family) return;
    auto it = set.catalog.families.find(font_family_key(*family));
    if (it == set.catalog.families.end()) return;
    // font_catalog_alias() is given the catalog to change, so the loop runs on a copy instead of a
    // list inside that catalog.
    const std::vector<std::size_t> faces = it->second;
    for (std::size_t i : faces) font_catalog_alias(set.catalog, name, i);
  };
  for (std::string_view generic : kGenericFamilies) alias(generic, generic);
  // The engine's default family stands for the machine's serif.
  alias(font_family_name(text_font_default().front()), "serif");
  // The equations' family, when missing, stands for the installed Latin Modern Math.
  alias(font_family_name(math_font_default().front()), "Latin Modern Math");
}

std::optional<std::string> fontconfig_family_match(std::string_view name) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return std::nullopt;
  std::optional<std::string> out = matched_family(config, name);
  FcConfigDestroy(config);
  return out;
}

std::shared_ptr<const FontSet> font_set_from_cache(const fs::path& cache, const std::function<FontScan()>& scan,
                                                   bool* hit) {
  CachedFonts cached = cached_fonts(cache, "system fonts", scan, hit);
  std::shared_ptr<FontSet> fonts = font_set_of(cached);
  add_generic_families(*fonts, [&](std::string_view name) -> std::optional<std::string> {
    auto it = cached.matches.find(std::string(name));
    return it == cached.matches.end() ? std::nullopt : it->second;
  });
  return fonts;
}

std::shared_ptr<const FontSet> system_font_set() {
  // Concurrent first callers wait for one build and then share it, so fonts installed later are
  // not seen by this process. A build that throws leaves the flag unset, and the next call tries
  // again.
  static std::once_flag once;
  static std::shared_ptr<const FontSet> set;
  std::call_once(once, [] { set = font_set_from_cache(font_cache_path("SETMARK_FONT_CACHE", "setmark/font-catalog"), fontconfig_scan); });
  return set;
}

}  // namespace setmark
