// Shaping with HarfBuzz: font selection along the families, re-shaping of uncovered
// clusters with the next font, placeholder glyphs, spacing and CJK punctuation widths.
#include "layout/inline/shaping.hpp"

#include <hb-ot.h>
#include <hb.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>

#include "layout/inline/collect.hpp"
#include "layout/inline/finite.hpp"
#include "layout/inline/text_settings.hpp"
#include "library/foundations/regex.hpp"
#include "library/foundations/world_access.hpp"
#include "library/layout/length.hpp"
#include "library/text/font_catalog.hpp"
#include "library/text/font_list.hpp"
#include "library/text/hb_font.hpp"
#include "library/text/text_style.hpp"
#include "realize/memo.hpp"
#include "utils/fatal.hpp"
#include "utils/siphash.hpp"

namespace setmark {

// ---- glyph lists

GlyphList::GlyphList(std::vector<ShapedRunGlyph> glyphs) : store_(std::make_shared<Store>()), lo_(0) {
  store_->glyphs = std::move(glyphs);
  const std::vector<ShapedRunGlyph>& all = store_->glyphs;
  hi_ = all.size();
  if (all.size() <= UINT32_MAX) {
    // Every position is written and only the marked ones kept.
    std::vector<std::uint32_t>& marked = store_->marked;
    marked.resize(all.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
      marked[kept] = std::uint32_t(i);
      kept += std::size_t(marks_glyph(all[i]));
    }
    marked.resize(kept);
    store_->marks = true;
  }
}

GlyphList GlyphList::slice(std::size_t lo, std::size_t hi) const {
  if (lo > hi || hi > size()) throw FatalError("glyph slice out of range");
  GlyphList out = *this;
  out.lo_ = lo_ + lo;
  out.hi_ = lo_ + hi;
  return out;
}

std::vector<ShapedRunGlyph>& GlyphList::mut() {
  if (!store_) {
    store_ = std::make_shared<Store>();
  } else if (borrowed()) {
    auto v = view();
    // Room for the glyph a caller adds (a hyphen), without copying the list twice.
    auto own = std::make_shared<Store>();
    own->glyphs.reserve(v.size() + 1);
    own->glyphs.assign(v.begin(), v.end());
    store_ = std::move(own);
    lo_ = 0;
  }
  // The caller may change the glyphs and grow the list: the marks go and the bounds follow.
  store_->marks = false;
  store_->marked.clear();
  hi_ = store_->glyphs.size();
  return store_->glyphs;
}

void GlyphList::add(ShapedRunGlyph glyph, bool front) {
  std::vector<ShapedRunGlyph>& glyphs = mut();
  if (front)
    glyphs.insert(glyphs.begin(), glyph);
  else
    glyphs.push_back(glyph);
  hi_ = glyphs.size();
}

std::optional<MarkedGlyphs> GlyphList::marked(std::size_t from) const {
  if (!store_) return MarkedGlyphs{};
  if (!store_->marks) return std::nullopt;
  const std::vector<std::uint32_t>& all = store_->marked;
  const auto a = std::lower_bound(all.begin(), all.end(), lo_ + from);
  const auto b = std::lower_bound(a, all.end(), hi_);
  return MarkedGlyphs{std::span<const std::uint32_t>(all.data() + (a - all.begin()), std::size_t(b - a)), lo_};
}

// ---- HarfBuzz shaping plans

namespace {

void write_tag(Hasher128& h, std::uint32_t tag) {
  const std::uint8_t b[4] = {std::uint8_t(tag >> 24), std::uint8_t(tag >> 16), std::uint8_t(tag >> 8),
                             std::uint8_t(tag)};
  h.write_bytes(b, 4);
}

KeyedMemoCache<ShapePlan>& plan_cache() {
  static auto& cache = *new KeyedMemoCache<ShapePlan>();
  return cache;
}

u128 plan_key_of(const u128& font_hash, std::uint8_t dir, std::uint32_t script, std::optional<std::string_view> language,
                 std::span<const ShapingFeature> features);

}  // namespace

u128 shape_plan_key(const Font& font, std::uint8_t dir, std::uint32_t script, std::optional<std::string_view> language,
                    std::span<const ShapingFeature> features) {
  // The texts of a paragraph, and of most paragraphs, ask for the same key again.
  struct Last {
    bool known = false;
    u128 font = 0;
    std::uint8_t dir = 0;
    std::uint32_t script = 0;
    std::optional<std::string> language;
    std::vector<ShapingFeature> features;
    u128 key = 0;
  };
  thread_local Last last;
  const u128 font_hash = font.hash128();
  if (last.known && last.font == font_hash && last.dir == dir && last.script == script &&
      last.language.has_value() == language.has_value() && (!language || *last.language == *language) &&
      std::ranges::equal(last.features, features))
    return last.key;
  last.known = false;
  last.key = plan_key_of(font_hash, dir, script, language, features);
  last.font = font_hash;
  last.dir = dir;
  last.script = script;
  if (language)
    last.language.emplace(*language);
  else
    last.language.reset();
  last.features.assign(features.begin(), features.end());
  last.known = true;
  return last.key;
}

namespace {

u128 plan_key_of(const u128& font_hash, std::uint8_t dir, std::uint32_t script, std::optional<std::string_view> language,
                 std::span<const ShapingFeature> features) {
  Hasher128 h;
  h.write_u128(font_hash);
  h.write_kind(dir);
  write_tag(h, script);
  h.write_presence(language.has_value());
  if (language) h.write_str(*language);
  h.write_size(features.size());
  for (const ShapingFeature& f : features) {
    write_tag(h, f.tag);
    h.write_u32(f.value);
    h.write_u32(f.start);
    h.write_u32(f.end);
  }
  return h.finish();
}

// The plan under its key (`shape_plan_key` of the same inputs).
ShapePlan plan_under_key(const u128& key, const Font& font, std::uint8_t dir, std::uint32_t script,
                         std::optional<std::string_view> language, std::span<const ShapingFeature> features) {
  if (auto plan = plan_cache().lookup(key)) return *plan;
  hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
  props.direction = dir == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
  props.script = hb_script_t(script);
  if (language) props.language = hb_language_from_string(language->data(), int(language->size()));
  std::vector<hb_feature_t> hb_features;
  hb_features.reserve(features.size());
  for (const ShapingFeature& f : features) hb_features.push_back(hb_feature_t{f.tag, f.value, f.start, f.end});
  ShapePlan plan(hb_shape_plan_create(hb_font_get_face(hb_font_of(font)), &props, hb_features.data(),
                                      unsigned(hb_features.size()), nullptr),
                 &hb_shape_plan_destroy);
  return plan_cache().insert(key, std::move(plan));
}

}  // namespace

ShapePlan shape_memoized(const Font& font, std::uint8_t dir, std::uint32_t script,
                         std::optional<std::string_view> language, std::span<const ShapingFeature> features) {
  return plan_under_key(shape_plan_key(font, dir, script, language, features), font, dir, script, language, features);
}

namespace {

double upem_of(const Font& f) { return f.metrics().units_per_em ? double(f.metrics().units_per_em) : 1000.0; }

const FontCatalog* engine_catalog(EngineContext& engine) {
  const WorldAccess* world = engine.world ? engine_world(engine) : nullptr;
  return world ? world->font_catalog() : nullptr;
}

// The face `font_catalog_select` chooses, kept per thread by the catalogue's hash (which covers
// everything the choice reads of it) and the rest of what the choice reads: a book's texts ask
// for the same few families again and again.
std::optional<std::size_t> select_family_face(const FontCatalog& catalog, std::string_view family_key,
                                              const FaceVariant& variant, std::optional<double> size_pt) {
  struct Entry {
    bool used = false;
    u128 catalog = 0;
    std::string family;
    FaceVariant variant;
    bool sized = false;
    std::uint64_t size = 0;  // the bits of the size
    std::optional<std::size_t> index;
  };
  static constexpr std::size_t kEntries = 8;
  thread_local std::array<Entry, kEntries> kept;
  thread_local std::size_t next = 0;
  const u128 hash = font_catalog_hash(catalog);
  const std::uint64_t size = size_pt ? std::bit_cast<std::uint64_t>(*size_pt) : 0;
  for (const Entry& e : kept)
    if (e.used && e.catalog == hash && e.sized == size_pt.has_value() && e.size == size && e.variant == variant &&
        e.family == family_key)
      return e.index;
  const std::optional<std::size_t> index = font_catalog_select(catalog, family_key, variant, size_pt);
  Entry& e = kept[next++ % kEntries];
  e.used = true;
  e.catalog = hash;
  e.family.assign(family_key);
  e.variant = variant;
  e.sized = size_pt.has_value();
  e.size = size;
  e.index = index;
  return index;
}

std::optional<Font> engine_font_by_index(EngineContext& engine, std::size_t index) {
  const WorldAccess* world = engine.world ? engine_world(engine) : nullptr;
  if (!world) return std::nullopt;
  return world->font_by_index(index);
}

bool justifiable_glyph(char32_t c, std::int16_t script, double advance) {
  // No ASCII character is CJK or CJK punctuation.
  if (c < 0x80) return c == U' ';
  return c == U' ' || c == U'\u00A0' || c == U'\u3000' || script_is_cj(script) || c == U'\u30FC' ||
         is_cjk_closing_punct(c, advance, 0, CjkPunctConvention::Gb) || is_cjk_opening_punct(c, advance) ||
         c == U'\u30FB' || c == U'\u00B7';
}
bool justifiable_glyph(const ShapedRunGlyph& g) { return justifiable_glyph(g.ch, g.script, g.advance); }

struct ShapingState {
  explicit ShapingState(const ShapingStyle& style) : settings(style.features), script(style.script) {}
  EngineContext* engine = nullptr;
  std::vector<ShapedRunGlyph> glyphs;
  std::vector<Font> used;
  // Per font of `used`: whether it came from a built-in emoji family.
  std::vector<bool> used_for_emoji;
  const std::vector<ShapingFeature>& settings;  // the features, for the plan's key
  std::vector<hb_feature_t> features;
  FaceVariant variant;
  double size_pt = 0;  // the text size, for faces drawn for a range of sizes
  bool fallback = true;
  std::uint8_t dir = 0;
  std::string lang_tag;
  const std::optional<std::string>& script;
  const FontList* families = nullptr;
  // The position of the first built-in colour-emoji family in `families` (none without fallback).
  std::size_t emoji_from = SIZE_MAX;
  // Set when the whole text was shaped word by word with a font whose space stands apart.
  std::optional<ShapedByWord> words;
};

// Whether the character at `offset` starts an emoji: one shown as emoji by default, a
// regional indicator, or a text-default one followed by the emoji selector, the keycap
// mark or a skin-tone modifier. Spaces, letters and plain digits are not.
bool emoji_at(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return false;
  std::size_t len = 0;
  const char32_t c = utf8_at(text, offset, &len);
  if (u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION) ||
      u_hasBinaryProperty(UChar32(c), UCHAR_REGIONAL_INDICATOR))
    return true;
  if (!u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI) || offset + len >= text.size()) return false;
  const char32_t next = utf8_at(text, offset + len);
  return next == U'\uFE0F' || next == U'\u20E3' || u_hasBinaryProperty(UChar32(next), UCHAR_EMOJI_MODIFIER);
}

