// One HarfBuzz font per face for the process, behind a reader-writer lock.
#include "library/text/hb_font.hpp"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <utility>

namespace setmark {

namespace {

const std::pair<Font, hb_font_t*>& kept(const Font& font) {
  static std::shared_mutex mutex;
  // Never destroyed: the fonts stay reachable to the end. The kept `Font` holds the bytes
  // the HarfBuzz blob reads without copying.
  static auto& fonts = *new std::map<u128, std::pair<Font, hb_font_t*>>();
  const u128 key = font.hash128();
  {
    std::shared_lock lock(mutex);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
  }
  std::unique_lock lock(mutex);
  if (auto it = fonts.find(key); it != fonts.end()) return it->second;
  std::string_view bytes = font.data().view();
  hb_blob_t* blob = hb_blob_create(bytes.data(), unsigned(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, font.index());
  hb_blob_destroy(blob);
  hb_font_t* hb = hb_font_create(face);
  hb_face_destroy(face);
  const int upem = int(font.metrics().units_per_em ? font.metrics().units_per_em : 1000);
  hb_font_set_scale(hb, upem, upem);
  hb_font_make_immutable(hb);
  return fonts.emplace(key, std::make_pair(font, hb)).first->second;
}

}  // namespace

hb_font_t* hb_font_of(const Font& font) { return kept(font).second; }

const Font& hb_kept_font(const Font& font) { return kept(font).first; }

}  // namespace setmark
