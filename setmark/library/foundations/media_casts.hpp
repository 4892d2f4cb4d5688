// Casts of paints, math delimiters, matrix augmentation line positions, image formats and
// embed relationships.
#pragma once
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/casts.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

// What fills or strokes: a solid colour, a gradient or a tiling (index 0, 1, 2).
using Paint = std::variant<Color, Gradient, Tiling>;
CastResult<Paint> cast_paint(const ScriptValue& v);

// none gives no delimiter; a symbol or a one-character str must be an opening,
// closing or fence character.
CastResult<std::optional<char32_t>> cast_math_delimiter(const ScriptValue& v);

// The "hline"/"vline" entries of a matrix augmentation: an int or an array of ints.
CastResult<std::vector<std::int64_t>> cast_augment_offsets(const ScriptValue& v);

// A matrix augmentation over the stroke type of the drawing library; no stroke is auto.
template <class Stroke>
struct Augment {
  std::vector<std::int64_t> hline, vline;
  std::optional<Stroke> stroke;
};

// The inner lines are kept; an auto stroke on either side gives the other, two strokes
// fold part by part (`fold_stroke(inner, outer)` fills the inner's unset parts).
template <class Stroke, class FoldStroke>
Augment<Stroke> fold_augment(Augment<Stroke> inner, const Augment<Stroke>& outer, FoldStroke fold_stroke) {
  if (!inner.stroke) inner.stroke = outer.stroke;
  else if (outer.stroke) inner.stroke = fold_stroke(std::move(*inner.stroke), *outer.stroke);
  return inner;
}

enum class ExchangeFormat : std::uint8_t { Png, Jpg, Gif };
enum class PixelEncoding : std::uint8_t { Rgb8, Rgba8, Luma8, Lumaa8 };
struct PixelFormat {
  PixelEncoding encoding = PixelEncoding::Rgb8;
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const PixelFormat&, const PixelFormat&) = default;
};
using RasterFormat = std::variant<ExchangeFormat, PixelFormat>;
struct VectorFormat {  // SVG, the only one
  friend bool operator==(VectorFormat, VectorFormat) = default;
};

// "png", "jpg", "gif", or a raw-pixel dictionary (encoding, width, height).
CastResult<RasterFormat> cast_raster_format(const ScriptValue& v);
// Exactly "svg".
CastResult<VectorFormat> cast_vector_format(const ScriptValue& v);
// The three format names with their documentation.
AcceptedInput raster_format_input();
// The name as a str, or the raw-pixel dictionary that the cast reads back.
ScriptValue image_format_to_value(const RasterFormat& format);

enum class EmbedRelationship : std::uint8_t { Source = 0, Data = 1, Alternative = 2, Supplement = 3 };
CastResult<EmbedRelationship> cast_embed_relationship(const ScriptValue& v);
bool embed_relationship_castable(const ScriptValue& v);
AcceptedInput embed_relationship_input();

// The cast to an unsigned 32-bit number.
CastResult<std::uint32_t> cast_u32(const ScriptValue& v);

}  // namespace setmark
