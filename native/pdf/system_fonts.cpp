/*
 * Finds the installed faces that books may use and builds a catalogue of them, with extra family
 * names pointing at substitutes for families that are not installed. A FontScanner answers the
 * questions about the machine; scan_system_fonts turns the answers into names to keep, loads those
 * faces and then adds the aliases. The cached variant records the answers of a real scan and later
 * replays them through the same code. Throughout, catalog.entries[i] and fonts[i] must describe
 * the same face. Two process-wide stores, each behind its own lock, hold fallback answers and face
 * descriptions.
 */
#include "pdf/system_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <fstream>
#include <tuple>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "pdf/markup.h"
#include "tools/font_catalog_cache.hpp"
#include "tools/system_fonts.hpp"

namespace proselane::pdf {

// These are lower-case fragments looked for anywhere in a lower-cased family name, so "times" also
// keeps "Times New Roman". An entry with a capital letter would match nothing.
const std::vector<std::string_view> BOOK_FONT_FAMILY_NAMES = {
    "georgia", "garamond", "times new roman", "times", "palatino", "baskerville", "charter",
    "iowan old style", "new york", "hoefler text", "cochin", "helvetica", "helvetica neue", "avenir",
    "futura", "gill sans", "optima", "verdana", "courier", "menlo", "monaco"};

// The faces of the same design, where there is one in Debian; else the nearest book face
// of the kind.
const std::vector<BookFace> BOOK_FACES = {
    {"Georgia", "TeX Gyre Schola", "fonts-texgyre"},  // a Scotch roman like Georgia
    {"Times New Roman", "TeX Gyre Termes", "fonts-texgyre"},
    {"Times", "TeX Gyre Termes", "fonts-texgyre"},
    {"Palatino", "TeX Gyre Pagella", "fonts-texgyre"},
    {"Baskerville", "Baskervald ADF Std", "fonts-adf-baskervald"},
    {"Charter", "Charis SIL", "fonts-sil-charis"},
    {"Iowan Old Style", "TeX Gyre Pagella", "fonts-texgyre"},  // its chain's next face
    {"Garamond", "EB Garamond", "fonts-ebgaramond"},
    {"Hoefler Text", "EB Garamond", "fonts-ebgaramond"},
    {"Cochin", "EB Garamond", "fonts-ebgaramond"},
    {"Helvetica Neue", "TeX Gyre Heros", "fonts-texgyre"},
    {"Helvetica", "TeX Gyre Heros", "fonts-texgyre"},
    {"Arial", "TeX Gyre Heros", "fonts-texgyre"},
    {"Avenir", "TeX Gyre Adventor", "fonts-texgyre"},  // geometric sans
    {"Futura", "TeX Gyre Adventor", "fonts-texgyre"},
    {"Gill Sans", "Gillius ADF", "fonts-adf-gillius"},
    {"Optima", "Gillius ADF", "fonts-adf-gillius"},  // humanist sans
    {"Verdana", "DejaVu Sans", "fonts-dejavu"},      // Vera's design, made for the screen as Verdana
    {"Courier New", "TeX Gyre Cursor", "fonts-texgyre"},
    {"Menlo", "DejaVu Sans Mono", "fonts-dejavu"},  // Menlo is drawn from Vera Sans Mono
    {"Monaco", "DejaVu Sans Mono", "fonts-dejavu"},
};

namespace {

// The generic families, set in fontconfig's choice for them.
const std::vector<std::string_view> kGenericFamilies = {"serif", "sans-serif", "monospace"};

// The engine's own default families (text, emoji fallback, math, raw text).
const std::vector<std::string> kEngineFamilies = {"libertinus serif", "noto color emoji", "new computer modern math",
                                                  "latin modern math", "dejavu sans mono"};

// Each kind of fontconfig object has its own destroy function; with these deleters the early
// returns below release what they hold.
struct FcPatternDel { void operator()(FcPattern* p) const { FcPatternDestroy(p); } };
struct FcObjectSetDel { void operator()(FcObjectSet* o) const { FcObjectSetDestroy(o); } };
struct FcFontSetDel { void operator()(FcFontSet* s) const { FcFontSetDestroy(s); } };
struct FcConfigDel { void operator()(FcConfig* c) const { FcConfigDestroy(c); } };
using PatternPtr = std::unique_ptr<FcPattern, FcPatternDel>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, FcObjectSetDel>;
using FontSetPtr = std::unique_ptr<FcFontSet, FcFontSetDel>;
using ConfigPtr = std::unique_ptr<FcConfig, FcConfigDel>;

// A property that is absent, or not stored as a single number, leaves the default of FaceVariant
// in place.
FaceVariant variant_of(FcPattern* p) {
  FaceVariant v;
  int slant = 0, weight = FC_WEIGHT_REGULAR, width = FC_WIDTH_NORMAL;
  // Fontconfig numbers oblique above italic, so oblique has to be tested first.
  if (FcPatternGetInteger(p, FC_SLANT, 0, &slant) == FcResultMatch)
    v.style = slant >= FC_SLANT_OBLIQUE ? FontStyle::Oblique : slant >= FC_SLANT_ITALIC ? FontStyle::Italic : FontStyle::Normal;
  // Fontconfig has its own weight scale, on which bold is 200; the conversion gives the OpenType
  // value, here 700.
  if (FcPatternGetInteger(p, FC_WEIGHT, 0, &weight) == FcResultMatch)
    v.weight = std::uint16_t(FcWeightToOpenType(weight));
  // Fontconfig gives width in percent and stretch is kept in thousandths: normal 100 becomes 1000,
  // condensed 75 becomes 750.
  if (FcPatternGetInteger(p, FC_WIDTH, 0, &width) == FcResultMatch) v.stretch = std::uint16_t(width * 10);
  return v;
}

ScannedFace scanned_face(FcPattern* p) {
  ScannedFace f;
  // The strings belong to the pattern, so they are copied; the returned face can outlive the font
  // set it came from.
  FcChar8* s = nullptr;
  for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &s) == FcResultMatch; ++k)
    f.families.emplace_back(reinterpret_cast<const char*>(s));
  if (FcPatternGetString(p, FC_FILE, 0, &s) == FcResultMatch) f.path = reinterpret_cast<const char*>(s);
  FcPatternGetInteger(p, FC_INDEX, 0, &f.index);
  f.variant = variant_of(p);
  return f;
}

