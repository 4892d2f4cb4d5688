#include "syntax/lexer.hpp"

#include <array>
#include <charconv>

#include <fmt/format.h>

#include "syntax/chars.hpp"
#include "utils/utf8.hpp"

namespace setmark {

using K = SyntaxKind;

namespace {

constexpr std::array<bool, 128> make_specials() {
  std::array<bool, 128> t{};
  for (int c = 0x09; c <= 0x0D; ++c) t[std::size_t(c)] = true;
  for (char c : std::string_view(" \"#$'*-./:<>@[\\]_`h~")) t[std::size_t(c)] = true;
  return t;
}
constexpr std::array<bool, 128> kSpecials = make_specials();

constexpr std::string_view kMathShorthands[] = {
    "...", "-",   "*",   "~",   "!=",  ":=",  "::=", "=:",   "<<",  "<<<", ">>",  ">>>", "<=",
    ">=",  "->",  "-->", "|->", ">->", "->>", "<-",  "<--",  "<-<", "<<-", "<->", "<-->", "~>",
    "~~>", "<~",  "<~~", "=>",  "|=>", "==>", "<==", "<=>",  "<==>", "[|", "|]",  "||",
};

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_ascii_alnum(char32_t c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::optional<K> keyword(std::string_view s) {
  switch (s.size()) {
    case 2:
      if (s == "or") return K::Or;
      if (s == "in") return K::In;
      if (s == "as") return K::As;
      if (s == "if") return K::If;
      break;
    case 3:
      if (s == "not") return K::Not;
      if (s == "and") return K::And;
      if (s == "let") return K::Let;
      if (s == "set") return K::Set;
      if (s == "for") return K::For;
      break;
    case 4:
      if (s == "none") return K::None;
      if (s == "auto") return K::Auto;
      if (s == "true") return K::Bool;
      if (s == "show") return K::Show;
      if (s == "else") return K::Else;
      break;
    case 5:
      if (s == "false") return K::Bool;
      if (s == "while") return K::While;
      if (s == "break") return K::Break;
      break;
    case 6:
      if (s == "return") return K::Return;
      if (s == "import") return K::Import;
      break;
    case 7:
      if (s == "context") return K::Context;
      if (s == "include") return K::Include;
      break;
    case 8:
      if (s == "continue") return K::Continue;
      break;
  }
  return std::nullopt;
}

bool valid_int(std::string_view s, int base) {
  if (s.empty()) return false;
  std::int64_t v;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool valid_float(std::string_view s) {
  std::size_t i = 0, digits = 0;
  while (i < s.size() && is_ascii_digit(char32_t(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && is_ascii_digit(char32_t(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t e = 0;
    while (i < s.size() && is_ascii_digit(char32_t(s[i]))) ++i, ++e;
    if (e == 0) return false;
  }
  return i == s.size();
}

std::size_t count_line_breaks(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size();) {
    auto d = utf8::decode(s, i);
    if (is_line_break_char(d.ch)) {
      ++n;
      if (d.ch == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    }
    i += d.len;
  }
  return n;
}

}  // namespace

Lexer::Lexer(std::string_view text, std::size_t start, LexerMode mode)
    : text_(text), cursor_(utf8::floor_boundary(text, start)), mode_(mode) {}

char32_t Lexer::peek() const noexcept { return peek_at(cursor_); }

char32_t Lexer::peek_at(std::size_t pos) const noexcept {
  if (pos >= text_.size()) return 0xFFFFFFFF;
  auto b = static_cast<unsigned char>(text_[pos]);
  if (b < 0x80) return b;
  return utf8::decode(text_, pos).ch;
}

std::size_t Lexer::next_pos(std::size_t pos) const noexcept {
  if (pos >= text_.size()) return pos;
  auto b = static_cast<unsigned char>(text_[pos]);
  if (b < 0x80) return pos + 1;
  return pos + utf8::decode(text_, pos).len;
}

char32_t Lexer::eat() noexcept {
  char32_t c = peek();
  cursor_ = next_pos(cursor_);
  return c;
}

bool Lexer::eat_if(char32_t c) noexcept {
  if (!done() && peek() == c) {
    eat();
    return true;
  }
  return false;
}

bool Lexer::blank_follows() const noexcept {
  if (done()) return true;
  return is_white_space(peek()) || at_str("//") || at_str("/*");
}

void Lexer::error(std::string_view message, std::string_view hint) {
  PendingError e;
  e.message = CowString(message);
  if (!hint.empty()) e.hints.push_back(CowString(hint));
  error_ = std::move(e);
}

std::pair<SyntaxKind, SyntaxNode> Lexer::finish(std::size_t start, SyntaxKind kind) {
  CowString text(text_.substr(start, cursor_ - start));
  if (error_) {
    PendingError e = std::move(*error_);
    error_.reset();
    return {K::Error, SyntaxNode::error(SyntaxErrorRecord{Span::detached(), std::move(e.hints),
                                                          std::move(e.message)},
                                        std::move(text))};
  }
  return {kind, SyntaxNode::leaf(kind, std::move(text))};
}

std::pair<SyntaxKind, SyntaxNode> Lexer::next_token() {
  newline_ = false;
  std::size_t start = cursor_;
  if (done()) return finish(start, K::End);
  char32_t c = eat();

  bool ws = mode_ == LexerMode::Markup ? is_markup_blank(c) : is_white_space(c);
  if (ws) return finish(start, whitespace(start, c));

  if (c == '#' && start == 0 && peek() == '!') {
    eat();
    eat_while([](char32_t x) { return !is_line_break_char(x); });
    return finish(start, K::Shebang);
  }
  if (c == '*' && peek() == '/') {
    eat();
    error("unexpected end of block comment",
          "consider escaping the `*` with a backslash or opening the block comment with `/*`");
    return finish(start, K::Error);
  }
  if (c == '/' && peek() == '/') {
    eat();
    eat_while([](char32_t x) { return !is_line_break_char(x); });
    return finish(start, K::LineComment);
  }
  if (c == '/' && peek() == '*') {
    eat();
    block_comment();
    return finish(start, K::BlockComment);
  }
  if (c == '`' && mode_ != LexerMode::Math) return raw(start);

  switch (mode_) {
    case LexerMode::Markup: return finish(start, markup(start, c));
    case LexerMode::Code: return finish(start, code(start, c));
    case LexerMode::Math: return math(start, c);
  }
  return finish(start, K::Error);
}

SyntaxKind Lexer::whitespace(std::size_t start, char32_t c) {
  if (mode_ == LexerMode::Markup)
    eat_while(is_markup_blank);
  else
    eat_while(is_white_space);
  std::size_t breaks = 0;
  if (!(c == ' ' && cursor_ == start + 1))
    breaks = count_line_breaks(text_.substr(start, cursor_ - start));
  newline_ = breaks > 0;
  return mode_ == LexerMode::Markup && breaks >= 2 ? K::Parbreak : K::Space;
}

void Lexer::block_comment() {
  int depth = 1;
  char32_t prev = 0;
  while (!done()) {
    char32_t c = eat();
    if (prev == '/' && c == '*') {
      ++depth;
      prev = 0;
      continue;
    }
    if (prev == '*' && c == '/') {
      if (--depth == 0) return;
      prev = 0;
      continue;
    }
    prev = c;
  }
}

// Raw text in backticks.
std::pair<SyntaxKind, SyntaxNode> Lexer::raw(std::size_t start) {
  std::size_t n = 1;
  while (eat_if('`')) ++n;
  std::vector<SyntaxNode> kids;
  if (n == 2) {
    kids.push_back(SyntaxNode::leaf(K::RawDelim, CowString(text_.substr(start, 1))));
    kids.push_back(SyntaxNode::leaf(K::RawDelim, CowString(text_.substr(start + 1, 1))));
    return {K::Raw, SyntaxNode::inner(K::Raw, std::move(kids))};
  }
  std::size_t pos = cursor_, count = 0;
  bool found = false;
  while (pos < text_.size()) {
    if (text_[pos] == '`') {
      ++pos;
      if (++count == n) {
        found = true;
        break;
      }
    } else {
      count = 0;
      pos = next_pos(pos);
    }
  }
  if (!found) {
    cursor_ = text_.size();
    error("unclosed raw text");
    return finish(start, K::Error);
  }
  const std::size_t end = pos, content_end = end - n;
  kids.reserve(3);
  std::size_t mark = start;
  cursor_ = start + n;
  auto push = [&](SyntaxKind k) {
    kids.push_back(SyntaxNode::leaf(k, CowString(text_.substr(mark, cursor_ - mark))));
    mark = cursor_;
  };
  auto eat_line_break = [&] {
    if (text_[cursor_] == '\r' && cursor_ + 1 < text_.size() && text_[cursor_ + 1] == '\n')
      cursor_ += 2;
    else
      cursor_ = next_pos(cursor_);
  };
  push(K::RawDelim);

  if (n == 1) {
    while (cursor_ < content_end) {
      if (is_line_break_char(peek())) {
        push(K::Text);
        eat_line_break();
        push(K::RawTrimmed);
      } else {
        eat();
      }
    }
    push(K::Text);
  } else {
    if (is_ident_start_char(peek()) && cursor_ < content_end) {
      eat();
      while (cursor_ < content_end && is_ident_char(peek())) eat();
      push(K::RawLang);
    }
    std::string_view body = text_.substr(cursor_, content_end - cursor_);
    struct Line {
      std::size_t start, end;
    };
    std::vector<Line> lines;
    for (std::string_view l : split_lines(body)) {
      std::size_t s = std::size_t(l.data() - text_.data());
      lines.push_back({s, s + l.size()});
    }
    auto leading_ws = [&](const Line& l) {
      std::size_t k = 0;
      for (std::size_t i = l.start; i < l.end;) {
        auto d = utf8::decode(text_, i);
        if (!is_white_space(d.ch)) break;
        ++k;
        i += d.len;
      }
      return k;
    };
    auto is_blank = [&](const Line& l) {
      for (std::size_t i = l.start; i < l.end;) {
        auto d = utf8::decode(text_, i);
        if (!is_white_space(d.ch)) return false;
        i += d.len;
      }
      return true;
    };
    std::size_t dedent = SIZE_MAX;
    for (std::size_t i = 1; i < lines.size(); ++i)
      if (!is_blank(lines[i])) dedent = std::min(dedent, leading_ws(lines[i]));
    dedent = std::min(dedent, leading_ws(lines.back()));

    Line& last = lines.back();
    if (is_blank(last)) {
      lines.pop_back();
    } else {
      std::size_t t = last.end;
      while (t > last.start) {
        auto d = utf8::decode_prev(text_, t);
        if (!is_white_space(d.ch)) break;
        t -= d.len;
      }
      if (t > last.start && text_[t - 1] == '`' && text_[last.end - 1] == ' ') last.end -= 1;
    }
    if (!lines.empty()) {
      if (is_blank(lines[0])) {
        cursor_ = lines[0].end;
      } else {
        if (peek() == ' ') {
          eat();
          push(K::RawTrimmed);
        }
        cursor_ = lines[0].end;
        push(K::Text);
      }
      for (std::size_t i = 1; i < lines.size(); ++i) {
        eat_line_break();
        std::size_t chars = 0;
        for (std::size_t p = lines[i].start; p < lines[i].end; p = next_pos(p)) ++chars;
        std::size_t k = std::min(dedent, chars);
        for (std::size_t j = 0; j < k; ++j) eat();
        push(K::RawTrimmed);
        cursor_ = lines[i].end;
        push(K::Text);
      }
    }
    if (cursor_ < content_end) {
      cursor_ = content_end;
      push(K::RawTrimmed);
    }
  }
  cursor_ = end;
  push(K::RawDelim);
  return {K::Raw, SyntaxNode::inner(K::Raw, std::move(kids))};
}

// Markup.

SyntaxKind Lexer::markup(std::size_t start, char32_t c) {
  switch (c) {
    case '"':
    case '\'': return K::SmartQuote;
    case '#': return K::Hash;
    case '$': return K::Dollar;
    case '[': return K::LeftBracket;
    case ']': return K::RightBracket;
    case ':': return K::Colon;
    case '~': return K::Shorthand;
    case '\\': return escape();
    case '*': return in_word(start) ? text_run() : K::Star;
    case '_': return in_word(start) ? text_run() : K::Underscore;
    case '=':
      eat_while([](char32_t x) { return x == '='; });
      return blank_follows() ? K::HeadingMarker : text_run();
    case '+': return blank_follows() ? K::EnumMarker : text_run();
    case '/': return blank_follows() ? K::TermMarker : text_run();
    case '-':
      if (at_str("--")) {
        cursor_ += 2;
        return K::Shorthand;
      }
      if (eat_if('-') || eat_if('?')) return K::Shorthand;
      if (!done() && is_numeric_char(peek())) return K::Shorthand;
      return blank_follows() ? K::ListMarker : text_run();
    case '.':
      if (at_str("..")) {
        cursor_ += 2;
        return K::Shorthand;
      }
      return text_run();
    case '<': {
      char32_t n = peek();
      if (!done() && (is_xid_continue_char(n) || n == '-')) return label();
      return text_run();
    }
    case '@': return ref_marker();
    case 'h':
      if (at_str("ttp://")) {
        cursor_ += 6;
        return link();
      }
      if (at_str("ttps://")) {
        cursor_ += 7;
        return link();
      }
      return text_run();
    default:
      if (is_ascii_digit(c)) return enum_number(start);
      return text_run();
  }
}

SyntaxKind Lexer::text_run() {
  const std::size_t n = text_.size();
  while (cursor_ < n) {
    auto b = static_cast<unsigned char>(text_[cursor_]);
    if (b < 0x80) {
      if (!kSpecials[b]) {
        ++cursor_;
        continue;
      }
    } else {
      auto d = utf8::decode(text_, cursor_);
      if (!is_white_space(d.ch)) {
        cursor_ += d.len;
        continue;
      }
      break;
    }
    std::size_t after = cursor_ + 1;
    switch (b) {
      case ' ':
        if (after >= n) return K::Text;
        if (is_alphanumeric(peek_at(after))) {
          cursor_ = after;
          continue;
        }
        return K::Text;
      case '-': {
        char32_t x = peek_at(after);
        if (x == '-' || x == '?') return K::Text;
        cursor_ = after;
        continue;
      }
      case '.':
        if (text_.substr(after).starts_with("..")) return K::Text;
        cursor_ = after;
        continue;
      case '/': {
        char32_t x = peek_at(after);
        if (x == '*' || x == '/') return K::Text;
        cursor_ = after;
        continue;
      }
      case '@':
        if (after >= n) {
          cursor_ = after;
          continue;
        }
        if (is_label_char(peek_at(after))) return K::Text;
        cursor_ = after;
        continue;
      case 'h': {
        std::string_view rest = text_.substr(after);
        if (rest.starts_with("ttp://") || rest.starts_with("ttps://")) return K::Text;
        cursor_ = after;
        continue;
      }
      default: return K::Text;
    }
  }
  return K::Text;
}

bool Lexer::in_word(std::size_t start) const {
  if (start == 0 || done()) return false;
  char32_t p = utf8::decode_prev(text_, start).ch;
  char32_t n = peek();
  return is_alphanumeric(p) && is_alphanumeric(n) && !is_cjk_script(p) && !is_cjk_script(n);
}

SyntaxKind Lexer::label() {
  eat_while(is_label_char);
  if (eat_if('>')) return K::Label;
  error("unclosed label");
  return K::Error;
}

SyntaxKind Lexer::ref_marker() {
  eat_while(is_label_char);
  while (cursor_ > 0 && (text_[cursor_ - 1] == '.' || text_[cursor_ - 1] == ':')) {
    // Only give back characters eaten after the "@".
    if (text_[cursor_ - 1] == '@') break;
    --cursor_;
  }
  return K::RefMarker;
}

SyntaxKind Lexer::link() {
  auto [len, balanced] = link_prefix_len(text_.substr(cursor_));
  cursor_ += len;
  if (!balanced) {
    error("automatic links cannot contain unbalanced brackets, use the `link` function instead");
    return K::Error;
  }
  return K::Link;
}

SyntaxKind Lexer::escape() {
  if (at_str("u{")) {
    cursor_ += 2;
    std::size_t s = cursor_;
    eat_while(is_ascii_alnum);
    std::string_view digits = text_.substr(s, cursor_ - s);
    if (eat_if('}')) {
      std::uint32_t v = 0;
      auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
      bool ok = !digits.empty() && r.ec == std::errc() && r.ptr == digits.data() + digits.size() &&
                utf8::is_scalar(v);
      if (!ok) error(fmt::format("invalid Unicode codepoint: {}", digits));
      return ok ? K::Escape : K::Error;
    }
    error("unclosed Unicode escape sequence");
    return K::Error;
  }
  if (done() || is_white_space(peek())) return K::Linebreak;
  eat();
  return K::Escape;
}

SyntaxKind Lexer::enum_number(std::size_t start) {
  eat_while(is_ascii_digit);
  std::size_t digits_end = cursor_;
  if (eat_if('.') && blank_follows()) {
    std::uint64_t v;
    std::string_view d = text_.substr(start, digits_end - start);
    auto r = std::from_chars(d.data(), d.data() + d.size(), v);
    if (r.ec == std::errc() && r.ptr == d.data() + d.size()) return K::EnumMarker;
  }
  return text_run();
}

// Code.

SyntaxKind Lexer::code(std::size_t start, char32_t c) {
  switch (c) {
    case '(': return K::LeftParen;
    case ')': return K::RightParen;
    case '[': return K::LeftBracket;
    case ']': return K::RightBracket;
    case '{': return K::LeftBrace;
    case '}': return K::RightBrace;
    case ',': return K::Comma;
    case ';': return K::Semicolon;
    case ':': return K::Colon;
    case '$': return K::Dollar;
    case '"': return string();
    case '+': return eat_if('=') ? K::PlusEq : K::Plus;
    case '-':
    case 0x2212: return eat_if('=') ? K::HyphEq : K::Minus;
    case '*': return eat_if('=') ? K::StarEq : K::Star;
    case '/': return eat_if('=') ? K::SlashEq : K::Slash;
    case '=':
      if (eat_if('>')) return K::Arrow;
      if (eat_if('=')) return K::EqEq;
      return K::Eq;
    case '!':
      if (eat_if('=')) return K::ExclEq;
      break;
    case '<': {
      char32_t n = peek();
      if (!done() && (is_xid_continue_char(n) || n == '-')) return label();
      if (eat_if('=')) return K::LtEq;
      return K::Lt;
    }
    case '>': return eat_if('=') ? K::GtEq : K::Gt;
    case '.':
      if (done()) return K::Dot;
      if (is_ascii_digit(peek())) return number(start, c);
      if (eat_if('.')) return K::Dots;
      return K::Dot;
    default:
      if (is_ascii_digit(c)) return number(start, c);
      if (is_ident_start_char(c)) return ident(start);
      break;
  }
  (void)start;
  CowString ch;
  ch.push_char(c);
  error(fmt::format("the character `{}` is not valid in code", ch.view()));
  return K::Error;
}

SyntaxKind Lexer::ident(std::size_t start) {
  eat_while(is_ident_char);
  std::string_view id = text_.substr(start, cursor_ - start);
  bool after_access = start > 0 && (text_[start - 1] == '@' || text_[start - 1] == '.') &&
                      !(start >= 2 && text_.substr(start - 2, 2) == "..");
  if (!after_access)
    if (auto k = keyword(id)) return *k;
  return id == "_" ? K::Underscore : K::Ident;
}

SyntaxKind Lexer::number(std::size_t start, char32_t c) {
  int base = 10;
  std::size_t num_start = start;
  bool from_dot = c == '.';
  if (c == '0' && (peek() == 'b' || peek() == 'o' || peek() == 'x')) {
    char32_t p = eat();
    base = p == 'b' ? 2 : p == 'o' ? 8 : 16;
    num_start = cursor_;
    if (base == 16)
      eat_while(is_ascii_alnum);
    else
      eat_while(is_ascii_digit);
  } else {
    eat_while(is_ascii_digit);
  }
  if (!from_dot) {
    if (!at_str("..") && peek() == '.' && !is_ident_start_char(peek_at(cursor_ + 1))) {
      eat();
      if (base == 10) eat_while(is_ascii_digit);
    }
  }
  if (!at_str("em") && (peek() == 'e' || peek() == 'E')) {
    eat();
    if (base == 10) {
      if (!eat_if('+')) eat_if('-');
      eat_while(is_ascii_digit);
    }
  }
  std::size_t suffix_start = cursor_;
  if (!eat_if('%')) eat_while(is_ascii_alnum);
  std::string_view num = text_.substr(num_start, suffix_start - num_start);
  std::string_view suffix = text_.substr(suffix_start, cursor_ - suffix_start);

  SyntaxKind kind;
  if (base != 10) {
    if (!valid_int(num, base)) {
      const char* name = base == 2 ? "binary" : base == 8 ? "octal" : "hexadecimal";
      const char* prefix = base == 2 ? "0b" : base == 8 ? "0o" : "0x";
      error(fmt::format("invalid {} number: {}{}", name, prefix, num));
      return K::Error;
    }
    kind = K::Int;
  } else if (valid_int(num, 10)) {
    kind = K::Int;
  } else if (valid_float(num)) {
    kind = K::Float;
  } else {
    error(fmt::format("invalid number: {}", num));
    return K::Error;
  }
  if (suffix.empty()) return kind;
  static constexpr std::string_view kUnits[] = {"%",  "pt", "mm", "cm", "in",
                                                "em", "fr", "deg", "rad"};
  bool unit = false;
  for (auto u : kUnits) unit |= suffix == u;
  if (unit) {
    if (base == 10) return K::Numeric;
    error(fmt::format("invalid base-{} prefix", base), "numbers with a unit cannot have a base prefix");
    return K::Error;
  }
  error(fmt::format("invalid number suffix: {}", suffix));
  return K::Error;
}

SyntaxKind Lexer::string() {
  bool escaped = false;
  while (!done()) {
    char32_t c = peek();
    if (c == '"' && !escaped) {
      eat();
      return K::Str;
    }
    escaped = c == '\\' ? !escaped : false;
    eat();
  }
  error("unclosed string");
  return K::Error;
}

// Math.

bool Lexer::math_shorthand(std::size_t start) {
  std::string_view rest = text_.substr(start);
  std::size_t best = 0;
  for (auto s : kMathShorthands)
    if (s.size() > best && rest.starts_with(s)) best = s.size();
  if (best == 0) return false;
  cursor_ = start + best;
  return true;
}

std::pair<SyntaxKind, SyntaxNode> Lexer::math(std::size_t start, char32_t c) {
  SyntaxKind kind = K::Error;
  switch (c) {
    case '#': kind = K::Hash; break;
    case '$': kind = K::Dollar; break;
    case '&': kind = K::MathAlignPoint; break;
    case '\'': kind = K::Prime; break;
    case ')': kind = K::RightParen; break;
    case ',': kind = K::Comma; break;
    case ';': kind = K::Semicolon; break;
    case '^': kind = K::Hat; break;
    case '_': kind = K::Underscore; break;
    case '/': kind = K::Slash; break;
    case '"': kind = string(); break;
    case '\\': kind = escape(); break;
    case '.':
      if (at_str("..")) {
        cursor_ += 2;
        kind = K::MathShorthand;
      } else {
        kind = K::Dot;
      }
      break;
    case '*':
    case '-':
    case '~':
      math_shorthand(start);
      kind = K::MathShorthand;
      break;
    case '!':
    case ':':
    case '<':
    case '=':
    case '>':
    case '[':
    case '|':
      if (math_shorthand(start)) kind = K::MathShorthand;
      break;
    case 0x221A:
    case 0x221B:
    case 0x221C: kind = K::Root; break;
    default: break;
  }
  if (kind != K::Error || error_) return finish(start, kind);

  // Math text: identifiers with field access, numbers, grapheme clusters.
  if (is_math_ident_start_char(c) && !done() && is_math_ident_char(peek())) {
    eat_while(is_math_ident_char);
    SyntaxNode node = SyntaxNode::leaf(K::MathIdent, CowString(text_.substr(start, cursor_ - start)));
    SyntaxKind k = K::MathIdent;
    while (peek() == '.' && is_math_ident_start_char(peek_at(cursor_ + 1))) {
      std::size_t dot = cursor_;
      eat();
      std::size_t fs = cursor_;
      eat();
      eat_while(is_math_ident_char);
      std::vector<SyntaxNode> kids;
      kids.push_back(std::move(node));
      kids.push_back(SyntaxNode::leaf(K::Dot, CowString(text_.substr(dot, 1))));
      kids.push_back(SyntaxNode::leaf(K::Ident, CowString(text_.substr(fs, cursor_ - fs))));
      node = SyntaxNode::inner(K::FieldAccess, std::move(kids));
      k = K::FieldAccess;
    }
    return {k, std::move(node)};
  }
  if (is_numeric_char(c)) {
    eat_while(is_numeric_char);
    if (peek() == '.' && is_numeric_char(peek_at(cursor_ + 1))) {
      eat();
      eat_while(is_numeric_char);
    }
    return finish(start, K::MathText);
  }
  std::size_t single = cursor_;
  cursor_ = grapheme_end(text_, start);
  return finish(start, cursor_ == single ? K::MathText : K::Text);
}

std::size_t Lexer::column_at(std::size_t offset) const {
  offset = utf8::floor_boundary(text_, std::min(offset, text_.size()));
  std::size_t count = 0;
  if (offset >= column_offset_) {
    count = column_value_;
    for (std::size_t i = column_offset_; i < offset;) {
      auto d = utf8::decode(text_, i);
      count = is_line_break_char(d.ch) ? 0 : count + 1;
      i += d.len;
    }
  } else {
    for (std::size_t i = offset; i > 0;) {
      auto d = utf8::decode_prev(text_, i);
      if (is_line_break_char(d.ch)) break;
      ++count;
      i -= d.len;
    }
  }
  column_offset_ = offset;
  column_value_ = count;
  return count;
}

std::optional<SyntaxNode> Lexer::probe_math_named_argument(std::size_t start) {
  std::size_t saved = cursor_;
  cursor_ = utf8::floor_boundary(text_, std::min(start, text_.size()));
  std::size_t s = cursor_;
  if (!done() && is_ident_start_char(peek())) {
    eat();
    eat_while(is_ident_char);
  }
  std::size_t e = cursor_;
  if (e > s && peek() == ':' && !at_str(":=") && !at_str("::=")) {
    std::string_view name = text_.substr(s, e - s);
    if (name == "_")
      return SyntaxNode::error(
          SyntaxErrorRecord{Span::detached(), {}, CowString("expected identifier, found underscore")},
          CowString(name));
    return SyntaxNode::leaf(K::Ident, CowString(name));
  }
  cursor_ = saved;
  return std::nullopt;
}

std::optional<SyntaxNode> Lexer::probe_math_spread_argument(std::size_t start) {
  std::size_t saved = cursor_;
  std::size_t s = utf8::floor_boundary(text_, std::min(start, text_.size()));
  if (text_.substr(s).starts_with("..")) {
    cursor_ = s + 2;
    if (!done() && !is_white_space(peek()) && !at_str("//") && !at_str("/*") && peek() != '.')
      return SyntaxNode::leaf(K::Dots, CowString(".."));
  }
  cursor_ = saved;
  return std::nullopt;
}

std::pair<std::size_t, bool> link_prefix_len(std::string_view text) {
  std::vector<char> stack;
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    bool stop = false;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::string_view("!#$%&'*+,-./:;=?@_~").find(char(c)) != std::string_view::npos) {
    } else if (c == '(' || c == '[') {
      stack.push_back(char(c));
    } else if (c == ')' || c == ']') {
      char want = c == ')' ? '(' : '[';
      if (stack.empty()) {
        stop = true;
      } else {
        char top = stack.back();
        stack.pop_back();
        if (top != want) stop = true;
      }
    } else {
      stop = true;
    }
    if (stop) break;
    ++i;
  }
  bool balanced = stack.empty();
  while (i > 0 && std::string_view("!',.:;?").find(text[i - 1]) != std::string_view::npos) --i;
  return {i, balanced};
}

bool is_label_text(std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t i = 0; i < text.size();) {
    auto d = utf8::decode(text, i);
    if (d.ch == utf8::kReplacement && d.len == 1 && static_cast<unsigned char>(text[i]) >= 0x80)
      return false;
    if (!is_label_char(d.ch)) return false;
    i += d.len;
  }
  return true;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0, i = 0;
  while (i < text.size()) {
    auto d = utf8::decode(text, i);
    if (is_line_break_char(d.ch)) {
      lines.push_back(text.substr(start, i - start));
      i += d.len;
      if (d.ch == '\r' && i < text.size() && text[i] == '\n') ++i;
      start = i;
    } else {
      i += d.len;
    }
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace setmark