bool any_emoji(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 0;
    utf8_at(text, i, &len);
    if (emoji_at(text, i)) return true;
    i += len ? len : 1;
  }
  return false;
}

bool coverage_matches(std::string_view text, std::size_t offset, const Regex* coverage) {
  if (!coverage) return true;
  if (offset >= text.size()) return regex_is_match(*coverage, "");
  std::size_t len = 0;
  utf8_at(text, offset, &len);
  return regex_is_match(*coverage, text.substr(offset, len));
}

std::atomic<std::size_t> g_tofu_texts{0};

// Whether the text holds a character that must show ink, and, with `glyph`, one the font maps
// to that glyph.
bool inked_text(hb_font_t* hb, std::string_view text, std::optional<hb_codepoint_t> glyph) {
  for (std::size_t p = 0; p < text.size();) {
    std::size_t len = 0;
    const char32_t c = utf8_at(text, p, &len);
    p += len ? len : 1;
    if (!is_inked_char(c)) continue;
    hb_codepoint_t mapped = 0;
    if (!glyph || (hb_font_get_nominal_glyph(hb, c, &mapped) && mapped == *glyph)) return true;
  }
  return false;
}

// Per glyph of a shaped text (HarfBuzz's output, visual order): whether its cluster draws
// nothing where it should: all its glyphs are blank although its text holds a character that
// must show ink, or one of them is blank and the font's own glyph of such a character (a
// mark on an inked letter). Such a cluster is missing from the font as a glyph 0 is. Empty
// when there is none.
std::vector<bool> blank_clusters(const HbKept& font, const hb_glyph_info_t* info, std::size_t n, std::string_view text,
                                 bool ltr) {
  std::vector<bool> out;
  const GlyphInk& ink = font.ink;
  for (std::size_t a = 0; a < n;) {
    std::size_t b = a + 1;
    while (b < n && info[b].cluster == info[a].cluster) ++b;
    std::size_t blanks = 0;
    for (std::size_t i = a; i < b; ++i) blanks += info[i].codepoint != 0 && ink.blank(info[i].codepoint);
    if (blanks > 0) {
      const std::size_t from = std::min<std::size_t>(info[a].cluster, text.size());
      std::size_t to = ltr ? (b < n ? info[b].cluster : text.size()) : (a > 0 ? info[a - 1].cluster : text.size());
      to = std::min(std::max(from, to), text.size());
      const std::string_view cluster = text.substr(from, to - from);
      // Spaces, the most common blank clusters, hold no inked character.
      bool faulty = false;
      if (inked_text(font.hb, cluster, std::nullopt)) {
        faulty = blanks == b - a;
        for (std::size_t i = a; i < b && !faulty; ++i)
          faulty = info[i].codepoint != 0 && ink.blank(info[i].codepoint) &&
                   inked_text(font.hb, cluster, info[i].codepoint);
      }
      if (faulty) {
        if (out.empty()) out.resize(n, false);
        for (std::size_t i = a; i < b; ++i) out[i] = true;
      }
    }
    a = b;
  }
  return out;
}

void push_tofu(ShapingState& st, std::size_t start, std::string_view text) {
  const Font& font = hb_kept_font(st.used.front());
  const double adv = font_glyph_advance(font, 0).value_or(0.0);
  std::vector<ShapedRunGlyph> out;
  bool visible = false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 0;
    char32_t c = utf8_at(text, i, &len);
    ShapedRunGlyph g(font);
    g.advance = adv;
    g.text_start = start + i;
    g.text_end = start + i + len;
    g.ch = c;
    g.glyph = 0;
    g.break_safe = true;
    g.script = char_script(c);
    g.justifiable = justifiable_glyph(g);
    out.push_back(std::move(g));
    i += len;
    visible = visible || !u_isUWhiteSpace(UChar32(c));
  }
  // White space shows nothing, box or not.
  if (visible) g_tofu_texts.fetch_add(1, std::memory_order_relaxed);
  if (st.dir == 1) std::reverse(out.begin(), out.end());
  for (auto& g : out) st.glyphs.push_back(std::move(g));
}

// Shaping buffers, two per thread (a text and the pieces of it), released when the thread
// ends; handed out empty but for `text`.
enum class HeldBuffer { Whole, Piece };
hb_buffer_t* held_buffer(HeldBuffer which, std::string_view text) {
  struct Buffer {
    hb_buffer_t* b = hb_buffer_create();
    ~Buffer() { hb_buffer_destroy(b); }
  };
  thread_local Buffer held[2];
  hb_buffer_t* buffer = held[which == HeldBuffer::Whole ? 0 : 1].b;
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf8(buffer, text.data(), int(text.size()), 0, int(text.size()));
  return buffer;
}

// ---- words shaped once

// A piece of a text shaped by itself with one font: its glyphs, offsets from the piece's
// start, and whether HarfBuzz found that either end depends on text beyond it.
// Positions in the font's units as HarfBuzz gave them (a kept word holds many glyphs); the
// em values are worked out as a piece is put in place.
struct PieceGlyph {
  std::int32_t advance = 0, x_offset = 0, y_offset = 0;
  std::uint32_t text_start = 0, text_end = 0;
  char32_t ch = 0;
  std::uint16_t glyph = 0;
  bool break_safe = true;
  bool justifiable = false;
  std::int16_t script = 0;
};
static_assert(sizeof(PieceGlyph) == 32);
// A position in font units as ems.
double em_of(std::int32_t units, double upem) { return finite_or_zero(units / upem); }

struct ShapedPiece {
  std::vector<PieceGlyph> glyphs;
  bool open_start = false, open_end = false;  // unsafe to concatenate there
  bool complete = true;                       // the font has a glyph for every cluster
};
using PieceRef = std::shared_ptr<const ShapedPiece>;

// Words repeat across paragraphs and compiles: pieces of the top font are kept by the plan's
// inputs and their text, and age with the other memo caches.
KeyedMemoCache<PieceRef>& piece_cache() {
  static auto& cache = *new KeyedMemoCache<PieceRef>();
  return cache;
}
constexpr std::size_t kLongestKeptPiece = 64;