// The first bytes of a file (fewer when it is shorter); nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> read_head(const std::string& path, std::size_t n) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> data(n);
  in.read(reinterpret_cast<char*>(data.data()), std::streamsize(n));
  // Reaching the end early is not an error here: it sets other stream flags than bad, and the
  // buffer is then cut to the bytes read.
  if (in.bad()) return std::nullopt;
  data.resize(std::size_t(in.gcount()));
  return data;
}

}  // namespace

// A collection starts with "ttcf" and holds its face count in bytes 8 to 11, high byte first: 00
// 00 00 04 means 4. Any other data, including data shorter than 12 bytes, counts as one face.
std::uint32_t font_face_count(const std::vector<std::uint8_t>& d) {
  if (d.size() >= 12 && d[0] == 't' && d[1] == 't' && d[2] == 'c' && d[3] == 'f')
    return (std::uint32_t(d[8]) << 24) | (std::uint32_t(d[9]) << 16) | (std::uint32_t(d[10]) << 8) | d[11];
  return 1;
}

namespace {

class FontconfigScanner final : public FontScanner {
 public:
  // Loads a configuration of its own, owned by config_. If loading fails the pointer is null, and
  // the methods check for that and give empty answers.
  FontconfigScanner() : config_(FcInitLoadConfigAndFonts()) {}

  std::vector<ScannedFace> installed_faces() override {
    std::vector<ScannedFace> out;
    if (!config_) return out;
    // An empty pattern matches every installed font. The object set lists the properties to
    // return, so whatever scanned_face and variant_of read must be named in it.
    PatternPtr pattern(FcPatternCreate());
    ObjectSetPtr os(FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_SLANT, FC_WEIGHT, FC_WIDTH, nullptr));
    if (!pattern || !os) return out;
    FontSetPtr set(FcFontList(config_.get(), pattern.get(), os.get()));
    if (!set) return out;
    for (int i = 0; i < set->nfont; ++i) out.push_back(scanned_face(set->fonts[i]));
    return out;
  }

