// Images as image XObjects: each distinct raster encoded once by a job on the work pool,
// started where a stream first places it (pixels deflated, JPEG files re-encoded from
// their pixels, an alpha plane as soft mask), and written once per export.
#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>

#include "pdf/export_parts.hpp"
#include "realize/memo.hpp"
#include "utils/timing.hpp"

namespace setmark::pdf {

namespace {

// libjpeg reports failures by a long jump back here; only plain data lives in between.
struct JpegFailure {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void jpeg_fail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegFailure*>(cinfo->err)->jump, 1); }
void jpeg_quiet(j_common_ptr) {}

// The samples (1 or 3 channels per pixel) as a baseline JPEG at the given quality, or none
// when the encoder refuses them.
std::optional<std::string> encode_jpeg(const std::string& samples, std::uint32_t width, std::uint32_t height,
                                       int channels, int quality) {
  jpeg_compress_struct cinfo{};
  JpegFailure err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  err.mgr.output_message = jpeg_quiet;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return std::nullopt;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = channels;
  cinfo.in_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::size_t row_bytes = std::size_t(width) * std::size_t(channels);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<char*>(samples.data()) + cinfo.next_scanline * row_bytes);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string bytes(reinterpret_cast<const char*>(out), size);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return bytes;
}

bool raster_drawable(const RasterPixels* px) { return px && px->width > 0 && px->height > 0; }

PreparedRaster prepare_raster(const RasterPixels& px, bool interpolate) {
  TimedScope s("encode raster image");
  PreparedRaster out;
  out.width = px.width;
  out.height = px.height;
  out.interpolate = interpolate;
  bool gray = px.channels <= 2;
  bool alpha = px.channels == 2 || px.channels == 4;
  out.space = gray ? ColorSpace::D65Gray : ColorSpace::Srgb;
  std::size_t n = std::size_t(px.width) * px.height;
  std::size_t color_ch = gray ? 1 : 3;
  // The colour samples without alpha, rows top to bottom, tightly packed.
  std::string color, mask;
  if (!alpha && px.data.size() == n * color_ch) {
    color = px.data;
  } else {
    color.reserve(n * color_ch);
    for (std::size_t i = 0; i < n && (i + 1) * px.channels <= px.data.size(); ++i) {
      const char* p = px.data.data() + i * px.channels;
      color.append(p, color_ch);
      if (alpha) mask += p[color_ch];
    }
    color.resize(n * color_ch, '\0');
  }
  std::optional<std::string> jpeg;
  if (px.jpg) jpeg = encode_jpeg(color, px.width, px.height, int(color_ch), 75);
  if (jpeg) {
    out.data = std::move(*jpeg);
    out.dct = true;
  } else {
    out.data = deflate_bytes(color);
  }
  if (px.icc_profile) out.icc = deflate_bytes(*px.icc_profile);
  if (alpha) {
    TimedScope a("encode alpha");
    mask.resize(n, '\0');
    out.alpha = deflate_bytes(mask);
  }
  return out;
}

// The job cache's key: the image's content hash and the PDF/A flag.
u128 image_job_key(const FrameImage& image, bool archival) {
  Hasher128 h;
  h.write_u128(image.hash128());
  h.write_u8(archival ? 1 : 0);
  return h.finish();
}

}  // namespace

ImageColorUse image_color_use(const FrameImage& image) {
  const RasterPixels* px = image.raster();
  if (!raster_drawable(px) || px->icc_profile) return ImageColorUse::None;
  return px->channels <= 2 ? ImageColorUse::Gray : ImageColorUse::Srgb;
}

namespace {
std::atomic<std::size_t> g_image_jobs{0};
}

std::size_t pdf_image_jobs_started() { return g_image_jobs.load(std::memory_order_relaxed); }

std::pair<std::shared_ptr<PendingRaster>, ImageColorUse> start_image_job(
    const std::shared_ptr<const FrameImage>& image, bool archival, WorkPool* pool) {
  // Encodings are shared by every export of the process until the memo caches age them out.
  static auto* cache = new KeyedMemoCache<std::shared_ptr<PendingRaster>>();
  ImageColorUse color = image_color_use(*image);
  if (!raster_drawable(image->raster())) return {nullptr, color};
  u128 key = image_job_key(*image, archival);
  if (auto hit = cache->lookup(key)) return {*hit, color};
  // The cell is stored before its job is queued, so that of two threads missing at once
  // only one starts a job.
  bool interpolate = image->smooth_scaling() && !archival;
  std::shared_ptr<PendingRaster> kept;
  {
    auto fresh = PendingRaster::deferred([image, interpolate] { return prepare_raster(*image->raster(), interpolate); });
    kept = cache->insert(key, fresh);
    if (kept == fresh) {
      g_image_jobs.fetch_add(1, std::memory_order_relaxed);
      PendingRaster::launch(kept, pool);
    }
  }
  return {kept, color};
}

Result<ObjectChunk> emit_image_xobjects(ExportRun& run) {
  TimedScope scope("write images");
  ObjectChunk c;
  bool archival = run.settings.conformance.archival;
  for_each_resource_set(run.resources, [&](PageResourceSet& set) {
    for (ImageUse& use : set.images) {
      // Each distinct image once per export.
      if (run.image_refs.contains(use.image->hash128())) continue;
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
      if (!use.pending) use.pending = start_image_job(use.image, archival, nullptr).first;
      if (!use.pending) {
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
      const PreparedRaster& r = use.pending->wait();
      // Numbers in the order image, profile, soft mask; objects image, soft mask, profile.
      Dict d = begin_dict_object(c, id);
      d.name("Type", "XObject").name("Subtype", "Image");
      d.name("Filter", r.dct ? "DCTDecode" : "FlateDecode");
      d.integer("Width", r.width).integer("Height", r.height).integer("BitsPerComponent", 8);
      d.boolean("Interpolate", r.interpolate);
      d.key("ColorSpace");
      ObjectRef icc = 0, smask = 0;
      if (r.icc) {
        icc = c.alloc();
        c.out() += "[/ICCBased ";
        c.put_ref(icc);
        c.out() += ']';
      } else {
        write_color_space_value(c, r.space, run.icc);
      }
      if (r.alpha) {
        smask = c.alloc();
        d.ref("SMask", smask);
      }
      end_stream_object(d, r.data);
      if (smask) {
        Dict m = begin_dict_object(c, smask);
        m.name("Type", "XObject").name("Subtype", "Image").name("Filter", "FlateDecode");
        m.integer("Width", r.width).integer("Height", r.height).name("ColorSpace", "DeviceGray");
        m.integer("BitsPerComponent", 8).boolean("Interpolate", r.interpolate);
        end_stream_object(m, *r.alpha);
      }
      if (icc) {
        bool gray = r.space == ColorSpace::D65Gray;
        Dict p = begin_dict_object(c, icc);
        p.name("Filter", "FlateDecode").integer("N", gray ? 1 : 3);
        p.raw("Alternate", gray ? "[/CalGray <<\n  /WhitePoint [0.9505 1 1.0888]\n  /Gamma 2.2\n>>]"
                                : "[/CalRGB <<\n  /WhitePoint [0.9505 1 1.0888]\n  /Gamma [2.2 2.2 2.2]\n  /Matrix "
                                  "[0.4124 0.2126 0.0193 0.3576 0.715 0.1192 0.1805 0.0722 0.9505]\n>>]");
        end_stream_object(p, *r.icc);
      }
    }
  });
  return c;
}

}  // namespace setmark::pdf
