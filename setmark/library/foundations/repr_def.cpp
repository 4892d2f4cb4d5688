/*
 * Builds the code text of dictionary keys, symbols, versions and tilings, and holds the
 * bottom-edge cast and the zip length check. The symbol path is the longest: repr_symbol picks the
 * variants and the applied modifiers by form, and repr_symbol_variants filters them and strips
 * what was applied. Modifier texts are split on dots into views, so the source text must outlive
 * the pieces.
 */
#include "library/foundations/repr_def.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "library/foundations/number_text.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/str.hpp"
#include "syntax/chars.hpp"
#include "utils/utf8.hpp"

namespace setmark {

namespace {

// The non-empty pieces of a dot-separated modifier text.
std::vector<std::string_view> modifier_pieces(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  // The bound is inclusive so that the last piece goes through the same path; start then moves
  // past the end and the loop stops. Empty text and doubled dots add nothing: a..b gives a and b.
  while (start <= text.size()) {
    std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) dot = text.size();
    if (dot > start) out.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
  return out;
}

std::string char_text(char32_t c) {
  CowString s;
  s.push_char(c);
  return s.str();
}

// The order must match BottomEdgeMetric, because cast_bottom_edge converts the index of the
// matched name straight to the enum.
constexpr NameChoice kBottomEdges[] = {
    {"baseline", "The baseline on which the letters rest."},
    {"descender", "The font's descender, which typically exceeds the depth of all glyphs."},
    {"bounds", "The bottom edge of the glyph's bounding box."},
};

}  // namespace

bool is_ident_key(std::string_view key) {
  if (key.empty()) return false;
  std::size_t i = 0;
  bool first = true;
  while (i < key.size()) {
    auto d = utf8::decode(key, i);
    // The first character has a stricter test than the rest. Stepping by the decoded length keeps
    // the test on whole characters, not on single bytes.
    if (first ? !is_ident_start_char(d.ch) : !is_ident_char(d.ch)) return false;
    first = false;
    i += d.len;
  }
  return true;
}

std::string repr_dict_key(std::string_view key) { return is_ident_key(key) ? std::string(key) : repr_str(key); }

std::vector<std::string> repr_symbol_variants(std::span<const SymbolVariant> variants,
                                              std::span<const std::string_view> applied) {
  std::vector<std::string_view> wanted;
  for (auto a : applied)
    for (auto p : modifier_pieces(a)) wanted.push_back(p);
  std::vector<std::string> out;
  for (const auto& v : variants) {
    auto pieces = modifier_pieces(v.modifiers);
    // Modifiers are compared as a set, so the order in which they were applied does not matter.
    // With nothing applied, every variant is kept.
    bool keeps = std::all_of(wanted.begin(), wanted.end(), [&](std::string_view w) {
      return std::find(pieces.begin(), pieces.end(), w) != pieces.end();
    });
    if (!keeps) continue;
    std::string rest;
    // What is left keeps the variant's own order. With double applied, a variant l.double of
    // character c gives ("l", "c"), while a variant that is just double gives "c".
    for (auto p : pieces) {
      if (std::find(wanted.begin(), wanted.end(), p) != wanted.end()) continue;
      if (!rest.empty()) rest += '.';
      rest += p;
    }
    std::string ch = "\"" + char_text(v.ch) + "\"";
    out.push_back(rest.empty() ? ch : "(\"" + rest + "\", " + ch + ")");
  }
  return out;
}

std::string repr_symbol(const Symbol& s) {
  switch (s.form) {
    case Symbol::Form::Single: return "symbol(\"" + char_text(s.ch) + "\")";
    // Nothing is applied to a static list, so each variant shows its full modifiers.
    case Symbol::Form::Static: return "symbol" + format_paren_list(repr_symbol_variants(s.list, {}), false);
    case Symbol::Form::Shared: {
      if (!s.modified) return "symbol()";
      // These views point into the symbol's own applied list, which lives through the call below.
      std::vector<std::string_view> applied;
      for (const auto& a : s.modified->applied) applied.push_back(a.view());
      return "symbol" + format_paren_list(repr_symbol_variants(s.modified->origin, applied), false);
    }
  }
  return "symbol()";
}

std::vector<std::string> repr_version_components(const Version& v) {
  std::vector<std::string> out;
  out.reserve(v.parts.size());
  for (auto p : v.parts) out.push_back(std::to_string(p));
  return out;
}

std::string repr_tiling(double width_pt, double height_pt, double spacing_x_pt, double spacing_y_pt) {
  auto pt = [](double v) { return repr_float(v, 2, false, "pt"); };
  std::string out = "tiling((" + pt(width_pt) + ", " + pt(height_pt) + ")";
  // One nonzero spacing is enough to show both. The closing two dots are fixed text, as the
  // function is given no body to show.
  if (spacing_x_pt != 0.0 || spacing_y_pt != 0.0)
    out += ", spacing: (" + pt(spacing_x_pt) + ", " + pt(spacing_y_pt) + ")";
  return out + ", ..)";
}

std::span<const NameChoice> bottom_edge_names() { return kBottomEdges; }

CastResult<BottomEdgeMetric> cast_bottom_edge(ScriptValue v) {
  auto i = cast_name_index(v, kBottomEdges);
  if (!i) return std::unexpected(i.error());
  return BottomEdgeMetric(*i);
}

// Collects all mismatches instead of stopping at the first; an empty result means that the lengths
// agree.
DiagnosticList zip_length_errors(std::size_t first_len, std::span<const ZipOperand> others) {
  DiagnosticList out;
  for (const auto& o : others) {
    if (o.len == first_len) continue;
    out.push_back(SourceDiagnostic::error(
        o.span, fmt::format("array has different length ({}) from first array ({})", o.len, first_len)));
  }
  return out;
}

}  // namespace setmark