// The pieces this thread used last, one per slot by a quick hash of the plan's key and the
// word: a book's words are mostly a few common ones, found here by the word itself, without
// the shared cache's key, lock and counters. A slot taken over hands its piece to `held`,
// which keeps it for the text being shaped.
struct RecentPieces {
  static constexpr std::size_t kSlots = 2048;
  struct Slot {
    u128 plan = 0;
    std::uint8_t size = 0;
    char word[kLongestKeptPiece];
    PieceRef piece;
  };
  std::vector<Slot> slots = std::vector<Slot>(kSlots);

  static std::size_t slot_of(u128 plan, std::string_view word) {
    std::uint64_t h = std::uint64_t(plan) ^ std::uint64_t(plan >> 64) ^ word.size();
    std::size_t i = 0;
    for (; i + 8 <= word.size(); i += 8) {
      std::uint64_t m;
      std::memcpy(&m, word.data() + i, 8);
      h = (h ^ m) * 0x9E3779B97F4A7C15ull;
      h ^= h >> 29;
    }
    std::uint64_t m = 0;
    std::memcpy(&m, word.data() + i, word.size() - i);
    h = (h ^ m) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 32;
    return std::size_t(h % kSlots);
  }
  const ShapedPiece* find(u128 plan, std::string_view word) const {
    const Slot& slot = slots[slot_of(plan, word)];
    return slot.piece && slot.plan == plan && std::string_view(slot.word, slot.size) == word ? slot.piece.get()
                                                                                              : nullptr;
  }
  // `word` is at most `kLongestKeptPiece` bytes.
  void keep(u128 plan, std::string_view word, PieceRef piece, std::vector<PieceRef>& held) {
    Slot& slot = slots[slot_of(plan, word)];
    if (slot.piece) held.push_back(std::move(slot.piece));
    slot.plan = plan;
    slot.size = std::uint8_t(word.size());
    std::memcpy(slot.word, word.data(), word.size());
    slot.piece = std::move(piece);
  }
};
RecentPieces& recent_pieces() {
  thread_local RecentPieces recent;
  return recent;
}
std::atomic<std::size_t> g_texts_in_pieces{0};

// Whether the font's space takes part in nothing its layout tables do: no lookup lists it
// (before, in or after a match), none matches by glyph classes in context (a class-based
// context can match a space as class 0 without listing it), none skips base glyphs, the
// space is no mark, and no older kerning or morphing table applies. Then no lookup can see across a space, and a text cut after its
// spaces shapes as a whole.
bool space_stands_apart(hb_face_t* face, hb_codepoint_t space) {
  for (hb_tag_t t : {HB_TAG('k', 'e', 'r', 'n'), HB_TAG('k', 'e', 'r', 'x'), HB_TAG('m', 'o', 'r', 'x'),
                     HB_TAG('m', 'o', 'r', 't')}) {
    hb_blob_t* blob = hb_face_reference_table(face, t);
    const bool present = hb_blob_get_length(blob) > 0;
    hb_blob_destroy(blob);
    if (present) return false;
  }
  // A space classed as a mark, a ligature or a component is skipped by lookups that ignore those.
  const hb_ot_layout_glyph_class_t kind = hb_ot_layout_get_glyph_class(face, space);
  if (kind != HB_OT_LAYOUT_GLYPH_CLASS_UNCLASSIFIED && kind != HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH) return false;
  struct Table {
    hb_tag_t tag;
    unsigned context, chain, extension;  // lookup types
  };
  for (const Table& table : {Table{HB_OT_TAG_GSUB, 5, 6, 7}, Table{HB_OT_TAG_GPOS, 7, 8, 9}}) {
    const unsigned lookups = hb_ot_layout_table_get_lookup_count(face, table.tag);
    for (unsigned i = 0; i < lookups; ++i) {
      hb_set_t* sets[4] = {hb_set_create(), hb_set_create(), hb_set_create(), hb_set_create()};
      hb_ot_layout_lookup_collect_glyphs(face, table.tag, i, sets[0], sets[1], sets[2], sets[3]);
      bool listed = false;
      for (hb_set_t* set : sets) {
        listed = listed || hb_set_has(set, space);
        hb_set_destroy(set);
      }
      if (listed) return false;
    }
    // The subtables' formats, read from the table itself; anything out of bounds counts as a
    // class-based context.
    hb_blob_t* blob = hb_face_reference_table(face, table.tag);
    unsigned length = 0;
    const auto* d = reinterpret_cast<const std::uint8_t*>(hb_blob_get_data(blob, &length));
    auto u16 = [&](std::size_t at, bool& ok) -> std::size_t {
      if (at + 2 > length) return ok = false, 0;
      return std::size_t(d[at]) << 8 | d[at + 1];
    };
    auto u32 = [&](std::size_t at, bool& ok) -> std::size_t { return u16(at, ok) << 16 | u16(at + 2, ok); };
    bool ok = length > 0 || lookups == 0;
    // Beyond so many subtables the font is not looked at further.
    constexpr std::size_t kMostSubtables = 1 << 16;
    std::size_t visited = 0;
    if (length > 0) {
      const std::size_t list = u16(8, ok);
      const std::size_t count = u16(list, ok);
      for (std::size_t i = 0; ok && i < count; ++i) {
        const std::size_t lookup = list + u16(list + 2 + 2 * i, ok);
        const std::size_t type = u16(lookup, ok), flags = u16(lookup + 2, ok), subtables = u16(lookup + 4, ok);
        // A lookup that skips base glyphs steps over a space too.
        if (flags & 0x0002) ok = false;
        visited += subtables;
        if (visited > kMostSubtables) ok = false;
        for (std::size_t k = 0; ok && k < subtables; ++k) {
          std::size_t sub = lookup + u16(lookup + 6 + 2 * k, ok), sub_type = type;
          if (type == table.extension) {
            sub_type = u16(sub + 2, ok);
            sub += u32(sub + 4, ok);
          }
          if ((sub_type == table.context || sub_type == table.chain) && u16(sub, ok) == 2) ok = false;
        }
      }
    }
    hb_blob_destroy(blob);
    if (!ok) return false;
  }
  return true;
}

// The same, kept per font.
bool font_space_stands_apart(const Font& font) {
  static auto& kept = *new KeyedMemoCache<bool>();
  const u128 key = font.hash128();
  if (auto known = kept.lookup(key)) return *known;
  hb_font_t* hb = hb_font_of(font);
  hb_codepoint_t space = 0;
  const bool apart = hb_font_get_nominal_glyph(hb, U' ', &space) && space_stands_apart(hb_font_get_face(hb), space);
  return kept.insert(key, apart);
}

// Where a text may be cut into pieces: after a run of spaces, before a character that starts
// a cluster of its own and stays in the output.
bool piece_starts_at(std::string_view text, std::size_t p) {
  if (p == 0 || p >= text.size() || text[p - 1] != ' ' || text[p] == ' ') return false;
  // Printable ASCII is a cluster of its own (grapheme break class Other).
  const auto byte = static_cast<unsigned char>(text[p]);
  if (byte >= 0x20 && byte < 0x7F) return true;
  const char32_t c = utf8_at(text, p);
  if (is_default_ignorable(c)) return false;
  const auto gcb = u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
  return gcb != U_GCB_EXTEND && gcb != U_GCB_ZWJ && gcb != U_GCB_SPACING_MARK && gcb != U_GCB_PREPEND &&
         gcb != U_GCB_CONTROL;
}

// The first p >= from where a piece starts, or the text's end; `from` is at least 1.
std::size_t next_piece_start(std::string_view text, std::size_t from) {
  // Only after a space: the spaces are found with memchr.
  for (std::size_t b = from; b < text.size();) {
    const void* space = std::memchr(text.data() + b - 1, ' ', text.size() - (b - 1));
    if (!space) break;
    std::size_t p = std::size_t(static_cast<const char*>(space) - text.data()) + 1;
    while (p < text.size() && text[p] == ' ') ++p;
    if (p >= text.size()) break;
    if (piece_starts_at(text, p)) return p;
    b = p + 1;
  }
  return text.size();
}