  std::optional<std::string> matched_family(std::string_view name) override {
    if (!config_) return std::nullopt;
    std::string n(name);
    PatternPtr p(FcNameParse(reinterpret_cast<const FcChar8*>(n.c_str())));
    if (!p) return std::nullopt;
    // Matching expects the configuration's rules first and the defaults second; without them the
    // user's own substitutions would not count.
    FcConfigSubstitute(config_.get(), p.get(), FcMatchPattern);
    FcDefaultSubstitute(p.get());
    FcResult result;
    // Fontconfig returns the closest font it has, so the family can differ from the one asked for.
    // It is lower-cased to compare with catalogue keys.
    PatternPtr m(FcFontMatch(config_.get(), p.get(), &result));
    FcChar8* fam = nullptr;
    if (m && FcPatternGetString(m.get(), FC_FAMILY, 0, &fam) == FcResultMatch)
      return to_lower(reinterpret_cast<const char*>(fam));
    return std::nullopt;
  }

  std::vector<std::filesystem::path> sources() override {
    return config_ ? setmark::fontconfig_sources(config_.get()) : std::vector<std::filesystem::path>{};
  }

  // Covers the characters greedily: fonts are walked in order of preference, and a family is taken
  // only if it supplies a character still missing. If the first font has A and B, the second only
  // A and the third C, the first and third families are chosen. Characters that no font has are
  // silently left uncovered.
  std::vector<ScannedFace> faces_covering(const std::vector<char32_t>& chars) override {
    std::vector<ScannedFace> out;
    if (!config_ || chars.empty()) return out;
    std::unique_ptr<FcCharSet, decltype(&FcCharSetDestroy)> wanted(FcCharSetCreate(), FcCharSetDestroy);
    for (char32_t c : chars) FcCharSetAddChar(wanted.get(), FcChar32(c));
    PatternPtr p(FcPatternCreate());
    if (!p || !wanted) return out;
    FcPatternAddCharSet(p.get(), FC_CHARSET, wanted.get());
    FcConfigSubstitute(config_.get(), p.get(), FcMatchPattern);
    FcDefaultSubstitute(p.get());
    FcResult result;
    // FcFalse asks for the untrimmed list, as the loop below does its own selection. The patterns
    // belong to the set, and the pointers read from them are borrowed.
    FontSetPtr sorted(FcFontSort(config_.get(), p.get(), FcFalse, nullptr, &result));
    if (!sorted) return out;
    std::vector<char32_t> left = chars;
    std::vector<std::string> families;
    for (int i = 0; i < sorted->nfont && !left.empty(); ++i) {
      FcPattern* face = sorted->fonts[i];
      FcCharSet* has = nullptr;
      FcChar8* family = nullptr;
      FcChar8* file = nullptr;
      if (FcPatternGetCharSet(face, FC_CHARSET, 0, &has) != FcResultMatch ||
          FcPatternGetString(face, FC_FAMILY, 0, &family) != FcResultMatch ||
          FcPatternGetString(face, FC_FILE, 0, &file) != FcResultMatch)
        continue;
      // The characters this face has are moved out of the waiting list; if none are, the face adds
      // nothing and is passed over.
      auto end = std::remove_if(left.begin(), left.end(), [&](char32_t c) { return FcCharSetHasChar(has, FcChar32(c)); });
      if (end == left.end()) continue;
      left.erase(end, left.end());
      std::string name(reinterpret_cast<const char*>(family));
      // Another face of a family already chosen may supply more characters, so the name is added
      // only once.
      if (std::find(families.begin(), families.end(), name) == families.end()) families.push_back(std::move(name));
    }
    // Every face of each family, so that bold and italic text finds its own.
    for (const std::string& family : families) {
      PatternPtr q(FcPatternCreate());
      ObjectSetPtr os(FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_SLANT, FC_WEIGHT, FC_WIDTH, nullptr));
      if (!q || !os) continue;
      FcPatternAddString(q.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
      FontSetPtr set(FcFontList(config_.get(), q.get(), os.get()));
      if (!set) continue;
      std::vector<ScannedFace> faces;
      for (int i = 0; i < set->nfont; ++i) {
        ScannedFace f = scanned_face(set->fonts[i]);
        // Fontconfig also matches a family's secondary names, so only faces whose first name is
        // this family are kept. This also guarantees that fallback_faces finds a first family to
        // read.
        if (!f.path.empty() && !f.families.empty() && f.families.front() == family) faces.push_back(std::move(f));
      }
      // Fontconfig promises no order for the listing; sorting by file and index keeps the result
      // stable between runs.
      std::sort(faces.begin(), faces.end(), [](const ScannedFace& a, const ScannedFace& b) {
        return std::tie(a.path, a.index) < std::tie(b.path, b.index);
      });
      out.insert(out.end(), faces.begin(), faces.end());
    }
    return out;
  }

