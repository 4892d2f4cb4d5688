// A loaded font face: its bytes, its index in the file, what the face says about itself
// (family, variant, flags, coverage) and its metrics. Cheap to copy, immutable.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundations/value.hpp"
#include "utils/siphash.hpp"

struct FT_FaceRec_;

namespace setmark {

// The code points a face maps, as run lengths from 0, alternating "not covered" and
// "covered", starting with a "not covered" run.
struct CoverageRuns {
  std::vector<std::uint32_t> runs;
  friend bool operator==(const CoverageRuns&, const CoverageRuns&) = default;
};
using FaceCoverage = CoverageRuns;

// Any order, repeats allowed.
CoverageRuns coverage_from_codepoints(std::vector<std::uint32_t> codepoints);
bool coverage_contains(const CoverageRuns& coverage, std::uint32_t c);

enum class FontStyle : std::uint8_t { Normal = 0, Italic = 1, Oblique = 2 };

// Style, weight (100..900, 400 regular) and stretch (thousandths of the normal width).
struct FaceVariant {
  FontStyle style = FontStyle::Normal;
  std::uint16_t weight = 400;
  std::uint16_t stretch = 1000;
  friend bool operator==(const FaceVariant&, const FaceVariant&) = default;
};

inline constexpr std::uint32_t kFaceMonospace = 1u << 0;
inline constexpr std::uint32_t kFaceSerif = 1u << 1;

// The text sizes a face is drawn for, in points; `max` 0 when the face does not say.
struct OpticalSizes {
  double min = 0;
  double max = 0;
  friend bool operator==(const OpticalSizes&, const OpticalSizes&) = default;
};

struct FaceEntry {
  std::string family;
  FaceVariant variant;
  std::uint32_t flags = 0;
  FaceCoverage coverage;
  OpticalSizes optical = {};
  friend bool operator==(const FaceEntry&, const FaceEntry&) = default;
};

// Vertical metrics in em units (font units divided by units per em); y grows upwards.
struct FontMetrics {
  std::uint16_t units_per_em = 1000;
  double ascender = 0.8;
  double descender = -0.2;
  double cap_height = 0.7;
  double x_height = 0.5;
  double underline_position = -0.1;
  double underline_thickness = 0.05;
  double strikeout_position = 0.25;
  double strikeout_thickness = 0.05;
  double overline_position = 0.8;  // the ascender
  double subscript_shift = 0.15;   // downwards, positive
  double subscript_size = 0.6;
  double superscript_shift = 0.35;
  double superscript_size = 0.6;
};

struct FontData;

class Font {
 public:
  // Nothing when the bytes hold no parseable face at that index, or the face has no family.
  static std::optional<Font> load(Bytes data, std::uint32_t index);
  // How many faces the file holds (0 when it is not a font).
  static std::uint32_t face_count(const Bytes& data);

  const Bytes& data() const;
  std::uint32_t index() const;
  // Identity: the hash of the bytes, then the index.
  u128 hash128() const;
  const FaceEntry& info() const;
  const FontMetrics& metrics() const;
  // A raw sfnt table by tag ("OS/2", "GSUB", ...); empty when absent.
  std::string_view table(std::string_view tag) const;
  // The name of a name id (first Unicode or Mac Roman record in stored order).
  std::optional<std::string> name(std::uint16_t name_id) const;
  // The glyph of a character, 0 when the face has none.
  std::uint32_t glyph_index(char32_t c) const;
  bool has_table(std::string_view tag) const { return !table(tag).empty(); }
  // Runs f with exclusive use of the FreeType face.
  void with_face(const std::function<void(FT_FaceRec_*)>& f) const;

  friend bool operator==(const Font& a, const Font& b);

 private:
  explicit Font(std::shared_ptr<FontData> d) : d_(std::move(d)) {}
  std::shared_ptr<FontData> d_;
};

// The face's entry read from its tables (family exceptions, style, weight, stretch,
// flags, Unicode coverage); nothing without a family name.
std::optional<FaceEntry> face_entry_from_face(FT_FaceRec_* face);
// The sizes the face is drawn for: the OS/2 optical range, else the GPOS `size` feature,
// else the design size its style or family name carries ("08 Regular", "Latin Modern Roman 12").
OpticalSizes face_optical_sizes(FT_FaceRec_* face);
// The family a name id gives (trimmed, style words removed); nothing when absent or empty.
std::optional<std::string> face_family_name(FT_FaceRec_* face, std::uint16_t name_id);
// The name-id-1 family of a face whose entry took its typographic family instead, when
// the two differ ("EB Garamond 12" beside "EB Garamond"); nothing otherwise.
std::optional<std::string> face_legacy_family(FT_FaceRec_* face);
// Appends the Mac OS Roman text of name records (platform 1, encoding 0) as UTF-8; every
// byte is one character of the Basic Multilingual Plane.
void decode_mac_roman(std::span<const std::uint8_t> bytes, std::string& out);
// Name lookup on a parsed face, as `Font::name`.
std::optional<std::string> face_name_by_id(FT_FaceRec_* face, std::uint16_t name_id);
// A raw sfnt table of a parsed face by its 32-bit tag; empty when absent.
std::string sfnt_table(FT_FaceRec_* face, std::uint32_t tag);
std::uint32_t sfnt_tag(std::string_view tag);
// A big-endian 16-bit value of a table; the caller checks the length.
inline std::uint16_t table_u16(std::string_view t, std::size_t at) {
  return std::uint16_t((std::uint8_t(t[at]) << 8) | std::uint8_t(t[at + 1]));
}
// The family after the style-word rule ("Noto Sans Bold" -> "Noto Sans").
std::string family_without_style_words(std::string_view family);

}  // namespace setmark
