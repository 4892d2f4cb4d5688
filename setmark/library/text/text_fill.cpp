/*
 * Lets a color, gradient or tiling through unchanged as a text fill. Other kinds get an error that
 * names these three.
 */
#include "library/text/text_fill.hpp"

#include "library/foundations/accepted_input.hpp"
#include "library/visualize/gradient.hpp"

namespace setmark {

CastResult<ScriptValue> cast_text_fill(ScriptValue v) {
  if (!v.is<Color>() && !v.is<Gradient>() && !v.is<Tiling>()) {
    AcceptedInput paint = accepted_union({AcceptedInput::of_kind(ValueKind::Color),
                                          AcceptedInput::of_kind(ValueKind::Gradient),
                                          AcceptedInput::of_kind(ValueKind::Tiling)});
    return std::unexpected(cast_mismatch_error(paint, v));
  }
  // For gradients, just the Self placement is refused, with a hint on how to change it. Any other
  // placement passes.
  if (const auto* g = v.get_if<Gradient>(); g && gradient_record(*g).relative == RelativePlacement::Self) {
    HintedMessage m{CowString("gradients and tilings on text must be relative to the parent"), {}};
    m.hints.push_back(CowString("make sure to set `relative: auto` on your text fill"));
    return std::unexpected(std::move(m));
  }
  return v;
}

}  // namespace setmark
