// The font catalogue's cache file: a second start takes the catalogue from it without a scan
// and reads no face until one is used; a changed, added or removed font file, or a changed
// watched file, makes it scan again; a broken, cut or foreign cache file is rebuilt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/font_catalog_cache.hpp"
#include "tools/system_fonts.hpp"

namespace setmark {
namespace {

namespace fs = std::filesystem;

const fs::path kDejavu = "/usr/share/fonts/truetype/dejavu";

// A folder of copied fonts and the cache file beside it; the scan lists the folder and counts
// how often it ran.
class FontFolder {
 public:
  FontFolder() {
    static int n = 0;
    base_ = fs::temp_directory_path() / ("setmark-fontcache-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::remove_all(base_);
    fs::create_directories(fonts());
  }
  ~FontFolder() { fs::remove_all(base_); }
  fs::path fonts() const { return base_ / "fonts"; }
  fs::path cache() const { return base_ / "cache" / "font-catalog"; }
  fs::path config() const { return base_ / "fonts.conf"; }
  void add(const std::string& name) { fs::copy_file(kDejavu / name, fonts() / name, fs::copy_options::overwrite_existing); }

  FontScan scan() {
    ++scans;
    FontScan s;
    s.files = font_files_in(fonts());
    s.watched = {fonts(), config()};
    s.matches["serif"] = "DejaVu Serif";
    return s;
  }
  std::shared_ptr<const FontSet> open(bool* hit) {
    return font_set_from_cache(cache(), [this] { return scan(); }, hit);
  }
  std::string cache_bytes() const {
    std::ifstream in(cache(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void write_cache(const std::string& bytes) const { std::ofstream(cache(), std::ios::binary | std::ios::trunc) << bytes; }

  int scans = 0;

 private:
  fs::path base_;
};

// Moves a file's modification time, as a rewrite a second later does.
void touch_later(const fs::path& p) { fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(2)); }

TEST(FontCatalogCache, ASecondStartTakesTheCatalogueFromTheCacheAndReadsFacesWhenUsed) {
  FontFolder f;
  f.add("DejaVuSerif.ttf");
  f.add("DejaVuSerif-Bold.ttf");
  f.add("DejaVuSansMono.ttf");
  bool hit = true;
  auto first = f.open(&hit);
  EXPECT_FALSE(hit);
  EXPECT_EQ(f.scans, 1);
  ASSERT_TRUE(fs::exists(f.cache())) << "the cache file is written";
  ASSERT_EQ(first->fonts.size(), 3u) << "fonts-dejavu must be installed";

  auto second = f.open(&hit);
  EXPECT_TRUE(hit);
  EXPECT_EQ(f.scans, 1) << "no scan on a start the cache serves";
  EXPECT_EQ(second->catalog.infos, first->catalog.infos);
  EXPECT_EQ(second->catalog.families, first->catalog.families);
  EXPECT_EQ(second->catalog.families.at("serif"), (std::vector<std::size_t>{1, 2})) << "the cached match";

  // The catalogue is the one that loading every face gives.
  auto eager = font_set_from_files(font_files_in(f.fonts()));
  EXPECT_EQ(second->catalog.infos, eager->catalog.infos);
  for (std::size_t i = 0; i < second->fonts.size(); ++i) {
    auto font = second->fonts.at(i);
    ASSERT_TRUE(font) << i;
    EXPECT_EQ(font->info(), second->catalog.infos[i]);
    EXPECT_EQ(font->hash128(), eager->fonts.at(i)->hash128());
  }
}

TEST(FontCatalogCache, AChangedAddedOrRemovedFontOrWatchedFileScansAgain) {
  FontFolder f;
  f.add("DejaVuSerif.ttf");
  f.add("DejaVuSansMono.ttf");
  bool hit = false;
  f.open(&hit);
  f.open(&hit);
  ASSERT_TRUE(hit);
  struct Change {
    const char* what;
    std::function<void()> make;
    std::size_t faces;
  };
  const std::vector<Change> changes = {
      {"a font file rewritten", [&] { touch_later(f.fonts() / "DejaVuSerif.ttf"); }, 2},
      {"a font file added", [&] { f.add("DejaVuSerif-Bold.ttf"); }, 3},
      {"a font file removed", [&] { fs::remove(f.fonts() / "DejaVuSansMono.ttf"); }, 2},
      {"a font file replaced by another of the same name",
       [&] {
         fs::copy_file(kDejavu / "DejaVuSans.ttf", f.fonts() / "DejaVuSerif.ttf", fs::copy_options::overwrite_existing);
       },
       2},
      {"a watched file made", [&] { std::ofstream(f.config()) << "<fontconfig/>"; }, 2},
      {"a watched file changed", [&] { std::ofstream(f.config(), std::ios::app) << "\n"; }, 2},
  };
  for (const Change& c : changes) {
    c.make();
    const int scans = f.scans;
    auto set = f.open(&hit);
    EXPECT_FALSE(hit) << c.what;
    EXPECT_EQ(f.scans, scans + 1) << c.what;
    EXPECT_EQ(set->catalog.infos.size(), c.faces) << c.what;
    EXPECT_EQ(set->catalog.infos, font_set_from_files(font_files_in(f.fonts()))->catalog.infos) << c.what;
    f.open(&hit);
    EXPECT_TRUE(hit) << c.what << ": the rebuilt cache serves the next start";
  }
  // The replaced file's face is the one now there.
  auto set = f.open(&hit);
  EXPECT_TRUE(font_catalog_has_family(set->catalog, "dejavu sans"));
}

// Another fontconfig configuration chosen by the environment stands for other fonts.
TEST(FontCatalogCache, AnotherFontconfigEnvironmentScansAgain) {
  FontFolder f;
  f.add("DejaVuSerif.ttf");
  bool hit = false;
  f.open(&hit);
  f.open(&hit);
  ASSERT_TRUE(hit);
  const char* old = std::getenv("FONTCONFIG_FILE");
  const std::string kept = old ? old : "";
  ::setenv("FONTCONFIG_FILE", (f.fonts() / "other-fonts.conf").c_str(), 1);
  f.open(&hit);
  EXPECT_FALSE(hit) << "a cache made under another FONTCONFIG_FILE is not used";
  if (old) ::setenv("FONTCONFIG_FILE", kept.c_str(), 1);
  else ::unsetenv("FONTCONFIG_FILE");
  f.open(&hit);
  EXPECT_FALSE(hit) << "and back again";
  f.open(&hit);
  EXPECT_TRUE(hit);
}

TEST(FontCatalogCache, ABrokenOrForeignCacheFileIsRebuilt) {
  FontFolder f;
  f.add("DejaVuSerif.ttf");
  bool hit = false;
  auto made = f.open(&hit);
  ASSERT_EQ(made->fonts.size(), 1u) << "fonts-dejavu must be installed";
  const std::string good = f.cache_bytes();
  ASSERT_GT(good.size(), 64u);
  std::string flipped = good;
  flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x20);
  std::string foreign = good;
  foreign[0] = 'S';
  const std::vector<std::pair<const char*, std::string>> broken = {
      {"empty", ""},
      {"garbage", std::string(5000, '\xff')},
      {"cut short", good.substr(0, good.size() / 3)},
      {"a byte changed", flipped},
      {"another program's file", foreign},
      {"one byte more", good + "x"},
  };
  for (const auto& [what, bytes] : broken) {
    f.write_cache(bytes);
    auto set = f.open(&hit);
    EXPECT_FALSE(hit) << what;
    EXPECT_EQ(set->catalog.infos, made->catalog.infos) << what;
    EXPECT_EQ(f.cache_bytes(), good) << what << ": rewritten whole";
  }
  // A cache of another kind of catalogue is not read as this one.
  EXPECT_TRUE(stamped_cache_read(f.cache(), "system fonts"));
  EXPECT_FALSE(stamped_cache_read(f.cache(), "book fonts"));
  // A cache folder that cannot be made keeps nothing but still gives the fonts.
  auto unwritable = font_set_from_cache("/proc/no-such-folder/font-catalog", [&] { return f.scan(); }, &hit);
  EXPECT_FALSE(hit);
  EXPECT_EQ(unwritable->catalog.infos, made->catalog.infos);
}

TEST(FontCatalogCache, AFaceWhoseFileChangedAfterTheStartIsNotUsed) {
  FontFolder f;
  f.add("DejaVuSerif.ttf");
  bool hit = false;
  f.open(&hit);
  auto set = f.open(&hit);
  ASSERT_TRUE(hit);
  // The file now holds another face than the catalogue describes: no wrong face is handed out.
  fs::copy_file(kDejavu / "DejaVuSans.ttf", f.fonts() / "DejaVuSerif.ttf", fs::copy_options::overwrite_existing);
  EXPECT_FALSE(set->fonts.at(0));
  EXPECT_FALSE(set->fonts.at(1));
}

}  // namespace
}  // namespace setmark