 private:
  ConfigPtr config_;
};

}  // namespace

std::unique_ptr<FontScanner> fontconfig_scanner() { return std::make_unique<FontconfigScanner>(); }

// Answers are kept for the life of the process, empty ones too. The key is the exact sequence of
// characters, so the same characters in another order are looked up anew.
std::vector<Font> fallback_faces(const std::vector<char32_t>& chars) {
  struct Finder {
    std::mutex lock;
    std::unique_ptr<FontScanner> scanner;
    std::map<std::vector<char32_t>, std::vector<Font>> answers;
  };
  // Never deleted, so it remains usable while other static objects are being destroyed.
  static auto* finder = new Finder();
  // Held during the search as well, so only one thread at a time uses the scanner.
  std::lock_guard guard(finder->lock);
  auto it = finder->answers.find(chars);
  if (it != finder->answers.end()) return it->second;
  // The scanner is created on the first unanswered request and then reused, since loading the
  // fontconfig configuration is slow.
  if (!finder->scanner) finder->scanner = fontconfig_scanner();
  std::vector<Font> fonts;
  for (const ScannedFace& f : finder->scanner->faces_covering(chars)) {
    auto rec = std::make_shared<FontRecord>();
    rec->path = f.path;
    rec->index = std::uint32_t(f.index);
    rec->entry = FaceEntry{f.families.front(), f.variant};
    fonts.push_back(std::move(rec));
  }
  return finder->answers[chars] = fonts;
}

// The names in extra must be lower case and match a whole family name, while the built-in
// fragments match any part of it.
SystemFonts load_book_faces(const std::vector<ScannedFace>& faces, const std::vector<std::string>& extra) {
  // Entries fontconfig knows, by file and face index, for the other faces of a collection.
  std::map<std::pair<std::string, int>, const ScannedFace*> by_file;
  // The map points into faces, which must stay unchanged while it is in use. For a repeated file
  // and index the first entry wins.
  for (const auto& f : faces) by_file.emplace(std::pair{f.path, f.index}, &f);

  SystemFonts out;
  for (const auto& f : faces) {
    if (f.families.empty()) continue;
    std::string family = to_lower(f.families.front());
    bool keep = false;
    for (auto frag : BOOK_FONT_FAMILY_NAMES)
      if (family.find(frag) != std::string::npos) keep = true;
    for (const auto& e : extra)
      if (family == e) keep = true;
    if (!keep || f.path.empty()) continue;
    // Twelve bytes are just enough for font_face_count to read a collection's header. A file that
    // cannot be read is skipped.
    auto head = read_head(f.path, 12);
    if (!head) continue;
    std::uint32_t count = font_face_count(*head);
    // One wanted face brings in its whole collection, including faces whose own family name would
    // not have been kept.
    for (std::uint32_t i = 0; i < count; ++i) {
      auto it = by_file.find({f.path, int(i)});
      // A face the scanner cannot describe cannot be loaded.
      if (it == by_file.end() || it->second->families.empty()) continue;
      FaceEntry entry{it->second->families.front(), it->second->variant};
      // The catalogue entry and the font record are added as a pair, which keeps their indexes
      // equal.
      font_catalog_push(out.catalog, entry);
      auto rec = std::make_shared<FontRecord>();
      rec->path = f.path;
      rec->index = i;
      rec->entry = std::move(entry);
      out.fonts.push_back(std::move(rec));
    }
  }
  return out;
}

