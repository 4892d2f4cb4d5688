// Representation pieces of values: dictionary keys, symbols with variants, version
// components and tilings; the bottom-edge metric cast; the length errors of an exact zip.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundations/arg_casts.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

// A key that is an identifier of the language is written bare, any other quoted.
bool is_ident_key(std::string_view key);
std::string repr_dict_key(std::string_view key);

// One part per variant that still has every applied modifier: the character quoted
// when nothing else remains, else ("rest.of.modifiers", "c").
std::vector<std::string> repr_symbol_variants(std::span<const SymbolVariant> variants,
                                              std::span<const std::string_view> applied);
// symbol("c") for one character, else "symbol" and the variant parts.
std::string repr_symbol(const Symbol& s);
std::vector<std::string> repr_version_components(const Version& v);

// tiling((W, H), ..) with the spacing shown when it is not (0pt, 0pt); sizes in pt.
std::string repr_tiling(double width_pt, double height_pt, double spacing_x_pt, double spacing_y_pt);

// The bottom-edge metrics of text.
enum class BottomEdgeMetric : std::uint8_t { Baseline = 0, Descender = 1, Bounds = 2 };
std::span<const NameChoice> bottom_edge_names();
CastResult<BottomEdgeMetric> cast_bottom_edge(ScriptValue v);

// An exact zip with two or more further arrays: one error per array whose length is not
// the first's, at that array's span, in argument order.
struct ZipOperand {
  std::size_t len;
  Span span;
};
DiagnosticList zip_length_errors(std::size_t first_len, std::span<const ZipOperand> others);

}  // namespace setmark
