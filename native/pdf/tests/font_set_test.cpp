#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <set>

#include "pdf/book_environment.h"
#include "pdf/engine_environment.h"
#include "pdf/tests/temp_dir.h"
#include "pdf/system_fonts.h"
#include "tools/font_catalog_cache.hpp"

namespace proselane::pdf {
namespace {

namespace fs = std::filesystem;

// A scanner that lists the faces it is given and counts what it is asked.
struct CountingScanner final : FontScanner {
  std::vector<ScannedFace> faces;
  int listed = 0;
  std::set<std::string> matched;
  std::vector<ScannedFace> installed_faces() override {
    ++listed;
    return faces;
  }
  std::optional<std::string> matched_family(std::string_view name) override {
    matched.insert(std::string(name));
    if (name == "monospace") return std::nullopt;
    return "dejavu serif";
  }
};

TEST(FontScan, AsksOneScannerAndListsTheFacesOnce) {
  fs::path dir = fs::temp_directory_path() / ("font-scan-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Not font data: the scan takes the face as fontconfig lists it and parses nothing.
  std::ofstream(dir / "serif.ttf", std::ios::binary) << std::string(4096, 'x');
  CountingScanner scanner;
  scanner.faces = {{{"DejaVu Serif"}, (dir / "serif.ttf").string(), 0, {}},
                   {{"TeX Gyre Termes"}, (dir / "termes.otf").string(), 0, {}}};  // not there
  SystemFonts fonts = scan_system_fonts(scanner);
  fs::remove_all(dir);

  EXPECT_EQ(scanner.listed, 1);
  EXPECT_TRUE(scanner.matched.contains("serif"));
  EXPECT_TRUE(scanner.matched.contains("Georgia"));
  ASSERT_EQ(fonts.fonts.size(), fonts.catalog.entries.size());
  ASSERT_FALSE(fonts.fonts.empty());
  for (const Font& f : fonts.fonts) EXPECT_EQ(f->path, (dir / "serif.ttf").string());
  // The machine's serif sets the generic family and the families without a face of their own.
  EXPECT_TRUE(fonts.catalog.families.contains("serif"));
  EXPECT_TRUE(fonts.catalog.families.contains("georgia"));
  EXPECT_TRUE(fonts.catalog.families.contains("libertinus serif"));
  EXPECT_FALSE(fonts.catalog.families.contains("monospace"));
}

// The engine's set of the machine's fonts as it was made before faces were read lazily:
// every file read whole, each face loaded from it.
struct EagerSet : setmark::FontSet {
  std::vector<std::string> paths;  // the file of each font
};
EagerSet eager_font_set(const SystemFonts& fonts) {
  EagerSet set;
  std::vector<std::optional<std::size_t>> position(fonts.fonts.size());
  for (std::size_t i = 0; i < fonts.fonts.size(); ++i) {
    auto data = BookFontSet::read_whole_file(fonts.fonts[i]->path);
    if (!data) continue;
    auto font = setmark::Font::load(setmark::Bytes(std::move(*data)), fonts.fonts[i]->index);
    if (!font) continue;
    position[i] = set.fonts.size();
    setmark::font_catalog_push(set.catalog, font->info());
    set.fonts.push(std::move(*font));
    set.paths.push_back(fonts.fonts[i]->path);
  }
  for (const auto& [name, indices] : fonts.catalog.families) {
    auto& faces = set.catalog.families[setmark::font_family_key(name)];
    for (std::size_t i : indices)
      if (position[i] && std::find(faces.begin(), faces.end(), *position[i]) == faces.end()) faces.push_back(*position[i]);
    if (faces.empty()) set.catalog.families.erase(setmark::font_family_key(name));
  }
  return set;
}

struct CountingReader {
  std::shared_ptr<std::vector<std::string>> reads = std::make_shared<std::vector<std::string>>();
  BookFontSet::ReadFile reader() const {
    return [reads = reads](const std::string& path) {
      reads->push_back(path);
      return BookFontSet::read_whole_file(path);
    };
  }
};

TEST(BookFontSet, ReadsAFaceOnlyWhenTheCompileUsesIt) {
  SystemFonts fonts = scan_system_fonts();
  ASSERT_FALSE(fonts.fonts.empty()) << "no fonts installed";
  CountingReader counter;
  BookFontSet set(fonts.catalog, fonts.fonts, counter.reader());
  EXPECT_TRUE(counter.reads->empty());

  // The catalogue is the one that loading every face gives: selection and fallback stay.
  EagerSet eager = eager_font_set(fonts);
  ASSERT_EQ(set.size(), eager.fonts.size());
  EXPECT_EQ(set.catalog().infos, eager.catalog.infos);
  EXPECT_EQ(set.catalog().families, eager.catalog.families);
  EXPECT_TRUE(counter.reads->empty());

  // The first face of the second file used: that file is read, once, whatever uses it after.
  std::size_t used = 0;
  while (used < set.size() && eager.paths[used] == eager.paths[0]) ++used;
  if (used == set.size()) used = 0;
  auto font = set.font(used);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->info(), set.catalog().infos[used]);
  EXPECT_EQ(font->hash128(), eager.fonts.at(used)->hash128());
  ASSERT_EQ(counter.reads->size(), 1u);
  EXPECT_EQ(set.font(used)->data().view().data(), font->data().view().data());
  EXPECT_EQ(counter.reads->size(), 1u);

  // Each other face of the same file shares the one read; a face of another file reads that file.
  std::size_t other = set.size();
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (i == used) continue;
    const bool same_file = eager.paths[i] == eager.paths[used];
    if (same_file) {
      ASSERT_TRUE(set.font(i));
      EXPECT_EQ(counter.reads->size(), 1u);
    } else if (other == set.size()) {
      other = i;
    }
  }
  if (other < set.size()) {
    ASSERT_TRUE(set.font(other));
    EXPECT_EQ(counter.reads->size(), 2u);
  }
  EXPECT_FALSE(set.font(set.size()));
}

// A file is read whole, every byte as it stands, whatever its size; a missing one or a folder
// gives nothing.
TEST(BookFontSet, ReadsTheWholeFile) {
  TempDir dir;
  for (std::size_t size : {0u, 1u, 4095u, 65536u, 3u << 20}) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = char((i * 131 + i / 977) & 0xFF);
    const fs::path file = dir.path / ("face-" + std::to_string(size) + ".otf");
    std::ofstream(file, std::ios::binary) << data;
    EXPECT_EQ(BookFontSet::read_whole_file(file.string()), data) << size;
  }
  EXPECT_EQ(BookFontSet::read_whole_file((dir.path / "missing.otf").string()), std::nullopt);
  EXPECT_EQ(BookFontSet::read_whole_file(dir.path.string()), std::nullopt);
}

