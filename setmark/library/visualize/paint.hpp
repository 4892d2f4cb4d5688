// Paints: what fills or strokes (a solid colour, a gradient or a tiling), their casts and
// their feed as set-rule values.
#pragma once
#include <bit>
#include <string>
#include <variant>

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/smart_property.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

// Index 0, 1, 2: colour, gradient, tiling.
using Paint = std::variant<Color, Gradient, Tiling>;
CastResult<Paint> cast_paint(const ScriptValue& v);
// auto or a paint.
CastResult<AutoOrValue<Paint>> cast_smart_paint(ScriptValue v);
// The fill of text, with the span of its value: by name, else the first positional paint.
inline Taken<Spanned<Paint>> take_named_or_find_paint(Arguments& a, std::string_view n) {
  return take_named_or_find_spanned<cast_paint, arg_tests::is_paint>(a, n);
}

// The debug text: a colour's or a gradient's own, a tiling's as Tiling(..).
std::string debug_paint(const Paint& p);

// Paints: the tag (0 colour, 1 gradient, 2 tiling), then a colour's space and its four
// components; gradients and tilings feed as their values do.
template <>
struct SmartFeed<Paint> {
  static void debug(const Paint& v, std::string& out) { out += debug_paint(v); }
  static void hash(const Paint& v, Hasher128& h) {
    h.write_u64(std::uint64_t(v.index()));
    if (const Color* c = std::get_if<Color>(&v)) {
      h.write_u64(c->space);
      for (float x : c->c) h.write_u32(std::bit_cast<std::uint32_t>(x));
    } else {
      std::visit([&](const auto& p) { hash_script_value(ScriptValue(p), h); }, v);
    }
  }
};

}  // namespace setmark
