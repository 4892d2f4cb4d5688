/*
 * Reads an equation's settings out of the style chain and builds the style properties that set the
 * internal ones. Readers and property makers share the field ids and the stored forms (integers
 * for codes, booleans for flags, a two-item array for the script scale), so a change to one side
 * needs the same change on the other. Apart from numbering, which is handed back raw, a value of
 * the wrong type or out of range reads as a default instead of an error.
 */
#include "library/math/equation_settings.hpp"

#include "library/layout/element_getters.hpp"

namespace setmark {

namespace {

// The function-local static makes the table lookup happen on first use and keeps the reference for
// later calls.
const TableElementKind& equation_kind() {
  static const TableElementKind& k = layout_element_kind("math", "equation");
  return k;
}

// These ids index the element's fields, so their order has to match the field order of the
// equation's table row.
enum Field : std::uint8_t {
  kBlockField = 0, kNumberingField, kNumberAlignField, kSupplementField, kBodyField,
  kSizeField, kVariantField, kCrampedField, kBoldField, kItalicField, kClassField, kScriptScaleField
};

ScriptValue own_or_chain(const Content* equation, Field id, const StyleCascade& chain) {
  if (equation) return element_field_in_chain(equation_kind(), *equation, id, chain);
  return equation_kind().in_chain(id, chain);
}

// An internal field's innermost value in the chain; none when nothing sets it.
ScriptValue internal(Field id, const StyleCascade& chain) { return equation_kind().in_chain(id, chain); }

// A value of another type, such as none or auto, gives the fallback too.
std::int64_t int_or(const ScriptValue& v, std::int64_t fallback) {
  return v.is<std::int64_t>() ? v.as<std::int64_t>() : fallback;
}

bool bool_of(const ScriptValue& v) { return v.is<bool>() && v.as<bool>(); }

// The value is stored as given, without the field's cast, so callers must pass the exact form the
// readers test for.
StyleProperty property(Field id, ScriptValue v) {
  return make_property<ScriptValue>(*equation_kind().record, id, std::move(v));
}

}  // namespace

bool equation_block(const Content* equation, const StyleCascade& chain) {
  return bool_of(own_or_chain(equation, kBlockField, chain));
}

ScriptValue equation_numbering(const Content* equation, const StyleCascade& chain) {
  return own_or_chain(equation, kNumberingField, chain);
}

Alignment equation_number_align(const Content* equation, const StyleCascade& chain) {
  auto a = cast_alignment(own_or_chain(equation, kNumberAlignField, chain));
  return a ? *a : Alignment{HAlign::End, VAlign::Horizon};
}

MathSize equation_size_style(const StyleCascade& chain) {
  // Unset reads as 2, which is Text. The range test comes before the conversion because the enum
  // is one byte wide: 256 would otherwise wrap to 0.
  std::int64_t n = int_or(internal(kSizeField, chain), 2);
  return n >= 0 && n <= 3 ? MathSize(n) : MathSize::Text;
}

MathVariant equation_variant_style(const StyleCascade& chain) {
  std::int64_t n = int_or(internal(kVariantField, chain), 0);
  // The bound 5 is Bb, the last variant; a new variant has to raise it.
  return n >= 0 && n <= 5 ? MathVariant(n) : MathVariant::Serif;
}

bool equation_cramped(const StyleCascade& chain) { return bool_of(internal(kCrampedField, chain)); }
bool equation_bold_style(const StyleCascade& chain) { return bool_of(internal(kBoldField, chain)); }

std::optional<bool> equation_italic_style(const StyleCascade& chain) {
  ScriptValue v = internal(kItalicField, chain);
  if (v.is<bool>()) return v.as<bool>();
  return std::nullopt;
}

std::optional<std::uint8_t> equation_class_style(const StyleCascade& chain) {
  std::int64_t n = int_or(internal(kClassField, chain), kMathClassNone);
  // Codes 0 to 14 are classes; 15 and everything outside the range mean no class.
  if (n < 0 || n >= kMathClassNone) return std::nullopt;
  return std::uint8_t(n);
}

ScriptScale equation_script_scale(const StyleCascade& chain) {
  ScriptValue v = internal(kScriptScaleField, chain);
  // The size test must precede the indexing below.
  if (!v.is<Array>() || v.as<Array>().size() != 2) return {};
  const Array& a = v.as<Array>();
  // Each entry falls back separately: a 60 followed by a non-integer gives 60 and 50.
  return {std::int16_t(int_or(a[0], 70)), std::int16_t(int_or(a[1], 50))};
}

StyleProperty equation_size_property(MathSize size) { return property(kSizeField, ScriptValue(std::int64_t(size))); }
StyleProperty equation_variant_property(MathVariant variant) {
  return property(kVariantField, ScriptValue(std::int64_t(variant)));
}
StyleProperty equation_cramped_property(bool cramped) { return property(kCrampedField, ScriptValue(cramped)); }
StyleProperty equation_bold_property(bool bold) { return property(kBoldField, ScriptValue(bold)); }
StyleProperty equation_italic_property(std::optional<bool> italic) {
  // Auto is stored explicitly, so it hides a boolean set further out in the chain.
  return property(kItalicField, italic ? ScriptValue(*italic) : ScriptValue::auto_());
}
StyleProperty equation_class_property(std::optional<std::uint8_t> math_class) {
  // No class is stored as 15, which likewise overrides an outer class.
  return property(kClassField, ScriptValue(std::int64_t(math_class.value_or(kMathClassNone))));
}
StyleProperty equation_script_scale_property(ScriptScale scale) {
  Array a;
  a.push_back(ScriptValue(std::int64_t(scale.script)));
  a.push_back(ScriptValue(std::int64_t(scale.script_script)));
  return property(kScriptScaleField, ScriptValue(std::move(a)));
}

}  // namespace setmark
