#include "tools/system_fonts.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <set>

#include "library/text/font_list.hpp"

namespace fs = std::filesystem;

namespace setmark {

std::vector<fs::path> fontconfig_font_files() {
  std::set<fs::path> files;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return {};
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
  FcConfigDestroy(config);
  return {files.begin(), files.end()};
}

std::vector<fs::path> font_files_in(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc") out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::shared_ptr<const FontSet> font_set_from_files(const std::vector<fs::path>& files) {
  std::vector<Bytes> bytes;
  for (const fs::path& p : files) {
    // One read of the file's size (faces run to tens of megabytes).
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    if (ec || size == 0) continue;
    std::ifstream in(p, std::ios::binary);
    if (!in) continue;
    std::string data(size, '\0');
    in.read(data.data(), std::streamsize(size));
    data.resize(std::size_t(in.gcount()));
    if (!data.empty()) bytes.emplace_back(std::move(data));
  }
  return build_font_set(bytes);
}

void add_generic_families(FontSet& set, const std::function<std::optional<std::string>(std::string_view)>& match) {
  auto alias = [&](std::string_view name, std::string_view asked) {
    if (font_catalog_has_family(set.catalog, font_family_key(name))) return;
    auto family = match(asked);
    if (!family) return;
    auto it = set.catalog.families.find(font_family_key(*family));
    if (it == set.catalog.families.end()) return;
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
  std::optional<std::string> out;
  const std::string n(name);
  if (FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(n.c_str()))) {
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
  FcConfigDestroy(config);
  return out;
}

std::shared_ptr<const FontSet> system_font_set() {
  static std::once_flag once;
  static std::shared_ptr<const FontSet> set;
  std::call_once(once, [] {
    auto fonts = std::make_shared<FontSet>(*font_set_from_files(fontconfig_font_files()));
    add_generic_families(*fonts, fontconfig_family_match);
    set = std::move(fonts);
  });
  return set;
}

}  // namespace setmark
