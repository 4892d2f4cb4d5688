/*
 * Turns script values into paints and paints into debug text. Colours, gradients and tilings are
 * accepted by kind, and cast_smart_paint adds auto in front of cast_paint.
 */
#include "library/visualize/paint.hpp"

#include "library/foundations/debug_text.hpp"
#include "library/foundations/part_casts.hpp"

namespace setmark {

CastResult<Paint> cast_paint(const ScriptValue& v) {
  if (const Color* c = v.get_if<Color>()) return Paint(*c);
  if (const Gradient* g = v.get_if<Gradient>()) return Paint(*g);
  if (const Tiling* t = v.get_if<Tiling>()) return Paint(*t);
  return part_casts::mismatch_of(
      accepted_union({AcceptedInput::of_kind(ValueKind::Color), AcceptedInput::of_kind(ValueKind::Gradient),
                      AcceptedInput::of_kind(ValueKind::Tiling)}),
      v);
}

CastResult<AutoOrValue<Paint>> cast_smart_paint(ScriptValue v) {
  if (v.is<AutoValue>()) return AutoOrValue<Paint>::automatic();
  // The kinds are tested before cast_paint is called, so that a wrong value gets the error below,
  // which lists auto too; the error of cast_paint does not.
  if (v.is<Color>() || v.is<Gradient>() || v.is<Tiling>()) {
    auto p = cast_paint(v);
    if (!p) return std::unexpected(std::move(p.error()));
    return AutoOrValue<Paint>::of(std::move(*p));
  }
  return part_casts::mismatch({part_casts::kind(ValueKind::Color), part_casts::kind(ValueKind::Gradient),
                               part_casts::kind(ValueKind::Tiling), part_casts::kind(ValueKind::Auto)},
                              v);
}

std::string debug_paint(const Paint& p) {
  std::string inner = std::visit([](const auto& x) { return debug_format_script_value(ScriptValue(x)); }, p);
  // Only a tiling is wrapped in its type name; the text of the other two is used as it is.
  return std::holds_alternative<Tiling>(p) ? "Tiling(" + inner + ")" : inner;
}

}  // namespace setmark