ShapedPiece shape_piece_alone(const HbKept& kept, const ShapePlan& plan, const hb_segment_properties_t& props,
                              const ShapingState& st, double upem, std::string_view text) {
  hb_font_t* hb = kept.hb;
  hb_buffer_t* buffer = held_buffer(HeldBuffer::Piece, text);
  hb_buffer_set_segment_properties(buffer, &props);
  hb_buffer_set_flags(buffer, hb_buffer_flags_t(HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES |
                                                HB_BUFFER_FLAG_PRODUCE_UNSAFE_TO_CONCAT));
  hb_shape_plan_execute(plan.get(), hb, buffer, st.features.data(), unsigned(st.features.size()));
  unsigned n = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
  ShapedPiece out;
  out.glyphs.reserve(n);
  auto open = [&](unsigned i) { return (hb_glyph_info_get_glyph_flags(&info[i]) & HB_GLYPH_FLAG_UNSAFE_TO_CONCAT) != 0; };
  // The first cluster must start the piece, or the text before would take part in it.
  out.open_start = n == 0 || info[0].cluster != 0 || open(0);
  out.open_end = n == 0 || open(n - 1);
  const std::vector<bool> blank = blank_clusters(kept, info, n, text, true);
  if (!blank.empty()) out.complete = false;
  for (unsigned i = 0; i < n; ++i) {
    if (info[i].codepoint == 0) out.complete = false;
    PieceGlyph g;
    const std::uint32_t cl = info[i].cluster;
    std::uint32_t end = std::uint32_t(text.size());
    for (unsigned j = i + 1; j < n; ++j)
      if (info[j].cluster != cl) {
        end = info[j].cluster;
        break;
      }
    g.glyph = std::uint16_t(info[i].codepoint);
    g.advance = pos[i].x_advance;
    g.x_offset = pos[i].x_offset;
    g.y_offset = pos[i].y_offset;
    g.text_start = cl;
    g.text_end = std::max(cl, end);
    g.ch = cl < text.size() ? utf8_at(text, cl) : U'\0';
    g.script = char_script(g.ch);
    g.break_safe = !(hb_glyph_info_get_glyph_flags(&info[i]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK);
    g.justifiable = justifiable_glyph(g.ch, g.script, em_of(g.advance, upem));
    out.glyphs.push_back(g);
  }
  return out;
}

// Shapes a left-to-right text with the top font word by word, each word (with the spaces
// after it) from the piece cache or shaped by itself, when HarfBuzz says the pieces meet as
// the whole text would shape. False, with nothing added, when they do not or a glyph is
// missing: the caller shapes the whole text then.
bool shape_in_pieces(ShapingState& st, const HbKept& kept, const ShapePlan& plan, const u128& plan_key,
                     const hb_segment_properties_t& props, std::size_t start, std::string_view text) {
  for (const ShapingFeature& f : st.settings)
    if (f.start != 0 || f.end != 0xffffffffu) return false;
  const Font& font = kept.font;
  const double upem = upem_of(font);
  // Where the space stands apart, nothing reaches across a cut after it; elsewhere each
  // side's own flags must say so.
  const bool apart = font_space_stands_apart(font);
  RecentPieces& recent = recent_pieces();
  // Pieces not kept by `recent` while this text is shaped.
  std::vector<PieceRef> held;
  std::vector<std::pair<std::size_t, const ShapedPiece*>> pieces;
  // The pieces' keys go on from the plan's.
  Hasher128 keyed;
  keyed.write_u128(plan_key);
  for (std::size_t a = 0; a < text.size();) {
    const std::size_t b = next_piece_start(text, a + 1);
    const std::string_view word = text.substr(a, b - a);
    const ShapedPiece* piece = nullptr;
    std::optional<u128> key;
    if (word.size() <= kLongestKeptPiece) {
      piece = recent.find(plan_key, word);
      if (!piece) {
        Hasher128 h = keyed;
        h.write_str(word);
        key = h.finish();
        if (auto kept = piece_cache().lookup(*key)) {
          piece = kept->get();
          recent.keep(plan_key, word, std::move(*kept), held);
        }
      }
    }
    if (!piece) {
      auto made = std::make_shared<const ShapedPiece>(shape_piece_alone(kept, plan, props, st, upem, word));
      PieceRef ref = key && made->complete ? piece_cache().insert(*key, made) : made;
      piece = ref.get();
      if (key && ref->complete)
        recent.keep(plan_key, word, std::move(ref), held);
      else
        held.push_back(std::move(ref));
    }
    if (!piece->complete) return false;
    // A piece that keeps no glyph, or whose first cluster starts later, leaves its text to a
    // neighbour's cluster.
    if (piece->glyphs.empty() && word.size() != text.size()) return false;
    if (!pieces.empty() && piece->glyphs.front().text_start != 0) return false;
    if (!pieces.empty() && !apart && (pieces.back().second->open_end || piece->open_start)) return false;
    pieces.emplace_back(a, piece);
    a = b;
  }
  if (apart) st.words = ShapedByWord{plan_key, std::uint32_t(props.script)};
  std::size_t count = 0;
  for (const auto& [offset, piece] : pieces) count += piece->glyphs.size();
  // Room for a hyphen that a line ending in this text adds.
  st.glyphs.reserve(st.glyphs.size() + count + 1);
  // Every glyph starts as the font's blank one and takes its piece's fields.
  std::size_t at = st.glyphs.size();
  st.glyphs.resize(at + count, ShapedRunGlyph(font));
  ShapedRunGlyph* out = st.glyphs.data() + at;
  for (const auto& [offset, piece] : pieces) {
    const std::size_t base = start + offset;
    for (const PieceGlyph& p : piece->glyphs) {
      ShapedRunGlyph& g = *out++;
      g.glyph = p.glyph;
      g.advance = em_of(p.advance, upem);
      g.x_offset = em_of(p.x_offset, upem);
      g.y_offset = em_of(p.y_offset, upem);
      g.text_start = base + p.text_start;
      g.text_end = base + p.text_end;
      g.ch = p.ch;
      g.script = p.script;
      g.break_safe = p.break_safe;
      g.justifiable = p.justifiable;
    }
  }
  return true;
}

// The segment properties HarfBuzz guesses for the text in a buffer with the state's
// direction, language and script: a script not given is the first one the text has, the
// language not given the default one. Read from the text itself while it is ASCII.
hb_segment_properties_t segment_properties(const ShapingState& st, std::string_view text) {
  hb_segment_properties_t props = HB_SEGMENT_PROPERTIES_DEFAULT;
  props.direction = st.dir == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
  if (!st.lang_tag.empty()) props.language = hb_language_from_string(st.lang_tag.c_str(), -1);
  if (props.language == HB_LANGUAGE_INVALID) props.language = hb_language_get_default();
  if (st.script) props.script = hb_script_from_string(st.script->c_str(), int(st.script->size()));
  if (props.script != HB_SCRIPT_INVALID) return props;
  hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      // Past ASCII the buffer decodes the text as HarfBuzz does.
      hb_buffer_t* buffer = held_buffer(HeldBuffer::Whole, text);
      hb_buffer_set_segment_properties(buffer, &props);
      hb_buffer_guess_segment_properties(buffer);
      hb_buffer_get_segment_properties(buffer, &props);
      return props;
    }
    const hb_script_t script = hb_unicode_script(unicode, hb_codepoint_t(static_cast<unsigned char>(c)));
    if (script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN) {
      props.script = script;
      return props;
    }
  }
  // No script at all: the guess leaves it unset too.
  return props;
}

// Whether the font maps a character of the text that must show ink to a glyph that draws
// nothing.
bool draws_blank(const Font& font, std::string_view text) {
  hb_font_t* hb = hb_font_of(font);
  const GlyphInk& ink = hb_glyph_ink(font);
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 0;
    const char32_t c = utf8_at(text, i, &len);
    i += len ? len : 1;
    hb_codepoint_t glyph = 0;
    if (is_inked_char(c) && hb_font_get_nominal_glyph(hb, c, &glyph) && ink.blank(glyph)) return true;
  }
  return false;
}

