// The face entry read from a face's own tables.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "library/foundations/font.hpp"
#include "utils/utf8.hpp"

namespace setmark {
namespace {

// Faces whose own tables misdescribe them, by PostScript name (sorted byte-wise).
// 0 and -1 mean "read from the face".
struct FaceException {
  const char* postscript;
  // A null family leaves the name to the face's own tables. A set one is taken verbatim by
  // face_entry_from_face, without trimming or style-word stripping, and also makes
  // face_legacy_family return nothing.
  const char* family;
  // Replaces the OS/2 weight without the clamp to 100..900, so a row must hold a usable weight
  // itself.
  std::uint16_t weight;
  // In thousandths of the normal width, the unit of kWidths in face_entry_from_face: 666 is about
  // two thirds of normal.
  std::uint16_t stretch;
  // Cast straight to FontStyle when it is 0 or more. The "not set" mark is -1 here because 0 is
  // itself a style value.
  int style;
};

// find_exception does a binary search over this table, so a row out of byte order can make itself
// or its neighbours unfindable. Digits compare as characters, not as numbers: "LMRoman12-Bold"
// stands before "LMRoman5-Bold" because '1' sorts before '5'. Names are matched exactly, case
// included.
constexpr FaceException kFaceExceptions[] = {
    {"ArchivoNarrow-Bold", "Archivo Narrow", 0, 0, -1},
    {"ArchivoNarrow-BoldItalic", "Archivo Narrow", 0, 0, -1},
    {"ArchivoNarrow-Italic", "Archivo Narrow", 0, 0, -1},
    {"ArchivoNarrow-Regular", "Archivo Narrow", 0, 0, -1},
    {"Arial-Black", nullptr, 900, 0, -1},
    {"FandolHei-Bold", nullptr, 700, 0, -1},
    {"FandolSong-Bold", nullptr, 700, 0, -1},
    {"LMMono12-Regular", "Latin Modern Mono 12", 0, 0, -1},
    {"LMMono8-Regular", "Latin Modern Mono 8", 0, 0, -1},
    {"LMMono9-Regular", "Latin Modern Mono 9", 0, 0, -1},
    {"LMMonoLt10-BoldOblique", nullptr, 0, 0, 2},
    {"LMMonoLt10-Oblique", nullptr, 300, 0, 2},
    {"LMMonoLt10-Regular", nullptr, 300, 0, -1},
    {"LMMonoLtCond10-Oblique", nullptr, 300, 666, 2},
    {"LMMonoLtCond10-Regular", nullptr, 300, 666, -1},
    {"LMMonoPropLt10-Oblique", nullptr, 300, 0, -1},
    {"LMMonoPropLt10-Regular", nullptr, 300, 0, -1},
    {"LMRoman12-Bold", "Latin Modern Roman 12", 0, 0, -1},
    {"LMRoman12-Italic", "Latin Modern Roman 12", 0, 0, -1},
    {"LMRoman12-Regular", "Latin Modern Roman 12", 0, 0, -1},
    {"LMRoman17-Regular", "Latin Modern Roman 17", 0, 0, -1},
    {"LMRoman5-Bold", "Latin Modern Roman 5", 0, 0, -1},
    {"LMRoman5-Regular", "Latin Modern Roman 5", 0, 0, -1},
    {"LMRoman6-Bold", "Latin Modern Roman 6", 0, 0, -1},
    {"LMRoman6-Regular", "Latin Modern Roman 6", 0, 0, -1},
    {"LMRoman7-Bold", "Latin Modern Roman 7", 0, 0, -1},
    {"LMRoman7-Italic", "Latin Modern Roman 7", 0, 0, -1},
    {"LMRoman7-Regular", "Latin Modern Roman 7", 0, 0, -1},
    {"LMRoman8-Bold", "Latin Modern Roman 8", 0, 0, -1},
    {"LMRoman8-Italic", "Latin Modern Roman 8", 0, 0, -1},
    {"LMRoman8-Regular", "Latin Modern Roman 8", 0, 0, -1},
    {"LMRoman9-Bold", "Latin Modern Roman 9", 0, 0, -1},
    {"LMRoman9-Italic", "Latin Modern Roman 9", 0, 0, -1},
    {"LMRoman9-Regular", "Latin Modern Roman 9", 0, 0, -1},
    {"LMRomanSlant12-Regular", "Latin Modern Roman 12", 0, 0, -1},
    {"LMRomanSlant17-Regular", "Latin Modern Roman 17", 0, 0, -1},
    {"LMRomanSlant8-Regular", "Latin Modern Roman 8", 0, 0, -1},
    {"LMRomanSlant9-Regular", "Latin Modern Roman 9", 0, 0, -1},
    {"LMSans12-Oblique", "Latin Modern Sans 12", 0, 0, -1},
    {"LMSans12-Regular", "Latin Modern Sans 12", 0, 0, -1},
    {"LMSans17-Oblique", "Latin Modern Sans 17", 0, 0, -1},
    {"LMSans17-Regular", "Latin Modern Sans 17", 0, 0, -1},
    {"LMSans8-Oblique", "Latin Modern Sans 8", 0, 0, -1},
    {"LMSans8-Regular", "Latin Modern Sans 8", 0, 0, -1},
    {"LMSans9-Oblique", "Latin Modern Sans 9", 0, 0, -1},
    {"LMSans9-Regular", "Latin Modern Sans 9", 0, 0, -1},
    {"NewCM08-Book", "New Computer Modern 08", 450, 0, -1},
    {"NewCM08-BookItalic", "New Computer Modern 08", 450, 0, -1},
    {"NewCM08-Italic", "New Computer Modern 08", 0, 0, -1},
    {"NewCM08-Regular", "New Computer Modern 08", 0, 0, -1},
    {"NewCM10-Bold", "New Computer Modern", 0, 0, -1},
    {"NewCM10-BoldItalic", "New Computer Modern", 0, 0, -1},
    {"NewCM10-Book", "New Computer Modern", 450, 0, -1},
    {"NewCM10-BookItalic", "New Computer Modern", 450, 0, -1},
    {"NewCM10-Italic", "New Computer Modern", 0, 0, -1},
    {"NewCM10-Regular", "New Computer Modern", 0, 0, -1},
    {"NewCMMath-Bold", "New Computer Modern Math", 0, 0, -1},
    {"NewCMMath-Book", "New Computer Modern Math", 450, 0, -1},
    {"NewCMMath-Regular", "New Computer Modern Math", 0, 0, -1},
    {"NewCMMono10-Bold", "New Computer Modern Mono", 0, 0, -1},
    {"NewCMMono10-BoldOblique", "New Computer Modern Mono", 0, 0, -1},
    {"NewCMMono10-Book", "New Computer Modern Mono", 450, 0, -1},
    {"NewCMMono10-BookItalic", "New Computer Modern Mono", 450, 0, -1},
    {"NewCMMono10-Italic", "New Computer Modern Mono", 0, 0, -1},
    {"NewCMMono10-Regular", "New Computer Modern Mono", 0, 0, -1},
    {"NewCMSans08-Book", "New Computer Modern Sans 08", 450, 0, -1},
    {"NewCMSans08-BookOblique", "New Computer Modern Sans 08", 450, 0, -1},
    {"NewCMSans08-Oblique", "New Computer Modern Sans 08", 0, 0, -1},
    {"NewCMSans08-Regular", "New Computer Modern Sans 08", 0, 0, -1},
    {"NewCMSans10-Bold", "New Computer Modern Sans", 0, 0, -1},
    {"NewCMSans10-BoldOblique", "New Computer Modern Sans", 0, 0, -1},
    {"NewCMSans10-Book", "New Computer Modern Sans", 450, 0, -1},
    {"NewCMSans10-BookOblique", "New Computer Modern Sans", 450, 0, 2},
    {"NewCMSans10-Oblique", "New Computer Modern Sans", 0, 0, 2},
    {"NewCMSans10-Regular", "New Computer Modern Sans", 0, 0, -1},
    {"NewCMSansMath-Regular", "New Computer Modern Sans Math", 0, 0, -1},
    {"NewCMUncial08-Bold", "New Computer Modern Uncial 08", 0, 0, -1},
    {"NewCMUncial08-Book", "New Computer Modern Uncial 08", 450, 0, -1},
    {"NewCMUncial08-Regular", "New Computer Modern Uncial 08", 0, 0, -1},
    {"NewCMUncial10-Bold", "New Computer Modern Uncial", 0, 0, -1},
    {"NewCMUncial10-Book", "New Computer Modern Uncial", 450, 0, -1},
    {"NewCMUncial10-Regular", "New Computer Modern Uncial", 0, 0, -1},
    {"NotoNaskhArabicUISemi-Bold", "Noto Naskh Arabic UI", 600, 0, -1},
    {"NotoSans-DisplayBlackItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayCondensedBlackItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayCondensedBold", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayCondensedBoldItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayCondensedExtraBoldItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayCondensedExtraLightItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayCondensedItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayCondensedLightItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayCondensedMediumItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayCondensedSemiBoldItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayCondensedThinItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayExtraBoldItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayExtraCondensedBlackItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayExtraCondensedBold", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayExtraCondensedBoldItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayExtraCondensedExtraBoldItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayExtraCondensedExtraLightItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayExtraCondensedItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayExtraCondensedLightItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayExtraCondensedMediumItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayExtraCondensedSemiBoldItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayExtraCondensedThinItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayExtraLightItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayLightItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayMediumItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplaySemiBoldItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplaySemiCondensedBlackItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplaySemiCondensedBold", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplaySemiCondensedBoldItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplaySemiCondensedExtraBoldItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplaySemiCondensedExtraLightItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplaySemiCondensedItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplaySemiCondensedLightItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplaySemiCondensedMediumItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplaySemiCondensedSemiBoldItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplaySemiCondensedThinItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSans-DisplayThinItalic", "Noto Sans Display", 0, 0, -1},
    {"NotoSansSoraSompengSemi-Bold", "Noto Sans Sora Sompeng", 600, 0, -1},
    {"NotoSerif-DisplayCondensedBold", "Noto Serif Display", 0, 0, -1},
    {"NotoSerif-DisplayExtraCondensedBold", "Noto Serif Display", 0, 0, -1},
    {"NotoSerif-DisplaySemiCondensedBold", "Noto Serif Display", 0, 0, -1},
    {"STKaitiSC-Black", nullptr, 900, 0, -1},
    {"STKaitiSC-Bold", nullptr, 700, 0, -1},
    {"STKaitiSC-Regular", nullptr, 400, 0, -1},
    {"STKaitiTC-Black", nullptr, 900, 0, -1},
    {"STKaitiTC-Bold", nullptr, 700, 0, -1},
    {"STKaitiTC-Regular", nullptr, 400, 0, -1},
};

const FaceException* find_exception(std::string_view postscript) {
  auto* end = std::end(kFaceExceptions);
  auto* it = std::lower_bound(std::begin(kFaceExceptions), end, postscript,
                              [](const FaceException& e, std::string_view k) { return std::string_view(e.postscript) < k; });
  // lower_bound gives the first row that is not less than the key, which for an unlisted name is
  // just its neighbour or the end. Only an exact match counts, so the result is null for every
  // face without a row.
  return it != end && std::string_view(it->postscript) == postscript ? it : nullptr;
}

// Uses the Unicode property rather than an ASCII test, so characters such as the no-break space
// U+00A0 are trimmed too.
bool white_space(char32_t c) { return u_hasBinaryProperty(UChar32(c), UCHAR_WHITE_SPACE); }

// Trims white space at both ends and then leading full stops, so " .Foo " becomes "Foo". A name of
// nothing but spaces or dots gives an empty string, which is why callers test for empty as well as
// for a missing name.
std::string trim_family(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b) {
    // Steps by whole code points, since a white space character may take several bytes in UTF-8.
    auto d = utf8::decode(s, a);
    if (!white_space(d.ch)) break;
    a += d.len;
  }
  // The bound is b > a, so for a string of white space only, where a has already reached the end,
  // this loop does not run and the substring is empty.
  while (b > a) {
    auto d = utf8::decode_prev(s, b);
    if (!white_space(d.ch)) break;
    b -= d.len;
  }
  while (a < b && s[a] == '.') ++a;
  return std::string(s.substr(a, b - a));
}

// Written in lower case because family_length compares them with a lowered copy of the name. The
// order has no effect on the result: matching starts over after each hit until none of the words
// fits.
constexpr std::string_view kStyleWords[] = {
    "normal", "italic", "oblique", "slanted", "thin", "th", "hairline", "light", "lt", "regular",
    "medium", "med", "md", "bold", "bd", "demi", "extb", "black", "blk", "bk", "heavy", "narrow",
    "condensed", "cond", "cn", "cd", "compressed", "expanded", "exp"};
// Words that count only in front of a style word, as in "semi bold". Order matters, since the
// first match ends the search: were "x" ahead of "ex", a name ending in "-ex" would match "x",
// find 'e' instead of a separator before it, and keep the modifier.
constexpr std::string_view kModifiers[] = {"extra", "ext", "ex", "x", "semi", "sem", "sm", "demi", "dem", "ultra"};

bool separator(char c) { return c == ' ' || c == '-' || c == '_'; }

// Returns how many leading bytes of the name remain once trailing style words are cut off, one
// separated group per round. For "Noto Sans SemiBold Italic" (25 bytes), round one removes
// "italic" and the space, leaving 18. Round two removes "bold", then "semi" with its space,
// leaving 9. Round three finds no style word and returns 9, for "Noto Sans".
std::size_t family_length(std::string_view name) {
  std::string lower(name);
  // Lowers ASCII letters only, which keeps every byte offset the same, so a length found in the
  // copy is valid for the original name.
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  std::string_view t = lower;
  std::size_t end = t.size();
  for (;;) {
    // `start` is where this round began and is the answer if the round fails, while `cut` moves
    // left tentatively as words are matched.
    std::size_t start = end, cut = end;
    bool removed = false;
    // Repeats so that words written together go in one round: "bolditalic" loses "italic" and then
    // "bold".
    for (bool again = true; again;) {
      again = false;
      for (std::string_view w : kStyleWords) {
        if (t.substr(0, cut).ends_with(w)) {
          cut -= w.size();
          removed = again = true;
          break;
        }
      }
    }
    // Stops when no style word ends the name, or when style words are all that is left. In the
    // second case they are kept as the family: "Medium Bold" becomes "Medium", not an empty name.
    if (!removed || cut == 0) return start;
    std::size_t next = start;
    // A style word is dropped only if something marks it off from the rest. With a separator in
    // front, both go. Without one, `next` stays at `start` unless a modifier below moves it, so
    // "Foobold" is kept whole.
    if (separator(t[cut - 1])) {
      --cut;
      next = cut;
    }
    for (std::string_view m : kModifiers) {
      // The strict comparison leaves at least one byte before the modifier, so the index of the
      // separator test below cannot go under zero.
      if (m.size() < cut && t.substr(0, cut).ends_with(m)) {
        // The modifier must itself follow a separator. In "foo extra bold", `cut` is 9 after
        // "bold" and its space are gone, and the space at index 3 moves `next` to 3, leaving
        // "foo".
        if (separator(t[cut - m.size() - 1])) next = cut - m.size() - 1;
        break;
      }
    }
    // No progress means that the style word was part of a longer word. Since `end` otherwise
    // shrinks in each round, the outer loop must come to an end.
    if (next >= start) return start;
    end = next;
  }
}

// Collects the characters of every Unicode character map of the face, not just of the selected
// one, and turns them into runs. It dereferences the face at once, so the caller must have ruled
// out null.
CoverageRuns unicode_coverage(FT_Face face) {
  std::vector<std::uint32_t> points;
  // Enumerating characters works on the face's selected map, so the loop has to change that state.
  // The earlier selection is kept here and put back at the end.
  FT_CharMap saved = face->charmap;
  for (int i = 0; i < face->num_charmaps; ++i) {
    FT_CharMap cm = face->charmaps[i];
    long format = FT_Get_CMap_Format(cm);
    // Format 14 holds variation sequences rather than a plain map from character to glyph, and
    // FreeType refuses to select it. A negative format means that the map does not come from an
    // sfnt face.
    if (format == 14 || format < 0) continue;
    // Takes the Unicode platform in any encoding, and from the Microsoft platform the basic
    // Unicode map plus the full-range one if its format is 12 or 13. Symbol and legacy encodings
    // are left out because their codes are not Unicode code points.
    bool unicode = cm->platform_id == TT_PLATFORM_APPLE_UNICODE ||
                   (cm->platform_id == TT_PLATFORM_MICROSOFT && cm->encoding_id == TT_MS_ID_UNICODE_CS) ||
                   (cm->platform_id == TT_PLATFORM_MICROSOFT && cm->encoding_id == TT_MS_ID_UCS_4 &&
                    (format == 12 || format == 13));
    if (!unicode || FT_Set_Charmap(face, cm) != 0) continue;
    FT_UInt gid = 0;
    // Marks where this map's characters begin, which splits the list into the part already merged
    // and the new run. A character found in two maps stays in the list twice, as merging does not
    // remove duplicates.
    const std::size_t before = points.size();
    // FreeType signals the end of the map through a glyph index of 0, not through the character
    // code, since 0 is a possible code.
    for (FT_ULong c = FT_Get_First_Char(face, &gid); gid != 0; c = FT_Get_Next_Char(face, c, &gid))
      points.push_back(std::uint32_t(c));
    // Each map comes in ascending order: merged, the whole stays sorted.
    if (std::is_sorted(points.begin() + std::ptrdiff_t(before), points.end()))
      std::inplace_merge(points.begin(), points.begin() + std::ptrdiff_t(before), points.end());
  }
  // A null selection cannot be put back; in that case the face keeps the last map chosen by the
  // loop.
  if (saved) FT_Set_Charmap(face, saved);
  return coverage_from_codepoints(std::move(points));
}

}  // namespace

// Measures on a lowered copy but cuts the caller's own text, so the spelling and case of the kept
// part are unchanged.
std::string family_without_style_words(std::string_view family) {
  return std::string(family.substr(0, family_length(family)));
}

// Trims before stripping, because a trailing space would hide the last style word from the suffix
// match. The result is nullopt only if the face lacks the name; a present name can still come out
// as an empty string.
std::optional<std::string> face_family_name(FT_FaceRec_* face, std::uint16_t name_id) {
  auto name = face_name_by_id(face, name_id);
  if (!name) return std::nullopt;
  return family_without_style_words(trim_family(*name));
}

// Gives a second family name under which the face may also be known, and only if it differs from
// the main one after both are stripped. With the typographic family "Foo", a legacy "Foo Light"
// reduces to "Foo" and yields nothing, whereas "Foo Display Light" yields "Foo Display".
std::optional<std::string> face_legacy_family(FT_FaceRec_* face) {
  if (!face) return std::nullopt;
  if (auto ps = face_name_by_id(face, TT_NAME_ID_PS_NAME))
    if (const FaceException* row = find_exception(*ps); row && row->family) return std::nullopt;
  auto typographic = face_family_name(face, TT_NAME_ID_TYPOGRAPHIC_FAMILY);
  // Without a typographic family, face_entry_from_face already uses the legacy name as the main
  // one, so there is no second name to report.
  if (!typographic || typographic->empty()) return std::nullopt;
  auto legacy = face_family_name(face, TT_NAME_ID_FONT_FAMILY);
  if (!legacy || legacy->empty() || *legacy == *typographic) return std::nullopt;
  return legacy;
}

namespace {

// The `size` feature's parameters (tenths of a point), at `params` of the GPOS table.
std::optional<OpticalSizes> size_feature_params(std::string_view gpos, std::size_t params) {
  // The last field read starts at byte 8 and is two bytes long, hence ten bytes.
  if (params + 10 > gpos.size()) return std::nullopt;
  const double design = table_u16(gpos, params) / 10.0;
  const double start = table_u16(gpos, params + 6) / 10.0, end = table_u16(gpos, params + 8) / 10.0;
  // These checks also serve to tell a right offset from a wrong one: gpos_size_feature tries a
  // second position when the first gives implausible numbers.
  if (design <= 0 || design > 1000) return std::nullopt;
  // With both limits zero only a design size is stated, so the range shrinks to that single size.
  if (end == 0 && start == 0) return OpticalSizes{design, design};
  // The range must contain the design size. Stored values of 100, 80 and 120 mean a design size of
  // 10 in the range 8 to 12, and pass; 100, 110 and 120 are refused.
  if (!(start <= design && design <= end)) return std::nullopt;
  return OpticalSizes{start, end};
}

// Walks the GPOS feature list to the first `size` record, and that record alone decides. Every
// offset comes from the font file, so each is checked against the table's length before it is
// read.
std::optional<OpticalSizes> gpos_size_feature(FT_FaceRec_* face) {
  std::string gpos = sfnt_table(face, sfnt_tag("GPOS"));
  if (gpos.size() < 10) return std::nullopt;
  const std::size_t list = table_u16(gpos, 6);
  if (list + 2 > gpos.size()) return std::nullopt;
  const std::size_t count = table_u16(gpos, list);
  for (std::size_t i = 0; i < count; ++i) {
    // The records follow the two-byte count, six bytes each: a four-byte tag and a two-byte offset
    // measured from the start of the feature list.
    const std::size_t rec = list + 2 + 6 * i;
    // A count larger than the table can hold ends the search instead of reading past the end.
    if (rec + 6 > gpos.size()) break;
    if (gpos.compare(rec, 4, "size") != 0) continue;
    const std::size_t feature = list + table_u16(gpos, rec + 4);
    if (feature + 2 > gpos.size()) return std::nullopt;
    const std::size_t offset = table_u16(gpos, feature);
    // A zero offset means that the feature carries no parameters, so neither position is worth
    // trying.
    if (offset == 0) return std::nullopt;
    // Early fonts count the offset from the feature list instead of the feature.
    if (auto sizes = size_feature_params(gpos, feature + offset)) return sizes;
    // For a list at 100, a feature at 140 and an offset of 50, the parameters are looked for at
    // 190 first and at 150 here.
    return size_feature_params(gpos, list + offset);
  }
  return std::nullopt;
}

// A design size as a name states it: a number of 5 to 72 points as a word of its own.
std::optional<double> named_design_size(std::string_view name) {
  for (std::size_t i = 0; i < name.size();) {
    if (name[i] < '0' || name[i] > '9') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < name.size() && name[j] >= '0' && name[j] <= '9') ++j;
    // The digits must be bounded by spaces or the ends of the name: "Foo 12" gives 12, while
    // "Foo12" and "Foo-12" give nothing.
    const bool word = (i == 0 || name[i - 1] == ' ') && (j == name.size() || name[j] == ' ');
    // Two digits at most, which rules out numbers such as 2024 and keeps std::stoi far from
    // overflow.
    if (word && j - i <= 2) {
      const int n = std::stoi(std::string(name.substr(i, j - i)));
      // A number outside the range does not end the search, so "Foo 3 10" still gives 10.
      if (n >= 5 && n <= 72) return double(n);
    }
    i = j;
  }
  return std::nullopt;
}

}  // namespace

