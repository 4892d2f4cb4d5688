/*
 * Builds the stroke casts that style fields need on top of cast_stroke: optional, auto, and one
 * stroke per side. Each cast is paired with a predicate saying which kinds may enter and a
 * description for the error, and those two have to agree. The field functions cast a value and
 * store it in a normal form, and the fold functions later read that form back, merge the inner
 * value with the outer one and store the result.
 */
#include "library/visualize/stroke_casts.hpp"

#include "library/foundations/part_casts.hpp"

namespace setmark {

namespace {

bool opt_stroke_eq(const OptStroke& a, const OptStroke& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || stroke_eq(*a, *b);
}
// Needed for fields where none is no valid stroke: is_stroke_input lets none through, but
// cast_stroke would refuse it.
bool is_stroke_not_none(const ScriptValue& v) { return !v.is<NoneValue>() && is_stroke_input(v); }
AcceptedInput describe_stroke_only() {
  return accepted_union({part_casts::kind(ValueKind::Length), part_casts::kind(ValueKind::Color),
                         part_casts::kind(ValueKind::Gradient), part_casts::kind(ValueKind::Tiling),
                         part_casts::kind(ValueKind::Dictionary), part_casts::lib_type(LibraryType::Stroke)});
}
CastResult<Sides<OptStroke>> read_sides_stroke(const ScriptValue& v) {
  // Auto has no sides to fold, so it ends here as a failure with an empty message, before the cast
  // sees it.
  if (v.is<AutoValue>()) return std::unexpected(HintedMessage{});
  return cast_sides_stroke(v);
}
// Reads only finished stroke values. A bare length or color gives nothing, so a field must have
// been stored through a cast such as field_stroke before it can be folded.
std::optional<Stroke> read_stroke(const ScriptValue& v) {
  const Stroke* s = value_as_stroke(v);
  return s ? std::optional<Stroke>(*s) : std::nullopt;
}
ScriptValue store_stroke(Stroke s) { return stroke_to_value(std::move(s)); }
ScriptValue stroke_value(const Stroke& s) { return stroke_to_value(s); }

}  // namespace

// Judges by kind alone, so any dictionary passes and its keys are checked later, by cast_stroke. A
// kind added here also belongs in describe_stroke_input.
bool is_stroke_input(const ScriptValue& v) {
  return v.is<NoneValue>() || v.is<Length>() || v.is<Color>() || v.is<Gradient>() || v.is<Tiling>() ||
         v.is<Dictionary>() || value_as_stroke(v) != nullptr;
}

AcceptedInput describe_stroke_input() {
  return accepted_union({part_casts::kind(ValueKind::Length), part_casts::kind(ValueKind::Color),
                         part_casts::kind(ValueKind::Gradient), part_casts::kind(ValueKind::Tiling),
                         part_casts::kind(ValueKind::Dictionary), part_casts::lib_type(LibraryType::Stroke),
                         part_casts::kind(ValueKind::None)});
}
AcceptedInput describe_smart_stroke_input() {
  return join_accepted_inputs(describe_stroke_input(), part_casts::kind(ValueKind::Auto));
}

CastResult<OptStroke> cast_stroke_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return OptStroke();
  // Checked ahead of cast_stroke so that the error for a wrong kind also lists none, which
  // cast_stroke's own message lacks.
  if (!is_stroke_input(v)) return std::unexpected(cast_mismatch_error(describe_stroke_input(), v));
  auto s = cast_stroke(std::move(v));
  if (!s) return part_casts::fail(s);
  return OptStroke(std::move(*s));
}

CastResult<Sides<OptStroke>> cast_sides_stroke(ScriptValue v) {
  // A dictionary without side keys is one stroke written as a dictionary.
  return part_casts::sides_from_value<OptStroke>(std::move(v), &cast_stroke_or_none, &is_stroke_input,
                                                 {describe_stroke_input()});
}

ScriptValue opt_stroke_to_value(const OptStroke& s) { return s ? stroke_to_value(*s) : ScriptValue(); }

ScriptValue sides_stroke_to_value(const Sides<OptStroke>& s) {
  // Sides are compared with opt_stroke_eq, so two sides of none count as equal and a none side
  // differs from any stroke.
  return part_casts::parts_to_value(s, part_casts::kSideNames, part_casts::uniform(s, opt_stroke_eq),
                                    [](const OptStroke& x) { return opt_stroke_to_value(x); });
}

