#include "library/visualize/image_format.hpp"

#include <array>
#include <string>

#include "library/foundations/part_casts.hpp"
#include "library/foundations/number_text.hpp"
#include "library/foundations/str.hpp"

namespace setmark {

using namespace part_casts;

namespace {

std::unexpected<HintedMessage> fail_with(std::string message) {
  return std::unexpected(HintedMessage{CowString(message), {}});
}
AcceptedInput of(ValueKind k) { return AcceptedInput::of_kind(k); }

constexpr std::array<NamedDoc, 3> kExchangeFormats{{
    {"png", "Raster format for illustrations and transparent graphics."},
    {"jpg", "Lossy raster format suitable for photos."},
    {"gif", "Raster format that is typically used for short animated clips. Setmark can\nload GIFs, but they will become static."},
}};
constexpr std::array<NamedDoc, 4> kPixelEncodings{{
    {"rgb8", "Three 8-bit channels: Red, green, blue."},
    {"rgba8", "Four 8-bit channels: Red, green, blue, alpha."},
    {"luma8", "One 8-bit channel."},
    {"lumaa8", "Two 8-bit channels: Luma and alpha."},
}};
constexpr NamedDoc kSvg{"svg", "The vector graphics format of the web."};

std::string quoted_list(const std::vector<std::string_view>& keys) {
  std::vector<std::string> q;
  for (std::string_view k : keys) q.push_back("\"" + std::string(k) + "\"");
  return join_str_list(q, "and");
}

// Removes a key, or fails with the missing-key message.
CastResult<ScriptValue> dict_take(Dictionary& dict, std::string_view key) {
  const ScriptValue* found = dict.get(key);
  if (!found) return fail_with("dictionary does not contain key " + repr_str(key));
  ScriptValue value = *found;
  CowVec<DictEntry> rest;
  for (const DictEntry& e : dict)
    if (e.key.view() != key) rest.push_back(e);
  dict = Dictionary::from_unique_entries(std::move(rest));
  return value;
}

std::optional<HintedMessage> reject_leftover_keys(const Dictionary& dict, const std::vector<std::string_view>& valid) {
  if (dict.empty()) return std::nullopt;
  std::vector<std::string_view> keys;
  for (const DictEntry& e : dict) keys.push_back(e.key.view());
  std::string m = (keys.size() == 1 ? "unexpected key " : "unexpected keys ") + quoted_list(keys) +
                  ", valid keys are " + quoted_list(valid);
  return HintedMessage{CowString(m), {}};
}

CastResult<PixelFormat> pixel_format_of(Dictionary dict) {
  auto encoding = dict_take(dict, "encoding");
  if (!encoding) return std::unexpected(encoding.error());
  auto width = dict_take(dict, "width");
  if (!width) return std::unexpected(width.error());
  auto height = dict_take(dict, "height");
  if (!height) return std::unexpected(height.error());
  if (auto leftover = reject_leftover_keys(dict, {"encoding", "width", "height"}))
    return std::unexpected(std::move(*leftover));
  PixelFormat f;
  auto e = name_index(*encoding, kPixelEncodings);
  if (!e) return mismatch_of(names_input(kPixelEncodings), *encoding);
  f.encoding = PixelEncoding(*e);
  auto w = cast_u32(*width);
  if (!w) return std::unexpected(w.error());
  auto h = cast_u32(*height);
  if (!h) return std::unexpected(h.error());
  f.width = *w;
  f.height = *h;
  return f;
}

constexpr NameChoice kImageFormatNames[] = {{"png", ""}, {"jpg", ""}, {"gif", ""}, {"svg", ""}};
bool is_image_format(const ScriptValue& v) { return v.is<Dictionary>() || is_one_of_names(v, kImageFormatNames); }
AcceptedInput describe_image_format() {
  return join_accepted_inputs(join_accepted_inputs(raster_format_input(), of(ValueKind::Dictionary)),
                              AcceptedInput::of_value(str_value_from_text("svg"), "The vector graphics format of the web."));
}
CastResult<ImageFormat> cast_image_format(ScriptValue v) {
  if (auto s = v.get_if<Str>(); s && s->view() == "svg") return ImageFormat(VectorFormat{});
  auto r = cast_raster_format(v);
  if (!r) return std::unexpected(r.error());
  return ImageFormat(std::move(*r));
}

}  // namespace

AcceptedInput raster_format_input() { return names_input(kExchangeFormats); }

CastResult<RasterFormat> cast_raster_format(const ScriptValue& v) {
  if (const Dictionary* d = v.get_if<Dictionary>()) {
    auto f = pixel_format_of(*d);
    if (!f) return std::unexpected(f.error());
    return RasterFormat(*f);
  }
  if (auto i = name_index(v, kExchangeFormats)) return RasterFormat(ExchangeFormat(*i));
  return mismatch_of(join_accepted_inputs(raster_format_input(), AcceptedInput::of_kind(K::Dictionary)), v);
}

CastResult<VectorFormat> cast_vector_format(const ScriptValue& v) {
  if (const Str* s = v.get_if<Str>(); s && s->view() == kSvg.name) return VectorFormat{};
  return mismatch_of(AcceptedInput::of_value(ScriptValue(Str(kSvg.name)), kSvg.docs), v);
}

ScriptValue image_format_to_value(const RasterFormat& format) {
  if (const ExchangeFormat* e = std::get_if<ExchangeFormat>(&format))
    return ScriptValue(Str(kExchangeFormats[std::size_t(*e)].name));
  const PixelFormat& p = std::get<PixelFormat>(format);
  Dictionary d;
  d.insert(Str("encoding"), ScriptValue(Str(kPixelEncodings[std::size_t(p.encoding)].name)));
  d.insert(Str("width"), ScriptValue(std::int64_t(p.width)));
  d.insert(Str("height"), ScriptValue(std::int64_t(p.height)));
  return ScriptValue(std::move(d));
}

CastResult<AutoOrValue<ImageFormat>> cast_auto_or_image_format(ScriptValue v) {
  return cast_auto_or<cast_image_format, is_image_format, describe_image_format>(std::move(v));
}

}  // namespace setmark