void shape_with_font_fallback(ShapingState& st, std::size_t start, std::string_view text, std::size_t family_pos) {
  bool all_ignorable = true;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 0;
    char32_t c = utf8_at(text, i, &len);
    if (c != U'\t' && c != U'\n' && !is_default_ignorable(c)) {
      all_ignorable = false;
      break;
    }
    i += len;
  }
  if (all_ignorable) return;

  const FontCatalog* catalog = engine_catalog(*st.engine);
  std::optional<Font> selected;
  const Regex* coverage = nullptr;
  bool emoji_only = false;
  std::size_t pos = family_pos;
  while (!selected && catalog && pos < st.families->size()) {
    const bool emoji_family = pos >= st.emoji_from;
    const FontFamily& family = (*st.families)[pos++];
    // The built-in colour-emoji families stand in for emoji only, never for ordinary text.
    if (emoji_family && !any_emoji(text)) continue;
    auto index = select_family_face(*catalog, font_family_name(family), st.variant, st.size_pt);
    if (!index) continue;
    auto font = engine_font_by_index(*st.engine, *index);
    if (!font) continue;
    if (std::find(st.used.begin(), st.used.end(), *font) != st.used.end()) continue;
    selected = std::move(font);
    coverage = font_family_coverage(family);
    emoji_only = emoji_family;
  }
  if (!selected && st.fallback && catalog) {
    // The text resembles the first font chosen for it, unless that one only gave emoji.
    const FaceEntry* like = nullptr;
    for (std::size_t i = 0; i < st.used.size() && !like; ++i)
      if (!st.used_for_emoji[i]) like = &st.used[i].info();
    // Spaces left over between emoji take the face that ordinary text falls back to.
    bool blank = true;
    for (std::size_t i = 0; i < text.size() && blank;) {
      std::size_t len = 0;
      blank = u_isUWhiteSpace(UChar32(utf8_at(text, i, &len)));
      i += len ? len : 1;
    }
    const std::string_view probe = blank ? std::string_view("a") : text;
    // A face that draws some of the text blank gives way to the next most alike.
    std::vector<std::size_t> passed;
    while (auto index = font_catalog_select_fallback(*catalog, like, st.variant, probe, passed)) {
      auto font = engine_font_by_index(*st.engine, *index);
      if (!font) break;
      if (draws_blank(*font, probe)) {
        passed.push_back(*index);
        continue;
      }
      if (std::find(st.used.begin(), st.used.end(), *font) == st.used.end()) selected = std::move(font);
      break;
    }
  }
  if (!selected) {
    if (!st.used.empty()) push_tofu(st, start, text);
    return;
  }

  st.used.push_back(*selected);
  st.used_for_emoji.push_back(emoji_only);
  const HbKept& kept = hb_kept(*selected);
  const Font& font = kept.font;
  hb_font_t* hb = kept.hb;
  const hb_segment_properties_t props = segment_properties(st, text);
  const char* language = props.language ? hb_language_to_string(props.language) : nullptr;
  const std::uint8_t plan_dir = st.dir == 1 ? 1 : 0;
  const std::optional<std::string_view> plan_language =
      language ? std::optional<std::string_view>(language) : std::nullopt;
  const u128 plan_key = shape_plan_key(font, plan_dir, std::uint32_t(props.script), plan_language, st.settings);
  const ShapePlan plan = plan_under_key(plan_key, font, plan_dir, std::uint32_t(props.script), plan_language, st.settings);
  // The top font of a left-to-right text without a coverage limit: word by word.
  if (shaping_by_word() && st.used.size() == 1 && st.dir != 1 && !coverage && !emoji_only &&
      shape_in_pieces(st, kept, plan, plan_key, props, start, text)) {
    g_texts_in_pieces.fetch_add(1, std::memory_order_relaxed);
    st.used.pop_back();
    st.used_for_emoji.pop_back();
    return;
  }
  hb_buffer_t* buffer = held_buffer(HeldBuffer::Whole, text);
  hb_buffer_set_segment_properties(buffer, &props);
  hb_buffer_set_flags(buffer, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
  hb_shape_plan_execute(plan.get(), hb, buffer, st.features.data(), unsigned(st.features.size()));

  unsigned n = 0;
  hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
  hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &n);
  // Copies: re-shaping below reuses the buffer.
  std::vector<hb_glyph_info_t> info(infos, infos + n);
  std::vector<hb_glyph_position_t> pos_v(positions, positions + n);
  const bool ltr = st.dir != 1;
  const double upem = upem_of(font);
  auto cluster_end = [&](std::size_t i) -> std::size_t {
    const std::uint32_t c = info[i].cluster;
    if (ltr) {
      for (std::size_t j = i + 1; j < n; ++j)
        if (info[j].cluster != c) return info[j].cluster;
    } else {
      for (std::size_t j = i; j-- > 0;)
        if (info[j].cluster != c) return info[j].cluster;
    }
    return text.size();
  };
  const std::vector<bool> blank = blank_clusters(kept, info.data(), n, text, ltr);
  auto covered = [&](std::size_t i) {
    return info[i].codepoint != 0 && (blank.empty() || !blank[i]) && coverage_matches(text, info[i].cluster, coverage) &&
           (!emoji_only || emoji_at(text, info[i].cluster));
  };

  for (std::size_t i = 0; i < n; ++i) {
    if (covered(i)) {
      const std::size_t cl = info[i].cluster;
      ShapedRunGlyph g(font);
      g.glyph = std::uint16_t(info[i].codepoint);
      g.advance = finite_or_zero(pos_v[i].x_advance / upem);
      g.x_offset = finite_or_zero(pos_v[i].x_offset / upem);
      g.y_offset = finite_or_zero(pos_v[i].y_offset / upem);
      g.text_start = start + cl;
      g.text_end = start + std::max(cl, cluster_end(i));
      g.ch = cl < text.size() ? utf8_at(text, cl) : U'\0';
      g.script = char_script(g.ch);
      g.break_safe = !(hb_glyph_info_get_glyph_flags(&info[i]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK);
      g.justifiable = justifiable_glyph(g);
      st.glyphs.push_back(std::move(g));
      continue;
    }
    const std::size_t k = i;
    while (i + 1 < n && !covered(i + 1)) ++i;
    std::size_t ts = ltr ? info[k].cluster : info[i].cluster;
    std::size_t te = ltr ? (i + 1 < n ? info[i + 1].cluster : text.size()) : (k > 0 ? info[k - 1].cluster : text.size());
    if (te < ts) std::swap(ts, te);
    while (!st.glyphs.empty() && st.glyphs.back().text_start >= start + ts && st.glyphs.back().text_start < start + te)
      st.glyphs.pop_back();
    if (te > ts) shape_with_font_fallback(st, start + ts, text.substr(ts, te - ts), pos);
  }
  st.used.pop_back();
  st.used_for_emoji.pop_back();
}

std::string lang_tag_of(const Lang& lang, std::optional<Region> region) {
  std::string tag(lang_as_str(lang));
  if (region) tag += "-" + std::string(region_as_str(*region));
  return tag;
}

}  // namespace

bool& shaping_by_word() {
  static bool on = true;
  return on;
}

bool& reshaping_end_words() {
  static bool on = true;
  return on;
}

std::size_t texts_shaped_by_word() { return g_texts_in_pieces.load(std::memory_order_relaxed); }
std::size_t tofu_texts_shaped() { return g_tofu_texts.load(std::memory_order_relaxed); }

std::optional<double> font_glyph_advance(const Font& font, std::uint32_t glyph) {
  hb_font_t* hb = hb_font_of(font);
  const double adv = double(hb_font_get_glyph_h_advance(hb, glyph)) / upem_of(font);
  if (!std::isfinite(adv)) return std::nullopt;
  return adv;
}

std::optional<Font> engine_font_for_family(EngineContext& engine, std::string_view family_key,
                                           const FaceVariant& variant, std::optional<double> size_pt) {
  const FontCatalog* catalog = engine_catalog(engine);
  if (!catalog) return std::nullopt;
  auto index = select_family_face(*catalog, family_key, variant, size_pt);
  if (!index) return std::nullopt;
  return engine_font_by_index(engine, *index);
}

// ---- CJK punctuation classes

CjkPunctConvention cjk_convention(const Lang& lang, std::optional<Region> region) {
  std::string_view l = lang_as_str(lang);
  if (l == "ja") return CjkPunctConvention::Jis;
  if (l == "zh" && region) {
    std::string_view r = region_as_str(*region);
    if (r == "TW" || r == "HK") return CjkPunctConvention::Cns;
  }
  return CjkPunctConvention::Gb;
}

bool is_cjk_closing_punct(char32_t c, double advance, double stretch_right, CjkPunctConvention conv) {
  switch (c) {
    case U'\u3009': case U'\u300B': case U'\u300D': case U'\u300F': case U'\u3011':
    case U'\u3015': case U'\u3017': case U'\uFF09': case U'\uFF3D': case U'\uFF5D':
      return true;
    case U'\u2019': case U'\u201D':
      return advance + stretch_right == 1.0;
    case U'\u3001': case U'\u3002': case U'\uFF0C': case U'\uFF0E': case U'\uFF1A': case U'\uFF1B':
      return conv == CjkPunctConvention::Gb || conv == CjkPunctConvention::Jis;
    case U'\uFF01': case U'\uFF1F':
      return conv == CjkPunctConvention::Gb;
    default:
      return false;
  }
}

bool is_cjk_opening_punct(char32_t c, double advance, double stretch_left) {
  switch (c) {
    case U'\u3008': case U'\u300A': case U'\u300C': case U'\u300E': case U'\u3010':
    case U'\u3014': case U'\u3016': case U'\uFF08': case U'\uFF3B': case U'\uFF5B':
      return true;
    case U'\u2018': case U'\u201C':
      return advance + stretch_left == 1.0;
    default:
      return false;
  }
}

bool glyph_is_cjk_opening(const ShapedRunGlyph& g) { return is_cjk_opening_punct(g.ch, g.advance, g.stretch_left); }

bool is_cjk_middle_punct(char32_t c, CjkPunctConvention conv) {
  if (c == U'\u00B7' || c == U'\u30FB') return true;
  if (conv != CjkPunctConvention::Cns) return false;
  switch (c) {
    case U'\u3001': case U'\u3002': case U'\uFF0C': case U'\uFF0E': case U'\uFF1A': case U'\uFF1B':
      return true;
    default:
      return false;
  }
}