TEST(BookFontSet, AFaceWhoseFileIsGoneIsLeftOutOrGivesNothing) {
  SystemFonts machine = scan_system_fonts();
  ASSERT_FALSE(machine.fonts.empty()) << "no fonts installed";
  fs::path copy = fs::temp_directory_path() / ("font-set-" + std::to_string(::getpid()) + ".font");
  fs::copy_file(machine.fonts[0]->path, copy, fs::copy_options::overwrite_existing);

  SystemFonts fonts;
  for (const std::string& path : {copy.string(), (copy.parent_path() / "missing.ttf").string()}) {
    font_catalog_push(fonts.catalog, machine.fonts[0]->entry);
    auto rec = std::make_shared<FontRecord>(*machine.fonts[0]);
    rec->path = path;
    fonts.fonts.push_back(std::move(rec));
  }
  CountingReader counter;
  BookFontSet set(fonts.catalog, fonts.fonts, counter.reader());
  ASSERT_EQ(set.size(), 1u);  // the missing file cannot describe its face
  fs::remove(copy);
  // Removed after the scan: the compile gets no face, the set stays sound.
  EXPECT_FALSE(set.font(0));
  EXPECT_FALSE(set.font(0));
  EXPECT_EQ(counter.reads->size(), 1u);
}

}  // namespace
}  // namespace proselane::pdf

