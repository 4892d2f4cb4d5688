// Image layout: the format, the decoded facts of the data, the natural size, the target
// area of the region and the fit of the image into it.
#include "layout/shapes/image.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "layout/shapes/geometry.hpp"
#include "layout/shapes/shapes.hpp"
#include "layout/svg/svg.hpp"
#include "library/foundations/data_source.hpp"
#include "library/visualize/image_element.hpp"
#include "library/visualize/raster_decode.hpp"
#include "library/visualize/raster_info.hpp"
#include "layout/inline/shaping.hpp"
#include "library/foundations/debug_text.hpp"
#include "library/foundations/world_access.hpp"
#include "library/text/font_catalog.hpp"
#include "library/text/text_style.hpp"
#include "realize/memo.hpp"
#include "utils/timing.hpp"

namespace setmark {

std::string LayoutImage::debug_text() const {
  return fmt::format("{} {}x{}", kind == Kind::Vector ? "svg" : "raster", width, height);
}

// Spells the record out in a fixed debug notation, such as "Raster(Exchange(Png))" for the format.
// The name tables are indexed by the enum values, so their order has to follow the enums.
std::string LayoutImage::record_debug() const {
  static constexpr std::string_view kExchange[] = {"Png", "Jpg", "Gif"};
  static constexpr std::string_view kEncoding[] = {"Rgb8", "Rgba8", "Luma8", "Lumaa8"};
  std::string f;
  if (const auto* raster = std::get_if<RasterFormat>(&format)) {
    if (const auto* x = std::get_if<ExchangeFormat>(raster))
      f = fmt::format("Raster(Exchange({}))", kExchange[std::size_t(*x)]);
    else {
      const PixelFormat& p = std::get<PixelFormat>(*raster);
      f = fmt::format("Raster(Pixel(PixelFormat {{ encoding: {}, width: {}, height: {} }}))",
                      kEncoding[std::size_t(p.encoding)], p.width, p.height);
    }
  } else {
    f = "Vector(Svg)";
  }
  const std::string alt_text = alt ? "Some(" + debug_str(alt->view()) + ")" : "None";
  const std::string scale = scaling ? fmt::format("Custom({})", *scaling == ImageScalingMode::Smooth ? "Smooth" : "Pixelated")
                                    : "Auto";
  return fmt::format("Image {{ format: {}, width: {}, height: {}, alt: {}, scaling: {} }}", f,
                     debug_plain_float(width), debug_plain_float(height), alt_text, scale);
}

// The record's kind and source (the data's cached hash and the format it is read in),
// its colour profile, alternative text and scaling; the sizes follow from the source.
u128 LayoutImage::hash128() const {
  // This is the key under which memoized_image shares records, so two images that must stay apart
  // have to differ in something written here.
  Hasher128 h;
  h.write_u64(0x496d616765526563ULL);  // the record type
  h.write_kind(std::int64_t(kind));
  h.write_u128(data.content_hash());
  if (const auto* raster = std::get_if<RasterFormat>(&format)) {
    if (const auto* x = std::get_if<ExchangeFormat>(raster)) {
      // The 0 here and the 1 below keep an exchange format from hashing like a pixel encoding with
      // the same number.
      h.write_kind(0);
      h.write_kind(std::int64_t(*x));
    } else {
      const PixelFormat& p = std::get<PixelFormat>(*raster);
      h.write_kind(1);
      h.write_kind(std::int64_t(p.encoding));
      // Raw pixels do not tell their own shape: the same 12 pixels can be 2 by 6 or 3 by 4, so the
      // size belongs in the key.
      h.write_u32(p.width);
      h.write_u32(p.height);
    }
  }
  // A presence mark goes before each optional value, so that a missing one cannot be confused with
  // the value that follows it.
  h.write_presence(icc.has_value());
  if (icc) h.write_u128(icc->content_hash());
  h.write_presence(alt.has_value());
  if (alt) h.write_str(alt->view());
  h.write_presence(scaling.has_value());
  if (scaling) h.write_kind(std::int64_t(*scaling));
  // The same SVG drawn with other fonts gives another frame and so another record. The record made
  // before drawing has no frame and keeps its own key.
  h.write_presence(drawing_frame != nullptr);
  if (drawing_frame) h.write_u128(frame_hash(*drawing_frame));
  return h.finish();
}

// Reports what layout_image noted while drawing; before that step the flag has not been taken over
// from the drawing.
std::optional<std::string> LayoutImage::drawing_failure() const {
  if (unknown_embedded_image) return std::string("An unknown type of image appears in the SVG.");
  return std::nullopt;
}

std::optional<std::string> LayoutImage::alt_text() const {
  if (!alt) return std::nullopt;
  return std::string(alt->view());
}

namespace {

// Looks for the dot after the last slash, so "a.b/file" has no extension and "x/photo.PNG" gives
// "png".
std::string lower_extension(std::string_view path) {
  std::size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(name.substr(dot + 1));
  // The cast matters because tolower is undefined for negative values, which a plain char outside
  // ASCII may have.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// Checks the byte pattern: the lead byte tells the length, and the bytes after it must start with
// the bits 10. A lead of E2 asks for two more bytes. Compressed SVG data begins with 1F 8B and
// fails at 8B, which cannot lead a sequence.
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the text is rejected before its missing bytes are read.
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

// One record per distinct input, aged and evicted with the engine's memo caches.
std::shared_ptr<const LayoutImage> memoized_image(LayoutImage image) {
  // The cache is allocated once and not destroyed at exit, so its teardown cannot run ahead of a
  // late user's. The key has to be taken before the image is moved into the new record.
  static auto* cache = new KeyedMemoCache<std::shared_ptr<const LayoutImage>>();
  u128 key = image.hash128();
  if (auto hit = cache->lookup(key)) return *hit;
  return cache->insert(key, std::make_shared<const LayoutImage>(std::move(image)));
}

RasterCodec raster_codec_of(ExchangeFormat format) {
  switch (format) {
    case ExchangeFormat::Png: return RasterCodec::Png;
    case ExchangeFormat::Jpg: return RasterCodec::Jpeg;
    case ExchangeFormat::Gif: return RasterCodec::Gif;
  }
  return RasterCodec::Png;
}

// The format: the given one, else by the path's extension, else by the data's signature.
std::optional<ImageFormat> image_format_of(const Content& element, const StyleCascade& styles,
                                           const std::optional<ScriptValue>& source, std::span<const std::uint8_t> raw) {
  AutoOrValue<ImageFormat> given = image_format(element, styles);
  // A format given on the element wins without a look at the path or the data.
  if (!given.is_auto()) return given.value;
  // A source that is not a string has no path to go by, and an extension outside this list decides
  // nothing; both go on to the signature.
  if (source && source->is<Str>()) {
    std::string ext = lower_extension(source->as<Str>().view());
    if (ext == "png") return ImageFormat(RasterFormat(ExchangeFormat::Png));
    if (ext == "jpg" || ext == "jpeg") return ImageFormat(RasterFormat(ExchangeFormat::Jpg));
    if (ext == "gif") return ImageFormat(RasterFormat(ExchangeFormat::Gif));
    if (ext == "svg" || ext == "svgz") return ImageFormat(VectorFormat{});
  }
  return image_format_detect(raw);
}

// An SVG's embedded raster image as a record; none when its pixels do not decode (it is
// then left out, as a broken reference would be).
std::shared_ptr<const FrameImage> embedded_image_record(const svg::DrawImage& im) {
  // Embedded images go through the same cache as images placed directly, so one picture used
  // several times in a drawing is one record.
  LayoutImage image;
  image.kind = LayoutImage::Kind::Raster;
  switch (im.codec) {
    case svg::DrawImage::Codec::Png: image.format = RasterFormat(ExchangeFormat::Png); break;
    case svg::DrawImage::Codec::Jpeg: image.format = RasterFormat(ExchangeFormat::Jpg); break;
    case svg::DrawImage::Codec::Gif: image.format = RasterFormat(ExchangeFormat::Gif); break;
    case svg::DrawImage::Codec::Rgba8:
      // Decoded pixels carry no header, so their size has to travel in the format.
      image.format = RasterFormat(PixelFormat{PixelEncoding::Rgba8, im.pixel_width, im.pixel_height});
      break;
  }
  image.data = Bytes(im.data);
  image.width = im.pixel_width, image.height = im.pixel_height;
  std::shared_ptr<const LayoutImage> shared = memoized_image(std::move(image));
  if (shared->decode_error()) return nullptr;
  return shared;
}

}  // namespace

// Works in four steps: settle the format, read the size facts, compute the target area from the
// region, then fit the image into that area. The target decides the size of the returned frame;
// the fitted size decides how large the image is drawn in it.
Result<Frame> layout_image(const Content& element, EngineContext& engine, Locator, const StyleCascade& styles,
                           const LayoutRegion& region) {
  TimedScope timing("layout_image", element.span);
  std::optional<Bytes> bytes = image_source_bytes(element);
  std::optional<ScriptValue> source = image_source_value(element);
  Bytes data = bytes ? *bytes : Bytes(std::string());
  // The span looks into data's bytes, so data has to stay in place while raw is read; the record
  // below takes a copy.
  std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(data.view().data()), data.size());

