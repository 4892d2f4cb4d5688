/*
 * Checks how faces are filed under family names and how one is chosen, first with made-up entries
 * and then with sets built from installed fonts. Faces are known by their position: the order in
 * which they are added is the index that the select functions return, so the order of each list
 * below is part of the test. Selection looks within one family, while fallback searches the whole
 * catalog for a face that covers the text. The file-based tests need the DejaVu and EB Garamond
 * packages.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "library/text/font_catalog.hpp"

using namespace setmark;

namespace {

// By default a face covers only the letter "a", so a fallback test has to name other characters
// itself.
FaceEntry face(std::string family, std::uint16_t weight, FontStyle style = FontStyle::Normal,
               std::uint16_t stretch = 1000, std::uint32_t flags = 0, std::vector<std::uint32_t> covers = {'a'}) {
  return FaceEntry{std::move(family), {style, weight, stretch}, flags, coverage_from_codepoints(std::move(covers))};
}

// Pushes in the given order, so the first face gets index 0 and ties go to the earlier one.
FontCatalog catalog_of(std::vector<FaceEntry> faces) {
  FontCatalog c;
  for (auto& f : faces) font_catalog_push(c, std::move(f));
  return c;
}

TEST(FontCatalog, FamiliesShareOneLowerCasedKey) {
  FontCatalog c = catalog_of({face("Arial", 400), face("ARIAL", 400), face("arial", 400), face("Ärger", 400)});
  ASSERT_EQ(c.families.size(), 2u);
  EXPECT_EQ(c.families.at("arial"), (std::vector<std::size_t>{0, 1, 2}));
  // The key is folded but the entry keeps the spelling of its font.
  EXPECT_EQ(c.infos[1].family, "ARIAL");
  EXPECT_TRUE(font_catalog_has_family(c, "ärger"));  // full Unicode lower case
  // The lookup does not fold its argument: callers must pass the family in lower case.
  EXPECT_FALSE(font_catalog_has_family(c, "Arial"));
}

TEST(FontCatalog, SelectClosestVariant) {
  struct Case {
    const char* what;
    std::vector<FaceEntry> faces;
    FaceVariant want;
    std::optional<std::size_t> pick;
  } cases[] = {
      {"first of equal weights", {face("F", 400), face("F", 700), face("F", 700)}, {FontStyle::Normal, 700, 1000}, 1},
      {"oblique prefers italic",
       {face("F", 400), face("F", 900, FontStyle::Italic)},
       {FontStyle::Oblique, 400, 1000},
       1},
      {"stretch before weight",
       {face("F", 700, FontStyle::Normal, 875), face("F", 400, FontStyle::Normal, 1000)},
       {FontStyle::Normal, 700, 1000},
       1},
      {"absent family", {face("G", 400)}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    FontCatalog cat = catalog_of(c.faces);
    // Style counts before stretch and stretch before weight. So the italic at 900 beats the
    // upright at 400 for an oblique request, and the face with stretch 1000 wins although its
    // weight is 400 and not 700.
    EXPECT_EQ(font_catalog_select(cat, "f", c.want), c.pick) << c.what;
  }
}

TEST(FontCatalog, FallbackTestsTheFirstNonSpace) {
  FontCatalog c = catalog_of({face("Latin", 400, FontStyle::Normal, 1000, 0, {'b'}),
                              face("Other", 400, FontStyle::Normal, 1000, 0, {'a', ' '})});
  // The spaces are skipped and "a" decides, so face 1 is chosen although face 0 has the "b" that
  // follows.
  EXPECT_EQ(font_catalog_select_fallback(c, nullptr, {}, "  ab"), 1u);
  // Text of nothing but white space has no character to test, so there is no answer, even with a
  // face that covers the space.
  EXPECT_EQ(font_catalog_select_fallback(c, nullptr, {}, " \n\t "), std::nullopt);
  EXPECT_EQ(font_catalog_select_fallback(c, nullptr, {}, ""), std::nullopt);
  EXPECT_EQ(font_catalog_select_fallback(c, nullptr, {}, "z"), std::nullopt);
}

TEST(FontCatalog, FallbackResemblesTheLikeFace) {
  FaceEntry mono = face("Code Mono", 400, FontStyle::Normal, 1000, kFaceMonospace);
  // A monospace candidate beats a proportional one with a closer variant.
  FontCatalog c = catalog_of({face("Prop", 400), face("Other Mono", 900, FontStyle::Italic, 1000, kFaceMonospace)});
  EXPECT_EQ(font_catalog_select_fallback(c, &mono, {}, "a"), 1u);
  EXPECT_EQ(font_catalog_select_fallback(c, nullptr, {}, "a"), 0u);
  // Shared leading words first, then the shorter family.
  FaceEntry noto = face("Noto Sans", 400);
  FontCatalog words = catalog_of({face("Noto Serif", 400), face("Noto Sans Math", 900, FontStyle::Italic),
                                  face("Noto Sans CJK", 900, FontStyle::Italic)});
  // Both "Noto Sans" faces share two leading words with the model, "Noto Serif" only one. Of the
  // two, "Noto Sans CJK" is shorter than "Noto Sans Math" by one letter, which gives index 2.
  EXPECT_EQ(font_catalog_select_fallback(words, &noto, {}, "a"), 2u);
  // The words of each family are its own, however often they were asked for before.
  FaceEntry serif = face("Noto Serif", 900, FontStyle::Italic);
  EXPECT_EQ(font_catalog_select_fallback(words, &serif, {}, "a"), 0u);
  // Asking for the first model again after another one shows that the result depends on the model
  // passed and not on the previous call.
  EXPECT_EQ(font_catalog_select_fallback(words, &noto, {}, "a"), 2u);
}

TEST(FontCatalog, BuiltFromFontFiles) {
  std::vector<Bytes> files;
  for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "not-a-font"}) {
    std::ifstream in(std::string("/usr/share/fonts/truetype/dejavu/") + name, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty and is replaced by bytes that are no font. The
    // set must leave it out and still number the two real faces 0 and 1.
    files.emplace_back(data.empty() ? std::string("garbage") : data);
  }
  auto set = build_font_set(files);
  ASSERT_EQ(set->fonts.size(), 2u) << "fonts-dejavu must be installed";
  EXPECT_EQ(font_catalog_select(set->catalog, "dejavu sans", {FontStyle::Normal, 700, 1000}), 1u);
  EXPECT_EQ(font_catalog_select_fallback(set->catalog, nullptr, {}, "é"), 0u);
  // Fonts and catalog entries share one numbering, so an index from a select call can be used
  // directly in the font list.
  EXPECT_EQ(set->fonts.at(1)->info(), set->catalog.infos[1]);
}

TEST(FontCatalog, TypographicFamilyWithTheOlderFamilyBeside) {
  // EB Garamond names its optical sizes "EB Garamond 08" and "EB Garamond 12" in name
  // id 1 and both "EB Garamond" in name id 16.
  std::vector<Bytes> files;
  for (const char* name : {"EBGaramond08-Regular.otf", "EBGaramond12-Regular.otf", "EBGaramond12-Bold.otf"}) {
    std::ifstream in(std::string("/usr/share/fonts/opentype/ebgaramond/") + name, std::ios::binary);
    files.emplace_back(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  auto set = build_font_set(files);
  ASSERT_EQ(set->fonts.size(), 3u) << "fonts-ebgaramond must be installed";
  for (std::size_t i = 0; i < set->fonts.size(); ++i) EXPECT_EQ(set->fonts.at(i)->info().family, "EB Garamond");
  // A face is filed under both names with the same index, so the typographic family lists all
  // three and each older name lists its own.
  EXPECT_EQ(set->catalog.families.at("eb garamond"), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(set->catalog.families.at("eb garamond 08"), (std::vector<std::size_t>{0}));
  EXPECT_EQ(set->catalog.families.at("eb garamond 12"), (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(font_catalog_select(set->catalog, "eb garamond", {FontStyle::Normal, 700, 1000}), 2u);
  EXPECT_EQ(font_catalog_select(set->catalog, "eb garamond 12", {}), 1u);
  // A face without a typographic family is listed once.
  files.clear();
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", std::ios::binary);
  files.emplace_back(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  auto serif = build_font_set(files);
  ASSERT_EQ(serif->fonts.size(), 1u);
  EXPECT_EQ(serif->catalog.families.size(), 1u);
}

// EB Garamond's cuts differ only by design size: the 08 cut for captions, the 12 cut for
// text. The 08 faces come first, as fontconfig lists them.
TEST(FontCatalog, OpticalSizesPickTheCutDrawnForTheTextSize) {
  std::vector<Bytes> files;
  for (const char* name : {"EBGaramond08-Regular.otf", "EBGaramond12-Regular.otf", "EBGaramond08-Italic.otf",
                           "EBGaramond12-Italic.otf", "EBGaramond12-Bold.otf"}) {
    std::ifstream in(std::string("/usr/share/fonts/opentype/ebgaramond/") + name, std::ios::binary);
    files.emplace_back(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
  auto set = build_font_set(files);
  ASSERT_EQ(set->fonts.size(), 5u) << "fonts-ebgaramond must be installed";
  // The GPOS size feature: 08 for up to 9.4 pt, 12 from 9.5 pt.
  EXPECT_EQ(set->fonts.at(0)->info().optical, (OpticalSizes{0, 9.4}));
  // The range includes both ends, and 120 is the largest size the cut is meant for.
  EXPECT_EQ(set->fonts.at(1)->info().optical, (OpticalSizes{9.5, 120}));
  const FaceVariant italic{FontStyle::Italic, 400, 1000}, bold{FontStyle::Normal, 700, 1000};
  struct Case {
    double size;
    FaceVariant want;
    std::size_t pick;
  } cases[] = {{11, {}, 1}, {7, {}, 0}, {9, {}, 0}, {10, {}, 1}, {72, {}, 1}, {200, {}, 1},
               {11, italic, 3}, {6, italic, 2}, {7, bold, 4}};  // no bold caption cut: the bold face
  // At 200 pt neither range fits, and the 12 cut is nearer: 80 away against 190.6. Weight goes
  // before size, so at 7 pt the bold 12 cut wins over the regular caption cut, whose range does
  // include 7.
  for (const Case& c : cases)
    EXPECT_EQ(font_catalog_select(set->catalog, "eb garamond", c.want, c.size), c.pick) << c.size << "pt";
  // Without a size the earlier face wins, as before.
  EXPECT_EQ(font_catalog_select(set->catalog, "eb garamond", {}), 0u);
}

TEST(FontCatalog, OpticalSizeDistance) {
  EXPECT_EQ(optical_size_distance({}, 11), 0);  // a face that does not say fits every size
  EXPECT_EQ(optical_size_distance({9.5, 120}, 11), 0);
  // Outside the range the distance is taken to the nearer end: 9.5 - 7 = 2.5. A face with a single
  // design size is a range whose ends are equal.
  EXPECT_DOUBLE_EQ(optical_size_distance({9.5, 120}, 7), 2.5);
  EXPECT_DOUBLE_EQ(optical_size_distance({8, 8}, 11), 3);
  EXPECT_DOUBLE_EQ(optical_size_distance({12, 12}, 11), 1);
}

}  // namespace
