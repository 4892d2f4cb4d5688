// Images as image XObjects (JPEG files embedded as they are, other rasters deflated with
// an alpha plane as soft mask).
#include <mutex>

#include "pdf/export_parts.hpp"
#include "realize/memo.hpp"
#include "realize/work_pool.hpp"
#include "utils/timing.hpp"

namespace setmark::pdf {

namespace {

// The JPEG's size and component count from its frame header.
struct JpegFacts {
  std::uint32_t width = 0, height = 0, components = 0;
};
std::optional<JpegFacts> jpeg_facts(std::string_view d) {
  std::size_t i = 2;
  if (d.size() < 4 || (unsigned char)d[0] != 0xFF || (unsigned char)d[1] != 0xD8) return std::nullopt;
  while (i + 4 <= d.size()) {
    if ((unsigned char)d[i] != 0xFF) return std::nullopt;
    unsigned m = (unsigned char)d[i + 1];
    if (m == 0xFF) {
      ++i;
      continue;
    }
    std::size_t len = (std::size_t((unsigned char)d[i + 2]) << 8) | (unsigned char)d[i + 3];
    bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (sof) {
      if (i + 10 > d.size()) return std::nullopt;
      JpegFacts f;
      f.height = (std::uint32_t((unsigned char)d[i + 5]) << 8) | (unsigned char)d[i + 6];
      f.width = (std::uint32_t((unsigned char)d[i + 7]) << 8) | (unsigned char)d[i + 8];
      f.components = (unsigned char)d[i + 9];
      return f;
    }
    i += 2 + len;
  }
  return std::nullopt;
}

}  // namespace

ImageColorUse image_color_use(const FrameImage& image) {
  const RasterPixels* px = image.raster();
  if (!px) return ImageColorUse::None;
  if (px->jpeg) {
    if (auto f = jpeg_facts(*px->jpeg); f && (f->components == 1 || f->components == 3 || f->components == 4))
      return f->components == 1 ? ImageColorUse::Gray : f->components == 3 ? ImageColorUse::Srgb : ImageColorUse::None;
  }
  if (px->width == 0 || px->height == 0 || px->icc_profile) return ImageColorUse::None;
  return px->channels <= 2 ? ImageColorUse::Gray : ImageColorUse::Srgb;
}

namespace {

// A raster's pixel data, alpha plane and profile, deflated.
struct PreparedRaster {
  std::string color, mask, icc;
  bool alpha = false, gray = false, has_icc = false;
};

PreparedRaster prepare_raster(const RasterPixels& px) {
  TimedScope s("encode raster image");
  PreparedRaster out;
  std::size_t n = std::size_t(px.width) * px.height;
  out.gray = px.channels <= 2;
  out.alpha = px.channels == 2 || px.channels == 4;
  std::size_t color_ch = out.gray ? 1 : 3;
  std::string color, mask;
  color.reserve(n * color_ch);
  for (std::size_t i = 0; i < n && (i + 1) * px.channels <= px.data.size(); ++i) {
    const char* p = px.data.data() + i * px.channels;
    color.append(p, color_ch);
    if (out.alpha) mask += p[color_ch];
  }
  color.resize(n * color_ch, '\0');
  out.color = deflate_bytes(color);
  if (out.alpha) {
    TimedScope a("encode alpha");
    mask.resize(n, '\0');
    out.mask = deflate_bytes(mask);
  }
  if (px.icc_profile) {
    out.has_icc = true;
    out.icc = deflate_bytes(*px.icc_profile);
  }
  return out;
}

std::optional<JpegFacts> usable_jpeg(const RasterPixels* px) {
  if (!px || !px->jpeg) return std::nullopt;
  auto f = jpeg_facts(*px->jpeg);
  if (f && (f->components == 1 || f->components == 3 || f->components == 4)) return f;
  return std::nullopt;
}

}  // namespace

Result<ObjectChunk> emit_image_xobjects(ExportRun& run) {
  TimedScope scope("write images");
  ObjectChunk c;
  // The distinct images of the whole tree, in walk order.
  std::vector<const ImageUse*> distinct;
  std::unordered_map<u128, bool, U128Hash> seen;
  for_each_resource_set(run.resources, [&](PageResourceSet& set) {
    for (auto& use : set.images)
      if (seen.emplace(use.image->hash128(), true).second) distinct.push_back(&use);
  });
  // Encodings are kept across exports by the image's content hash.
  static auto* cache = new KeyedMemoCache<std::shared_ptr<const PreparedRaster>>();
  std::vector<std::shared_ptr<const PreparedRaster>> prepared(distinct.size());
  std::vector<std::size_t> todo;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < distinct.size(); ++i) {
    const RasterPixels* px = distinct[i]->image->raster();
    if (usable_jpeg(px) || !px || px->width == 0 || px->height == 0) continue;
    if (auto hit = cache->lookup(distinct[i]->image->hash128())) {
      prepared[i] = *hit;
    } else {
      todo.push_back(i);
      bytes += px->data.size();
    }
  }
  auto prepare = [&](std::size_t k) {
    std::size_t i = todo[k];
    prepared[i] = std::make_shared<const PreparedRaster>(prepare_raster(*distinct[i]->image->raster()));
  };
  if (run.pool && worth_the_pool(todo.size(), bytes)) run.pool->parallel_for(todo.size(), prepare);
  else
    for (std::size_t k = 0; k < todo.size(); ++k) prepare(k);
  for (std::size_t i : todo) prepared[i] = cache->insert(distinct[i]->image->hash128(), prepared[i]);