// Goes through the sources from the most explicit to the least: the OS/2 range, the GPOS `size`
// feature, then a number in the face's names. The first usable answer wins, and a face with none
// gets a default OpticalSizes.
OpticalSizes face_optical_sizes(FT_FaceRec_* face) {
  if (!face) return {};
  std::string os2 = sfnt_table(face, TTAG_OS2);
  // The size limits exist from version 5 of the OS/2 table on and fill bytes 96 to 99, so both the
  // version and the length are checked.
  if (os2.size() >= 100 && table_u16(os2, 0) >= 5) {
    // Twentieths of a point; 0xFFFF is no upper limit.
    const std::uint16_t lower = table_u16(os2, 96), upper = table_u16(os2, 98);
    // Limits of 160 and 240 become 8 and 12 points. An empty or reversed range is ignored and the
    // search goes on with the GPOS table.
    if (upper > lower) return {lower / 20.0, upper == 0xFFFF ? 1e9 : upper / 20.0};
  }
  if (auto sizes = gpos_size_feature(face)) return *sizes;
  // The subfamily names come before the family name. They are read unstripped, and a name without
  // a fitting number passes the turn to the next.
  for (std::uint16_t id : {std::uint16_t(17), std::uint16_t(TT_NAME_ID_FONT_SUBFAMILY), std::uint16_t(TT_NAME_ID_FONT_FAMILY)})
    if (auto name = face_name_by_id(face, id))
      if (auto size = named_design_size(*name)) return {*size, *size};
  return {};
}

