/*
 * Reads each paragraph setting as an untyped script value and narrows it to a C++ type; a value of
 * the wrong type gives a fallback, not an error. A getter first fetches by field number from an
 * element kind, then converts the result with a helper or in place. The chain-only and
 * per-paragraph getters share this path and differ in whether they pass null or the paragraph to
 * par_value. The line-numbering getters read a second kind and take no paragraph.
 */
#include "library/model/par_settings.hpp"

#include "library/layout/element_getters.hpp"

namespace setmark {

namespace {

// Looked up on the first call and kept by reference, so the kind must exist by then and stay at
// the same address afterwards.
const TableElementKind& par_kind() {
  static const TableElementKind& k = layout_element_kind("global", "par");
  return k;
}
const TableElementKind& par_line_kind() {
  static const TableElementKind& k = layout_element_kind("elem:par", "line");
  return k;
}

// These ids go to the kind as bare field numbers, so their order must match the numbering of the
// fields in the element table. Inserting one in the middle shifts all that follow.
enum ParField : std::uint8_t { kLeading = 0, kSpacing, kJustify, kLinebreaks, kFirstLineIndent, kHangingIndent };

// The paragraph's own value when given and set, else the chain's (or the default).
ScriptValue par_value(const Content* par, ParField id, const StyleCascade& chain) {
  if (par) return element_field_in_chain(par_kind(), *par, id, chain);
  return par_kind().in_chain(id, chain);
}

AbsLength resolved(const ScriptValue& v, const StyleCascade& chain, TextSizeLookup text_size) {
  // Anything but a length, such as none, counts as zero.
  if (!v.is<Length>()) return AbsLength(0.0);
  const Length& l = v.as<Length>();
  // Only NaN differs from itself, so this replaces a NaN em part with zero before resolving and
  // keeps the absolute part.
  double em = l.em.v != l.em.v ? 0.0 : l.em.v;
  return resolve_em(Length{l.abs, Scalar(em)}, chain, text_size).abs;
}

// An unknown string falls through to nothing just as auto does.
LineBreaks linebreaks_of(const ScriptValue& v) {
  if (v.is<Str>()) {
    if (v.as<Str>() == std::string_view("simple")) return LineBreakMode::Simple;
    if (v.as<Str>() == std::string_view("optimized")) return LineBreakMode::Optimized;
  }
  return std::nullopt;
}

// A bare length sets the amount and leaves `all` false. In a dictionary each key is optional, and
// a missing or mistyped one keeps its default: with just `all: true`, the amount stays default.
FirstLineIndent first_line_indent_of(const ScriptValue& v) {
  FirstLineIndent out;
  if (v.is<Length>()) {
    out.amount = v.as<Length>();
  } else if (v.is<Dictionary>()) {
    const Dictionary& d = v.as<Dictionary>();
    if (const ScriptValue* a = d.get("amount"); a && a->is<Length>()) out.amount = a->as<Length>();
    if (const ScriptValue* all = d.get("all"); all && all->is<bool>()) out.all = all->as<bool>();
  }
  return out;
}

bool bool_of(const ScriptValue& v) { return v.is<bool>() && v.as<bool>(); }

enum ParLineField : std::uint8_t {
  kLineNumbering = 0,
  kLineNumberAlign,
  kLineNumberMargin,
  kLineNumberClearance,
  kLineNumberingScope
};

}  // namespace

AbsLength par_leading(const StyleCascade& chain, TextSizeLookup text_size) {
  return resolved(par_value(nullptr, kLeading, chain), chain, text_size);
}
AbsLength par_spacing(const StyleCascade& chain, TextSizeLookup text_size) {
  return resolved(par_value(nullptr, kSpacing, chain), chain, text_size);
}
AbsLength par_hanging_indent(const StyleCascade& chain, TextSizeLookup text_size) {
  return resolved(par_value(nullptr, kHangingIndent, chain), chain, text_size);
}
bool par_justify(const StyleCascade& chain) { return bool_of(par_value(nullptr, kJustify, chain)); }
LineBreaks par_linebreaks(const StyleCascade& chain) { return linebreaks_of(par_value(nullptr, kLinebreaks, chain)); }
FirstLineIndent par_first_line_indent(const StyleCascade& chain) {
  return first_line_indent_of(par_value(nullptr, kFirstLineIndent, chain));
}

AbsLength par_leading_length(const Content& par, const StyleCascade& chain, TextSizeLookup text_size) {
  return resolved(par_value(&par, kLeading, chain), chain, text_size);
}
AbsLength par_spacing_length(const Content& par, const StyleCascade& chain, TextSizeLookup text_size) {
  return resolved(par_value(&par, kSpacing, chain), chain, text_size);
}
AbsLength par_hanging_indent_length(const Content& par, const StyleCascade& chain, TextSizeLookup text_size) {
  return resolved(par_value(&par, kHangingIndent, chain), chain, text_size);
}
bool par_justify_copy(const Content& par, const StyleCascade& chain) {
  return bool_of(par_value(&par, kJustify, chain));
}
LineBreaks par_linebreaks_copy(const Content& par, const StyleCascade& chain) {
  return linebreaks_of(par_value(&par, kLinebreaks, chain));
}
FirstLineIndent par_first_line_indent_copy(const Content& par, const StyleCascade& chain) {
  return first_line_indent_of(par_value(&par, kFirstLineIndent, chain));
}

ScriptValue par_line_numbering(const StyleCascade& chain) { return par_line_kind().in_chain(kLineNumbering, chain); }

std::optional<HAlign> par_line_number_align(const StyleCascade& chain) {
  auto a = cast_alignment(par_line_kind().in_chain(kLineNumberAlign, chain));
  // Only a purely horizontal alignment counts; one that also has a vertical part is treated as
  // auto.
  if (a && a->h && !a->v) return *a->h;
  return std::nullopt;
}

HAlign par_line_number_margin(const StyleCascade& chain) {
  auto a = cast_alignment(par_line_kind().in_chain(kLineNumberMargin, chain));
  // The margin has no auto result: whatever is not purely horizontal becomes Start.
  return a && a->h && !a->v ? *a->h : HAlign::Start;
}

std::optional<Length> par_line_number_clearance(const StyleCascade& chain) {
  ScriptValue v = par_line_kind().in_chain(kLineNumberClearance, chain);
  // Nothing is distinct from a length of zero, so callers must handle both.
  if (v.is<Length>()) return v.as<Length>();
  return std::nullopt;
}

LineNumberScope par_line_numbering_scope(const StyleCascade& chain) {
  ScriptValue v = par_line_kind().in_chain(kLineNumberingScope, chain);
  return v.is<Str>() && v.as<Str>() == std::string_view("page") ? LineNumberScope::Page : LineNumberScope::Document;
}

}  // namespace setmark
