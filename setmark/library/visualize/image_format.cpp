/*
 * Converts image formats, fit modes and scaling modes between script values and C++ types, and
 * guesses a format from raw data. Constant tables pair each name with its documentation, and a
 * name's position in its table is the numeric value of its enum, so the casts and the name
 * functions are inverse lookups in the same table. A format given as a dictionary goes through
 * pixel_format_of, which consumes it key by key. The field casts at the end reuse the typed casts
 * to check values before an element stores them.
 */
#include "library/visualize/image_format.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "library/foundations/part_casts.hpp"
#include "library/foundations/number_text.hpp"
#include "library/foundations/str.hpp"
#include "library/visualize/raster_info.hpp"

namespace setmark {

namespace {

std::unexpected<HintedMessage> fail_with(std::string message) {
  return std::unexpected(HintedMessage{CowString(message), {}});
}
AcceptedInput of(ValueKind k) { return AcceptedInput::of_kind(k); }

// Must stay in the order of ExchangeFormat: cast_raster_format turns the index into the enum and
// image_format_to_value indexes with the enum. "jpg" is at index 1, which is ExchangeFormat::Jpg.
constexpr std::array<part_casts::NamedDoc, 3> kExchangeFormats{{
    {"png", "Raster format for illustrations and transparent graphics."},
    {"jpg", "Lossy raster format suitable for photos."},
    {"gif",
     "Raster format that is typically used for short animated clips. Setmark can\nload GIFs, but they will become "
     "static."},
}};
// Must stay in the order of PixelEncoding, for the same reason: "luma8" is at index 2, which is
// PixelEncoding::Luma8.
constexpr std::array<part_casts::NamedDoc, 4> kPixelEncodings{{
    {"rgb8", "Three 8-bit channels: Red, green, blue."},
    {"rgba8", "Four 8-bit channels: Red, green, blue, alpha."},
    {"luma8", "One 8-bit channel."},
    {"lumaa8", "Two 8-bit channels: Luma and alpha."},
}};
// Kept apart from the exchange formats because it maps to VectorFormat and has no ExchangeFormat
// value.
constexpr part_casts::NamedDoc kSvg{"svg", "The vector graphics format of the web."};

std::string quoted_list(const std::vector<std::string_view>& keys) {
  std::vector<std::string> q;
  for (std::string_view k : keys) q.push_back("\"" + std::string(k) + "\"");
  return join_str_list(q, "and");
}

// Removes a key, or fails with the missing-key message.
CastResult<ScriptValue> dict_take(Dictionary& dict, std::string_view key) {
  const ScriptValue* found = dict.get(key);
  if (!found) return fail_with("dictionary does not contain key " + repr_str(key));
  // Copied out first, because the dictionary that holds it is replaced below.
  ScriptValue value = *found;
  CowVec<DictEntry> rest;
  for (const DictEntry& e : dict)
    if (e.key.view() != key) rest.push_back(e);
  // The remaining entries come from a dictionary and so have distinct keys, which is what
  // from_unique_entries relies on; their order is kept for the leftover message.
  dict = Dictionary::from_unique_entries(std::move(rest));
  return value;
}

std::optional<HintedMessage> reject_leftover_keys(const Dictionary& dict, const std::vector<std::string_view>& valid) {
  // No value means success here: the result is the error itself, not a checked dictionary.
  if (dict.empty()) return std::nullopt;
  std::vector<std::string_view> keys;
  for (const DictEntry& e : dict) keys.push_back(e.key.view());
  std::string m = (keys.size() == 1 ? "unexpected key " : "unexpected keys ") + quoted_list(keys) +
                  ", valid keys are " + quoted_list(valid);
  return HintedMessage{CowString(m), {}};
}

// Key by key, each cast as soon as it is taken; keys left over fail last.
CastResult<PixelFormat> pixel_format_of(Dictionary dict) {
  // The dictionary is a copy owned by this function, so removing keys does not touch the caller's
  // value. With encoding: "rgb8" and depth: 8, the error is the missing "width"; the unexpected
  // "depth" would be reported only once all three keys were taken and cast.
  PixelFormat f;
  auto encoding = dict_take(dict, "encoding");
  if (!encoding) return std::unexpected(encoding.error());
  auto e = part_casts::name_index(*encoding, kPixelEncodings);
  if (!e) return part_casts::mismatch_of(part_casts::names_input(kPixelEncodings), *encoding);
  // The index is a valid enum value because the table has one entry for each PixelEncoding, in
  // order.
  f.encoding = PixelEncoding(*e);
  auto width = dict_take(dict, "width");
  if (!width) return std::unexpected(width.error());
  auto w = cast_u32(*width);
  if (!w) return std::unexpected(w.error());
  f.width = *w;
  auto height = dict_take(dict, "height");
  if (!height) return std::unexpected(height.error());
  auto h = cast_u32(*height);
  if (!h) return std::unexpected(h.error());
  f.height = *h;
  // Each take removed its key, so anything still present is a key this format does not know.
  if (auto leftover = reject_leftover_keys(dict, {"encoding", "width", "height"}))
    return std::unexpected(std::move(*leftover));
  return f;
}

// These names repeat kExchangeFormats and kSvg. A name added to one list only would make
// is_image_format disagree with cast_image_format.
constexpr NameChoice kImageFormatNames[] = {{"png", ""}, {"jpg", ""}, {"gif", ""}, {"svg", ""}};
// Any dictionary passes, whatever its keys; whether it describes a pixel format is found out only
// by the cast.
bool is_image_format(const ScriptValue& v) { return v.is<Dictionary>() || is_one_of_names(v, kImageFormatNames); }
AcceptedInput describe_image_format() {
  return join_accepted_inputs(join_accepted_inputs(raster_format_input(), of(ValueKind::Dictionary)),
                              AcceptedInput::of_value(str_value_from_text(kSvg.name), kSvg.docs));
}
CastResult<ImageFormat> cast_image_format(ScriptValue v) {
  // Checked first, since "svg" is not among the exchange formats and would otherwise count as a
  // mismatch.
  if (auto s = v.get_if<Str>(); s && s->view() == kSvg.name) return ImageFormat(VectorFormat{});
  // The mismatch is raised here and not left to cast_raster_format, whose message would not list
  // "svg".
  if (!v.is<Dictionary>() && !part_casts::name_index(v, kExchangeFormats))
    return part_casts::mismatch_of(describe_image_format(), v);
  // Only a dictionary can still fail at this point, and its error about the particular key or
  // value is passed on unchanged.
  auto r = cast_raster_format(v);
  if (!r) return std::unexpected(r.error());
  return ImageFormat(std::move(*r));
}

// Must stay in the order of ImageFitMode, as value_into_image_fit and image_fit_name convert by
// index: "contain" is at index 1, ImageFitMode::Contain.
constexpr std::array<part_casts::NamedDoc, 3> kFitModes{{
    {"cover",
     "The image should completely cover the area (preserves aspect ratio by\n"
     "cropping the image only horizontally or vertically).\n"
     "This is the default."},
    {"contain",
     "The image should be fully contained in the area (preserves aspect\n"
     "ratio; doesn't crop the image; one dimension can be narrower than\n"
     "specified)."},
    {"stretch",
     "The image should be stretched so that it exactly fills the area, even if\n"
     "this means that the image will be distorted (doesn't preserve aspect\n"
     "ratio and doesn't crop the image)."},
}};
// Must stay in the order of ImageScalingMode: "smooth" is 0 and "pixelated" is 1.
constexpr std::array<part_casts::NamedDoc, 2> kScalingModes{{
    {"smooth", "Scale with a smoothing algorithm such as bilinear interpolation."},
    {"pixelated",
     "Scale with nearest neighbor or a similar algorithm to preserve the\n"
     "pixelated look of the image."},
}};
// Holds the same names as kScalingModes and has to change with it, or the test and the cast
// disagree.
constexpr NameChoice kScalingNames[] = {{"smooth", ""}, {"pixelated", ""}};
bool is_scaling(const ScriptValue& v) { return is_one_of_names(v, kScalingNames); }
AcceptedInput describe_scaling() { return part_casts::names_input(kScalingModes); }
CastResult<ImageScalingMode> cast_scaling(ScriptValue v) { return value_into_image_scaling(v); }

}  // namespace

AcceptedInput raster_format_input() { return part_casts::names_input(kExchangeFormats); }

CastResult<RasterFormat> cast_raster_format(const ScriptValue& v) {
  if (const Dictionary* d = v.get_if<Dictionary>()) {
    // Once the value is a dictionary, the error names the faulty key or value; the general
    // mismatch below is for other kinds and unknown names.
    auto f = pixel_format_of(*d);
    if (!f) return std::unexpected(f.error());
    return RasterFormat(*f);
  }
  if (auto i = part_casts::name_index(v, kExchangeFormats)) return RasterFormat(ExchangeFormat(*i));
  return part_casts::mismatch_of(
      join_accepted_inputs(raster_format_input(), AcceptedInput::of_kind(ValueKind::Dictionary)), v);
}

CastResult<VectorFormat> cast_vector_format(const ScriptValue& v) {
  if (const Str* s = v.get_if<Str>(); s && s->view() == kSvg.name) return VectorFormat{};
  return part_casts::mismatch_of(AcceptedInput::of_value(ScriptValue(Str(kSvg.name)), kSvg.docs), v);
}

ScriptValue image_format_to_value(const RasterFormat& format) {
  if (const ExchangeFormat* e = std::get_if<ExchangeFormat>(&format))
    return ScriptValue(Str(kExchangeFormats[std::size_t(*e)].name));
  const PixelFormat& p = std::get<PixelFormat>(format);
  // The insertion order gives the order in which the keys are shown. The sizes widen from 32
  // unsigned to 64 signed bits, so every width and height fits, and cast_raster_format accepts the
  // result again.
  Dictionary d;
  d.insert(Str("encoding"), ScriptValue(Str(kPixelEncodings[std::size_t(p.encoding)].name)));
  d.insert(Str("width"), ScriptValue(std::int64_t(p.width)));
  d.insert(Str("height"), ScriptValue(std::int64_t(p.height)));
  return ScriptValue(std::move(d));
}

CastResult<AutoOrValue<ImageFormat>> cast_auto_or_image_format(ScriptValue v) {
  return cast_auto_or<cast_image_format, is_image_format, describe_image_format>(std::move(v));
}

CastResult<ImageFormat> value_into_image_format(ScriptValue v) { return cast_image_format(std::move(v)); }
bool is_image_format_value(const ScriptValue& v) { return is_image_format(v); }
AcceptedInput auto_or_image_format_input() {
  return join_accepted_inputs(describe_image_format(), of(ValueKind::Auto));
}

ScriptValue image_format_to_value(const ImageFormat& format) {
  // The argument is exactly a RasterFormat, so this picks the overload for raster formats and does
  // not call itself again.
  if (const RasterFormat* r = std::get_if<RasterFormat>(&format)) return image_format_to_value(*r);
  return ScriptValue(Str(kSvg.name));
}

bool eq_image_format(const ImageFormat& a, const ImageFormat& b) { return a == b; }

// WebP, which the codec knows too, is no image format of the language.
std::optional<ExchangeFormat> raster_format_guess(std::span<const std::uint8_t> data) {
  // Data without a known signature is given the WebP value as well, so both cases leave the switch
  // at the same break and return none.
  switch (raster_codec_guess(data).value_or(RasterCodec::Webp)) {
    case RasterCodec::Png: return ExchangeFormat::Png;
    case RasterCodec::Jpeg: return ExchangeFormat::Jpg;
    case RasterCodec::Gif: return ExchangeFormat::Gif;
    case RasterCodec::Webp: break;
  }
  return std::nullopt;
}

std::optional<ImageFormat> image_format_detect(std::span<const std::uint8_t> data) {
  // Signatures are tested first, so a raster file that happens to contain the SVG namespace in its
  // metadata is still raster.
  if (auto e = raster_format_guess(data)) return ImageFormat(RasterFormat(*e));
  // Guards the two reads below; empty or one-byte data has no format.
  if (data.size() < 2) return std::nullopt;
  // The gzip signature alone decides; nothing is decompressed to look for SVG inside.
  if (data[0] == 0x1f && data[1] == 0x8b) return ImageFormat(VectorFormat{});
  static constexpr std::string_view kNamespace = "http://www.w3.org/2000/svg";
  // The view is cut to the data's real length, so short input is not read past its end. The
  // namespace has 26 characters and must lie wholly inside the view, so in long data it has to
  // begin at offset 2022 or earlier.
  std::string_view head(reinterpret_cast<const char*>(data.data()), std::min<std::size_t>(data.size(), 2048));
  if (head.find(kNamespace) != std::string_view::npos) return ImageFormat(VectorFormat{});
  return std::nullopt;
}

CastResult<ImageFitMode> value_into_image_fit(const ScriptValue& v) {
  if (auto i = part_casts::name_index(v, kFitModes)) return ImageFitMode(*i);
  return part_casts::mismatch_of(part_casts::names_input(kFitModes), v);
}
CastResult<ImageScalingMode> value_into_image_scaling(const ScriptValue& v) {
  if (auto i = part_casts::name_index(v, kScalingModes)) return ImageScalingMode(*i);
  return part_casts::mismatch_of(part_casts::names_input(kScalingModes), v);
}
CastResult<AutoOrValue<ImageScalingMode>> cast_auto_or_image_scaling(ScriptValue v) {
  return cast_auto_or<cast_scaling, is_scaling, describe_scaling>(std::move(v));
}
AcceptedInput image_fit_input() { return part_casts::names_input(kFitModes); }
AcceptedInput auto_or_image_scaling_input() { return join_accepted_inputs(describe_scaling(), of(ValueKind::Auto)); }

std::string_view image_fit_name(ImageFitMode mode) { return kFitModes[std::size_t(mode)].name; }
std::string_view image_scaling_name(ImageScalingMode mode) { return kScalingModes[std::size_t(mode)].name; }
std::string_view image_fit_debug_name(ImageFitMode mode) {
  // Indexed by the enum value, so the order has to follow ImageFitMode just as kFitModes does.
  static constexpr std::string_view names[] = {"Cover", "Contain", "Stretch"};
  return names[std::size_t(mode)];
}
std::string_view image_scaling_debug_name(ImageScalingMode mode) {
  // Follows the order of ImageScalingMode.
  static constexpr std::string_view names[] = {"Smooth", "Pixelated"};
  return names[std::size_t(mode)];
}

// Stored in its value form, so a raw-pixel dictionary reads back with its keys in order.
CastResult<ScriptValue> field_image_format(ScriptValue v) {
  auto r = cast_auto_or_image_format(std::move(v));
  if (!r) return std::unexpected(std::move(r.error()));
  // auto carries no format, so `value` is read only in the other case. Casting and converting back
  // also drops the key order the user wrote: height, width, encoding is stored as encoding, width,
  // height.
  return r->is_auto() ? ScriptValue(AutoValue{}) : image_format_to_value(*r->value);
}
// The typed result serves only as the check; the field keeps the value it was given.
CastResult<ScriptValue> field_image_fit(ScriptValue v) { return part_casts::keep(value_into_image_fit(v), v); }
CastResult<ScriptValue> field_image_scaling(ScriptValue v) {
  return part_casts::keep(cast_auto_or_image_scaling(v), v);
}

}  // namespace setmark
