/*
 * Checks two steps behind typographic subscripts and superscripts: turning text into Unicode
 * script characters, and asking whether the fonts at hand can shape the result. The first test
 * runs shift_text over plain strings and needs no fonts. The second builds a host from real font
 * files, takes a subscript two from shift_text, and passes it with several family lists to
 * text_fully_shapable, whose answer depends on the first listed family that the host has.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "library/foundations/regex.hpp"
#include "library/text/font_catalog.hpp"
#include "library/text/shift_forms.hpp"

using namespace setmark;

namespace {

// The conversion is all or nothing. The superscript of "1 2" exists, so in "x2" it is the x that
// makes the whole superscript fail. The ASCII hyphen is refused in both kinds while U+2212 has a
// superscript, and a space passes through unchanged. Empty text gives an empty string, not
// nullopt.
TEST(ShiftForms, Texts) {
  struct Case {
    const char* text;
    ShiftKind kind;
    std::optional<std::string> out;
  } cases[] = {
      {"", ShiftKind::Subscript, ""},
      {"x2", ShiftKind::Superscript, std::nullopt},
      {"x2", ShiftKind::Subscript, "\u2093\u2082"},
      {"n+1", ShiftKind::Superscript, "\u207F\u207A\u00B9"},
      {"-1", ShiftKind::Superscript, std::nullopt},
      {"-1", ShiftKind::Subscript, std::nullopt},
      {"\u22121", ShiftKind::Superscript, "\u207B\u00B9"},
      {"10", ShiftKind::Subscript, "\u2081\u2080"},
      {"10", ShiftKind::Superscript, "\u00B9\u2070"},
      {"1 2", ShiftKind::Superscript, "\u00B9 \u00B2"},
      {"A", ShiftKind::Subscript, std::nullopt},
      {"\u2082", ShiftKind::Subscript, std::nullopt},
      {"st", ShiftKind::Superscript, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(shift_text(c.text, c.kind), c.out) << c.text;
}

// A host with the given font files and nothing else.
class FontsOnlyHost final : public WorldAccess {
 public:
  explicit FontsOnlyHost(const std::vector<std::string>& paths) {
    std::vector<Bytes> files;
    for (const auto& p : paths) {
      std::ifstream in(p, std::ios::binary);
      // The extra parentheses around the first iterator keep this line from being parsed as a
      // function declaration.
      std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // ASSERT_ macros return from the enclosing function and do not compile in a constructor, so
      // a missing file is only reported here and construction goes on. The test's own check of
      // font_count() is what stops it.
      EXPECT_FALSE(data.empty()) << "missing font " << p;
      files.emplace_back(std::move(data));
    }
    set_ = build_font_set(files);
  }
  std::expected<Source, FileError> source_file(FileId) const override { return std::unexpected(FileError{}); }
  std::expected<Bytes, FileError> file_bytes(FileId) const override { return std::unexpected(FileError{}); }
  std::optional<Datetime> current_date(std::optional<std::int64_t>) const override { return std::nullopt; }
  std::size_t font_count() const override { return set_->fonts.size(); }
  std::optional<Font> font_by_index(std::size_t i) const override {
    return set_->fonts.at(i);
  }
  const FontCatalog* font_catalog() const override { return &set_->catalog; }

 private:
  std::shared_ptr<const FontSet> set_;
};

TEST(ShiftForms, TheFirstAvailableFamilyDecides) {
  FontsOnlyHost host(
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/opentype/courier-prime/Courier Prime.otf"});
  ASSERT_EQ(host.font_count(), 2u) << "fonts-dejavu and fonts-courier-prime must be installed";
  std::string two = *shift_text("2", ShiftKind::Subscript);
  FaceVariant regular;
  auto only_digits = compile_regex("[0-9]");
  // Stops the test before the dereferences below would read a regex that failed to compile.
  ASSERT_TRUE(only_digits);
  FontFamily dejavu = font_family_new("DejaVu Sans"), courier = font_family_new("Courier Prime");
  FontFamily missing = font_family_new("Missing");
  FontFamily dejavu_digits = font_family_new("DejaVu Sans", FontCoverage{*only_digits});
  // A default-built FontCoverage acts as the latin-in-cjk one, which the last rows rely on: it
  // takes U+2082 but leaves out U+2014.
  FontFamily dejavu_cjk = font_family_new("DejaVu Sans", FontCoverage{});
  struct Case {
    const char* what;
    FontList families;
    std::string text;
    bool shapable;
  } cases[] = {
      {"dejavu has U+2082", {dejavu}, two, true},
      {"courier lacks U+2082: synthesized", {courier}, two, false},
      {"courier has 2", {courier}, "2", true},
      {"the first family the host has decides", {missing, dejavu}, two, true},
      {"an earlier family without the form decides", {courier, dejavu}, two, false},
      {"no requested family: no fallback font is asked", {missing}, two, false},
      {"a coverage that misses U+2082", {dejavu_digits}, two, false},
      {"a coverage that takes 2", {dejavu_digits}, "2", true},
      {"latin-in-cjk takes U+2082", {dejavu_cjk}, two, true},
      {"latin-in-cjk leaves out U+2014", {dejavu_cjk}, "\u2014", false},
      {"the empty text", {dejavu_digits}, "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(text_fully_shapable(host, c.families, regular, c.text), c.shapable) << c.what;
}

}  // namespace