bool is_cjk_script(const ShapedRunGlyph& g) { return script_is_cj(g.script) || g.ch == U'\u30FC'; }
bool is_cj_char(char32_t c) { return script_is_cj(char_script(c)) || c == U'\u30FC'; }

namespace {

void glyph_stretch_shrink(ShapedRunGlyph& g, CjkPunctConvention conv) {
  const double a = g.advance;
  g.stretch_left = g.stretch_right = g.shrink_left = g.shrink_right = 0;
  if (g.ch == U' ' || g.ch == U'\u00A0' || g.ch == U'\u3000') {
    g.stretch_right = a / 2;
    g.shrink_right = a / 3;
  } else if (g.ch < U'\u00B7') {
    // Below the lowest CJK punctuation: neither stretches nor shrinks.
  } else if (is_cjk_closing_punct(g.ch, a, 0, conv)) {
    g.shrink_right = a / 2;
  } else if (is_cjk_opening_punct(g.ch, a)) {
    g.shrink_left = a / 2;
  } else if (is_cjk_middle_punct(g.ch, conv)) {
    g.shrink_left = g.shrink_right = a / 4;
  }
}

inline bool any_cjk_punct(const ShapedRunGlyph& g) {
  // The lowest of these characters is U+00B7.
  if (g.ch < U'\u00B7') [[likely]] return false;
  return is_cjk_closing_punct(g.ch, g.advance, g.stretch_right, CjkPunctConvention::Gb) || glyph_is_cjk_opening(g) ||
         g.ch == U'\u30FB' || g.ch == U'\u00B7';
}

}  // namespace

// ---- shaping a text

std::shared_ptr<const ShapingStyle> shaping_style(const StyleCascade& styles) {
  auto out = std::make_shared<ShapingStyle>();
  out->size = text_size(styles);
  out->variant = text_face_variant(styles);
  out->fallback = text_fallback(styles);
  out->script = text_script(styles);
  out->features = text_font_features(styles);
  out->families = text_font_families(styles);
  // The built-in list closes the families: "libertinus serif", then the emoji families.
  if (out->fallback) {
    const std::size_t builtin = builtin_fallback_families().size();
    if (builtin > 1 && out->families.size() >= builtin) out->emoji_from = out->families.size() - builtin + 1;
  }
  const double size_v = out->size.v;
  out->tracking = finite_or_zero(text_tracking(styles).v / size_v);
  const Relative spacing = text_spacing(styles);
  out->spacing_abs = finite_or_zero(spacing.abs.abs.v / size_v);
  out->spacing_ratio = spacing.rel.v.v;
  return out;
}

ShapedRun shape_text(EngineContext& engine, std::size_t start, std::string_view text, const StyleCascade& styles,
                     std::uint8_t dir, const Lang& lang, std::optional<Region> region,
                     std::shared_ptr<const ShapingStyle> style) {
  // Vertical runs are refused before layout; one that slips through is set horizontally.
  if (dir > 1) dir = 0;
  if (!style) style = shaping_style(styles);
  const AbsLength size = style->size;
  ShapingState st(*style);
  st.engine = &engine;
  st.variant = style->variant;
  st.size_pt = abs_to_pt(size);
  st.fallback = style->fallback;
  st.dir = dir;
  st.lang_tag = lang_tag_of(lang, region);
  st.features.reserve(style->features.size());
  for (const ShapingFeature& f : style->features) st.features.push_back(hb_feature_t{f.tag, f.value, f.start, f.end});
  st.families = &style->families;
  st.emoji_from = style->emoji_from;
  if (!text.empty()) shape_with_font_fallback(st, start, text, 0);

  const double size_v = size.v;
  const double tracking = style->tracking;
  const double spacing_abs = style->spacing_abs;
  const double spacing_ratio = style->spacing_ratio;
  const CjkPunctConvention conv = cjk_convention(lang, region);
  std::vector<ShapedRunGlyph>& glyphs = st.glyphs;
  const std::size_t n = glyphs.size();
  // A glyph's own spacing, tracking and stretch and shrink.
  auto space_out = [&](std::size_t i) {
    ShapedRunGlyph& g = glyphs[i];
    if (g.ch == U'\u00A0') {
      hb_font_t* hb = hb_font_of(*g.font);
      hb_codepoint_t space = 0, nbsp = 0;
      if (hb_font_get_nominal_glyph(hb, U' ', &space) && hb_font_get_nominal_glyph(hb, U'\u00A0', &nbsp)) {
        auto a = font_glyph_advance(*g.font, space), b = font_glyph_advance(*g.font, nbsp);
        if (a && b) g.advance -= (*b - *a);
      }
    }
    if (g.ch == U' ' || g.ch == U'\u00A0' || g.ch == U'\u3000')
      g.advance = finite_or_zero(spacing_ratio * g.advance) + spacing_abs;
    if (i + 1 < n && glyphs[i + 1].text_start != g.text_start) g.advance += tracking;
    glyph_stretch_shrink(g, conv);
  };
  // Then CJK punctuation meeting CJK punctuation gives up half a glyph, and each glyph, done
  // with, is summed in order.
  double sum = 0;
  if (n > 0) space_out(0);
  for (std::size_t i = 0; i < n; ++i) {
    ShapedRunGlyph& g = glyphs[i];
    if (i + 1 < n) {
      space_out(i + 1);
      ShapedRunGlyph& next = glyphs[i + 1];
      const double delta = g.advance / 2;
      if (conv != CjkPunctConvention::Cns && any_cjk_punct(g) && any_cjk_punct(next) &&
          g.shrink_right + next.shrink_left >= delta) {
        const double left = std::min(delta, g.shrink_right);
        g.advance -= left;
        g.shrink_right -= left;
        const double right = delta - left;
        next.x_offset -= right;
        next.advance -= right;
        next.shrink_left -= right;
      }
    }
    sum += finite_or_zero(g.advance);
  }
  ShapedRun run;
  run.width = Scalar(finite_or_zero(sum * size_v));
  run.glyphs = GlyphList(std::move(glyphs));
  run.text = text;
  run.styles = styles;
  run.start = start;
  run.size = size;
  run.lang = lang;
  run.variant = st.variant;
  run.region = region;
  run.dir = dir;
  run.shaping = std::move(style);
  run.words = st.words;
  return run;
}

// ---- cutting runs

