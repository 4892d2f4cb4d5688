// The lexer: cuts a source text into tokens under one of three modes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "syntax/node.hpp"

namespace setmark {

enum class LexerMode : std::uint8_t { Markup = 0, Math = 1, Code = 2 };

class Lexer {
 public:
  Lexer(std::string_view text, std::size_t start, LexerMode mode);

  std::pair<SyntaxKind, SyntaxNode> next_token();
  LexerMode mode() const noexcept { return mode_; }
  // Changes how the next token is read and nothing else. Text already consumed stays consumed, so
  // reading it again under the new mode also needs a jump back to its start.
  void set_mode(LexerMode mode) noexcept { mode_ = mode; }
  std::size_t cursor() const noexcept { return cursor_; }
  void jump(std::size_t offset) noexcept { cursor_ = offset; }
  bool saw_line_break() const noexcept { return newline_; }
  std::size_t column_at(std::size_t offset) const;
  std::optional<SyntaxNode> probe_math_named_argument(std::size_t start);
  std::optional<SyntaxNode> probe_math_spread_argument(std::size_t start);

 private:
  // Carries only the message and hints. Neither a span nor the offending text is stored here.
  struct PendingError {
    CowVec<CowString> hints;
    CowString message;
  };

  // Character access.
  bool done() const noexcept { return cursor_ >= text_.size(); }
  char32_t peek() const noexcept;
  char32_t peek_at(std::size_t pos) const noexcept;
  std::size_t next_pos(std::size_t pos) const noexcept;
  char32_t eat() noexcept;
  bool eat_if(char32_t c) noexcept;
  // The cursor may equal text_.size() but not pass it: substr throws beyond the end, and a throw
  // out of a noexcept function ends the program.
  bool at_str(std::string_view s) const noexcept { return text_.substr(cursor_).starts_with(s); }
  // The first character that pred rejects is left at the cursor. The done() test comes first, so
  // pred is not asked about a position past the end.
  template <class F>
  void eat_while(F pred) {
    while (!done() && pred(peek())) eat();
  }
  bool blank_follows() const noexcept;
  void error(std::string_view message, std::string_view hint = {});

  std::pair<SyntaxKind, SyntaxNode> finish(std::size_t start, SyntaxKind kind);
  SyntaxKind whitespace(std::size_t start, char32_t c);
  void block_comment();
  std::pair<SyntaxKind, SyntaxNode> raw(std::size_t start);

  SyntaxKind markup(std::size_t start, char32_t c);
  SyntaxKind text_run();
  bool in_word(std::size_t start) const;
  SyntaxKind label();
  SyntaxKind ref_marker();
  SyntaxKind link();
  SyntaxKind escape();
  SyntaxKind enum_number(std::size_t start);

  SyntaxKind code(std::size_t start, char32_t c);
  SyntaxKind ident(std::size_t start);
  SyntaxKind number(std::size_t start, char32_t c);
  SyntaxKind string();

  std::pair<SyntaxKind, SyntaxNode> math(std::size_t start, char32_t c);
  bool math_shorthand(std::size_t start);

  // Holds one error at most.
  std::optional<PendingError> error_;
  // The last column computed, so that increasing queries cost only the distance.
  mutable std::size_t column_offset_ = 0;
  // The column belonging to column_offset_, so the two must change together. Both are mutable, so
  // const access alone does not make a Lexer shareable between threads.
  mutable std::size_t column_value_ = 0;
  // A view, not a copy: the source buffer must outlive the lexer.
  std::string_view text_;
  std::size_t cursor_;
  LexerMode mode_;
  bool newline_ = false;
};

inline Lexer lexer_new(std::string_view text, std::size_t start, LexerMode mode) {
  return Lexer(text, start, mode);
}

// Length of an automatic link's prefix, and whether its brackets balance.
std::pair<std::size_t, bool> link_prefix_len(std::string_view text);
bool is_label_text(std::string_view text);
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace setmark
