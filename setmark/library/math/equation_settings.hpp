// The equation's settings as math layout reads them: its stored fields (own value first,
// else the style chain, else the default) and the internal math-style fields that only
// style properties set, with the makers of those properties.
#pragma once
#include <cstdint>
#include <optional>

#include "library/foundations/cascade.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/foundations/styles.hpp"

namespace setmark {

// Math sizes: sscript, script, inline, display.
enum class MathSize : std::uint8_t { ScriptScript = 0, Script = 1, Text = 2, Display = 3 };
// Letter variants: serif, sans, cal, frak, mono, bb.
enum class MathVariant : std::uint8_t { Serif = 0, Sans, Cal, Frak, Mono, Bb };
// The math class code that stands for none.
inline constexpr std::uint8_t kMathClassNone = 15;

struct ScriptScale {
  std::int16_t script = 70;
  std::int16_t script_script = 50;
  friend bool operator==(const ScriptScale&, const ScriptScale&) = default;
};

// `equation`: an equation whose own value comes first, or nothing for the chain alone.
bool equation_block(const Content* equation, const StyleCascade& chain);
// None, a pattern string or a function.
ScriptValue equation_numbering(const Content* equation, const StyleCascade& chain);
// `end` with `horizon` unless set; the horizontal part is never `center`.
Alignment equation_number_align(const Content* equation, const StyleCascade& chain);

MathSize equation_size_style(const StyleCascade& chain);
MathVariant equation_variant_style(const StyleCascade& chain);
bool equation_cramped(const StyleCascade& chain);
bool equation_bold_style(const StyleCascade& chain);
// Nothing: auto.
std::optional<bool> equation_italic_style(const StyleCascade& chain);
// Nothing: none.
std::optional<std::uint8_t> equation_class_style(const StyleCascade& chain);
ScriptScale equation_script_scale(const StyleCascade& chain);

StyleProperty equation_size_property(MathSize size);
StyleProperty equation_variant_property(MathVariant variant);
StyleProperty equation_cramped_property(bool cramped);
StyleProperty equation_bold_property(bool bold);
StyleProperty equation_italic_property(std::optional<bool> italic);
StyleProperty equation_class_property(std::optional<std::uint8_t> math_class);
StyleProperty equation_script_scale_property(ScriptScale scale);

}  // namespace setmark