  auto format = image_format_of(element, styles, source, raw);
  if (!format) return fail(element.span, "unknown image format");
  bool vector = std::holds_alternative<VectorFormat>(*format);

  // The search needs readable text, so compressed SVG data is passed over. The warning does not
  // stop the layout, and without a sink it is dropped.
  if (vector && valid_utf8(data.view()) && data.view().find("<foreignObject") != std::string_view::npos && engine.sink) {
    SourceDiagnostic w = SourceDiagnostic::warning(element.span, "image contains foreign object");
    w.with_hint("SVG images with foreign objects might render incorrectly in setmark");
    w.with_hint("see https://github.com/proselane/setmark/issues/1 for more information");
    engine.sink->add_warning(std::move(w));
  }

  // Decode the facts layout needs.
  LayoutImage image;
  image.format = *format;
  image.data = data;
  image.icc = image_icc(element, styles);
  image.alt = image_alt(element, styles);
  AutoOrValue<ImageScalingMode> scaling = image_scaling(element, styles);
  if (!scaling.is_auto()) image.scaling = *scaling.value;
  std::shared_ptr<const svg::Drawing> drawing;
  // All three branches set the width and height, each from another source: the parsed drawing, the
  // given pixel format, or the file's header.
  if (vector) {
    image.kind = LayoutImage::Kind::Vector;
    auto parsed = svg_parse_shared(data.view());
    if (!parsed) return fail(element.span, parsed.error());
    drawing = *parsed;
    image.width = drawing->width, image.height = drawing->height;
  } else if (auto* pixels = std::get_if<PixelFormat>(&std::get<RasterFormat>(*format))) {
    // The size comes from the user here, so the byte count is checked against it before it is
    // used.
    if (auto why = raw_pixels_error(raw.size(), *pixels)) return fail(element.span, *why);
    image.width = pixels->width, image.height = pixels->height;
  } else {
    // The header now; the pixels when the export asks for them.
    auto info = raster_info(raw, raster_codec_of(std::get<ExchangeFormat>(std::get<RasterFormat>(*format))));
    if (!info) {
      SourceDiagnostic e = SourceDiagnostic::error(element.span, info.error());
      // The hints depend on the wording of the error message, so rewording it where it is made
      // would lose them.
      if (info.error().find("(access denied)") != std::string::npos) {
        e.with_hint("cannot read file outside of project root");
        e.with_hint("you can adjust the project root with the --root argument");
      }
      return fail(std::move(e));
    }
    image.width = info->width, image.height = info->height;
    image.dpi_x = image.dpi_y = info->dpi;
  }
  // The image is moved from here on, so everything below reads the shared record, which may be one
  // that an earlier equal image created.
  std::shared_ptr<const LayoutImage> shared = memoized_image(std::move(image));
  // Pixels that fail after a valid header fail here, not as a blank in the export; the
  // record keeps what it decoded for the export.
  if (!vector)
    if (auto why = shared->decode_error()) return fail(element.span, *why);

