// Glyphs that fonts draw as pictures: layered colour glyphs (COLR with CPAL) and bitmap
// glyphs (CBDT, sbix), each drawn into a frame for a Type3 glyph procedure.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <mutex>
#include <unordered_set>

#include "pdf/export_parts.hpp"

namespace setmark::pdf {

namespace {

struct ColorFaceFacts {
  bool outlines = false;  // glyf, CFF or CFF2
  bool bitmaps = false;   // CBDT or sbix
  std::unordered_set<std::uint16_t> layered;
  std::unordered_map<std::uint16_t, GlyphDrawing> drawn;  // bitmap tests, per glyph
};

std::uint32_t be32(std::string_view t, std::size_t at) {
  return (std::uint32_t(table_u16(t, at)) << 16) | table_u16(t, at + 2);
}

struct LayerRecord {
  std::uint16_t glyph, palette_index;
};

// The layers of a base glyph in the COLR table (version 0 records).
std::vector<LayerRecord> colr_layers(std::string_view colr, std::uint16_t glyph) {
  std::vector<LayerRecord> out;
  if (colr.size() < 14) return out;
  std::size_t bases = table_u16(colr, 2), base_at = be32(colr, 4), layer_at = be32(colr, 8), layers = table_u16(colr, 12);
  std::size_t lo = 0, hi = bases;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2, at = base_at + 6 * mid;
    if (at + 6 > colr.size()) return out;
    std::uint16_t g = table_u16(colr, at);
    if (g < glyph) lo = mid + 1;
    else if (g > glyph) hi = mid;
    else {
      std::size_t first = table_u16(colr, at + 2), n = table_u16(colr, at + 4);
      for (std::size_t i = first; i < first + n && i < layers; ++i) {
        std::size_t l = layer_at + 4 * i;
        if (l + 4 > colr.size()) break;
        out.push_back({table_u16(colr, l), table_u16(colr, l + 2)});
      }
      return out;
    }
  }
  return out;
}

// Palette 0's colour at an index; black for the text colour (0xFFFF) or a bad index.
Color cpal_color(std::string_view cpal, std::uint16_t index) {
  if (index == 0xFFFF || cpal.size() < 14) return make_luma(0);
  std::size_t entries = table_u16(cpal, 2), records_at = be32(cpal, 8), first = table_u16(cpal, 12);
  if (index >= entries) return make_luma(0);
  std::size_t at = records_at + 4 * (first + std::size_t(index));
  if (at + 4 > cpal.size()) return make_luma(0);
  auto byte = [&](std::size_t i) { return float((unsigned char)cpal[at + i]) / 255.0f; };
  return make_rgb(byte(2), byte(1), byte(0), byte(3));
}

std::mutex& facts_lock() {
  static std::mutex m;
  return m;
}

ColorFaceFacts& facts_of(const Font& font) {
  static std::unordered_map<u128, ColorFaceFacts, U128Hash> cache;
  auto [it, fresh] = cache.try_emplace(font.hash128());
  if (fresh) {
    ColorFaceFacts& f = it->second;
    // Presence only: the bitmap tables are large.
    font.with_face([&](FT_FaceRec_* face) {
      auto has = [&](std::string_view tag) {
        FT_ULong length = 0;
        return FT_Load_Sfnt_Table(face, sfnt_tag(tag), 0, nullptr, &length) == 0 && length > 0;
      };
      f.outlines = has("glyf") || has("CFF ") || has("CFF2");
      f.bitmaps = has("CBDT") || has("sbix");
    });
    std::string_view colr = font.table("COLR");
    if (colr.size() >= 14 && font.has_table("CPAL")) {
      std::size_t bases = table_u16(colr, 2), base_at = be32(colr, 4);
      for (std::size_t i = 0; i < bases && base_at + 6 * i + 6 <= colr.size(); ++i)
        f.layered.insert(table_u16(colr, base_at + 6 * i));
    }
  }
  return it->second;
}

// Loads the glyph's colour bitmap at the face's first strike; false without one.
bool load_bitmap(FT_Face face, std::uint16_t glyph) {
  if (face->num_fixed_sizes > 0) FT_Select_Size(face, 0);
  if (FT_Load_Glyph(face, glyph, FT_LOAD_COLOR) != 0) return false;
  return face->glyph->format == FT_GLYPH_FORMAT_BITMAP && face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA &&
         face->glyph->bitmap.width > 0 && face->glyph->bitmap.rows > 0;
}

// A glyph's picture as RGBA pixels.
class GlyphBitmap final : public FrameImage {
 public:
  GlyphBitmap(u128 key, RasterPixels px) : key_(key), px_(std::move(px)) {}
  std::string debug_text() const override { return "GlyphBitmap"; }
  u128 hash128() const override { return key_; }
  const RasterPixels* raster() const override { return &px_; }

