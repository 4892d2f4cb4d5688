// SVG text with the engine's fonts: the family walk, and pieces shaped with HarfBuzz into
// glyph runs on their baselines, chunk by chunk, aligned by their anchors.
#include <hb.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <shared_mutex>

#include "layout/svg/svg.hpp"
#include "layout/svg/svg_text.hpp"

namespace setmark {

namespace {

constexpr std::string_view kGeneric[] = {"serif", "sans-serif", "cursive", "fantasy", "monospace"};

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// One HarfBuzz font per face, at one unit per font unit, kept for the process.
hb_font_t* hb_font_for(const Font& font) {
  static std::shared_mutex lock;
  static auto& fonts = *new std::map<u128, std::pair<Font, hb_font_t*>>();
  u128 key = font.hash128();
  {
    std::shared_lock guard(lock);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second.second;
  }
  std::unique_lock guard(lock);
  if (auto it = fonts.find(key); it != fonts.end()) return it->second.second;
  std::string_view bytes = font.data().view();
  hb_blob_t* blob = hb_blob_create(bytes.data(), unsigned(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, font.index());
  hb_blob_destroy(blob);
  hb_font_t* hb = hb_font_create(face);
  hb_face_destroy(face);
  int upem = int(font.metrics().units_per_em ? font.metrics().units_per_em : 1000);
  hb_font_set_scale(hb, upem, upem);
  hb_font_make_immutable(hb);
  fonts.emplace(key, std::pair<Font, hb_font_t*>{font, hb});
  return hb;
}

}  // namespace

std::optional<Font> svg_font_from_families(std::span<const std::string> svg_families,
                                           std::span<const std::string> document_families,
                                           const FaceVariant& variant, const SvgFontSelect& select) {
  if (!select) return std::nullopt;
  for (const std::string& name : svg_families) {
    std::string key = lowered(name);
    if (std::find(std::begin(kGeneric), std::end(kGeneric), key) != std::end(kGeneric)) continue;
    if (auto f = select(key, variant)) return f;
  }
  for (const std::string& name : document_families)
    if (auto f = select(lowered(name), variant)) return f;
  return std::nullopt;
}

std::optional<GlyphRun> svg_shape_piece(const svg::TextPiece& piece, const SvgHosts& hosts) {
  if (piece.text.empty()) return std::nullopt;
  FaceVariant variant;
  variant.weight = std::uint16_t(std::clamp<int>(piece.weight, 100, 900));
  variant.stretch = piece.stretch;
  variant.style = FontStyle(piece.style);
  auto font = svg_font_from_families(piece.families, hosts.document_families, variant, hosts.select_font);
  if (!font) return std::nullopt;
  hb_font_t* hb = hb_font_for(*font);
  struct Buffer {
    hb_buffer_t* b = hb_buffer_create();
    ~Buffer() { hb_buffer_destroy(b); }
  };
  thread_local Buffer held;
  hb_buffer_t* buffer = held.b;
  hb_buffer_clear_contents(buffer);
  hb_buffer_add_utf8(buffer, piece.text.data(), int(piece.text.size()), 0, int(piece.text.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(hb, buffer, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
  double upem = font->metrics().units_per_em ? double(font->metrics().units_per_em) : 1000.0;
  GlyphRun run{*font, abs_pt(piece.size), Str("en"), std::nullopt, Paint(Color{}), std::nullopt, Str(), {}};
  run.size = abs_pt(piece.size);
  run.lang = Str("en");
  run.text = Str(piece.text);
  for (unsigned i = 0; i < n; ++i) {
    TextGlyph g;
    g.id = std::uint16_t(info[i].codepoint);
    g.x_advance = pos[i].x_advance / upem;
    g.x_offset = pos[i].x_offset / upem;
    std::size_t start = info[i].cluster, end = piece.text.size();
    for (unsigned j = 0; j < n; ++j)
      if (info[j].cluster > start && info[j].cluster < end) end = info[j].cluster;
    g.range_start = std::uint16_t(std::min<std::size_t>(start, 65535));
    g.range_end = std::uint16_t(std::min<std::size_t>(end, 65535));
    run.glyphs.push_back(g);
  }
  return run;
}

}  // namespace setmark
