// The machine's book fonts, scanned once per process through fontconfig.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundations/font.hpp"
#include "pdf/compile_environment.h"

namespace proselane::pdf {

// Lower-case fragments of the family names a book face is kept by.
extern const std::vector<std::string_view> BOOK_FONT_FAMILY_NAMES;

// A family the styles name and the installed face of the same design that sets it on a
// machine without it.
struct BookFace {
  std::string_view family;
  std::string_view face;
  std::string_view package;  // the Debian package that installs the face
};
// Every family of the font catalogue (and the other names of its fallback chains).
extern const std::vector<BookFace> BOOK_FACES;

// One installed face as the scanner lists it.
struct ScannedFace {
  std::vector<std::string> families;  // in the scanner's order
  std::string path;                   // empty when the face is not a file
  int index = 0;
  FaceVariant variant;
};

struct SystemFonts {
  FontCatalog catalog;
  std::vector<Font> fonts;
};

// The machine's installed faces and fontconfig's choice of family for a name, both answered
// by one fontconfig configuration (loaded once, when the scanner is made).
class FontScanner {
 public:
  virtual ~FontScanner() = default;
  virtual std::vector<ScannedFace> installed_faces() = 0;
  // Lower-cased.
  virtual std::optional<std::string> matched_family(std::string_view name) = 0;
  // The paths whose change changes these answers (configuration, font folders); none known: empty.
  virtual std::vector<std::filesystem::path> sources() { return {}; }
  // Installed faces that have some of `chars`: for each character the first face of
  // fontconfig's sort for them all that has it, then the other faces of that face's family.
  virtual std::vector<ScannedFace> faces_covering(const std::vector<char32_t>& chars) {
    (void)chars;
    return {};
  }
};
std::unique_ptr<FontScanner> fontconfig_scanner();

// The faces of the machine for characters no book face has (`FontScanner::faces_covering`), from
// one fontconfig scanner made when first needed and kept; the same characters get the same faces.
std::vector<Font> fallback_faces(const std::vector<char32_t>& chars);

// Keeps the faces whose first family contains a fragment or is one of `extra_families`
// (exact, lower-cased) and appends every face of each file. Only a collection's header is
// read: a face's data is read when the compile uses it.
SystemFonts load_book_faces(const std::vector<ScannedFace>& faces, const std::vector<std::string>& extra_families);

// Makes each requested family name (lower-cased) find the faces of a kept family: the face
// of the same design, else the kept family that contains the name or its first word, else
// fontconfig's choice for it.
// Names that are kept families themselves stay as they are. The faces are shared; their
// catalog entries are added again under the requested name.
struct FamilyAlias {
  std::string name;         // as the markup asks for it
  std::string substitute;   // fontconfig's choice for it, lower-cased
  std::string face = {};    // the face of the same design, lower-cased: tried first
};
void add_family_aliases(SystemFonts& fonts, const std::vector<FamilyAlias>& aliases);

// The process-wide scan: the book families, their faces of BOOK_FACES (else fontconfig's
// choice on this machine), and the engine's default families.
SystemFonts scan_system_fonts(FontScanner& scanner);
// The same through a cache file that keeps the scanner's answers and the engine's entry of each
// face, used while the scanner's sources and every face's file stand as they were (a broken or
// foreign file is made again), so that a start neither loads fontconfig's configuration nor
// reads a font: `scanner` is made only when the cache does not serve. An empty `cache` keeps none.
SystemFonts scan_system_fonts_cached(const std::filesystem::path& cache,
                                     const std::function<std::unique_ptr<FontScanner>()>& scanner, bool* hit = nullptr);
// Through the cache file PROSELANE_FONT_CACHE names (empty: none), else "proselane/book-fonts-…"
// in the XDG cache folder (`setmark::font_cache_path`).
SystemFonts scan_system_fonts();
// The engine's entry of a face as the last cached scan read it: nothing when it read none for
// that face (an inner nothing when the face gave no entry).
std::optional<std::optional<setmark::FaceEntry>> described_face(const std::string& path, std::uint32_t index);

// The installed face that sets `family` (lower-cased key) when it is another family's: its
// family name as the face gives it; nothing when the family is installed itself or unknown.
std::optional<std::string> stand_in_face(const FontCatalog& catalog, const std::vector<Font>& fonts,
                                         std::string_view family_key);

// Number of faces in a font file: the collection header's count, else 1. The first 12 bytes
// of the file are enough.
std::uint32_t font_face_count(const std::vector<std::uint8_t>& data);

}  // namespace proselane::pdf
