// Highlighting of raw text: the lines of a raw element prepared (tabs expanded), the
// engine's own languages highlighted from their syntax tree, other languages through
// sublime-syntax definitions (built in, or given by the document and loaded through the
// host, memoised), each piece styled into text content, one raw.line per line.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/syntax.hpp"
#include "highlight/theme.hpp"
#include "library/foundations/capability.hpp"
#include "library/foundations/cascade.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/context.hpp"
#include "library/foundations/diagnostic.hpp"

namespace setmark {

// Tab stops wider than this are narrowed to it.
inline constexpr std::uint64_t kMaxTabSize = 64;

// Tabs replaced by spaces up to the next stop of `tab_size` columns (one column per
// grapheme cluster; a line break starts column 0 again); 0 removes tabs.
std::string expand_tabs(std::string_view text, std::uint64_t tab_size);

struct PreparedLine {
  std::string text;
  Span span;
};
// The lines of a raw text: tabs expanded, split at every line break, each with `span`.
std::vector<PreparedLine> prepare_raw_lines(std::string_view text, std::uint64_t tab_size, Span span);

// The built-in theme "Setmark Light".
const hl::Theme& builtin_raw_theme();

// One highlighted piece as content: text, its span offset, its fill when it differs from
// the theme's foreground, then strong, emph and underline for the font style.
Content style_raw_piece(std::string_view text, hl::Rgba theme_foreground, const hl::Style& style, Span span,
                        std::uint64_t span_offset);

// A loaded syntax definition or theme with the hash of what it was loaded from.
struct RawSyntax {
  hl::Syntax syntax;
  u128 hash = 0;
};
struct RawTheme {
  hl::Theme theme;
  u128 hash = 0;
};
// Parsed once per distinct input in the process.
std::expected<std::shared_ptr<const RawSyntax>, std::string> load_raw_syntax(const Bytes& bytes);
std::expected<std::shared_ptr<const RawTheme>, std::string> load_raw_theme(const Bytes& bytes);

// The loaders of raw's `syntaxes` and `theme` fields: every source read and parsed when
// the element or set rule is evaluated, the error at the argument; each source is kept
// beside its bytes.
Result<ScriptValue> load_raw_syntaxes_field(EngineContext& engine, ScriptValue value, Span span);
Result<ScriptValue> load_raw_theme_field(EngineContext& engine, ScriptValue value, Span span);
// Syntaxes read back as a list of their sources, a theme as its source.
ScriptValue raw_syntaxes_shown(ScriptValue stored);
ScriptValue raw_theme_shown(ScriptValue stored);

// What highlighting needs of a raw element, read through its styles.
struct RawHighlightInput {
  std::string text;
  std::optional<std::string> lang;  // none: plain text
  std::uint64_t tab_size = 2;
  std::vector<std::shared_ptr<const RawSyntax>> syntaxes;  // the document's own
  // None: no highlighting; null with `themed`: the built-in theme.
  bool themed = true;
  std::shared_ptr<const RawTheme> theme;
  Span span;
};

// One raw.line content per prepared line, highlighted once per distinct input in the
// process (a later call gets the same lines and the same warnings). Lines that the
// definition cannot highlight stay plain text, with a warning for each, so no code is
// lost from the page.
std::vector<Content> highlight_raw_lines(const RawHighlightInput& input, std::vector<SourceDiagnostic>& warnings);

// The input of a raw element under a style chain: its fields (own value, else the chain,
// else the default), the document's syntaxes and theme loaded through the host. A source
// that cannot be read or parsed is a warning, and the element is highlighted without it
// (a broken theme or grammar: plain text).
RawHighlightInput raw_highlight_input(const Content& raw, const StyleCascade& styles, EngineContext& engine,
                                      std::vector<SourceDiagnostic>& warnings);

// The synthesized lines of a raw element (`highlight_raw`): the input above, highlighted.
std::vector<Content> highlight_raw(const Content& raw, const StyleCascade& styles, EngineContext& engine,
                                   std::vector<SourceDiagnostic>& warnings);

// The raw element's synthesize capability: its `lines` filled by `highlight_raw`.
const SynthesizeCapability& raw_synthesize_capability();

}  // namespace setmark
