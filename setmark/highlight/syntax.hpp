// Syntax definitions in the sublime-syntax format (YAML): contexts of patterns that push,
// pop and set contexts, scope the matched text and its captures, include other contexts
// and a prototype, with variables substituted into the patterns; and the line-by-line
// highlighter that runs them.
#pragma once
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/scope.hpp"
#include "highlight/theme.hpp"

namespace setmark::hl {

class Syntax {
 public:
  struct Impl;
  const std::string& name() const;
  const std::vector<std::string>& file_extensions() const;
  // Whether a language tag names this syntax: one of its file extensions, or its name
  // (letter case ignored).
  bool answers_to(std::string_view tag) const;

  const Impl& impl() const { return *impl_; }
  explicit Syntax(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

 private:
  std::shared_ptr<const Impl> impl_;
};

// A definition, or what is wrong with it.
std::expected<Syntax, std::string> parse_sublime_syntax(std::string_view yaml);

// Where the highlighter stands between two lines of one text.
struct ParseState {
  std::vector<std::uint32_t> frames;  // context indices, the main context first
};
ParseState parse_state_start(const Syntax& syntax);

struct Token {
  std::uint32_t start = 0, end = 0;  // byte offsets in the line
  Style style;
};

// Highlights one line (its text without the line break) and moves the state on. False
// when the line could not be highlighted (a pattern gave up, or no progress was made);
// `out` then holds no tokens and the state is as it was before the line.
bool highlight_line(const Syntax& syntax, ParseState& state, const StyleResolver& styles, std::string_view line,
                    std::vector<Token>& out);

// The syntax a language tag names: the first of `own` that answers to it, else the first
// of the built-in set; none for an unknown tag.
const Syntax* find_syntax(std::span<const Syntax> own, std::string_view tag);

// The built-in definitions (parsed once).
std::span<const Syntax> builtin_syntaxes();

}  // namespace setmark::hl