CastResult<AutoOrValue<Stroke>> cast_auto_or_stroke(ScriptValue v) {
  // Uses the variant without none for both the test and the description, in contrast to the two
  // casts below.
  return cast_auto_or<&cast_stroke, &is_stroke_not_none, &describe_stroke_only>(std::move(v));
}
CastResult<AutoOrValue<OptStroke>> cast_auto_stroke_or_none(ScriptValue v) {
  return cast_auto_or<&cast_stroke_or_none, &is_stroke_input, &describe_stroke_input>(std::move(v));
}
CastResult<AutoOrValue<Sides<OptStroke>>> cast_auto_or_sides_of_stroke(ScriptValue v) {
  return cast_auto_or<&cast_sides_stroke, &is_stroke_input, &describe_stroke_input>(std::move(v));
}

CastResult<std::optional<Paint>> cast_paint_or_none(const ScriptValue& v) {
  if (v.is<NoneValue>()) return std::optional<Paint>();
  // Takes these three kinds only, so the paint cast can be dereferenced unchecked.
  if (v.is<Color>() || v.is<Gradient>() || v.is<Tiling>()) return std::optional<Paint>(*cast_paint(v));
  return part_casts::mismatch({part_casts::kind(ValueKind::Color), part_casts::kind(ValueKind::Gradient),
                               part_casts::kind(ValueKind::Tiling), part_casts::kind(ValueKind::None)},
                              v);
}

// An inner none wins and removes the outer stroke, and an outer none leaves the inner stroke as it
// is. Parts are merged only when both are strokes.
OptStroke fold_optional_stroke(OptStroke inner, const OptStroke& outer) {
  if (!inner || !outer) return inner;
  return fold_stroke(std::move(*inner), *outer);
}

Sides<OptStroke> fold_sides_stroke(Sides<OptStroke> inner, const Sides<OptStroke>& outer) {
  for (std::size_t i = 0; i < 4; ++i) {
    // Each side has two layers: the outer tells whether the side was given, the inner whether it
    // is none. A side not given takes the outer one whole, while a side given as none stays none.
    // An inner side of 2pt over an outer red one becomes 2pt and red.
    if (!inner[i]) inner[i] = outer[i];
    else if (outer[i]) inner[i] = fold_optional_stroke(std::move(*inner[i]), *outer[i]);
  }
  return inner;
}

ScriptValue fold_sides_stroke_value(ScriptValue inner, ScriptValue outer) {
  return part_casts::fold_stored<&read_sides_stroke, &fold_sides_stroke, &sides_stroke_to_value>(std::move(inner),
                                                                                                 outer);
}
// Values that read_stroke can't read as strokes give it nothing to merge; how the pair is then
// settled is up to fold_stored.
ScriptValue fold_stroke_value(ScriptValue inner, ScriptValue outer) {
  return part_casts::fold_stored<&read_stroke, &fold_stroke, &store_stroke>(std::move(inner), outer);
}

// The stored form is always a stroke value, so a field written as 2pt is kept as a stroke with
// only its thickness set, which is what read_stroke expects.
CastResult<ScriptValue> field_stroke(ScriptValue v) {
  return part_casts::store_with<&cast_stroke, &stroke_value>(std::move(v));
}
CastResult<ScriptValue> field_stroke_or_none(ScriptValue v) {
  return part_casts::store_with<&cast_stroke_or_none, &opt_stroke_to_value>(std::move(v));
}
CastResult<ScriptValue> field_auto_stroke(ScriptValue v) {
  return part_casts::store_with<&cast_auto_or_stroke, &part_casts::auto_or<&stroke_value, Stroke>>(std::move(v));
}
CastResult<ScriptValue> field_smart_stroke(ScriptValue v) {
  return part_casts::store_with<&cast_auto_stroke_or_none, &part_casts::auto_or<&opt_stroke_to_value, OptStroke>>(
      std::move(v));
}
CastResult<ScriptValue> field_sides_stroke(ScriptValue v) {
  return part_casts::store_with<&cast_sides_stroke, &sides_stroke_to_value>(std::move(v));
}
CastResult<ScriptValue> field_auto_sides_stroke(ScriptValue v) {
  return part_casts::store_with<&cast_auto_or_sides_of_stroke,
                                &part_casts::auto_or<&sides_stroke_to_value, Sides<OptStroke>>>(std::move(v));
}

// The cast takes v by reference and leaves it intact, so v can still be passed on beside the
// result.
CastResult<ScriptValue> field_paint_or_none(ScriptValue v) { return part_casts::keep(cast_paint_or_none(v), v); }

}  // namespace setmark
