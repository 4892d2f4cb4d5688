// Citation styles as arguments: the built-in styles of the citation processor, the
// accepted input of a `style` parameter, and the cast of a style argument into its source.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/casts.hpp"

namespace setmark {

// One built-in style: its full name, an optional short alias, and its title.
struct BuiltinCitationStyle {
  std::string_view name;
  std::string_view alias;  // empty when the style has none
  std::string_view title;
};
inline constexpr std::size_t kBuiltinCitationStyleCount = 81;
// The style a bibliography uses when none is set ("institute-of-electrical-and-electronics-engineers").
inline constexpr std::uint8_t kDefaultCitationStyle = 46;

// The built-in styles in the processor's order.
std::span<const BuiltinCitationStyle> builtin_citation_styles();
// The style named so (full name or alias, exact and case-sensitive).
std::optional<std::uint8_t> find_builtin_citation_style(std::string_view name);
// The name a built-in style reads back as: its alias when it has one, else its name.
std::string_view builtin_citation_style_value_name(std::uint8_t index);

// Appends one value entry per index: the style's first name, documented by its title.
void csl_builtin_style_inputs(std::span<const std::uint8_t> indices, std::vector<AcceptedInput>& out);
// str, bytes, then every built-in style by name; built on first use.
const AcceptedInput& csl_style_accepted_inputs();
inline AcceptedInput citation_style_input() { return csl_style_accepted_inputs(); }

// What a style argument names: a file path, the style's bytes, or a built-in style.
struct CitationStyleSource {
  enum class Kind : std::uint8_t { Path = 0, Bytes = 1, Builtin = 2 };
  Kind kind = Kind::Builtin;
  Str path;
  Bytes bytes;
  std::uint8_t builtin = kDefaultCitationStyle;
};
// A str (or symbol) without extension names a built-in style ("unknown style: NAME"
// otherwise), one with an extension is a path; bytes are the style's source.
CastResult<CitationStyleSource> cast_citation_style_source(const ScriptValue& v);
// The value a style field reads back as: the built-in name, the path or the bytes.
ScriptValue csl_style_to_value(const CitationStyleSource& source);
// The extension of a path's last component (after its last dot; none when the
// component has no dot or starts with its only dot).
std::optional<std::string_view> path_extension(std::string_view path);

// Field casts of `bibliography.style` and `cite.style` (auto or a style).
CastResult<ScriptValue> cast_citation_style_field(ScriptValue v);
CastResult<ScriptValue> cast_auto_or_citation_style_field(ScriptValue v);

}  // namespace setmark
