/*
 * Checks script values and turns them into typed media settings, or into an error with a message.
 * Named options live in tables that serve three ends: matching a str, listing the accepted names
 * in a mismatch error, and, for image formats, writing the value back as a str. A match yields a
 * table index that is cast straight to the enum, so table order and enum order must stay equal.
 * Raw-pixel dictionaries take a longer path: their keys are removed one by one, leftovers are
 * rejected, and only then are the values cast.
 */
#include "library/foundations/media_casts.hpp"

#include <array>
#include <string>
#include <string_view>

#include "library/foundations/number_text.hpp"
#include "library/foundations/str.hpp"
#include "utils/math_class.hpp"

namespace setmark {
namespace {

using K = ValueKind;

std::unexpected<HintedMessage> fail_with(std::string message) {
  return std::unexpected(HintedMessage{CowString(message), {}});
}
std::unexpected<HintedMessage> mismatch(const AcceptedInput& accepted, const ScriptValue& found) {
  return std::unexpected(cast_mismatch_error(accepted, found));
}

struct NamedDoc {
  std::string_view name, docs;
};

// Rows follow the order of ExchangeFormat: "gif" is at index 2 and becomes Gif. A row moved or
// inserted without the same change to the enum would silently map names to the wrong format.
constexpr std::array<NamedDoc, 3> kExchangeFormats{{
    {"png", "Raster format for illustrations and transparent graphics."},
    {"jpg", "Lossy raster format suitable for photos."},
    {"gif", "Raster format that is typically used for short animated clips. Setmark can\nload GIFs, but they will become static."},
}};
// Rows follow the order of PixelEncoding, which is used as an index in both directions.
constexpr std::array<NamedDoc, 4> kPixelEncodings{{
    {"rgb8", "Three 8-bit channels: Red, green, blue."},
    {"rgba8", "Four 8-bit channels: Red, green, blue, alpha."},
    {"luma8", "One 8-bit channel."},
    {"lumaa8", "Two 8-bit channels: Luma and alpha."},
}};
// Rows follow the numeric values of EmbedRelationship, 0 to 3.
constexpr std::array<NamedDoc, 4> kRelationships{{
    {"source", "The PDF document was created from the source file."},
    {"data", "The file was used to derive a visual presentation in the PDF."},
    {"alternative", "An alternative representation of the document."},
    {"supplement", "Additional resources for the document."},
}};
constexpr NamedDoc kSvg{"svg", "The vector graphics format of the web."};

template <std::size_t N>
AcceptedInput names_input(const std::array<NamedDoc, N>& names) {
  AcceptedInput acc;
  acc.kind = AcceptedInput::Kind::Union;
  for (const NamedDoc& n : names) acc.items.push_back(AcceptedInput::of_value(ScriptValue(Str(n.name)), n.docs));
  return acc;
}

// The index of the str among the names, compared exactly.
template <std::size_t N>
std::optional<std::size_t> name_index(const ScriptValue& v, const std::array<NamedDoc, N>& names) {
  const Str* s = v.get_if<Str>();
  // A value that is not a str counts as no match rather than an error, so the caller can word the
  // mismatch with its own list of accepted input.
  if (!s) return std::nullopt;
  for (std::size_t i = 0; i < N; ++i)
    if (s->view() == names[i].name) return i;
  return std::nullopt;
}

std::string quoted_list(const std::vector<std::string_view>& keys) {
  std::vector<std::string> q;
  for (std::string_view k : keys) q.push_back("\"" + std::string(k) + "\"");
  return join_str_list(q, "and");
}

// Removes a key, or fails with the missing-key message.
CastResult<ScriptValue> dict_take(Dictionary& dict, std::string_view key) {
  const ScriptValue* found = dict.get(key);
  if (!found) return fail_with("dictionary does not contain key " + repr_str(key));
  // Copied before `dict` is reassigned below, because `found` points into the old dictionary.
  ScriptValue value = *found;
  CowVec<DictEntry> rest;
  for (const DictEntry& e : dict)
    if (e.key.view() != key) rest.push_back(e);
  // The entries come from a dictionary and are only filtered, so their keys are still unique. The
  // remaining order is kept, which is also the order in which leftover keys are reported.
  dict = Dictionary::from_unique_entries(std::move(rest));
  return value;
}

std::optional<HintedMessage> reject_leftover_keys(const Dictionary& dict, const std::vector<std::string_view>& valid) {
  // Meant to run after the valid keys have been taken out: whatever remains is unexpected, and an
  // empty dictionary means success.
  if (dict.empty()) return std::nullopt;
  std::vector<std::string_view> keys;
  for (const DictEntry& e : dict) keys.push_back(e.key.view());
  std::string m = (keys.size() == 1 ? "unexpected key " : "unexpected keys ") + quoted_list(keys) +
                  ", valid keys are " + quoted_list(valid);
  return HintedMessage{CowString(m), {}};
}

bool is_delimiter_class(char32_t c) {
  auto cls = math_class_of_char(c);
  return cls == MathClass::Opening || cls == MathClass::Closing || cls == MathClass::Fence;
}

// Takes the dictionary by value, so that removing keys leaves the caller's value alone. Errors
// come in a fixed order: missing keys first (encoding, width, height), then unexpected keys, then
// bad values. A dictionary with an unknown encoding and an extra key thus reports the extra key.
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
  if (!e) return mismatch(names_input(kPixelEncodings), *encoding);
  f.encoding = PixelEncoding(*e);
  auto w = cast_u32(*width);
  if (!w) return std::unexpected(w.error());
  auto h = cast_u32(*height);
  if (!h) return std::unexpected(h.error());
  f.width = *w;
  f.height = *h;
  return f;
}

}  // namespace