// Builds the whole entry, with each property of an exception row taking precedence over the face's
// tables. Only a null face or a missing family name makes it fail; absent or short tables lead to
// fallback values instead.
std::optional<FaceEntry> face_entry_from_face(FT_FaceRec_* face) {
  if (!face) return std::nullopt;
  const FaceException* row = nullptr;
  if (auto ps = face_name_by_id(face, TT_NAME_ID_PS_NAME)) row = find_exception(*ps);

  FaceEntry e;
  if (row && row->family) {
    e.family = row->family;
  } else {
    // The typographic family groups every weight and width; older faces only have the
    // family of their four basic styles.
    auto name = face_family_name(face, TT_NAME_ID_TYPOGRAPHIC_FAMILY);
    // The fallback applies to an empty name too, since trimming and stripping can leave nothing of
    // a name that exists.
    if (!name || name->empty()) name = face_family_name(face, TT_NAME_ID_FONT_FAMILY);
    if (!name) return std::nullopt;
    e.family = std::move(*name);
  }

  // Read once for style, weight, stretch and the serif flag. Each use below checks the length it
  // needs, because the table may be absent or cut short.
  std::string os2 = sfnt_table(face, TTAG_OS2);
  if (row && row->style >= 0) {
    e.variant.style = FontStyle(row->style);
  } else {
    // The full name backs up the style bits, for faces that are named italic or oblique without
    // being flagged so. It is lowered so that the searches below ignore ASCII case.
    std::string full = face_name_by_id(face, TT_NAME_ID_FULL_NAME).value_or("");
    for (char& c : full) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    // The selection flags sit at bytes 62 and 63. A shorter table counts as having no flag set,
    // which leaves the decision to the name.
    std::uint16_t sel = os2.size() >= 64 ? table_u16(os2, 62) : 0;
    bool italic = (sel & 1) || full.find("italic") != std::string::npos;
    // Bit 9 means oblique only from version 4 of the table on, so it is ignored in older ones.
    bool oblique = (os2.size() >= 64 && table_u16(os2, 0) >= 4 && (sel & (1u << 9))) ||
                   full.find("oblique") != std::string::npos || full.find("slanted") != std::string::npos;
    // Italic wins if both signs are present, for example when the italic bit is set and the name
    // says "oblique".
    e.variant.style = italic ? FontStyle::Italic : oblique ? FontStyle::Oblique : FontStyle::Normal;
  }

  if (row && row->weight) {
    e.variant.weight = row->weight;
  } else if (os2.empty()) {
    // A face without the table counts as regular weight.
    e.variant.weight = 400;
  } else if (os2.size() < 6) {
    // A table too short to hold the weight is treated like a stored weight of 0, which the clamp
    // below would also raise to 100.
    e.variant.weight = 100;
  } else {
    // Keeps odd values within the supported scale: 950 becomes 900 and 5 becomes 100.
    e.variant.weight = std::clamp<std::uint16_t>(table_u16(os2, 4), 100, 900);
  }

  if (row && row->stretch) {
    e.variant.stretch = row->stretch;
  } else if (os2.size() >= 8) {
    // Indexed by the width class of 1 to 9 and given in thousandths, so class 3 is 750. Slot 0 is
    // not a valid class and stands for normal width, as does any class above 9.
    static constexpr std::array<std::uint16_t, 10> kWidths = {1000, 500, 625, 750, 875, 1000, 1125, 1250, 1500, 2000};
    std::uint16_t w = table_u16(os2, 6);
    e.variant.stretch = w < kWidths.size() ? kWidths[w] : 1000;
  }

  std::string post = sfnt_table(face, TTAG_post);
  // The fixed-pitch field is 32 bits wide and is read as two halves. Any nonzero value means
  // monospaced, so the halves can simply be combined.
  if (post.size() >= 16 && (table_u16(post, 12) | table_u16(post, 14)) != 0) e.flags |= kFaceMonospace;
  // Looks at the first two PANOSE bytes: family kind 2 is Latin text, and the serif styles 2 to 10
  // are those with serifs, the sans serif ones starting at 11.
  if (os2.size() >= 45 && std::uint8_t(os2[32]) == 2 && std::uint8_t(os2[33]) >= 2 && std::uint8_t(os2[33]) <= 10)
    e.flags |= kFaceSerif;

  // Switches the face's selected character map for a while, so the face must not be used by
  // another thread during this call.
  e.coverage = unicode_coverage(face);
  e.optical = face_optical_sizes(face);
  return e;
}

}  // namespace setmark