  for (std::size_t i = 0; i < distinct.size(); ++i) {
    const ImageUse& use = *distinct[i];
    ObjectRef id = c.alloc();
    run.image_refs.emplace(use.image->hash128(), id);
    if (use.form) {
      // The drawing in its own box, y up; each placement scales the box onto its item.
      const VectorForm& f = *use.form;
      Dict d = begin_dict_object(c, id);
      d.name("Type", "XObject").name("Subtype", "Form");
      d.reals("BBox", {0, 0, float(f.size.x.v / kUnitsPerPt), float(f.size.y.v / kUnitsPerPt)});
      d.ref("Resources", f.resources->dictionary_ref);
      d.name("Filter", "FlateDecode");
      end_stream_object(d, f.stream);
      continue;
    }
    const RasterPixels* px = use.image->raster();
    if (auto f = usable_jpeg(px)) {
      Dict d = begin_dict_object(c, id);
      d.name("Type", "XObject").name("Subtype", "Image").integer("Width", f->width).integer("Height", f->height);
      if (f->components == 4) {
        d.name("ColorSpace", "DeviceCMYK");
      } else {
        d.key("ColorSpace");
        c.out() += "[/ICCBased ";
        c.put_ref(f->components == 1 ? run.icc.gray : run.icc.srgb);
        c.out() += ']';
      }
      d.integer("BitsPerComponent", 8).name("Filter", "DCTDecode");
      end_stream_object(d, *px->jpeg);
      continue;
    }
    if (!prepared[i]) {
      // Nothing to draw: a transparent pixel.
      Dict d = begin_dict_object(c, id);
      d.name("Type", "XObject").name("Subtype", "Image").integer("Width", 1).integer("Height", 1);
      d.name("ColorSpace", "DeviceGray").integer("BitsPerComponent", 8);
      ObjectRef mask = c.alloc();
      d.ref("SMask", mask).name("Filter", "FlateDecode");
      end_stream_object(d, deflate_bytes(std::string(1, '\0')));
      Dict m = begin_dict_object(c, mask);
      m.name("Type", "XObject").name("Subtype", "Image").integer("Width", 1).integer("Height", 1);
      m.name("ColorSpace", "DeviceGray").integer("BitsPerComponent", 8).name("Filter", "FlateDecode");
      end_stream_object(m, deflate_bytes(std::string(1, '\0')));
      continue;
    }
    const PreparedRaster& r = *prepared[i];
    ObjectRef icc = 0, smask = 0;
    if (r.has_icc) icc = c.alloc();
    if (r.alpha) smask = c.alloc();
    Dict d = begin_dict_object(c, id);
    d.name("Type", "XObject").name("Subtype", "Image").integer("Width", px->width).integer("Height", px->height);
    d.key("ColorSpace");
    std::string& o = d.chunk().out();
    o += "[/ICCBased ";
    c.put_ref(icc ? icc : r.gray ? run.icc.gray : run.icc.srgb);
    o += ']';
    d.integer("BitsPerComponent", 8);
    if (smask) d.ref("SMask", smask);
    d.name("Filter", "FlateDecode");
    end_stream_object(d, r.color);
    if (icc) {
      Dict p = begin_dict_object(c, icc);
      p.integer("N", r.gray ? 1 : 3).name("Alternate", r.gray ? "DeviceGray" : "DeviceRGB").name("Filter", "FlateDecode");
      end_stream_object(p, r.icc);
    }
    if (smask) {
      Dict m = begin_dict_object(c, smask);
      m.name("Type", "XObject").name("Subtype", "Image").integer("Width", px->width).integer("Height", px->height);
      m.name("ColorSpace", "DeviceGray").integer("BitsPerComponent", 8).name("Filter", "FlateDecode");
      end_stream_object(m, r.mask);
    }
  }
  return c;
}

}  // namespace setmark::pdf