CastResult<std::uint32_t> cast_u32(const ScriptValue& v) {
  if (!v.is<std::int64_t>()) return mismatch(AcceptedInput::of_kind(K::Int), v);
  std::int64_t n = v.as<std::int64_t>();
  // The range is tested on the signed 64-bit value, before narrowing: -1 fails here, 4294967295
  // passes and 4294967296 is too large. Without the tests the cast would wrap the last one to 0.
  if (n < 0) return fail_with("number must be at least zero");
  if (n > std::int64_t(UINT32_MAX)) return fail_with("number too large");
  return std::uint32_t(n);
}

CastResult<Paint> cast_paint(const ScriptValue& v) {
  if (const Color* c = v.get_if<Color>()) return Paint(*c);
  if (const Gradient* g = v.get_if<Gradient>()) return Paint(*g);
  if (const Tiling* t = v.get_if<Tiling>()) return Paint(*t);
  return mismatch(accepted_union({AcceptedInput::of_kind(K::Color), AcceptedInput::of_kind(K::Gradient),
                                  AcceptedInput::of_kind(K::Tiling)}),
                  v);
}

CastResult<std::optional<char32_t>> cast_math_delimiter(const ScriptValue& v) {
  char32_t c;
  // Success with an empty optional, which callers must tell apart from a failed cast.
  if (v.is<NoneValue>()) return std::optional<char32_t>();
  if (const Symbol* s = v.get_if<Symbol>()) {
    c = symbol_char(*s);
  } else if (v.is<Str>()) {
    // The error of cast_char is passed on as it is, so a str that it refuses never reaches the
    // delimiter test.
    auto ch = cast_char(v);
    if (!ch) return std::unexpected(ch.error());
    c = *ch;
  } else {
    return mismatch(accepted_union({AcceptedInput::of_kind(K::None), AcceptedInput::of_kind(K::Symbol),
                                    AcceptedInput::of_kind(K::Str)}),
                    v);
  }
  // Symbols and strs meet here, so both are held to the same character classes.
  if (!is_delimiter_class(c)) {
    Str m("invalid delimiter: \"");
    m.push_char(c);
    m.push_char(U'"');
    return std::unexpected(HintedMessage{std::move(m), {}});
  }
  return std::optional<char32_t>(c);
}

CastResult<std::vector<std::int64_t>> cast_augment_offsets(const ScriptValue& v) {
  // A lone int is the same as an array of one: 2 and (2,) both give {2}. An empty array gives an
  // empty list, and negative numbers are passed through as they are.
  if (v.is<std::int64_t>()) return std::vector<std::int64_t>{v.as<std::int64_t>()};
  if (const Array* items = v.get_if<Array>()) {
    std::vector<std::int64_t> out;
    out.reserve(items->size());
    for (const ScriptValue& item : *items) {
      // The first item that is not an int ends the cast, and the error is about that item, not the
      // whole array.
      if (!item.is<std::int64_t>()) return mismatch(AcceptedInput::of_kind(K::Int), item);
      out.push_back(item.as<std::int64_t>());
    }
    return out;
  }
  return mismatch(accepted_union({AcceptedInput::of_kind(K::Int), AcceptedInput::of_kind(K::Array)}), v);
}

AcceptedInput raster_format_input() { return names_input(kExchangeFormats); }

CastResult<RasterFormat> cast_raster_format(const ScriptValue& v) {
  if (const Dictionary* d = v.get_if<Dictionary>()) {
    // Once the value is a dictionary, its own errors are returned, such as a missing key, instead
    // of the general list of accepted formats.
    auto f = pixel_format_of(*d);
    if (!f) return std::unexpected(f.error());
    return RasterFormat(*f);
  }
  if (auto i = name_index(v, kExchangeFormats)) return RasterFormat(ExchangeFormat(*i));
  return mismatch(join_accepted_inputs(raster_format_input(), AcceptedInput::of_kind(K::Dictionary)), v);
}

CastResult<VectorFormat> cast_vector_format(const ScriptValue& v) {
  if (const Str* s = v.get_if<Str>(); s && s->view() == kSvg.name) return VectorFormat{};
  return mismatch(AcceptedInput::of_value(ScriptValue(Str(kSvg.name)), kSvg.docs), v);
}

ScriptValue image_format_to_value(const RasterFormat& format) {
  if (const ExchangeFormat* e = std::get_if<ExchangeFormat>(&format))
    return ScriptValue(Str(kExchangeFormats[std::size_t(*e)].name));
  const PixelFormat& p = std::get<PixelFormat>(format);
  Dictionary d;
  d.insert(Str("encoding"), ScriptValue(Str(kPixelEncodings[std::size_t(p.encoding)].name)));
  // Widening to the script's signed 64-bit int keeps the full unsigned 32-bit range, so cast_u32
  // reads the same number back.
  d.insert(Str("width"), ScriptValue(std::int64_t(p.width)));
  d.insert(Str("height"), ScriptValue(std::int64_t(p.height)));
  return ScriptValue(std::move(d));
}

AcceptedInput embed_relationship_input() { return names_input(kRelationships); }

CastResult<EmbedRelationship> cast_embed_relationship(const ScriptValue& v) {
  if (auto i = name_index(v, kRelationships)) return EmbedRelationship(*i);
  return mismatch(embed_relationship_input(), v);
}

// Uses the same lookup as the cast, so it is true exactly when the cast succeeds, without building
// an error.
bool embed_relationship_castable(const ScriptValue& v) { return name_index(v, kRelationships).has_value(); }

}  // namespace setmark