std::optional<std::size_t> shaped_run_safe_break_index(const ShapedRun& run, std::size_t p) {
  auto glyphs = run.glyphs.view();
  const bool fwd = run.forward();
  const std::size_t n = glyphs.size();
  if (p == run.start) return fwd ? 0 : n;
  if (p == run.start + run.text.size()) return fwd ? n : 0;
  // The first glyph not before p: text_start ascends when forward and descends otherwise.
  // The search starts where p lies in the text (about a glyph a byte) and widens from there
  // before halving, so it stays among a few glyphs of a long run.
  auto before = [&](std::size_t i) { return fwd ? glyphs[i].text_start < p : glyphs[i].text_start > p; };
  const std::size_t at = (p - run.start) * n / std::max<std::size_t>(run.text.size(), 1);
  const std::size_t guess = std::min(fwd ? at : n - std::min(at, n), n);
  // Bounds [lo, hi] around the answer, doubling the step away from the guess.
  std::size_t lo = guess, hi = guess;
  if (guess < n && before(guess)) {
    lo = hi = guess + 1;
    for (std::size_t step = 1; hi < n && before(hi); step *= 2) {
      lo = hi + 1;
      hi = std::min(n, hi + step);
    }
  } else {
    for (std::size_t step = 1; lo > 0 && !before(lo - 1); step *= 2) {
      hi = lo - 1;
      lo -= std::min(lo, step);
    }
  }
  while (lo < hi) {
    const std::size_t mid = (lo + hi) / 2;
    if (before(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo >= n || glyphs[lo].text_start != p) {
    const std::size_t i = lo;
    if (i > 0 && glyphs[i - 1].text_end == p && p - run.start < run.text.size() && run.text[p - run.start] == '\n')
      return i;
    return std::nullopt;
  }
  std::size_t i = lo;
  if (fwd) {
    while (i > 0 && glyphs[i - 1].text_start == p) --i;
  } else {
    while (i + 1 < n && glyphs[i + 1].text_start == p) ++i;
  }
  if (!glyphs[i].break_safe) return std::nullopt;
  return fwd ? i : i + 1;
}

double AdvanceSums::sum(const GlyphList& slice) {
  const auto glyphs = slice.view();
  Entry* entry = nullptr;
  for (Entry& e : entries_)
    if (e.slice.view().data() == glyphs.data() && e.slice.size() <= glyphs.size() && !glyphs.empty()) entry = &e;
  double sum = 0;
  std::size_t from = 0;
  if (entry) {
    sum = entry->sum;
    from = entry->slice.size();
  } else {
    entry = &entries_[next_++ % kEntries];
  }
  for (std::size_t i = from; i < glyphs.size(); ++i) sum += finite_or_zero(glyphs[i].advance);
  entry->slice = slice;
  entry->sum = sum;
  return sum;
}

namespace {

// A cut of the run with these glyphs, whose advances sum to `advances` (em). Built field by
// field: a copy of the run would count a reference to its glyphs only to drop it.
ShapedRun run_cut(const ShapedRun& run, GlyphList glyphs, std::string_view text, std::size_t start, double advances) {
  return ShapedRun{.glyphs = std::move(glyphs),
                   .text = text,
                   .styles = run.styles,
                   .start = start,
                   .size = run.size,
                   .width = Scalar(finite_or_zero(advances * run.size.v)),
                   .lang = run.lang,
                   .variant = run.variant,
                   .region = run.region,
                   .dir = run.dir,
                   .shaping = run.shaping,
                   .words = std::nullopt};
}

// A word of the run shaped again alone, or the one kept for these offsets; null when it was
// not shaped word by word with the run's plan or has no glyph.
const ShapedRun* word_alone(const ShapedRun& run, EngineContext& engine, std::size_t from, std::size_t to,
                            CutWords* words, std::optional<ShapedRun>& held) {
  const ShapedRun* found = words ? words->find(from, to) : nullptr;
  if (!found) {
    ShapedRun shaped = shape_text(engine, from, run.text.substr(from - run.start, to - from), run.styles, run.dir,
                                  run.lang, run.region, run.shaping);
    found = words ? &words->keep(from, to, std::move(shaped)) : &held.emplace(std::move(shaped));
  }
  if (!found->words || found->words->plan != run.words->plan || found->glyphs.empty()) return nullptr;
  return found;
}

// The run over [a, b) when it was shaped word by word: its glyphs from the first word that
// starts in [a, b) to the last one, with the word cut at each end shaped again alone (at the
// start only when a falls inside a word, and then only without tracking, which a word alone
// leaves off its last glyph). Shaping all of [a, b) gives the same: the same plan (the same
// script found first), the same words, and where no CJK punctuation meets a seam, the same
// spacing. Nothing when any of that does not hold.
std::optional<ShapedRun> reshape_end_words(const ShapedRun& run, EngineContext& engine, std::size_t a, std::size_t b,
                                           CutWords* words) {
  if (!run.words || run.dir != 0) return std::nullopt;
  const std::string_view text = run.text;
  const std::size_t a0 = a - run.start, b0 = b - run.start;
  const bool starts_word = a0 == 0 || piece_starts_at(text, a0);
  if (!starts_word && run.shaping->tracking != 0) return std::nullopt;
  std::size_t h0 = a0;
  if (!starts_word)
    while (++h0 < b0 && !piece_starts_at(text, h0)) {
    }
  std::size_t k0 = b0;
  while (--k0 > a0 && !piece_starts_at(text, k0)) {
  }
  if (k0 <= a0 || k0 >= b0 || h0 > k0) return std::nullopt;
  if (!run.shaping->script) {
    // The script the whole cut would be shaped in: that of its first character of a script.
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    hb_script_t first = HB_SCRIPT_INVALID;
    for (std::size_t i = a0; i < b0 && first == HB_SCRIPT_INVALID;) {
      std::size_t len = 0;
      const hb_script_t s = hb_unicode_script(unicode, hb_codepoint_t(utf8_at(text, i, &len)));
      if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN) first = s;
      i += len ? len : 1;
    }
    if (std::uint32_t(first) != run.words->script) return std::nullopt;
  }
  const auto glyphs = run.glyphs.view();
  auto at = [&](std::size_t p) {
    return std::size_t(std::partition_point(glyphs.begin(), glyphs.end(),
                                            [&](const ShapedRunGlyph& g) { return g.text_start < p; }) -
                       glyphs.begin());
  };
  // The run's glyphs kept: [from, mid), from the word at h to the one at k.
  const std::size_t h = run.start + h0, k = run.start + k0, from = at(h), mid = at(k);
  if (mid >= glyphs.size() || glyphs[mid].text_start != k || from > mid ||
      (from < glyphs.size() && glyphs[from].text_start != h) || (starts_word && from >= mid))
    return std::nullopt;
  // By the character alone: the widths a glyph's test reads were changed by the test before.
  auto punct = [](const ShapedRunGlyph& g) {
    return g.ch >= U'\u00B7' && (is_cjk_closing_punct(g.ch, 1.0, 0, CjkPunctConvention::Gb) ||
                                  is_cjk_opening_punct(g.ch, 1.0) || g.ch == U'\u30FB' || g.ch == U'\u00B7');
  };
  auto seam = [&](std::size_t i) { return (i > 0 && punct(glyphs[i - 1])) || (i < glyphs.size() && punct(glyphs[i])); };
  if (seam(from) || (from < mid && seam(mid))) return std::nullopt;
  std::optional<ShapedRun> held_head, held_tail;
  const ShapedRun* head = nullptr;
  if (!starts_word) {
    head = word_alone(run, engine, a, h, words, held_head);
    if (!head || punct(head->glyphs.view().back())) return std::nullopt;
  }
  const ShapedRun* last = word_alone(run, engine, k, b, words, held_tail);
  if (!last) return std::nullopt;
  const auto tail = last->glyphs.view();
  if (tail.front().text_start != k || punct(tail.front())) return std::nullopt;
  std::vector<ShapedRunGlyph> out;
  const auto first = head ? head->glyphs.view() : std::span<const ShapedRunGlyph>();
  // Room for a hyphen that the line adds.
  out.reserve(first.size() + mid - from + tail.size() + 1);
  out.insert(out.end(), first.begin(), first.end());
  out.insert(out.end(), glyphs.begin() + std::ptrdiff_t(from), glyphs.begin() + std::ptrdiff_t(mid));
  out.insert(out.end(), tail.begin(), tail.end());
  double sum = 0;
  for (const ShapedRunGlyph& g : out) sum += finite_or_zero(g.advance);
  return run_cut(run, GlyphList(std::move(out)), text.substr(a0, b0 - a0), a, sum);
}

}  // namespace

const ShapedRun* CutWords::find(std::size_t start, std::size_t end) const {
  // The word of the opportunity being weighed was kept last.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->start == start && it->end == end) return &it->run;
  return nullptr;
}

const ShapedRun& CutWords::keep(std::size_t start, std::size_t end, ShapedRun run) {
  entries_.push_back(Entry{start, end, std::move(run)});
  return entries_.back().run;
}

ShapedRun shaped_run_reshape(const ShapedRun& run, EngineContext& engine, std::size_t a, std::size_t b,
                             AdvanceSums* sums, CutWords* words) {
  if (a > b || a < run.start || b > run.start + run.text.size()) throw FatalError("run cut out of range");
  std::string_view text = run.text.substr(a - run.start, b - a);
  const std::size_t x = run.forward() ? a : b, y = run.forward() ? b : a;
  auto left = shaped_run_safe_break_index(run, x);
  auto right = shaped_run_safe_break_index(run, y);
  if (left && right && *left <= *right) {
    GlyphList glyphs = run.glyphs.slice(*left, *right);
    double sum = 0;
    if (sums)
      sum = sums->sum(glyphs);
    else
      for (const ShapedRunGlyph& g : glyphs.view()) sum += finite_or_zero(g.advance);
    return run_cut(run, std::move(glyphs), text, a, sum);
  }
  if (reshaping_end_words())
    if (auto cut = reshape_end_words(run, engine, a, b, words)) return std::move(*cut);
  return shape_text(engine, a, text, run.styles, run.dir, run.lang, run.region, run.shaping);
}

// ---- hyphens

namespace {

std::optional<HyphenGlyph> hyphen_in_font(const Font& font) {
  hb_font_t* hb = hb_font_of(font);
  hb_codepoint_t glyph = 0;
  if (!hb_font_get_nominal_glyph(hb, U'-', &glyph) || glyph == 0) return std::nullopt;
  auto adv = font_glyph_advance(font, glyph);
  if (!adv) return std::nullopt;
  return HyphenGlyph{&hb_kept_font(font), std::uint16_t(glyph), *adv};
}

// The "-" of the first of the run's families (or of a fallback face) that has one.
std::optional<HyphenGlyph> find_hyphen(const ShapedRun& run, EngineContext& engine, bool fallback) {
  const FontCatalog* catalog = engine_catalog(engine);
  if (!catalog) return std::nullopt;
  for (const FontFamily& family : text_font_families(run.styles)) {
    if (const Regex* cov = font_family_coverage(family); cov && !regex_is_match(*cov, "-")) continue;
    auto font = engine_font_for_family(engine, font_family_name(family), run.variant, abs_to_pt(run.size));
    if (!font) continue;
    if (auto hyphen = hyphen_in_font(*font)) return hyphen;
  }
  if (!fallback) return std::nullopt;
  if (auto index = font_catalog_select_fallback(*catalog, nullptr, run.variant, "-"))
    if (auto font = engine_font_by_index(engine, *index)) return hyphen_in_font(*font);
  return std::nullopt;
}

void place_hyphen(ShapedRun& run, const HyphenGlyph& hyphen, bool append) {
  ShapedRunGlyph g(*hyphen.font);
  g.glyph = hyphen.glyph;
  g.advance = hyphen.advance;
  g.ch = U'-';
  g.break_safe = true;
  g.justifiable = false;
  g.script = USCRIPT_COMMON;
  auto view = run.glyphs.view();
  std::size_t p = run.start;
  if (!view.empty()) p = append ? view.back().text_end : view.front().text_start;
  g.text_start = g.text_end = p;
  run.width = Scalar(run.width.v + finite_or_zero(hyphen.advance * run.size.v));
  run.glyphs.add(g, !append);
}

void insert_hyphen(ShapedRun& run, EngineContext& engine, bool fallback, bool append, HyphenGlyphs* known) {
  if (known) {
    if (const std::optional<HyphenGlyph>* found = known->find(run, fallback)) {
      if (*found) place_hyphen(run, **found, append);
      return;
    }
  }
  std::optional<HyphenGlyph> hyphen = find_hyphen(run, engine, fallback);
  if (hyphen) place_hyphen(run, *hyphen, append);
  if (known) known->keep(run, fallback, std::move(hyphen));
}

}  // namespace

const std::optional<HyphenGlyph>* HyphenGlyphs::find(const ShapedRun& run, bool fallback) const {
  for (const Entry& e : entries_)
    if (same_chain(e.styles, run.styles) && e.variant == run.variant && e.size == run.size.v && e.fallback == fallback)
      return &e.hyphen;
  return nullptr;
}

void HyphenGlyphs::keep(const ShapedRun& run, bool fallback, std::optional<HyphenGlyph> hyphen) {
  entries_.push_back(Entry{run.styles, run.variant, run.size.v, fallback, std::move(hyphen)});
}

void shaped_run_push_hyphen(ShapedRun& run, EngineContext& engine, bool fallback, HyphenGlyphs* known) {
  insert_hyphen(run, engine, fallback, true, known);
}
void shaped_run_prepend_hyphen(ShapedRun& run, EngineContext& engine, bool fallback, HyphenGlyphs* known) {
  insert_hyphen(run, engine, fallback, false, known);
}

// ---- vertical measure

namespace {

// One edge (top: above the baseline, else below it) at `size`; `box` for "bounds".
double edge_of(const ScriptValue& setting, const Font& font, bool top, double size, const GlyphBox* box) {
  if (setting.is<Str>()) {
    std::string_view m = setting.as<Str>().view();
    const FontMetrics& fm = font.metrics();
    double em = 0;
    if (m == "bounds") {
      if (!box) return 0;
      em = (top ? box->y_max : box->y_min) / upem_of(font);
    } else if (m == "ascender") em = fm.ascender;
    else if (m == "cap-height") em = fm.cap_height;
    else if (m == "x-height") em = fm.x_height;
    else if (m == "baseline") em = 0;
    else if (m == "descender") em = fm.descender;
    return finite_or_zero(top ? em * size : -em * size);
  }
  if (setting.is<Length>()) {
    const Length& l = setting.as<Length>();
    const double v = finite_or_zero(l.abs.v + finite_or_zero(l.em.v * size));
    return top ? v : -v;
  }
  return 0;
}

bool is_bounds(const ScriptValue& v) { return v.is<Str>() && v.as<Str>().view() == "bounds"; }

struct OutlineDraw {
  std::vector<OutlineSegment> segments;
  double scale = 0, dx = 0;
  AbsPoint at(float x, float y) const {
    return AbsPoint{Scalar(finite_or_zero(x * scale) + dx), Scalar(finite_or_zero(-y * scale))};
  }
};

void draw_move(hb_draw_funcs_t*, void*, hb_draw_state_t*, float, float, void*) {}
void draw_line(hb_draw_funcs_t*, void* data, hb_draw_state_t* st, float x, float y, void*) {
  auto& d = *static_cast<OutlineDraw*>(data);
  d.segments.push_back({OutlineSegment::Kind::Line, {d.at(st->current_x, st->current_y), d.at(x, y)}});
}
void draw_quad(hb_draw_funcs_t*, void* data, hb_draw_state_t* st, float cx, float cy, float x, float y, void*) {
  auto& d = *static_cast<OutlineDraw*>(data);
  d.segments.push_back({OutlineSegment::Kind::Quad, {d.at(st->current_x, st->current_y), d.at(cx, cy), d.at(x, y)}});
}
void draw_cubic(hb_draw_funcs_t*, void* data, hb_draw_state_t* st, float c1x, float c1y, float c2x, float c2y, float x,
                float y, void*) {
  auto& d = *static_cast<OutlineDraw*>(data);
  d.segments.push_back(
      {OutlineSegment::Kind::Cubic, {d.at(st->current_x, st->current_y), d.at(c1x, c1y), d.at(c2x, c2y), d.at(x, y)}});
}
// A contour's closing line back to its start.
void draw_close(hb_draw_funcs_t*, void* data, hb_draw_state_t* st, void*) {
  auto& d = *static_cast<OutlineDraw*>(data);
  if (st->current_x != st->path_start_x || st->current_y != st->path_start_y)
    d.segments.push_back(
        {OutlineSegment::Kind::Line, {d.at(st->current_x, st->current_y), d.at(st->path_start_x, st->path_start_y)}});
}

hb_draw_funcs_t* outline_funcs() {
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(f, draw_move, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(f, draw_line, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(f, draw_quad, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(f, draw_cubic, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(f, draw_close, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

}  // namespace

std::optional<GlyphBox> font_glyph_box(const Font& font, std::uint32_t glyph) {
  hb_glyph_extents_t e{};
  if (!hb_font_get_glyph_extents(hb_font_of(font), glyph, &e) || (e.width == 0 && e.height == 0)) return std::nullopt;
  return GlyphBox{double(e.x_bearing), double(e.y_bearing + e.height), double(e.x_bearing + e.width),
                  double(e.y_bearing)};
}

std::vector<OutlineSegment> font_glyph_outline(const Font& font, std::uint32_t glyph, double size, double dx) {
  OutlineDraw draw;
  draw.scale = finite_or_zero(size / upem_of(font));
  draw.dx = dx;
  hb_font_get_glyph_shape(hb_font_of(font), glyph, outline_funcs(), &draw);
  return std::move(draw.segments);
}

std::pair<double, double> font_edge_extent(const Font& font, const ScriptValue& top_edge, const ScriptValue& bottom_edge,
                                           double size, std::optional<std::uint32_t> glyph) {
  std::optional<GlyphBox> box;
  if (glyph && (is_bounds(top_edge) || is_bounds(bottom_edge))) box = font_glyph_box(font, *glyph);
  const GlyphBox* b = box ? &*box : nullptr;
  return {edge_of(top_edge, font, true, size, b), edge_of(bottom_edge, font, false, size, b)};
}

std::pair<AbsLength, AbsLength> shaped_run_measure(const ShapedRun& run, EngineContext& engine) {
  static const TextField kTopEdge("top-edge");
  static const TextField kBottomEdge("bottom-edge");
  return shaped_run_measure(run, engine, text_setting(kTopEdge, run.styles), text_setting(kBottomEdge, run.styles));
}

std::pair<AbsLength, AbsLength> shaped_run_measure(const ShapedRun& run, EngineContext& engine,
                                                   const ScriptValue& top_edge, const ScriptValue& bottom_edge) {
  // Metrics and lengths are the same for every glyph of a font; bounds are the glyph's own.
  const bool per_glyph = is_bounds(top_edge) || is_bounds(bottom_edge);
  double top = 0, bottom = 0;
  auto take = [&](const Font& font, std::optional<std::uint32_t> glyph) {
    auto [t, b] = font_edge_extent(font, top_edge, bottom_edge, run.size.v, glyph);
    top = std::max(top, t);
    bottom = std::max(bottom, b);
  };
  auto glyphs = run.glyphs.view();
  if (!glyphs.empty()) {
    const Font* last = nullptr;
    for (const ShapedRunGlyph& g : glyphs) {
      if (!per_glyph && last == g.font) continue;
      take(*g.font, g.glyph);
      last = g.font;
    }
  } else {
    for (const FontFamily& family : text_font_families(run.styles))
      if (auto font = engine_font_for_family(engine, font_family_name(family), run.variant, abs_to_pt(run.size))) {
        take(*font, std::nullopt);
        break;
      }
  }
  return {Scalar(top), Scalar(bottom)};
}

}  // namespace setmark
