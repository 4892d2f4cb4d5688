// What the decoration elements attach to the text inside them: one `Decoration` per
// underline, overline, strike or highlight, in the text element's internal `deco` list
// (outermost first), with every length already absolute. Inline layout draws them.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "library/foundations/cascade.hpp"
#include "library/foundations/field_debug_forms.hpp"
#include "library/foundations/sides.hpp"
#include "library/layout/length.hpp"
#include "library/visualize/paint.hpp"
#include "library/visualize/stroke.hpp"
#include "library/visualize/stroke_casts.hpp"

namespace setmark {

enum class DecoLine : std::uint8_t { Underline, Strikethrough, Overline, Highlight };

struct Decoration {
  DecoLine line = DecoLine::Underline;
  // The line kinds: parts may be unset; offset none lets the font decide.
  Stroke stroke;
  std::optional<AbsLength> offset;
  bool evade = false;
  bool background = false;
  // Highlight: the fill (none paints nothing), complete strokes or none on every side,
  // the edges as set ("ascender", a length, ...) and every corner's radius with absolute
  // parts.
  std::optional<Paint> fill;
  Sides<OptStroke> sides;
  ScriptValue top_edge;
  ScriptValue bottom_edge;
  Corners<Relative> radius;
  AbsLength extent{};
};

// The stored form in the `deco` list, and back (nothing for another value).
ScriptValue decoration_to_value(const Decoration& d);
std::optional<Decoration> decoration_from_value(const ScriptValue& v);

// The text form of the `deco` list: [Decoration(line: Underline(stroke: .., ..), extent: 0pt)];
// its hash: the length, then each decoration's line kind as a signed word and that
// line's fields, then the extent.
void debug_decoration_list(const ScriptValue& v, std::string& out);
void hash_decoration_list(const ScriptValue& v, Hasher128& h);
inline constexpr const FieldValueForm* kFormDecorations =
    &kHashedFieldForm<&debug_decoration_list, 0x536d546578446316, &hash_decoration_list>;

// The decorations on text under the chain, outermost first.
std::vector<Decoration> text_decorations(const StyleCascade& chain);

}  // namespace setmark
