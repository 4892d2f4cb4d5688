// Languages, regions and writing scripts: casts, text forms, direction and the
// localized terms of the built-in translations.
#include <gtest/gtest.h>

#include "library/text/lang.hpp"
#include "library/text/writing_script.hpp"

namespace setmark {
namespace {

ScriptValue str(std::string_view s) { return ScriptValue(Str(s)); }

// Flattens both outcomes of the cast into one string, so a single table can hold successes and
// failures: "de" gives "de/2", while a failure gives its message followed by each hint in
// parentheses.
std::string lang_or_error(ScriptValue v) {
  auto r = cast_lang(std::move(v));
  if (!r) {
    std::string out = "error: " + r.error().message.str();
    for (const auto& h : r.error().hints) out += " (hint: " + h.str() + ")";
    return out;
  }
  return std::string(lang_as_str(*r)) + "/" + std::to_string(r->count);
}

TEST(LangCast, Rows) {
  const std::string msg = "error: expected two or three letter language code (ISO 639-1/2/3)";
  struct Row {
    ScriptValue input;
    std::string expected;
  };
  const Row rows[] = {
      {str("de"), "de/2"},
      {str("DE"), "de/2"},
      {str("fil"), "fil/3"},
      {str("EnG"), "eng/3"},
      {str("e-b"), "e-b/3"},
      {str("12"), "12/2"},
      {str("en-GB"), msg + " (hint: you should leave only \"en\" in the `lang` parameter and specify \"GB\" in the "
                           "`region` parameter)"},
      {str("zh-Hant"), msg},
      {str("en-GBR"), msg},
      {str("english"), msg},
      {str("\u00e9"), msg},
      {ScriptValue(std::int64_t(1)), "error: expected string, found integer"},
  };
  for (const Row& r : rows) EXPECT_EQ(lang_or_error(r.input), r.expected);
  // A two-letter code fills its third slot with a space, so the count is what tells where the code
  // ends.
  EXPECT_EQ(cast_lang(str("de"))->code[2], ' ');
}

TEST(RegionCast, Rows) {
  // Regions are normalised to upper case, the opposite of languages.
  EXPECT_EQ(region_as_str(*cast_region(str("gb"))), "GB");
  EXPECT_EQ(region_as_str(*cast_region(str("GB"))), "GB");
  for (std::string_view bad : {"GBR", ""})
    EXPECT_EQ(cast_region(str(bad)).error().message.str(), "expected two letter region code (ISO 3166-1 alpha-2)");
  // A default-constructed value is none, which fails on its type; the empty string above is a
  // string and fails on its length instead.
  EXPECT_EQ(cast_region(ScriptValue()).error().message.str(), "expected string, found none");
}

TEST(LangText, TagsAndDirection) {
  Lang pt = *cast_lang(str("pt")), de = *cast_lang(str("de"));
  EXPECT_EQ(lang_region_tag(pt, *cast_region(str("PT"))).view(), "pt-PT");
  EXPECT_EQ(lang_region_tag(de, std::nullopt).view(), "de");
  for (std::string_view rtl : {"he", "ar", "ur"}) EXPECT_TRUE(lang_is_rtl(*cast_lang(str(rtl)))) << rtl;
  for (std::string_view ltr : {"en", "fas", "hy"}) EXPECT_FALSE(lang_is_rtl(*cast_lang(str(ltr)))) << ltr;
  EXPECT_EQ(lang_code_to_str(de).as<Str>().view(), "de");
}

TEST(LocalizedTerm, Fallbacks) {
  // Both helpers dereference the cast without checking it, so each code in the table must be a
  // valid one.
  auto lang = [](std::string_view s) { return *cast_lang(str(s)); };
  auto region = [](std::string_view s) { return *cast_region(str(s)); };
  struct Row {
    const char* lang;
    const char* region;
    const char* key;
    const char* term;
  };
  // A region's own wording comes first, then the language's, then English: "pt" with "PT" gives
  // "Secção", "pt" with "BR" gives the same "Seção" as no region, and the unknown "xx" gives
  // "Contents". The fallback works per key, so "zh" with "TW" translates "table" but not "page".
  const Row rows[] = {
      {"en", nullptr, "page", "page"},
      {"de", nullptr, "figure", "Abbildung"},
      {"de", "AT", "figure", "Abbildung"},
      {"pt", "PT", "heading", "Secção"},
      {"pt", nullptr, "heading", "Seção"},
      {"pt", "PT", "raw", "Listagem"},
      {"pt", "PT", "figure", "Figura"},
      {"pt", "BR", "heading", "Seção"},
      {"zh", "TW", "table", "表"},
      {"zh", "TW", "page", "page"},
      {"el", nullptr, "page", "page"},
      {"hu", nullptr, "raw", "Listing"},
      {"xx", nullptr, "outline", "Contents"},
      {"uk", nullptr, "page", "c."},
      {"ru", nullptr, "page", "\u0441."},
  };
  for (const Row& r : rows) {
    // A null region in the row becomes an empty optional, since the region cast refuses an empty
    // string.
    std::optional<Region> reg;
    if (r.region) reg = region(r.region);
    EXPECT_EQ(localized_term_lookup(lang(r.lang), reg, r.key), r.term) << r.lang << " " << r.key;
  }
}

TEST(Translations, ParseErrors) {
  auto error = [](std::string_view text) {
    auto r = parse_translation_text(text);
    return r ? std::string("ok") : r.error();
  };
  EXPECT_EQ(error("a = 1\na = 2\n"), "malformed translation file: duplicate key");
  EXPECT_EQ(error("a =   \n"), "malformed translation file: empty translation value");
  EXPECT_EQ(error("a 1\n"), "malformed translation file: line without \"=\"");
  // A blank line is an error and is not skipped, unlike a comment line.
  EXPECT_EQ(error("\n"), "malformed translation file: line without \"=\"");
  // Covers an indented comment, CRLF endings and a value that itself contains "="; the split is at
  // the first one.
  EXPECT_EQ(error("  # note\r\na = b = c\r\n"), "ok");
  EXPECT_EQ(parse_translation_text("a = b = c")->at("a"), "b = c");
}

TEST(WritingScript, Rows) {
  // All four bytes are printed, so the padding shows: "abc" becomes "abc " with count 3.
  auto code = [](ScriptValue v) -> std::string {
    auto r = cast_writing_script(std::move(v));
    if (!r) return "error: " + r.error().message.str();
    return std::string(r->code.data(), 4) + "/" + std::to_string(r->count);
  };
  const std::string msg = "error: expected three or four letter script code (ISO 15924 or 'math')";
  EXPECT_EQ(code(str("Latn")), "latn/4");
  EXPECT_EQ(code(str("MATH")), "math/4");
  EXPECT_EQ(code(str("abc")), "abc /3");
  EXPECT_EQ(code(str("12a")), "12a /3");
  EXPECT_EQ(code(str("ab")), msg);
  EXPECT_EQ(code(str("abcde")), msg);
  // Four bytes in UTF-8 but only three characters, and refused because one of them is not ASCII.
  EXPECT_EQ(code(str("\u00e9ab")), msg);
  EXPECT_EQ(code(ScriptValue(std::int64_t(1))), "error: expected string, found integer");
  EXPECT_EQ(four_letter_code_as_str(*cast_writing_script(str("Hira"))).as<Str>().view(), "hira");
}

}  // namespace
}  // namespace setmark
