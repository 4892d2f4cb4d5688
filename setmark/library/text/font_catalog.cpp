/*
 * Keeps a catalogue of font faces, picks the closest face for a requested variant or an uncovered
 * character, and loads the fonts behind catalogue positions. Faces live in one list, and a map
 * from lower-cased family name to positions in that list serves family lookups, so a position
 * identifies a face throughout. Selection returns such a position, and FontSlots turns a position
 * into a font, reading its file on first use where the slot is file-backed. Changes made here to
 * the catalogue drop its cached hash, which is computed again on demand.
 */
#include "library/text/font_catalog.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <unordered_map>

#include "utils/fatal.hpp"
#include "utils/hash.hpp"
#include "utils/utf8.hpp"

namespace setmark {

namespace {

// Compared field by field in declaration order, so reordering the members changes which face wins:
// any style mismatch outweighs stretch, and stretch outweighs weight.
struct Distance {
  int style;
  double stretch;
  int weight;
  friend auto operator<=>(const Distance&, const Distance&) = default;
};

// Style costs 0 for an exact match, 1 when both are slanted in different ways, and 2 when just one
// is Normal. Stretch is held in thousandths, so 750 against 1000 gives 0.25.
Distance variant_distance(const FaceVariant& face, const FaceVariant& want) {
  int style = face.style == want.style                                            ? 0
              : (face.style != FontStyle::Normal && want.style != FontStyle::Normal) ? 1
                                                                                   : 2;
  double stretch = std::abs(double(face.stretch) / 1000.0 - double(want.stretch) / 1000.0);
  // The difference goes through 16 bits and back to a signed value before abs: 400 against 700
  // wraps to 65236, reads as -300 and gives 300.
  int weight = std::abs(int(std::int16_t(std::uint16_t(face.weight - want.weight))));
  return {style, stretch, weight};
}

// The words of a family name: UAX #29 segments with a letter or digit.
std::vector<std::string> split_family_words(icu::BreakIterator& it, std::string_view family) {
  std::vector<std::string> words;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(family.data(), std::int32_t(family.size())));
  it.setText(u);
  for (std::int32_t a = it.first(), b = it.next(); b != icu::BreakIterator::DONE; a = b, b = it.next()) {
    icu::UnicodeString seg(u, a, b - a);
    bool alnum = false;
    for (std::int32_t i = 0; i < seg.length() && !alnum;) {
      UChar32 c = seg.char32At(i);
      alnum = u_isUAlphabetic(c) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
      // Steps by one or two UTF-16 units, so a surrogate pair is tested as one character.
      i += U16_LENGTH(c);
    }
    if (!alnum) continue;
    std::string s;
    seg.toUTF8String(s);
    words.push_back(std::move(s));
  }
  return words;
}

// The same, kept per thread by family name: a fallback compares every covering face's
// family, and making a word iterator costs far more than the split.
const std::vector<std::string>& family_words(const std::string& family) {
  struct Words {
    std::unique_ptr<icu::BreakIterator> iterator;
    std::unordered_map<std::string, std::vector<std::string>> by_family;
  };
  thread_local Words kept;
  auto it = kept.by_family.find(family);
  if (it != kept.by_family.end()) return it->second;
  // Returned when no iterator could be made. It is not stored under the family, so the next call
  // tries again.
  static const std::vector<std::string> none;
  if (!kept.iterator) {
    UErrorCode err = U_ZERO_ERROR;
    kept.iterator.reset(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), err));
    if (U_FAILURE(err)) kept.iterator.reset();
    if (!kept.iterator) return none;
  }
  // References to unordered_map elements survive rehashing, so a caller may hold one family's
  // words while asking for another's, as the fallback search does.
  return kept.by_family.emplace(family, split_family_words(*kept.iterator, family)).first->second;
}

// Counts up to the first mismatch: {"Alpha", "Sans", "Mono"} and {"Alpha", "Serif", "Mono"} share
// 1, not 2.
std::size_t shared_leading_words(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

const FaceEntry& entry_at(const FontCatalog& catalog, std::size_t pos) {
  if (pos >= catalog.infos.size()) fatal("font catalogue position out of range");
  return catalog.infos[pos];
}

}  // namespace