  // Natural size and target area.
  double pw = shared->width, ph = shared->height, ratio = pw / ph;
  // A raster without a resolution counts as 72 dpi, one pixel to a point. At 300 dpi, 600 pixels
  // make 144pt, and an SVG 96 units wide makes 72pt.
  double dpi_x = vector ? 96.0 : shared->dpi_x.value_or(72.0), dpi_y = vector ? 96.0 : shared->dpi_y.value_or(72.0);
  double nat_w = pw / dpi_x * 72.0 * kUnitsPerPt, nat_h = ph / dpi_y * 72.0 * kUnitsPerPt;
  if (std::isnan(nat_w)) nat_w = 0;
  if (std::isnan(nat_h)) nat_h = 0;
  double w = region.size.x.v, h = region.size.y.v;
  if ((region.expand.x && !std::isfinite(w)) || (region.expand.y && !std::isfinite(h)))
    return fail(element.span, "cannot expand image into an unbounded region");
  // Takes the other value when one is NaN. std::min would return its first argument in that case,
  // so the result would depend on the order.
  auto mn = [](double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); };
  double tw, th;
  // An expanding axis takes the region's extent and the other follows the ratio, capped by the
  // region. If neither expands, the natural size is the upper limit: an image of 200 by 100pt in a
  // region of 150 by 300pt becomes min(200, 150, 600) = 150 by min(100, 300, 75) = 75.
  if (region.expand.x && region.expand.y) tw = w, th = h;
  else if (region.expand.x) tw = w, th = mn(h, w / ratio);
  else if (region.expand.y) tw = mn(w, h * ratio), th = h;
  else tw = mn(nat_w, mn(w, h * ratio)), th = mn(nat_h, mn(h, w / ratio));
  Size target{Scalar(tw), Scalar(th)};
  if (!size_is_finite(target)) return fail(element.span, "cannot create image of infinite size");