// Tries four targets in turn: the chosen design face, a family containing the whole name, a family
// containing its first word, and fontconfig's own match. An alias with none of these is left out.
void add_family_aliases(SystemFonts& fonts, const std::vector<FamilyAlias>& aliases) {
  // Aliases added earlier can be targets for later ones, so the order matters: "Helvetica" may
  // settle on a "Helvetica Neue" that is itself an alias.
  for (const auto& a : aliases) {
    std::string name = to_lower(a.name);
    // An installed family is never replaced, and a second alias of the same name does nothing.
    if (fonts.catalog.families.contains(name)) continue;
    // "gill sans" gives "gill". A name without a space gives itself, and the first-word search is
    // then skipped as it would repeat the one before.
    std::string first_word = name.substr(0, name.find(' '));
    std::string target;
    if (!a.face.empty() && fonts.catalog.families.contains(a.face)) target = a.face;
    // The alphabetically smallest match wins, so the choice does not depend on the order in which
    // the map is walked.
    if (target.empty())
      for (const auto& [family, entries] : fonts.catalog.families)
        if (family.find(name) != std::string::npos && (target.empty() || family < target)) target = family;
    if (target.empty() && first_word != name)
      for (const auto& [family, entries] : fonts.catalog.families)
        if (family.find(first_word) != std::string::npos && (target.empty() || family < target)) target = family;
    if (target.empty() && fonts.catalog.families.contains(a.substitute)) target = a.substitute;
    if (target.empty()) continue;
    // Copied because the loop adds to the same catalogue while walking the list.
    std::vector<std::size_t> entries = fonts.catalog.families.at(target);
    for (std::size_t i : entries) {
      FaceEntry e = fonts.catalog.entries[i];
      e.family = a.name;
      font_catalog_push(fonts.catalog, std::move(e));
      // The alias shares the font record, whose entry still carries the real family name;
      // stand_in_face relies on that difference.
      fonts.fonts.push_back(fonts.fonts[i]);
    }
  }
}

// The matches are asked for before the faces are loaded, because the answers decide which families
// are kept. The aliases come last, since they can only point at faces already in the catalogue.
SystemFonts scan_system_fonts(FontScanner& scanner) {
  std::vector<FamilyAlias> aliases;
  std::vector<std::string> extra;
  for (const BookFace& b : BOOK_FACES) {
    std::string substitute = scanner.matched_family(b.family).value_or("");
    aliases.push_back({std::string(b.family), substitute, to_lower(b.face)});
    // Both the design face and fontconfig's match are kept, so that either is there when the alias
    // looks for a target.
    extra.push_back(to_lower(b.face));
    if (!substitute.empty()) extra.push_back(substitute);
  }
  for (auto name : kGenericFamilies)
    if (auto f = scanner.matched_family(name)) {
      // A generic name has no design face, so its alias carries only fontconfig's match.
      aliases.push_back({std::string(name), *f});
      extra.push_back(*f);
    }
  // The engine's default text family falls back to the machine's serif.
  if (auto serif = scanner.matched_family("serif")) aliases.push_back({"Libertinus Serif", *serif});
  // These names are already lower case, as load_book_faces requires of its extra names.
  extra.insert(extra.end(), kEngineFamilies.begin(), kEngineFamilies.end());
  SystemFonts fonts = load_book_faces(scanner.installed_faces(), extra);
  add_family_aliases(fonts, aliases);
  return fonts;
}

namespace {

// What a scan asked its scanner and what it was told, and the engine's entry of each face.
struct ScanRecord {
  std::vector<ScannedFace> faces;
  std::map<std::string, std::optional<std::string>, std::less<>> matches;
  std::map<std::pair<std::string, std::uint32_t>, std::optional<setmark::FaceEntry>> described;
};

// Answers as the wrapped scanner does and keeps the answers.
class RecordingScanner final : public FontScanner {
 public:
  // Holds references only: the wrapped scanner and the record must outlive it.
  RecordingScanner(FontScanner& inner, ScanRecord& record) : inner_(inner), record_(record) {}
  // This and matched_family are the two questions scan_system_fonts asks, so recording them is
  // enough to replay a scan.
  std::vector<ScannedFace> installed_faces() override { return record_.faces = inner_.installed_faces(); }
  std::optional<std::string> matched_family(std::string_view name) override {
    return record_.matches[std::string(name)] = inner_.matched_family(name);
  }