// Lower-cases with the root locale, so keys don't vary with the user's language. Lookups taking a
// family_key use it as given, so callers must pass a name already folded this way.
std::string font_family_key(std::string_view family) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(family.data(), std::int32_t(family.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

void font_catalog_push(FontCatalog& catalog, FaceEntry entry) {
  catalog.hash.reset();
  std::size_t pos = catalog.infos.size();
  // The key must be built before the entry is moved from on the next line.
  catalog.families[font_family_key(entry.family)].push_back(pos);
  catalog.infos.push_back(std::move(entry));
}

bool font_catalog_has_family(const FontCatalog& catalog, std::string_view family_key) {
  auto it = catalog.families.find(family_key);
  return it != catalog.families.end() && !it->second.empty();
}

// A max of zero or less means the face states no optical range, and it then fits every size. With
// a range of 8 to 12, size 14 gives 2, size 6 gives 2 and size 10 gives 0.
double optical_size_distance(const OpticalSizes& sizes, double size_pt) {
  if (sizes.max <= 0) return 0;
  if (size_pt < sizes.min) return sizes.min - size_pt;
  if (size_pt > sizes.max) return size_pt - sizes.max;
  return 0;
}

// Optical size only breaks ties between faces whose style, stretch and weight distances are equal.
std::optional<std::size_t> font_catalog_select(const FontCatalog& catalog, std::string_view family_key,
                                               const FaceVariant& variant, std::optional<double> size_pt) {
  auto it = catalog.families.find(family_key);
  if (it == catalog.families.end()) return std::nullopt;
  std::optional<std::size_t> best;
  std::pair<Distance, double> best_d{};
  for (std::size_t pos : it->second) {
    const FaceEntry& e = entry_at(catalog, pos);
    std::pair<Distance, double> d{variant_distance(e.variant, variant),
                                  size_pt ? optical_size_distance(e.optical, *size_pt) : 0.0};
    // Strict comparison keeps the earliest listed face on a tie, so the order of insertion
    // matters.
    if (!best || d < best_d) {
      best = pos;
      best_d = d;
    }
  }
  return best;
}

// Only the first non-whitespace character of the text is checked for coverage; blank or empty text
// gives no face. Positions in passed are skipped, so adding each rejected result to it yields the
// next best candidate.
std::optional<std::size_t> font_catalog_select_fallback(const FontCatalog& catalog, const FaceEntry* like,
                                                        const FaceVariant& variant, std::string_view text,
                                                        std::span<const std::size_t> passed) {
  std::optional<char32_t> first;
  for (std::size_t i = 0; i < text.size();) {
    auto d = utf8::decode(text, i);
    if (!u_hasBinaryProperty(UChar32(d.ch), UCHAR_WHITE_SPACE)) {
      first = d.ch;
      break;
    }
    i += d.len;
  }
  if (!first) return std::nullopt;

  // (monospace differs, serif differs, -shared words, family length), then the distance.
  using Key = std::tuple<bool, bool, long, std::size_t, Distance>;
  static const std::vector<std::string> no_words;
  const std::vector<std::string>& like_words = like ? family_words(like->family) : no_words;
  std::optional<std::size_t> best;
  Key best_key{};
  for (std::size_t pos = 0; pos < catalog.infos.size(); ++pos) {
    const FaceEntry& e = catalog.infos[pos];
    if (!coverage_contains(e.coverage, std::uint32_t(*first))) continue;
    if (std::find(passed.begin(), passed.end(), pos) != passed.end()) continue;
    // Without a face to resemble, the first four parts stay equal and the variant distance alone
    // decides.
    Key key{false, false, 0, 0, variant_distance(e.variant, variant)};
    if (like) {
      std::get<0>(key) = ((e.flags ^ like->flags) & kFaceMonospace) != 0;
      std::get<1>(key) = ((e.flags ^ like->flags) & kFaceSerif) != 0;
      // Negated so that more shared words sort first: -2 comes before -1. The cast to long comes
      // first because negating an unsigned count would wrap.
      std::get<2>(key) = -long(shared_leading_words(family_words(e.family), like_words));
      // With equal shared words, the shorter family name wins.
      std::get<3>(key) = e.family.size();
    }
    if (!best || key < best_key) {
      best = pos;
      best_key = key;
    }
  }
  return best;
}

// Makes an existing face reachable under another name without adding an entry. The range check
// precedes any change, and repeating an alias adds no second position.
void font_catalog_alias(FontCatalog& catalog, std::string_view family, std::size_t position) {
  if (position >= catalog.infos.size()) throw FatalError("font alias past the catalogue");
  catalog.hash.reset();
  std::vector<std::size_t>& faces = catalog.families[font_family_key(family)];
  if (std::find(faces.begin(), faces.end(), position) == faces.end()) faces.push_back(position);
}

u128 font_catalog_hash(const FontCatalog& catalog) {
  return cached_hash128(catalog.hash, 0x666f6e74636174ull, [&](Hasher128& h) {
    h.write_length_prefix(catalog.infos.size());
    for (const FaceEntry& face : catalog.infos) {
      h.write_str(face.family);
      h.write_u8(std::uint8_t(face.variant.style));
      h.write_u16(face.variant.weight);
      h.write_u16(face.variant.stretch);
      h.write_u32(face.flags);
      h.write_length_prefix(face.coverage.runs.size());
      for (std::uint32_t run : face.coverage.runs) h.write_u32(run);
      h.write_f64(face.optical.min);
      h.write_f64(face.optical.max);
    }
    // The family map is hashed as well because aliases leave no trace in the face list.
    h.write_length_prefix(catalog.families.size());
    for (const auto& [key, positions] : catalog.families) {
      h.write_str(key);
      h.write_length_prefix(positions.size());
      for (std::size_t p : positions) h.write_size(p);
    }
  });
}

// The file is read at most once, even with concurrent callers. A failed or empty read also counts
// as done, so later calls return nothing without retrying.
std::optional<Bytes> FontFile::bytes() const {
  std::call_once(read_, [&] {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path_, ec);
    if (ec || size == 0) return;
    std::ifstream stream(path_, std::ios::binary);
    if (!stream) return;
    std::string data(size, '\0');
    stream.read(data.data(), std::streamsize(size));
    // Trims the buffer to what was actually read, in case the file shrank after its size was
    // taken.
    data.resize(std::size_t(stream.gcount()));
    if (!data.empty()) bytes_ = Bytes(std::move(data));
  });
  return bytes_;
}

// Holds either a ready font with no file, or a file, face index and expected entry from which the
// font is loaded on demand.
struct FontSlots::Slot {
  std::optional<Font> font;
  std::shared_ptr<const FontFile> file;
  std::uint32_t index = 0;
  std::optional<FaceEntry> expected;
  std::once_flag loaded;
};

std::optional<Font> FontSlots::at(std::size_t position) const {
  if (position >= slots_.size()) return std::nullopt;
  Slot& slot = *slots_[position];
  if (slot.file) {
    std::call_once(slot.loaded, [&] {
      // The loaded face must match the entry recorded for it. If the file has since changed or
      // fails to load, the slot stays empty for good, since call_once won't run this again.
      if (auto bytes = slot.file->bytes())
        if (auto font = Font::load(*bytes, slot.index); font && font->info() == slot.expected) slot.font = std::move(font);
      slot.expected.reset();
    });
  }
  return slot.font;
}

void FontSlots::push(Font font) {
  auto slot = std::make_shared<Slot>();
  slot->font = std::move(font);
  slots_.push_back(std::move(slot));
}

// Nothing is opened here; the first call to at() for this position does the loading.
void FontSlots::push_file(std::shared_ptr<const FontFile> file, std::uint32_t index, FaceEntry expected) {
  auto slot = std::make_shared<Slot>();
  slot->file = std::move(file);
  slot->index = index;
  slot->expected = std::move(expected);
  slots_.push_back(std::move(slot));
}

// Each face that loads is pushed once to the catalogue and once to the slots, in the same order,
// so a catalogue position is also a valid slot position. Faces that fail to load are skipped in
// both.
std::shared_ptr<const FontSet> build_font_set(const std::vector<Bytes>& files) {
  auto set = std::make_shared<FontSet>();
  for (const Bytes& file : files) {
    std::uint32_t n = Font::face_count(file);
    for (std::uint32_t i = 0; i < n; ++i) {
      auto font = Font::load(file, i);
      if (!font) continue;
      font_catalog_push(set->catalog, font->info());
      // A face named by its typographic family stays reachable under its older family too.
      std::optional<std::string> legacy;
      font->with_face([&](FT_FaceRec_* face) { legacy = face_legacy_family(face); });
      if (legacy) font_catalog_alias(set->catalog, *legacy, set->catalog.infos.size() - 1);
      // Must come last, as it moves from the font that the steps above still read.
      set->fonts.push(std::move(*font));
    }
  }
  return set;
}

}  // namespace setmark