namespace proselane::pdf {
namespace {

// The book fonts through their cache file: a second start asks no scanner and gives the same
// fonts, with the engine's entry of each face read from the cache; a changed face file or
// watched path, or a broken cache file, makes the scanner ask again.
TEST(FontScanCache, ASecondStartAsksNoScannerAndGivesTheSameFonts) {
  const fs::path dir = fs::temp_directory_path() / ("font-scan-cache-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "fonts");
  for (const char* name : {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"})
    fs::copy_file(fs::path("/usr/share/fonts/truetype/dejavu") / name, dir / "fonts" / name);
  const fs::path cache = dir / "cache" / "book-fonts";
  int made = 0;
  auto scanner = [&]() -> std::unique_ptr<FontScanner> {
    ++made;
    struct Scanner final : FontScanner {
      fs::path dir;
      std::vector<ScannedFace> installed_faces() override {
        return {{{"DejaVu Serif"}, (dir / "fonts/DejaVuSerif.ttf").string(), 0, {}},
                {{"DejaVu Serif"}, (dir / "fonts/DejaVuSerif-Bold.ttf").string(), 0, {FontStyle::Normal, 700, 1000}}};
      }
      std::optional<std::string> matched_family(std::string_view name) override {
        return name == "monospace" ? std::nullopt : std::optional<std::string>("dejavu serif");
      }
      std::vector<fs::path> sources() override { return {dir / "fonts.conf"}; }
    };
    auto s = std::make_unique<Scanner>();
    s->dir = dir;
    return s;
  };
  auto same = [](const SystemFonts& a, const SystemFonts& b) {
    if (a.catalog.entries != b.catalog.entries || a.catalog.families != b.catalog.families || a.fonts.size() != b.fonts.size())
      return false;
    for (std::size_t i = 0; i < a.fonts.size(); ++i)
      if (a.fonts[i]->path != b.fonts[i]->path || a.fonts[i]->index != b.fonts[i]->index) return false;
    return true;
  };
  bool hit = true;
  SystemFonts first = scan_system_fonts_cached(cache, scanner, &hit);
  EXPECT_FALSE(hit);
  EXPECT_EQ(made, 1);
  ASSERT_FALSE(first.fonts.empty()) << "fonts-dejavu must be installed";
  SystemFonts second = scan_system_fonts_cached(cache, scanner, &hit);
  EXPECT_TRUE(hit);
  EXPECT_EQ(made, 1) << "no scanner on a start the cache serves";
  EXPECT_TRUE(same(first, second));
  // The engine's entries come from the cache, and are those the faces' tables give.
  BookFontSet set(second.catalog, second.fonts);
  const std::string bold = (dir / "fonts/DejaVuSerif-Bold.ttf").string();
  auto described = described_face(bold, 0);
  ASSERT_TRUE(described && *described);
  EXPECT_EQ(**described, setmark::FaceDescriber().describe(bold, 0));
  EXPECT_EQ(set.catalog().infos.size(), second.fonts.size());

  struct Change {
    const char* what;
    std::function<void()> make;
  };
  const std::vector<Change> changes = {
      {"a face file rewritten", [&] { fs::last_write_time(bold, fs::last_write_time(bold) + std::chrono::seconds(2)); }},
      {"a watched path made", [&] { std::ofstream(dir / "fonts.conf") << "<fontconfig/>"; }},
      {"a broken cache", [&] { std::ofstream(cache, std::ios::binary | std::ios::trunc) << "setmark font catalogue cache\nbroken"; }},
      {"a cut cache",
       [&] {
         std::ifstream in(cache, std::ios::binary);
         std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
         in.close();
         std::ofstream(cache, std::ios::binary | std::ios::trunc) << kept.substr(0, kept.size() - 9);
       }},
  };
  for (const Change& c : changes) {
    c.make();
    const int before = made;
    SystemFonts again = scan_system_fonts_cached(cache, scanner, &hit);
    EXPECT_FALSE(hit) << c.what;
    EXPECT_EQ(made, before + 1) << c.what;
    EXPECT_TRUE(same(first, again)) << c.what;
    scan_system_fonts_cached(cache, scanner, &hit);
    EXPECT_TRUE(hit) << c.what << ": the rebuilt cache serves the next start";
  }
  fs::remove_all(dir);
}

// The characters of a book that no book face has are asked of the machine, once for the same
// characters; the faces it gives come after the book faces, and a book without such characters
// keeps the book faces alone.
TEST(BookFontSet, CharactersNoBookFaceHasAreAskedOfTheMachine) {
  std::vector<std::vector<char32_t>> asked;
  const std::string serif = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  ASSERT_TRUE(fs::exists(serif)) << "fonts-dejavu must be installed";
  FallbackFinder find = [&](const std::vector<char32_t>& chars) {
    asked.push_back(chars);
    auto rec = std::make_shared<FontRecord>();
    rec->path = serif;
    rec->entry = FaceEntry{"DejaVu Sans", {}};
    return std::vector<Font>{rec};
  };
  BookEnvironment plain = make_book_environment("Words, “quoted” — αβγ жёлка.", {});
  auto base = book_font_set_for(plain, find);
  EXPECT_TRUE(asked.empty());
  BookEnvironment book = make_book_environment("Words 木漏れ日 and 𒀀, 木 again.\u200D", {});
  auto set = book_font_set_for(book, find);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], (std::vector<char32_t>{U'れ', U'日', U'木', U'漏', U'\U00012000'}));
  ASSERT_EQ(set->size(), base->size() + 1);
  EXPECT_EQ(set->catalog().infos.back().family, "DejaVu Sans");
  EXPECT_EQ(book_font_set_for(book, find), set);
  // The book faces are the same, loaded once for both.
  EXPECT_EQ(set->font(0), base->font(0));
}

// fontconfig finds a face for characters none of the book faces has, CJK included.
TEST(BookFontSet, TheMachineHasAFaceForJapanese) {
  if (std::system("fc-list ':charset=6728' | grep -q .") != 0) GTEST_SKIP() << "no face with CJK ideographs";
  std::vector<Font> faces = fallback_faces({U'木', U'漏'});
  ASSERT_FALSE(faces.empty());
  setmark::FaceDescriber describer;
  for (const Font& f : faces) {
    auto entry = describer.describe(f->path, f->index);
    ASSERT_TRUE(entry) << f->path;
    EXPECT_TRUE(setmark::coverage_contains(entry->coverage, U'木')) << f->path;
  }
  EXPECT_TRUE(fallback_faces({U'\U00012000'}).empty());  // in no face
}

}  // namespace
}  // namespace proselane::pdf