 private:
  FontScanner& inner_;
  ScanRecord& record_;
};

// Answers from a record; a name it was never asked matches nothing.
class ReplayScanner final : public FontScanner {
 public:
  explicit ReplayScanner(const ScanRecord& record) : record_(record) {}
  std::vector<ScannedFace> installed_faces() override { return record_.faces; }
  std::optional<std::string> matched_family(std::string_view name) override {
    // The map's transparent comparison allows a lookup by string_view without building a string.
    auto it = record_.matches.find(name);
    return it == record_.matches.end() ? std::nullopt : it->second;
  }

 private:
  const ScanRecord& record_;
};

// The cache is read and written under the same kind, so both calls use this constant.
constexpr std::string_view kBookFontsKind = "book fonts";

// Each list is written as its count followed by its items. The fields carry no names, so their
// order and widths must match record_of exactly.
std::string record_payload(const ScanRecord& r) {
  setmark::CacheWriter w;
  w.u32(std::uint32_t(r.faces.size()));
  for (const ScannedFace& f : r.faces) {
    w.u32(std::uint32_t(f.families.size()));
    for (const std::string& family : f.families) w.str(family);
    w.str(f.path);
    w.u32(std::uint32_t(f.index));
    w.u8(std::uint8_t(f.variant.style));
    w.u32(f.variant.weight);
    w.u32(f.variant.stretch);
  }
  w.u32(std::uint32_t(r.matches.size()));
  for (const auto& [name, family] : r.matches) {
    w.str(name);
    w.opt_str(family);
  }
  w.u32(std::uint32_t(r.described.size()));
  for (const auto& [place, entry] : r.described) {
    w.str(place.first);
    w.u32(place.second);
    // The flag also records a face for which the describer gave no entry, so that this answer is
    // remembered too.
    w.u8(entry ? 1 : 0);
    if (entry) setmark::write_face_entry(w, *entry);
  }
  return std::move(w.bytes());
}

std::optional<ScanRecord> record_of(std::string_view payload) {
  setmark::CacheReader r(payload);
  ScanRecord out;
  const std::size_t faces = r.count(22);
  // Reading stops at the first failed read, so a damaged count does not drive the loop on.
  for (std::size_t i = 0; i < faces && r.ok(); ++i) {
    ScannedFace f;
    const std::size_t families = r.count(4);
    for (std::size_t k = 0; k < families && r.ok(); ++k) f.families.push_back(r.str());
    f.path = r.str();
    f.index = int(r.u32());
    const std::uint8_t style = r.u8();
    // A byte outside the three styles becomes Normal instead of an enum value that does not exist.
    f.variant.style = style <= 2 ? FontStyle(style) : FontStyle::Normal;
    f.variant.weight = std::uint16_t(r.u32());
    f.variant.stretch = std::uint16_t(r.u32());
    out.faces.push_back(std::move(f));
  }
  const std::size_t matches = r.count(5);
  for (std::size_t i = 0; i < matches && r.ok(); ++i) {
    std::string name = r.str();
    out.matches[std::move(name)] = r.opt_str();
  }
  const std::size_t described = r.count(9);
  for (std::size_t i = 0; i < described && r.ok(); ++i) {
    std::string path = r.str();
    const std::uint32_t index = r.u32();
    std::optional<setmark::FaceEntry> entry;
    if (r.u8() != 0) entry = setmark::read_face_entry(r);
    out.described[{std::move(path), index}] = std::move(entry);
  }
  // A failed read or bytes left over reject the whole record, and the caller then scans the
  // machine again.
  if (!r.ok() || !r.at_end()) return std::nullopt;
  return out;
}

struct DescribedFaces {
  std::mutex lock;
  std::map<std::pair<std::string, std::uint32_t>, std::optional<setmark::FaceEntry>> faces;
};
DescribedFaces& described_faces() {
  static auto* d = new DescribedFaces();
  return *d;
}

// Replaces older descriptions of the same file and index, and leaves the others in place.
void remember_described(const ScanRecord& record) {
  DescribedFaces& d = described_faces();
  std::lock_guard guard(d.lock);
  for (const auto& [place, entry] : record.described) d.faces.insert_or_assign(place, entry);
}

}  // namespace

// The outer optional tells whether the face was ever described; the inner one is empty when it was
// described without yielding an entry. The answer is copied while the lock is held.
std::optional<std::optional<setmark::FaceEntry>> described_face(const std::string& path, std::uint32_t index) {
  DescribedFaces& d = described_faces();
  std::lock_guard guard(d.lock);
  auto it = d.faces.find({path, index});
  if (it == d.faces.end()) return std::nullopt;
  return it->second;
}

