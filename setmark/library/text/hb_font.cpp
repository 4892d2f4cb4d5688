// One HarfBuzz font per face for the process, behind a reader-writer lock.
#include "library/text/hb_font.hpp"

#include <unicode/uchar.h>

#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace setmark {

namespace {

// Looks a face up under a shared lock and takes the exclusive lock only on a miss, so threads
// asking for known faces do not block one another.
const HbKept& kept(const Font& font) {
  static std::shared_mutex mutex;
  // Never destroyed: the fonts stay reachable to the end. The kept `Font` holds the bytes
  // the HarfBuzz blob reads without copying.
  static auto& fonts = *new std::map<u128, std::unique_ptr<const HbKept>>();
  const u128 key = font.hash128();
  {
    std::shared_lock lock(mutex);
    if (auto it = fonts.find(key); it != fonts.end()) return *it->second;
  }
  std::unique_lock lock(mutex);
  // Another thread may have added the face between the two locks; without this second look its
  // HarfBuzz font would be made twice.
  if (auto it = fonts.find(key); it != fonts.end()) return *it->second;
  std::string_view bytes = font.data().view();
  hb_blob_t* blob = hb_blob_create(bytes.data(), unsigned(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, font.index());
  // The face holds its own reference to the blob, and the font below one to the face, so both
  // local references can be dropped at once.
  hb_blob_destroy(blob);
  hb_font_t* hb = hb_font_create(face);
  hb_face_destroy(face);
  const int upem = int(font.metrics().units_per_em ? font.metrics().units_per_em : 1000);
  hb_font_set_scale(hb, upem, upem);
  hb_font_make_immutable(hb);
  return *fonts.emplace(key, std::make_unique<const HbKept>(font, hb)).first->second;
}

}  // namespace

hb_font_t* hb_font_of(const Font& font) { return kept(font).hb; }

const Font& hb_kept_font(const Font& font) { return kept(font).font; }

const GlyphInk& hb_glyph_ink(const Font& font) { return kept(font).ink; }

const HbKept& hb_kept(const Font& font) { return kept(font); }

bool is_inked_char(char32_t c) {
  // In ASCII just 0x21 to 0x7E are inked, decided without a Unicode property lookup.
  if (c < 0x80) return c > U' ' && c != 0x7F;
  if (c == U'\u2800' || c == U'\uFFFC' || u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) return false;
  switch (u_charType(UChar32(c))) {
    case U_SPACE_SEPARATOR: case U_LINE_SEPARATOR: case U_PARAGRAPH_SEPARATOR: case U_CONTROL_CHAR:
    case U_FORMAT_CHAR: case U_SURROGATE: case U_UNASSIGNED:
      return false;
    default:
      return true;
  }
}

GlyphInk::GlyphInk(hb_font_t* hb) : hb_(hb) {
  hb_face_t* face = hb_font_get_face(hb);
  for (hb_tag_t t : {HB_TAG('C', 'O', 'L', 'R'), HB_TAG('S', 'V', 'G', ' '), HB_TAG('s', 'b', 'i', 'x'),
                     HB_TAG('C', 'B', 'D', 'T'), HB_TAG('E', 'B', 'D', 'T')}) {
    hb_blob_t* blob = hb_face_reference_table(face, t);
    const bool present = hb_blob_get_length(blob) > 0;
    hb_blob_destroy(blob);
    // `count_` stays 0, so `blank` answers false for any glyph and never touches the null
    // `state_`.
    if (present) return;
  }
  count_ = hb_face_get_glyph_count(face);
  // Value-initialised to 0, which is neither kInked nor kBlank and so means not yet measured.
  state_ = std::make_unique<std::atomic<std::uint8_t>[]>(count_);
}

bool GlyphInk::measure(std::uint32_t glyph) const {
  hb_glyph_extents_t box{};
  // A box without area holds no ink; extents that cannot be read count as ink.
  const bool blank = hb_font_get_glyph_extents(hb_, glyph, &box) && (box.width == 0 || box.height == 0);
  // Threads that race here measure the same immutable font and store the same value, so relaxed
  // order is enough.
  state_[glyph].store(blank ? kBlank : kInked, std::memory_order_relaxed);
  return blank;
}

}  // namespace setmark
