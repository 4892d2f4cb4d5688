// The text forms of the fields of shapes, curves and their segments, boxes and blocks:
// optional and automatic values, per-side and per-corner records, strokes, points, fill
// rules and close modes. The grid and table forms (layout/field_forms.hpp) build on them.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "library/foundations/element_table.hpp"
#include "library/foundations/field_debug_forms.hpp"

namespace setmark {

using FormText = void (*)(const ScriptValue& v, std::string& out);

// A length, ratio or relative length in the relative-length debug form; else the
// value's own debug text.
std::string debug_relative_text(const ScriptValue& v);
// "[a, b]" with each item of an array in its form.
void debug_bracketed(const ScriptValue& v, std::string& out, FormText item);
// "Auto" or "Custom(inner)"; "None" or "Some(inner)".
void debug_auto_or_with(const ScriptValue& v, std::string& out, FormText inner);
void debug_none_or_with(const ScriptValue& v, std::string& out, FormText inner);
// Four part texts: "Name::splat(a)" when all agree, else "Name { l0: a, l1: b, .. }".
void debug_four_parts(std::string_view name, const std::array<std::string_view, 4>& labels,
                      const std::array<std::string, 4>& parts, std::string& out);

void debug_none_or(const ScriptValue& v, std::string& out);             // None, Some(..)
void debug_some(const ScriptValue& v, std::string& out);                // Some(..): an internal unset-or-X field
void debug_auto_or(const ScriptValue& v, std::string& out);             // Auto, Custom(..)
void debug_relative_value(const ScriptValue& v, std::string& out);      // 50.0% + 1pt
void debug_auto_or_relative(const ScriptValue& v, std::string& out);    // Auto, Custom(50.0% + 1pt)
void debug_track_size(const ScriptValue& v, std::string& out);          // Auto, Rel(1pt), Fr(1.0fr)
void debug_sides_rel_value(const ScriptValue& v, std::string& out);     // Sides::splat(Some(5pt)), Sides { .. }
void debug_sides_stroke_value(const ScriptValue& v, std::string& out);  // Sides { left: Some(None), .. }
void debug_auto_sides_stroke(const ScriptValue& v, std::string& out);   // Auto, Custom(Sides::splat(..))
void debug_corners_rel_value(const ScriptValue& v, std::string& out);   // Corners::splat(None), Corners { .. }
void debug_smart_stroke(const ScriptValue& v, std::string& out);        // Auto, Custom(None), Custom(Some(..))
void debug_fill_rule(const ScriptValue& v, std::string& out);           // NonZero, EvenOdd
void debug_close_mode(const ScriptValue& v, std::string& out);          // Smooth, Straight
void debug_point(const ScriptValue& v, std::string& out);               // Axes(1pt, 50.0%)
void debug_none_or_point(const ScriptValue& v, std::string& out);       // None, Some(Axes(..))
void debug_quad_control(const ScriptValue& v, std::string& out);        // Auto, Custom(None), Custom(Some(Axes(..)))
void debug_cubic_start(const ScriptValue& v, std::string& out);         // None, Some(Auto), Some(Custom(Axes(..)))
void debug_curve_components(const ScriptValue& v, std::string& out);    // [Move(CurveMove { .. }), Close(..)]

inline constexpr const FieldValueForm* kFormNoneOr = &kFieldValueForm<&debug_none_or, 0x536d4e6f6e654f09>;

// The feeds of optional settings after their type word: signed word 0 for none, else
// signed word 1 and the value: a content with its span, a string, an integer as an
// unsigned word, a region as its two letters, a paint or stroke by its own hash.
void hash_none_or_content(const ScriptValue& v, Hasher128& h);
void hash_none_or_str(const ScriptValue& v, Hasher128& h);
void hash_none_or_word(const ScriptValue& v, Hasher128& h);
void hash_none_or_region(const ScriptValue& v, Hasher128& h);
void hash_none_or_value(const ScriptValue& v, Hasher128& h);
// A quote's attribution: ordinal 0 and the content with its span, or 1 and the label.
void hash_none_or_attribution(const ScriptValue& v, Hasher128& h);
// A choice stored as its ordinal (letter case, small capitals): the ordinal as a signed word.
void hash_none_or_ordinal(const ScriptValue& v, Hasher128& h);
// A relative length: ratio, absolute part, em part, each as its bit pattern.
void hash_relative_parts(const Relative& r, Hasher128& h);
// A sizing: ordinal 0 auto, 1 relative length, 2 fraction, then the value.
void hash_sizing(const ScriptValue& v, Hasher128& h);
// A spacing: ordinal 0 relative length, 1 fraction, then the value.
void hash_none_or_spacing(const ScriptValue& v, Hasher128& h);
// Per corner (top left, top right, bottom right, bottom left): a flag and the relative length.
void hash_corners_rel(const ScriptValue& v, Hasher128& h);
// A point: x and y as relative lengths.
void hash_none_or_point(const ScriptValue& v, Hasher128& h);
// A link destination: ordinal 0 and the URL, 1 and the position (page, x, y), 2 and the location.
void hash_none_or_link_dest(const ScriptValue& v, Hasher128& h);
// None, else auto (0) or a vertical alignment (1 and its ordinal: top, horizon, bottom).
void hash_none_or_v_placement(const ScriptValue& v, Hasher128& h);
// A positive integer: one unsigned word.
void hash_word(const ScriptValue& v, Hasher128& h);
void debug_plain_value(const ScriptValue& v, std::string& out);

// One form per value type of a setting, each with its own type word: two settings that
// both hold none (an optional paint, an optional stroke) hash apart.
template <std::uint64_t Word, void (*Hash)(const ScriptValue&, Hasher128&)>
inline constexpr const FieldValueForm* kOptionalForm = &kHashedFieldForm<&debug_none_or, Word, Hash>;
// The type words that typed settings (of page, pagebreak, embed) share with these forms.
inline constexpr std::uint64_t kNoneOrContentWord = 0x536d4f7074436e01;
inline constexpr std::uint64_t kNoneOrStrWord = 0x536d4f7074537404;
inline constexpr std::uint64_t kPositiveWord = 0x536d4f707450730b;
inline constexpr auto kFormNoneOrContent = kOptionalForm<kNoneOrContentWord, &hash_none_or_content>;
inline constexpr auto kFormNoneOrCaption = kOptionalForm<0x536d4f7074437002, &hash_none_or_content>;
inline constexpr auto kFormNoneOrOutline = kOptionalForm<0x536d4f70744f6c03, &hash_none_or_content>;
inline constexpr auto kFormNoneOrStr = kOptionalForm<kNoneOrStrWord, &hash_none_or_str>;
inline constexpr auto kFormNoneOrPositive = kOptionalForm<0x536d4f7074507305, &hash_none_or_word>;
inline constexpr auto kFormNoneOrInt = kOptionalForm<0x536d4f7074496e06, &hash_none_or_word>;
inline constexpr auto kFormNoneOrRegion = kOptionalForm<0x536d4f7074526707, &hash_none_or_region>;
inline constexpr auto kFormNoneOrPaint = kOptionalForm<0x536d4f7074506e08, &hash_none_or_value>;
inline constexpr auto kFormNoneOrStroke = kOptionalForm<0x536d4f7074536b09, &hash_none_or_value>;
inline constexpr auto kFormNoneOrSharedStroke = kOptionalForm<0x536d4f707453530a, &hash_none_or_value>;
inline constexpr auto kFormNoneOrAttribution = kOptionalForm<0x536d4f707441740d, &hash_none_or_attribution>;
inline constexpr const FieldValueForm* kFormPositive =
    &kHashedFieldForm<&debug_plain_value, kPositiveWord, &hash_word>;
// The same feeds of typed settings.
void hash_typed_none_or_content(const std::optional<Content>& v, Hasher128& h);
void hash_typed_none_or_str(const std::optional<Str>& v, Hasher128& h);
void hash_typed_word(const std::int64_t& v, Hasher128& h);

// A choice among the named values of an input: none, else the value's place among them
// ("normal" 0, "prose" 1, ..) as a signed word.
void hash_none_or_choice_of(const AcceptedInput& input, const ScriptValue& v, Hasher128& h);
template <AcceptedInput (*In)()>
void hash_none_or_choice(const ScriptValue& v, Hasher128& h) {
  static const AcceptedInput input = In();
  hash_none_or_choice_of(input, v, h);
}
template <std::uint64_t Word, AcceptedInput (*In)()>
inline constexpr const FieldValueForm* kChoiceForm = kOptionalForm<Word, &hash_none_or_choice<In>>;
// Settings whose debug text is their plain value, hashed after their own type word.
template <std::uint64_t Word, void (*Hash)(const ScriptValue&, Hasher128&)>
inline constexpr const FieldValueForm* kPlainHashedForm = &kHashedFieldForm<&debug_plain_value, Word, Hash>;
inline constexpr auto kFormNoneOrCase = kPlainHashedForm<0x536d4f7074436122, &hash_none_or_ordinal>;
inline constexpr auto kFormSizing = kPlainHashedForm<0x536d536854726b15, &hash_sizing>;
inline constexpr auto kFormNoneOrLinkDest = kPlainHashedForm<0x536d4f70744c6424, &hash_none_or_link_dest>;
inline constexpr auto kFormNoneOrPlacement = kPlainHashedForm<0x536d4f7074506c25, &hash_none_or_v_placement>;
inline constexpr const FieldValueForm* kFormAutoOr = &kFieldValueForm<&debug_auto_or, 0x536d4175746f4f0c>;
inline constexpr const FieldValueForm* kFormSidesStroke =
    &kFieldValueForm<&debug_sides_stroke_value, 0x536d53645374720e>;
inline constexpr const FieldValueForm* kFormRelative = &kFieldValueForm<&debug_relative_value, 0x536d52656c617413>;
inline constexpr const FieldValueForm* kFormSome = &kFieldValueForm<&debug_some, 0x536d5368536d6521>;
inline constexpr const FieldValueForm* kFormAutoOrRelative =
    &kFieldValueForm<&debug_auto_or_relative, 0x536d536841526c14>;
// A sizing, shown as Auto, Rel(..) or Fr(..) or plainly; one type word for both.
inline constexpr const FieldValueForm* kFormTrackSize =
    &kHashedFieldForm<&debug_track_size, 0x536d536854726b15, &hash_sizing>;
inline constexpr const FieldValueForm* kFormSidesRel = &kFieldValueForm<&debug_sides_rel_value, 0x536d536453526c16>;
inline constexpr const FieldValueForm* kFormAutoSidesStroke =
    &kFieldValueForm<&debug_auto_sides_stroke, 0x536d536841537317>;
inline constexpr const FieldValueForm* kFormCornersRel =
    &kHashedFieldForm<&debug_corners_rel_value, 0x536d5368436e7218, &hash_corners_rel>;
inline constexpr const FieldValueForm* kFormSmartStroke = &kFieldValueForm<&debug_smart_stroke, 0x536d536853537419>;
inline constexpr const FieldValueForm* kFormFillRule = &kFieldValueForm<&debug_fill_rule, 0x536d536846526c1a>;
inline constexpr const FieldValueForm* kFormCloseMode = &kFieldValueForm<&debug_close_mode, 0x536d5368436c731b>;
inline constexpr const FieldValueForm* kFormPoint = &kFieldValueForm<&debug_point, 0x536d5368506e741c>;
inline constexpr const FieldValueForm* kFormNoneOrPoint =
    &kHashedFieldForm<&debug_none_or_point, 0x536d53684e506e1d, &hash_none_or_point>;
inline constexpr const FieldValueForm* kFormQuadControl = &kFieldValueForm<&debug_quad_control, 0x536d536851436e1e>;
inline constexpr const FieldValueForm* kFormCubicStart = &kFieldValueForm<&debug_cubic_start, 0x536d536843537a1f>;
inline constexpr const FieldValueForm* kFormCurveComponents =
    &kFieldValueForm<&debug_curve_components, 0x536d536843437020>;

}  // namespace setmark