// On a hit the recorded answers are replayed and the factory is never called, so no scanner is
// built. On a miss the real scan runs, its faces are described and the record is written. hit may
// be null.
SystemFonts scan_system_fonts_cached(const std::filesystem::path& cache,
                                     const std::function<std::unique_ptr<FontScanner>()>& scanner, bool* hit) {
  if (auto payload = setmark::stamped_cache_read(cache, kBookFontsKind))
    if (auto record = record_of(*payload)) {
      if (hit) *hit = true;
      remember_described(*record);
      ReplayScanner replay(*record);
      return scan_system_fonts(replay);
    }
  if (hit) *hit = false;
  std::unique_ptr<FontScanner> real = scanner();
  ScanRecord record;
  RecordingScanner recording(*real, record);
  SystemFonts fonts = scan_system_fonts(recording);
  // The engine's entry of every face the books may use, read now for the next start.
  setmark::FaceDescriber describer;
  // Aliases share file and index with the face they point at, so the check keeps a face from being
  // described twice.
  for (const Font& font : fonts.fonts)
    if (font && !font->path.empty() && !record.described.contains({font->path, font->index}))
      record.described[{font->path, font->index}] = describer.describe(font->path, font->index);
  remember_described(record);
  std::vector<std::filesystem::path> sources = real->sources();
  // A set, because the faces of a collection all name the same file.
  std::set<std::string> files;
  for (const ScannedFace& f : record.faces)
    if (!f.path.empty()) files.insert(f.path);
  // The list handed to the cache holds the scanner's own sources, then the directory of each font
  // file, then the files themselves. It covers every scanned face, not only those kept for books.
  for (const std::string& f : files) sources.push_back(std::filesystem::path(f).parent_path());
  for (const std::string& f : files) sources.emplace_back(f);
  setmark::stamped_cache_write(cache, kBookFontsKind, sources, record_payload(record));
  return fonts;
}

// Goes through the cache with the fontconfig scanner; the overload that takes a scanner asks it
// directly.
SystemFonts scan_system_fonts() {
  return scan_system_fonts_cached(setmark::font_cache_path("PROSELANE_FONT_CACHE", "proselane/book-fonts"),
                                  fontconfig_scanner);
}

// Tells which family really stands behind a name: if "georgia" is an alias of TeX Gyre Schola,
// that name is returned. A family that is present under its own name gives nothing, as does an
// unknown one. The key must be lower case, and only the first face listed under it is examined.
std::optional<std::string> stand_in_face(const FontCatalog& catalog, const std::vector<Font>& fonts,
                                         std::string_view family_key) {
  auto it = catalog.families.find(std::string(family_key));
  if (it == catalog.families.end() || it->second.empty() || it->second.front() >= fonts.size()) return std::nullopt;
  const Font& font = fonts[it->second.front()];
  if (!font || to_lower(font->entry.family) == family_key) return std::nullopt;
  return font->entry.family;
}

void font_catalog_push(FontCatalog& catalog, FaceEntry entry) {
  // The index is taken before the entry is appended: with 5 entries stored, 5 is noted and the new
  // one lands at entries[5]. Swapping the two lines would shift every index by one and read a name
  // already moved away.
  catalog.families[to_lower(entry.family)].push_back(catalog.entries.size());
  catalog.entries.push_back(std::move(entry));
}

std::string load_error_message(const FileLoadError& e) {
  switch (e.kind) {
    case FileLoadError::Kind::NotFound: return "file not found (searched at " + e.detail + ")";
    case FileLoadError::Kind::AccessDenied: return "failed to load file (access denied)";
    case FileLoadError::Kind::IsDirectory: return "failed to load file (is a directory)";
    case FileLoadError::Kind::NotSource: return "not a setmark source file";
    case FileLoadError::Kind::InvalidUtf8: return "file is not valid utf-8";
    case FileLoadError::Kind::Package: return e.detail;
    case FileLoadError::Kind::Other: return e.detail.empty() ? "failed to load file" : "failed to load file (" + e.detail + ")";
  }
  // Reached only for a kind outside the listed ones, as each case above returns.
  return "failed to load file";
}

}  // namespace proselane::pdf