 private:
  u128 key_;
  RasterPixels px_;
};

struct OutlineSink {
  CurvePath path;
  double scale = 127.0;
  AbsPoint last;
  bool open = false;
  AbsPoint at(const FT_Vector* v) const { return AbsPoint{Scalar(double(v->x) * scale), Scalar(-double(v->y) * scale)}; }
};

int move_to(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  if (s->open) s->path.segments.push_back({CurveSegment::Kind::Close, {}, {}, {}});
  s->last = s->at(to);
  s->path.segments.push_back({CurveSegment::Kind::Move, {}, {}, s->last});
  s->open = true;
  return 0;
}
int line_to(const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->last = s->at(to);
  s->path.segments.push_back({CurveSegment::Kind::Line, {}, {}, s->last});
  return 0;
}
int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  AbsPoint c = s->at(control), p = s->at(to), a = s->last;
  auto mix = [](AbsPoint from, AbsPoint toward) {
    return AbsPoint{Scalar(from.x.v + 2.0 / 3.0 * (toward.x.v - from.x.v)),
                    Scalar(from.y.v + 2.0 / 3.0 * (toward.y.v - from.y.v))};
  };
  s->path.segments.push_back({CurveSegment::Kind::Cubic, mix(a, c), mix(p, c), p});
  s->last = p;
  return 0;
}
int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* s = static_cast<OutlineSink*>(user);
  s->last = s->at(to);
  s->path.segments.push_back({CurveSegment::Kind::Cubic, s->at(c1), s->at(c2), s->last});
  return 0;
}

// The glyph's outline in font units (y down), empty when it has none.
CurvePath glyph_outline(FT_Face face, std::uint16_t glyph) {
  OutlineSink sink;
  if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return {};
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return {};
  FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
  FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
  if (sink.open) sink.path.segments.push_back({CurveSegment::Kind::Close, {}, {}, {}});
  return std::move(sink.path);
}

}  // namespace

GlyphDrawing glyph_drawing(const Font& font, std::uint16_t glyph) {
  std::lock_guard g(facts_lock());
  ColorFaceFacts& f = facts_of(font);
  if (f.layered.count(glyph)) return GlyphDrawing::Layers;
  if (!f.bitmaps) return GlyphDrawing::Outline;
  if (!f.outlines) return GlyphDrawing::Bitmap;
  if (auto it = f.drawn.find(glyph); it != f.drawn.end()) return it->second;
  GlyphDrawing d = GlyphDrawing::Outline;
  font.with_face([&](FT_FaceRec_* face) {
    if (load_bitmap(face, glyph)) d = GlyphDrawing::Bitmap;
  });
  f.drawn.emplace(glyph, d);
  return d;
}

ColorGlyphFrame color_glyph_frame(const Font& font, std::uint16_t glyph) {
  ColorGlyphFrame out{frame_soft(Size{}), true};
  GlyphDrawing kind = glyph_drawing(font, glyph);
  std::lock_guard g(facts_lock());
  if (kind == GlyphDrawing::Layers) {
    std::vector<LayerRecord> layers = colr_layers(font.table("COLR"), glyph);
    std::string_view cpal = font.table("CPAL");
    font.with_face([&](FT_FaceRec_* face) {
      for (const LayerRecord& l : layers) {
        Shape sh;
        sh.geometry = glyph_outline(face, l.glyph);
        sh.fill = Paint(cpal_color(cpal, l.palette_index));
        if (std::get<CurvePath>(sh.geometry).segments.empty()) continue;
        frame_push(out.frame, AbsPoint{}, ShapeItem{sh});
        out.placeholder = false;
      }
    });
    return out;
  }
  font.with_face([&](FT_FaceRec_* face) {
    if (!load_bitmap(face, glyph)) return;
    const FT_Bitmap& bm = face->glyph->bitmap;
    double ppem = face->size ? double(face->size->metrics.y_ppem) : 0.0;
    if (ppem <= 0) return;
    RasterPixels px;
    px.width = bm.width;
    px.height = bm.rows;
    px.channels = 4;
    px.data.resize(std::size_t(bm.width) * bm.rows * 4);
    for (unsigned y = 0; y < bm.rows; ++y) {
      const unsigned char* row = bm.buffer + std::ptrdiff_t(y) * bm.pitch;
      for (unsigned x = 0; x < bm.width; ++x) {
        const unsigned char* p = row + 4 * x;  // premultiplied blue, green, red, alpha
        unsigned a = p[3];
        auto un = [&](unsigned c) { return char(a ? std::min(255u, (c * 255 + a / 2) / a) : 0); };
        char* o = px.data.data() + (std::size_t(y) * bm.width + x) * 4;
        o[0] = un(p[2]);
        o[1] = un(p[1]);
        o[2] = un(p[0]);
        o[3] = char(a);
      }
    }
    double unit = double(font.metrics().units_per_em) / ppem * 127.0;  // one pixel in frame units
    Hasher128 h;
    h.write_u128(font.hash128());
    h.write_u16(glyph);
    auto image = std::make_shared<GlyphBitmap>(h.finish(), std::move(px));
    AbsPoint at{Scalar(double(face->glyph->bitmap_left) * unit), Scalar(-double(face->glyph->bitmap_top) * unit)};
    Size size{Scalar(double(bm.width) * unit), Scalar(double(bm.rows) * unit)};
    frame_push(out.frame, at, ImageItem{image, size});
    out.placeholder = false;
  });
  return out;
}

}  // namespace setmark::pdf