  ImageFitMode fit = image_fit(element, styles);
  Size fitted = target;
  if (fit != ImageFitMode::Stretch) {
    // Contain matches the width of an image wider than the region, and cover matches its height;
    // for a narrower image it is the other way round. With ratio 2 and a 100 by 100 target,
    // contain gives 100 by 50 and cover gives 200 by 100.
    bool wide = ratio > w / h;
    bool by_width = (fit == ImageFitMode::Contain) == wide;
    if (by_width) fitted = Size{target.x, Scalar(target.x.v / ratio)};
    else fitted = Size{Scalar(target.y.v * ratio), target.y};
  }
  // An image with a zero side can have a ratio of zero, infinity or NaN; where that spoils the
  // fitted size, the image takes the target's.
  if (!size_is_finite(fitted)) fitted = target;
  Frame frame = frame_soft(fitted);
  if (drawing) {
    // Drawn as vector items, the text in the engine's fonts after the document's families.
    SvgHosts hosts;
    hosts.images = embedded_image_record;
    // These callbacks hold the engine by reference, which works because hosts does not outlive
    // this block.
    hosts.select_font = [&engine](std::string_view family, const FaceVariant& variant) {
      return engine_font_for_family(engine, family, variant);
    };
    // With fallback turned off in the styles the callback stays unset, so the SVG's text gets no
    // substitute font from here.
    if (text_fallback(styles))
      hosts.fallback_font = [&engine](std::string_view text, const Font* like,
                                      const FaceVariant& variant) -> std::optional<Font> {
        const WorldAccess* world = engine.world ? engine_world(engine) : nullptr;
        const FontCatalog* catalog = world ? world->font_catalog() : nullptr;
        if (!catalog) return std::nullopt;
        auto index = font_catalog_select_fallback(*catalog, like ? &like->info() : nullptr, variant, text);
        return index ? world->font_by_index(*index) : std::nullopt;
      };
    for (const FontFamily& family : text_font_families(styles))
      hosts.document_families.emplace_back(font_family_name(family));
    // Drawn once at its own size; every placement of the same drawing shares the record.
    LayoutImage placed = *shared;
    placed.unknown_embedded_image = drawing->unknown_image;
    // The drawing keeps its own size here; the fitted size goes into the image item instead, so
    // placements of different sizes can use the same frame.
    placed.drawing_frame = std::make_shared<const Frame>(
        svg_frame(*drawing, Size{abs_pt(drawing->width), abs_pt(drawing->height)}, &hosts));
    shared = memoized_image(std::move(placed));
  }
  frame_push(frame, AbsPoint{}, FrameNode(ImageItem{shared, fitted, element.span}));
  // The frame has the fitted size until now, and resizing it around the centre moves the image. In
  // a 100 by 100 target, a contained 100 by 50 image moves down by 25, and a covering 200 by 100
  // one moves left by 50.
  frame_resize(frame, target, Axes<AxisAlignment>{AxisAlignment::Center, AxisAlignment::Center});
  // A covering image may stick out of the target, and the clip cuts off what does. It has to come
  // after the resize, because its rectangle is the target's.
  if (fit == ImageFitMode::Cover && !size_fits(target, fitted)) frame_clip(frame, curve_rect(target));
  return frame;
}

}  // namespace setmark
