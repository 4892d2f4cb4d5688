/*
 * Parses markup, code or math text into a syntax tree by recursive descent, reporting mistakes as
 * error nodes in the tree. The parser keeps one lookahead token and a flat node list: advance
 * moves the token to the list, a rule remembers an index with mark, and wrap_from later folds the
 * nodes since that index into one inner node. Lexer mode and newline mode are switched around
 * nested constructs, and the lookahead is judged or lexed again on leaving. Parentheses in code
 * are read as a collection first, then parsed again from a checkpoint when "=" or "=>" follows.
 */
#include "utils/timing.hpp"
#include "syntax/parser.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "syntax/ast.hpp"
#include "syntax/lexer.hpp"
#include "utils/fatal.hpp"
#include "utils/math_class.hpp"
#include "utils/utf8.hpp"

namespace setmark {

using K = SyntaxKind;

namespace {

// Tokens that can begin an expression in atomic position, such as right after a hash. Signs, "not"
// and "_" need the full expression grammar and are added by kExprStart.
constexpr SyntaxSet kAtomicStart{K::Raw,   K::Label,    K::LeftBrace, K::LeftBracket, K::LeftParen,
                                 K::Dollar, K::None,    K::Auto,      K::Let,         K::Set,
                                 K::Show,  K::Context,  K::If,        K::For,         K::While,
                                 K::Break, K::Continue, K::Return,    K::Import,      K::Include,
                                 K::Ident, K::Bool,     K::Int,       K::Float,       K::Numeric,
                                 K::Str};
constexpr SyntaxSet kExprStart = kAtomicStart.with(SyntaxSet{K::Underscore, K::Plus, K::Minus, K::Not});
constexpr SyntaxSet kPatternStart = kAtomicStart.with(K::Underscore);
constexpr SyntaxSet kItemStart = kExprStart.with(K::Dots);
constexpr SyntaxSet kPatternItemStart = kPatternStart.with(K::Dots);
constexpr SyntaxSet kCodeBlockStop{K::End, K::RightBrace, K::RightBracket, K::RightParen};
constexpr SyntaxSet kImportItemsEnd{K::End, K::RightBrace, K::RightBracket, K::RightParen,
                                    K::Semicolon};
constexpr SyntaxSet kListEnd{K::End, K::RightBrace, K::RightBracket, K::RightParen, K::Semicolon};
// kListEnd without the right parenthesis: meeting one of these inside a list means that its
// opening parenthesis has no partner.
constexpr SyntaxSet kListUnclosed{K::End, K::RightBrace, K::RightBracket, K::Semicolon};
// "_", "^" and "/" are absent because they need a base before them. math_expr takes them in its
// loop, and its callers mark a stray one as unexpected.
constexpr SyntaxSet kMathStarter{K::Text,   K::Linebreak,  K::Escape,    K::MathText,
                                 K::MathIdent, K::MathShorthand, K::MathAlignPoint, K::Hash,
                                 K::RightParen, K::Comma, K::Semicolon, K::Prime,
                                 K::Dot, K::Root, K::Str, K::FieldAccess};
constexpr SyntaxSet kStatementKeyword{K::Let, K::Set, K::Show, K::Return, K::Import, K::Include};

struct BinOp {
  int prec;
  bool left;
};
// A higher prec binds tighter. code_expr reads the right operand of a left-associative operator at
// prec + 1: in "1 - 2 - 3" the operand after the first minus is read at 6, the second minus (5) is
// refused there, and the result is (1 - 2) - 3. Assignment keeps its own level and so nests to the
// right.
std::optional<BinOp> binary_op(K k) {
  switch (k) {
    case K::Plus:
    case K::Minus: return BinOp{5, true};
    case K::Star:
    case K::Slash: return BinOp{6, true};
    case K::And: return BinOp{3, true};
    case K::Or: return BinOp{2, true};
    case K::EqEq:
    case K::ExclEq:
    case K::Lt:
    case K::LtEq:
    case K::Gt:
    case K::GtEq:
    case K::In: return BinOp{4, true};
    case K::Eq:
    case K::PlusEq:
    case K::HyphEq:
    case K::StarEq:
    case K::SlashEq: return BinOp{1, false};
    default: return std::nullopt;
  }
}

// The two-character delimiters are matched first, because below them text of more than one
// character has no class and gives nullopt.
std::optional<MathClass> math_class_of_text(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text == "[|") return MathClass::Opening;
  if (text == "|]") return MathClass::Closing;
  if (text == "||") return MathClass::Fence;
  auto d = utf8::decode(text, 0);
  if (d.len != text.size()) return std::nullopt;
  return math_class_of_char(d.ch);
}

struct NewlineInfo {
  // Set in markup mode only, where list items compare it with the column of their marker.
  std::optional<std::size_t> column;
  bool parbreak = false;
};

// Decides which tokens after a line break the parser sees as End; stops holds the rules. Dot and
// else escape HaltUnlessDotOrElse so that method chains and else branches may go on with a new
// line.
enum class NlKind : std::uint8_t { Ignore, Halt, HaltUnlessDotOrElse, HaltAtParbreak, HaltAtOrLeftOfColumn };
struct NewlineMode {
  NlKind kind = NlKind::Ignore;
  std::size_t column = 0;
};

// kind can be End while node still holds the real token, when the newline mode hides it.
// recompute_kind goes back to the node to undo this.
struct Token {
  K kind = K::End;
  SyntaxNode node;
  // Number of nodes at the tail of nodes_ that are trivia before this token. It has to match that
  // tail, since trivia_start and wrap_from count back by it.
  std::size_t n_trivia = 0;
  std::optional<NewlineInfo> newline;
  std::size_t start = 0;
  std::size_t prev_end = 0;
};

// Holds neither nl_mode_ nor depth_, so it must be restored under the same newline mode and
// nesting as when it was saved.
struct Checkpoint {
  std::size_t node_len;
  Lexer lexer;
  Token token;
};

// Result of a finished parse: a range of arena_ plus the parser state after it. Indices stay valid
// while arena_ grows, where pointers would not.
struct MemoEntry {
  std::size_t arena_start, arena_end;
  Checkpoint checkpoint;
};

using NameSet = std::unordered_set<std::string>;

class Parser {
 public:
  // Reads the first token, so that rules can test kind() at once. The text is kept as a view and
  // has to outlive the parser.
  Parser(std::string_view text, LexerMode mode) : lexer_(text, 0, mode), text_(text) {
    lex_token();
  }

  void markup_top();
  void code_top() { code_statements(SyntaxSet{K::End}); }
  void math_top() {
    while (!at(K::End)) {
      if (kMathStarter.contains(kind()))
        math_expr(0, K::End);
      else
        consume_unexpected();
    }
  }
  // With the newline mode back at Ignore, End means the real end of the text. Trailing trivia is
  // already in nodes_ and goes under the root.
  SyntaxNode finish(K root) {
    if (!at(K::End)) fatal("assertion failed: self.at(SyntaxKind::End)");
    return SyntaxNode::inner(root, std::move(nodes_));
  }

 private:
  // Token pipeline.
  K kind() const { return token_.kind; }
  bool at(K k) const { return token_.kind == k; }
  bool at_set(SyntaxSet s) const { return s.contains(token_.kind); }
  bool has_trivia() const { return token_.n_trivia != 0; }
  bool directly_at(K k) const { return at(k) && !has_trivia(); }
  std::string_view current_text() const {
    return text_.substr(token_.start, lexer_.cursor() - token_.start);
  }
  // Index where the current token will land, behind its trivia; trivia_start is the index before
  // that trivia. The choice between the two decides whether leading blanks fall inside a rule's
  // node.
  std::size_t mark() const { return nodes_.size(); }
  std::size_t trivia_start() const { return nodes_.size() - token_.n_trivia; }
  SyntaxNode* node_at(std::size_t i) { return i < nodes_.size() ? &nodes_[i] : nullptr; }

  bool stops(K node_kind, const NewlineInfo& nl) const {
    switch (nl_mode_.kind) {
      case NlKind::Ignore: return false;
      case NlKind::Halt: return true;
      case NlKind::HaltUnlessDotOrElse: return node_kind != K::Dot && node_kind != K::Else;
      case NlKind::HaltAtParbreak: return nl.parbreak;
      case NlKind::HaltAtOrLeftOfColumn: return nl.column && *nl.column <= nl_mode_.column;
    }
    return false;
  }
  // A token without a line break before it is left alone, since the newline mode cannot have
  // hidden it. Others are judged afresh, which can turn End back into the real kind.
  void recompute_kind() {
    if (!token_.newline) return;
    K real = token_.node.kind();
    token_.kind = stops(real, *token_.newline) ? K::End : real;
  }

  // Trivia goes straight to nodes_, while the first other token is held back in token_. A line
  // break anywhere in that trivia counts, even when more trivia follows it on the new line.
  void lex_token() {
    std::size_t prev_end = lexer_.cursor();
    std::size_t start = prev_end;
    std::size_t n_trivia = 0;
    bool had_lb = false, parbreak = false;
    auto [k, node] = lexer_.next_token();
    while (is_trivia(k)) {
      had_lb |= lexer_.saw_line_break();
      parbreak |= k == K::Parbreak;
      nodes_.push_back(std::move(node));
      start = lexer_.cursor();
      ++n_trivia;
      std::tie(k, node) = lexer_.next_token();
    }
    token_.newline.reset();
    if (had_lb) {
      NewlineInfo nl;
      if (lexer_.mode() == LexerMode::Markup) nl.column = lexer_.column_at(start);
      nl.parbreak = parbreak;
      if (stops(k, nl)) k = K::End;
      token_.newline = nl;
    }
    token_.kind = k;
    token_.node = std::move(node);
    token_.n_trivia = n_trivia;
    token_.start = start;
    token_.prev_end = prev_end;
  }

  void advance() {
    nodes_.push_back(std::move(token_.node));
    lex_token();
  }
  bool advance_if(K k) {
    if (!at(k)) return false;
    advance();
    return true;
  }
  void require_token(K k) {
    invariant(at(k), "parser entered a rule at the wrong token");
    advance();
  }
  void convert_and_advance(K k) {
    // An error token keeps its error: converting it would end the program.
    if (!token_.node.is_error()) token_.node.convert_to_kind(k);
    advance();
  }
  // Leaves the trivia before the lookahead outside the new node. When nothing was consumed since
  // m, the clamp to trivia_start gives an empty node placed before that trivia. Indices above m
  // are stale afterwards, so rules wrap from the inside out.
  void wrap_from(std::size_t m, K k) {
    std::size_t to = trivia_start();
    std::size_t from = std::min(m, to);
    std::vector<SyntaxNode> children(std::make_move_iterator(nodes_.begin() + std::ptrdiff_t(from)),
                                     std::make_move_iterator(nodes_.begin() + std::ptrdiff_t(to)));
    nodes_.erase(nodes_.begin() + std::ptrdiff_t(from), nodes_.begin() + std::ptrdiff_t(to));
    nodes_.insert(nodes_.begin() + std::ptrdiff_t(from), SyntaxNode::inner(k, std::move(children)));
  }
  // Makes the trivia before the lookahead count as content, so the next wrap_from takes it in.
  // prev_end moves along; otherwise with_modes could jump back and lex that trivia a second time.
  void absorb_trivia() {
    token_.n_trivia = 0;
    token_.prev_end = token_.start;
  }

  static SyntaxNode error_node(std::string_view message) {
    return SyntaxNode::error(SyntaxErrorRecord{Span::detached(), {}, CowString(message)}, CowString());
  }
  SyntaxNode* last_non_trivia() {
    std::size_t t = trivia_start();
    return t > 0 ? &nodes_[t - 1] : nullptr;
  }
  // Stays silent behind an existing error, so one mistake does not set off a chain of messages.
  // The error node goes ahead of the trivia, right after the last token.
  void insert_expected_error(std::string_view what) {
    if (SyntaxNode* last = last_non_trivia(); last && last->kind() == K::Error) return;
    insert_expected_error_at(trivia_start(), what);
  }
  void insert_expected_error_at(std::size_t m, std::string_view what) {
    m = std::min(m, nodes_.size());
    nodes_.insert(nodes_.begin() + std::ptrdiff_t(m), error_node(fmt::format("expected {}", what)));
  }
  // Drops the zero-length errors just before the lookahead, which is about to be marked itself, so
  // that the spot gets one message instead of two.
  void trim_empty_errors() {
    std::size_t end = trivia_start();
    std::size_t start = end;
    while (start > 0 && nodes_[start - 1].kind() == K::Error && nodes_[start - 1].len() == 0) --start;
    if (start < end)
      nodes_.erase(nodes_.begin() + std::ptrdiff_t(start), nodes_.begin() + std::ptrdiff_t(end));
  }
  // Moves at least one token on, which lets the loops that call it end on input they cannot use.
  void consume_unexpected() {
    trim_empty_errors();
    advance();
    if (SyntaxNode* n = last_non_trivia()) n->unexpected();
  }
  bool expect_token(K k) {
    if (at(k)) {
      advance();
      return true;
    }
    // A keyword where a name belongs is consumed and marked, so parsing goes on behind it. Other
    // tokens are left for the caller, and an error is inserted before them.
    if (k == K::Ident && is_keyword(kind())) {
      trim_empty_errors();
      advance();
      if (SyntaxNode* n = last_non_trivia()) n->expected("identifier");
      return false;
    }
    insert_expected_error(syntax_kind_name(k));
    return false;
  }
  // m must be the index of the opening delimiter; the error is put there, not where the text ran
  // out.
  void unclosed(std::size_t m) {
    if (SyntaxNode* n = node_at(m)) n->convert_to_error("unclosed delimiter");
  }

  // The current token is not judged again on entry, because the caller has accepted it; the new
  // mode acts on tokens lexed from then on. On exit the outer mode judges the lookahead, so a
  // token hidden by a line break inside can reappear.
  template <class F>
  void with_newline_mode(NewlineMode mode, F&& f) {
    NewlineMode prev = nl_mode_;
    nl_mode_ = mode;
    f();
    nl_mode_ = prev;
    recompute_kind();
  }
  // The new lexer mode takes effect behind the current token, so f has to consume the opening
  // token itself for the text after it to be read in lmode.
  template <class F>
  void with_modes(LexerMode lmode, NewlineMode nmode, F&& f) {
    LexerMode prev = lexer_.mode();
    lexer_.set_mode(lmode);
    with_newline_mode(nmode, std::forward<F>(f));
    // The lookahead was lexed in the inner mode and has to be read again in the outer one. In "#x
    // *b*" code mode has read the blank and the star; jumping to the end of x and dropping the
    // blank's node lets markup lex both anew. nl_mode_ is already the outer one here.
    if (prev != lmode) {
      lexer_.set_mode(prev);
      lexer_.jump(utf8::floor_boundary(text_, std::min(token_.prev_end, text_.size())));
      nodes_.resize(nodes_.size() - token_.n_trivia);
      lex_token();
    }
  }
  static NewlineMode mode(NlKind k, std::size_t column = 0) { return NewlineMode{k, column}; }

  Checkpoint save_checkpoint() const { return Checkpoint{nodes_.size(), lexer_, token_}; }
  // Works as long as the nodes below node_len are unchanged since the save, because just the
  // length of nodes_ is put back.
  void restore_checkpoint(const Checkpoint& c) {
    nodes_.resize(c.node_len);
    lexer_ = c.lexer;
    lexer_.jump(utf8::floor_boundary(text_, lexer_.cursor()));
    token_ = c.token;
  }
  // The key is the byte where the parenthesis starts. A hit appends the stored nodes and moves
  // lexer and token past the expression, as if it had been parsed.
  bool memo_lookup(std::size_t key) {
    if (memo_.empty()) return false;
    auto it = memo_.find(key);
    if (it == memo_.end()) return false;
    const MemoEntry& e = it->second;
    for (std::size_t i = e.arena_start; i < e.arena_end; ++i) nodes_.push_back(arena_[i]);
    lexer_ = e.checkpoint.lexer;
    token_ = e.checkpoint.token;
    return true;
  }
  // Copies the nodes, since the originals stay in use. The range runs to the end of nodes_, with
  // the trivia of the lookahead, to match n_trivia in the saved token.
  void memo_store(std::size_t m, std::size_t key) {
    Checkpoint c = save_checkpoint();
    std::size_t s = arena_.size();
    for (std::size_t i = m; i < nodes_.size(); ++i) arena_.push_back(nodes_[i]);
    memo_.insert_or_assign(key, MemoEntry{s, arena_.size(), std::move(c)});
  }

  // Nesting limit.
  struct DepthGuard {
    // Must be declared before exceeded, whose initializer reads it.
    Parser& p;
    bool exceeded;
    explicit DepthGuard(Parser& parser) : p(parser), exceeded(++p.depth_ > kMaxParseDepth) {
      if (exceeded) p.bail_out();
    }
    ~DepthGuard() { --p.depth_; }
  };
  // Raises depth_ for one pass of a loop, where no guard object fits. The caller counts its calls,
  // a failed one included, and subtracts them at the end.
  bool deepen() {
    if (++depth_ > kMaxParseDepth) {
      bail_out();
      return false;
    }
    return true;
  }
  // Swallows the rest of the text into one error node, so that every rule ends.
  void bail_out() {
    // End may also be a token hidden by the newline mode, so the position is tested too.
    if (at(K::End) && token_.start >= text_.size()) return;
    std::size_t from = token_.start;
    lexer_.jump(text_.size());
    SyntaxNode err = SyntaxNode::error(
        SyntaxErrorRecord{Span::detached(), {}, CowString("maximum parsing depth exceeded")},
        CowString(text_.substr(from)));
    err.hint("try to reduce the amount of nesting");
    // token_.node is dropped, not pushed: its text is already part of the error, which starts at
    // token_.start.
    nodes_.push_back(std::move(err));
    lex_token();
  }

  // Markup.
  void markup_sequence(bool at_start, SyntaxSet stop);
  void markup_element(bool& at_start, std::size_t& counter);
  void reference();
  void heading();
  void list_item(K item);
  void term_item();
  void strong_or_emph(K delim, K node);
  void equation();
  void equation_body(std::size_t m);
  void content_block();
  void content_block_body(std::size_t m);
  void embedded_code();
  // A marker need not follow a line break: in "- - a" the second one has no newline info, so its
  // column is computed from its position.
  std::size_t marker_column() const {
    if (token_.newline && token_.newline->column) return *token_.newline->column;
    return lexer_.column_at(token_.start);
  }

  // Code.
  void code_statements(SyntaxSet stop);
  void code_block();
  void code_expr(bool atomic, int min);
  void code_primary(bool atomic, std::size_t m);
  void let_binding(std::size_t m);
  void set_rule(std::size_t m);
  void show_rule(std::size_t m);
  void conditional();
  void body_block();
  void for_loop(std::size_t m);
  void while_loop(std::size_t m);
  void module_import(std::size_t m);
  void import_items();
  // Looks at what follows the current token on a copy of the lexer. A blank comes out as trivia,
  // so in "#x. Then" the dot is not taken as a field access.
  bool next_is_ident() const {
    Lexer copy = lexer_;
    return copy.next_token().first == K::Ident;
  }

  // Collections, arguments, parameters, patterns.
  void paren_expr(bool atomic);
  K collection();
  void arguments();
  void parameters(std::size_t m);
  void destructuring(bool reassign, NameSet& names);
  void pattern(bool reassign, NameSet& names, std::string_view desc);
  void pattern_leaf(bool reassign, NameSet& names, std::string_view desc);

  // Math.
  void math_expr(int min, K stop);
  void math_delimited();
  void math_args();
  void unwrap_parens(std::size_t n);

  Token token_;
  NewlineMode nl_mode_;
  // Finished nodes in text order that have no parent yet, with the lookahead's trivia at the tail.
  std::vector<SyntaxNode> nodes_;
  std::vector<SyntaxNode> arena_;
  std::unordered_map<std::size_t, MemoEntry> memo_;
  Lexer lexer_;
  std::string_view text_;
  int depth_ = 0;
};

// ---------------------------------------------------------------- markup

void Parser::markup_top() {
  std::size_t counter = 0;
  bool at_start = true;
  while (!at(K::End)) {
    markup_element(at_start, counter);
    // List, heading and term markers count at the start of the text or after a line break;
    // elsewhere markup_element turns them into plain text.
    at_start = token_.newline.has_value();
  }
}

// counter holds the number of literal "[" still open, so in "[a [b] c]" the first "]" is text and
// the second one ends the sequence.
void Parser::markup_sequence(bool at_start, SyntaxSet stop) {
  std::size_t counter = 0;
  while (!at(K::End) && (!at_set(stop) || (at(K::RightBracket) && counter > 0))) {
    markup_element(at_start, counter);
    at_start = token_.newline.has_value();
  }
}

void Parser::markup_element(bool& at_start, std::size_t& counter) {
  DepthGuard guard(*this);
  if (guard.exceeded) return;
  switch (kind()) {
    case K::Text:
    case K::Linebreak:
    case K::Escape:
    case K::Shorthand:
    case K::SmartQuote:
    case K::Raw:
    case K::Link:
    case K::Label: advance(); return;
    case K::RefMarker: reference(); return;
    case K::HeadingMarker:
      if (at_start) heading();
      else convert_and_advance(K::Text);
      return;
    case K::ListMarker:
      if (at_start) list_item(K::ListItem);
      else convert_and_advance(K::Text);
      return;
    case K::EnumMarker:
      if (at_start) list_item(K::EnumItem);
      else convert_and_advance(K::Text);
      return;
    case K::TermMarker:
      if (at_start) term_item();
      else convert_and_advance(K::Text);
      return;
    case K::Hash: embedded_code(); return;
    case K::LeftBracket:
      ++counter;
      convert_and_advance(K::Text);
      return;
    case K::RightBracket:
      if (counter > 0) {
        --counter;
        convert_and_advance(K::Text);
      } else {
        // Reached from markup_top. The stop sets given to markup_sequence include the right
        // bracket, so nested sequences end there instead.
        consume_unexpected();
        if (SyntaxNode* n = last_non_trivia()) n->hint("try using a backslash escape: \\]");
      }
      return;
    case K::Colon: convert_and_advance(K::Text); return;
    case K::Star: strong_or_emph(K::Star, K::Strong); return;
    case K::Underscore: strong_or_emph(K::Underscore, K::Emph); return;
    case K::Dollar: equation(); return;
    default: consume_unexpected(); return;
  }
}

void Parser::reference() {
  std::size_t m = mark();
  advance();
  if (directly_at(K::LeftBracket)) content_block();
  wrap_from(m, K::Ref);
}

void Parser::heading() {
  // Halt makes the line break the end of the heading. A label ends it too and is left to the outer
  // sequence.
  with_newline_mode(mode(NlKind::Halt), [&] {
    std::size_t m = mark();
    advance();
    std::size_t m2 = mark();
    markup_sequence(token_.newline.has_value(), SyntaxSet{K::End, K::Label, K::RightBracket});
    wrap_from(m2, K::Markup);
    wrap_from(m, K::Heading);
  });
}

void Parser::list_item(K item) {
  // Read before the marker is consumed. Lines that start further right than the marker stay in the
  // item; a token at the same column or left of it shows up as End.
  std::size_t c = marker_column();
  with_newline_mode(mode(NlKind::HaltAtOrLeftOfColumn, c), [&] {
    std::size_t m = mark();
    advance();
    std::size_t m2 = mark();
    // Passing true lets one marker directly follow another, so "- - a" nests a list in a list.
    markup_sequence(true, SyntaxSet{K::End, K::RightBracket});
    wrap_from(m2, K::Markup);
    wrap_from(m, item);
  });
}

void Parser::term_item() {
  std::size_t c = marker_column();
  std::size_t m = mark();
  // Two newline modes follow each other within one node, so nl_mode_ is set by hand: the term
  // halts at a line break, the part behind the colon runs on by column. After the later switches
  // recompute_kind is needed, as the lookahead was judged by the old mode.
  NewlineMode outer = nl_mode_;
  nl_mode_ = mode(NlKind::Halt);
  advance();
  std::size_t m2 = mark();
  markup_sequence(token_.newline.has_value(), SyntaxSet{K::End, K::RightBracket, K::Colon});
  wrap_from(m2, K::Markup);
  nl_mode_ = mode(NlKind::HaltAtOrLeftOfColumn, c);
  recompute_kind();
  expect_token(K::Colon);
  std::size_t m3 = mark();
  markup_sequence(true, SyntaxSet{K::End, K::RightBracket});
  wrap_from(m3, K::Markup);
  wrap_from(m, K::TermItem);
  nl_mode_ = outer;
  recompute_kind();
}

void Parser::strong_or_emph(K delim, K node) {
  // A paragraph break hides the lookahead, so an unclosed delimiter does not swallow the
  // paragraphs that follow; its opening token becomes the error.
  with_newline_mode(mode(NlKind::HaltAtParbreak), [&] {
    std::size_t m = mark();
    advance();
    // Together with absorb_trivia below, this keeps the blanks next to both delimiters inside the
    // Markup node.
    std::size_t m2 = trivia_start();
    markup_sequence(token_.newline.has_value(), SyntaxSet{K::End, K::RightBracket, delim});
    absorb_trivia();
    wrap_from(m2, K::Markup);
    if (at(delim))
      advance();
    else
      unclosed(m);
    wrap_from(m, node);
  });
}

void Parser::equation() {
  std::size_t m = mark();
  equation_body(m);
  wrap_from(m, K::Equation);
}

// Takes m from the caller, so that code_primary can use its own start index both for the unclosed
// error and for the wrap.
void Parser::equation_body(std::size_t m) {
  with_modes(LexerMode::Math, mode(NlKind::Ignore), [&] {
    require_token(K::Dollar);
    std::size_t m2 = mark();
    while (!at(K::End) && !at(K::Dollar)) {
      if (kMathStarter.contains(kind()))
        math_expr(0, K::End);
      else
        consume_unexpected();
    }
    wrap_from(m2, K::Math);
    if (at(K::Dollar))
      advance();
    else
      unclosed(m);
  });
}

void Parser::content_block() {
  std::size_t m = mark();
  content_block_body(m);
  wrap_from(m, K::ContentBlock);
}

void Parser::content_block_body(std::size_t m) {
  with_modes(LexerMode::Markup, mode(NlKind::Ignore), [&] {
    require_token(K::LeftBracket);
    std::size_t m2 = trivia_start();
    markup_sequence(true, SyntaxSet{K::End, K::RightBracket});
    absorb_trivia();
    wrap_from(m2, K::Markup);
    if (at(K::RightBracket))
      advance();
    else
      unclosed(m);
  });
}

void Parser::embedded_code() {
  // Halt ends the expression at a line break; on leaving, with_modes reads what follows in the
  // surrounding mode again.
  with_modes(LexerMode::Code, mode(NlKind::Halt), [&] {
    require_token(K::Hash);
    if (has_trivia() || at(K::End)) {
      insert_expected_error("expression");
      return;
    }
    bool stmt = kStatementKeyword.contains(kind());
    bool atomic_start = kAtomicStart.contains(kind());
    code_expr(true, 0);
    // For "#+" code_expr inserts an empty "expected expression"; consume_unexpected removes it and
    // marks the plus instead.
    if (!atomic_start && !at(K::End)) consume_unexpected();
    // A statement has to be followed by a line break (seen as End), a closing bracket or a
    // semicolon. After a plain expression the semicolon is optional and is eaten when it touches,
    // as in "#x;y".
    if (stmt) {
      if (at(K::End) || at(K::RightBracket)) {
      } else if (at(K::Semicolon)) {
        advance();
      } else {
        insert_expected_error("semicolon or line break");
      }
    } else if (directly_at(K::Semicolon)) {
      advance();
    }
  });
}

// ---------------------------------------------------------------- code

void Parser::code_statements(SyntaxSet stop) {
  while (!at_set(stop)) {
    // Set anew for each statement: on leaving, the token on the next line, hidden as End until
    // then, becomes visible and starts the next pass.
    with_newline_mode(mode(NlKind::HaltUnlessDotOrElse), [&] {
      if (kExprStart.contains(kind())) {
        code_expr(false, 0);
        if (!at_set(stop) && !at(K::End)) {
          if (at(K::Semicolon)) {
            advance();
          } else {
            insert_expected_error("semicolon or line break");
            if (at(K::Label)) {
              if (SyntaxNode* n = last_non_trivia()) {
                n->hint("labels can only be applied in markup mode");
                n->hint("try wrapping your code in a markup block (`[ ]`)");
              }
            }
          }
        }
      } else {
        consume_unexpected();
      }
    });
  }
}

void Parser::code_block() {
  std::size_t m = mark();
  with_modes(LexerMode::Code, mode(NlKind::Ignore), [&] {
    require_token(K::LeftBrace);
    std::size_t m2 = mark();
    // The stop set also holds foreign closers, so a stray ")" or "]" ends the block as unclosed
    // and is left to the outer rule.
    code_statements(kCodeBlockStop);
    wrap_from(m2, K::Code);
    if (at(K::RightBrace))
      advance();
    else
      unclosed(m);
  });
  wrap_from(m, K::CodeBlock);
}

// Precedence climbing: parses a unary or primary operand, then folds calls, field accesses and
// operators of level min or higher onto it, wrapping from the same m so that the left side nests.
// With atomic set it stops before operators, so "#a + b" in markup covers just a.
void Parser::code_expr(bool atomic, int min) {
  DepthGuard guard(*this);
  if (guard.exceeded) return;
  std::size_t m = mark();
  if (!atomic && (at(K::Plus) || at(K::Minus) || at(K::Not))) {
    // "not" takes comparisons into its operand, so "not a == b" means not (a == b). A sign binds
    // tighter than the binary operators, so "-a * b" means (-a) * b.
    int prec = at(K::Not) ? 4 : 7;
    advance();
    code_expr(false, prec);
    wrap_from(m, K::Unary);
  } else {
    code_primary(atomic, m);
  }
  int passes = 0;
  // Each pass nests the expression built so far one level deeper in the tree.
  auto next_pass = [&] {
    ++passes;
    return deepen();
  };
  while (true) {
    if ((at(K::LeftParen) || at(K::LeftBracket)) && !has_trivia()) {
      arguments();
      wrap_from(m, K::FuncCall);
      if (!next_pass()) break;
      continue;
    }
    bool dotted = at(K::Dot) && !has_trivia() && next_is_ident();
    if (atomic && !dotted) break;
    if (at(K::Dot)) {
      advance();
      expect_token(K::Ident);
      wrap_from(m, K::FieldAccess);
      if (!next_pass()) break;
      continue;
    }
    int prec;
    bool left = true;
    // In operator position "not" starts "not in", which has the level of the comparisons. The "in"
    // is consumed by the shared advance below.
    if (at(K::Not)) {
      if (min > 4) break;
      advance();
      if (!at(K::In)) {
        insert_expected_error("keyword `in`");
        break;
      }
      prec = 4;
    } else if (auto op = binary_op(kind())) {
      if (op->prec < min) break;
      prec = op->prec;
      left = op->left;
    } else {
      break;
    }
    advance();
    code_expr(false, left ? prec + 1 : prec);
    wrap_from(m, K::Binary);
    if (!next_pass()) break;
  }
  // Hands back what deepen added, one per pass, including a pass that hit the limit.
  depth_ -= passes;
}

void Parser::code_primary(bool atomic, std::size_t m) {
  switch (kind()) {
    case K::Ident:
      advance();
      // A single name needs no backtracking: once the arrow is seen, the name already parsed is
      // wrapped as Params.
      if (!atomic && at(K::Arrow)) {
        wrap_from(m, K::Params);
        require_token(K::Arrow);
        code_expr(false, 0);
        wrap_from(m, K::Closure);
      }
      return;
    case K::Underscore:
      if (atomic) break;
      advance();
      if (at(K::Eq)) {
        advance();
        code_expr(false, 0);
        wrap_from(m, K::DestructAssignment);
      } else if (at(K::Arrow)) {
        wrap_from(m, K::Params);
        advance();
        code_expr(false, 0);
        wrap_from(m, K::Closure);
      } else if (SyntaxNode* n = node_at(m)) {
        n->expected("expression");
      }
      return;
    case K::Raw:
    case K::Label:
    case K::None:
    case K::Auto:
    case K::Bool:
    case K::Int:
    case K::Float:
    case K::Numeric:
    case K::Str: advance(); return;
    case K::LeftBrace: code_block(); return;
    case K::LeftBracket: content_block(); return;
    case K::LeftParen: paren_expr(atomic); return;
    case K::Dollar:
      equation_body(m);
      wrap_from(m, K::Equation);
      return;
    case K::Let: let_binding(m); return;
    case K::Set: set_rule(m); return;
    case K::Show: show_rule(m); return;
    case K::Context:
      advance();
      // atomic is passed on, so "#context a + b" in markup covers just a.
      code_expr(atomic, 0);
      wrap_from(m, K::Contextual);
      return;
    case K::If: conditional(); return;
    case K::For: for_loop(m); return;
    case K::While: while_loop(m); return;
    case K::Import: module_import(m); return;
    case K::Include:
      advance();
      code_expr(false, 0);
      wrap_from(m, K::ModuleInclude);
      return;
    case K::Break:
      advance();
      wrap_from(m, K::LoopBreak);
      return;
    case K::Continue:
      advance();
      wrap_from(m, K::LoopContinue);
      return;
    case K::Return:
      advance();
      // The value is optional. Where line breaks end a statement, one after return shows as End,
      // so an expression on the next line is a statement of its own.
      if (kExprStart.contains(kind())) code_expr(false, 0);
      wrap_from(m, K::FuncReturn);
      return;
    default: break;
  }
  // Nothing is consumed here, so the caller has to deal with the token or stop at it.
  insert_expected_error("expression");
}

void Parser::let_binding(std::size_t m) {
  advance();
  if (at(K::Ident)) {
    std::size_t m2 = mark();
    advance();
    // A parenthesis that touches the name makes a function, as in "let f(x) = x". The Closure
    // starts at m2 and holds the name, the Params and the body.
    if (directly_at(K::LeftParen)) {
      std::size_t p = mark();
      parameters(p);
      wrap_from(p, K::Params);
      if (expect_token(K::Eq)) code_expr(false, 0);
      wrap_from(m2, K::Closure);
    } else if (advance_if(K::Eq)) {
      code_expr(false, 0);
    }
  } else {
    NameSet names;
    pattern(false, names, "binding");
    // A pattern must be given a value, whereas "let x" alone is accepted for a plain name.
    if (expect_token(K::Eq)) code_expr(false, 0);
  }
  wrap_from(m, K::LetBinding);
}

void Parser::set_rule(std::size_t m) {
  advance();
  std::size_t m2 = mark();
  expect_token(K::Ident);
  while (at(K::Dot)) {
    advance();
    expect_token(K::Ident);
    // Each wrap starts at m2, so "a.b.c" nests to the left as (a.b).c.
    wrap_from(m2, K::FieldAccess);
  }
  arguments();
  if (at(K::If)) {
    advance();
    code_expr(false, 0);
  }
  wrap_from(m, K::SetRule);
}

void Parser::show_rule(std::size_t m) {
  advance();
  if (at(K::Colon)) {
    advance();
    code_expr(false, 0);
  } else {
    // Index right behind the keyword, before the blank. A missing colon is noticed after the
    // expression has been parsed but is reported here.
    std::size_t m2 = trivia_start();
    code_expr(false, 0);
    if (at(K::Colon)) {
      advance();
      code_expr(false, 0);
    } else {
      insert_expected_error_at(m2, "colon");
    }
  }
  wrap_from(m, K::ShowRule);
}

void Parser::body_block() {
  if (at(K::LeftBrace))
    code_block();
  else if (at(K::LeftBracket))
    content_block();
  else
    insert_expected_error("block");
}

void Parser::conditional() {
  // An else-if chain calls this method directly, without passing through code_expr, so it needs a
  // guard of its own.
  DepthGuard guard(*this);
  if (guard.exceeded) return;
  std::size_t m = mark();
  advance();
  code_expr(false, 0);
  body_block();
  if (at(K::Else)) {
    advance();
    if (at(K::If))
      conditional();
    else
      body_block();
  }
  wrap_from(m, K::Conditional);
}

void Parser::for_loop(std::size_t m) {
  advance();
  NameSet names;
  pattern(false, names, "binding");
  if (at(K::Comma)) {
    // "for a, b in c" is taken as a pattern without its parentheses: the comma is marked and a
    // second pattern is read, so that parsing can go on at "in".
    std::size_t n = mark();
    advance();
    if (SyntaxNode* c = node_at(n)) {
      c->unexpected();
      c->hint("destructuring patterns must be wrapped in parentheses");
    }
    if (kPatternStart.contains(kind())) pattern(false, names, "binding");
  }
  expect_token(K::In);
  code_expr(false, 0);
  body_block();
  wrap_from(m, K::ForLoop);
}

void Parser::while_loop(std::size_t m) {
  advance();
  code_expr(false, 0);
  body_block();
  wrap_from(m, K::WhileLoop);
}

void Parser::module_import(std::size_t m) {
  advance();
  code_expr(false, 0);
  if (at(K::As)) {
    advance();
    expect_token(K::Ident);
  }
  if (at(K::Colon)) {
    advance();
    if (at(K::LeftParen)) {
      // Inside parentheses the items may spread over several lines; without them a line break that
      // shows as End finishes the list.
      with_newline_mode(mode(NlKind::Ignore), [&] {
        std::size_t n = mark();
        advance();
        import_items();
        if (at(K::RightParen))
          advance();
        else
          unclosed(n);
      });
    } else if (at(K::Star)) {
      advance();
    } else {
      import_items();
    }
  }
  wrap_from(m, K::ModuleImport);
}

void Parser::import_items() {
  std::size_t m = mark();
  // Each pass consumes an identifier or one unexpected token, so the loop cannot stall.
  while (!at_set(kImportItemsEnd)) {
    std::size_t n = mark();
    if (at(K::Ident))
      advance();
    else
      consume_unexpected();
    while (at(K::Dot)) {
      advance();
      expect_token(K::Ident);
    }
    wrap_from(n, K::ImportItemPath);
    if (at(K::As)) {
      advance();
      expect_token(K::Ident);
      // Starts at the same index as the path, so the renamed item holds the path node followed by
      // "as" and the new name.
      wrap_from(n, K::RenamedImportItem);
    }
    if (!at_set(kImportItemsEnd)) expect_token(K::Comma);
  }
  wrap_from(m, K::ImportItems);
}

// ---------------------------------------------------------------- collections

void Parser::paren_expr(bool atomic) {
  // In atomic position the parentheses are a collection whatever follows them, so no second
  // reading is needed.
  if (atomic) {
    collection();
    return;
  }
  std::size_t key = token_.start;
  // A closure in a default value is reached twice, once while its surroundings are read as a
  // collection and once as parameters, and this would double at each nesting level. The memo turns
  // the second reading into a copy.
  if (memo_lookup(key)) return;
  Checkpoint c = save_checkpoint();
  std::size_t m = c.node_len;
  K k = collection();
  // What the parentheses mean shows after they close. "(a, b) = c" is read again as a
  // destructuring and "(a, b) => c" as parameters, while "(a) = c" stays Parenthesized and becomes
  // a normal assignment in code_expr.
  if (at(K::Eq) && k != K::Parenthesized) {
    restore_checkpoint(c);
    NameSet names;
    destructuring(true, names);
    if (!expect_token(K::Eq)) return;
    code_expr(false, 0);
    wrap_from(m, K::DestructAssignment);
    memo_store(m, key);
  } else if (at(K::Arrow)) {
    restore_checkpoint(c);
    parameters(m);
    wrap_from(m, K::Params);
    if (!expect_token(K::Arrow)) return;
    code_expr(false, 0);
    wrap_from(m, K::Closure);
    memo_store(m, key);
  }
}

K Parser::collection() {
  K result = K::Array;
  with_newline_mode(mode(NlKind::Ignore), [&] {
    std::size_t m = mark();
    require_token(K::LeftParen);
    // The first item that is not a spread settles the kind, and a later item of the other kind is
    // marked as an error. A leading colon settles it for a dict, so "(:)" is an empty one.
    enum { Undecided, IsArray, IsDict } ck = Undecided;
    // Cleared by a comma, a spread or a pair: "(a)" is Parenthesized, "(a,)" is an array of one.
    // "()" has count 0 and is an array too.
    bool maybe_parens = true;
    std::size_t count = 0;
    NameSet keys;
    if (at(K::Colon)) {
      advance();
      ck = IsDict;
    }
    while (true) {
      if (at_set(kListUnclosed)) {
        unclosed(m);
        break;
      }
      if (at(K::RightParen)) {
        advance();
        break;
      }
      if (kItemStart.contains(kind())) {
        std::size_t i = mark();
        if (at(K::Dots)) {
          advance();
          code_expr(false, 0);
          wrap_from(i, K::Spread);
          maybe_parens = false;
        } else {
          code_expr(false, 0);
          if (at(K::Colon)) {
            advance();
            code_expr(false, 0);
            SyntaxNode* key = node_at(i);
            // Settled before a duplicate turns the key into an error node, which would change its
            // kind.
            K pair = key && key->kind() == K::Ident ? K::Named : K::Keyed;
            if (key) {
              std::optional<std::string> name;
              // Identifiers and strings share one set, so in (a: 1, "a": 2) the second key is a
              // duplicate. Keys of other kinds are not compared.
              if (key->kind() == K::Ident) name = std::string(key->text());
              else if (key->kind() == K::Str) name = ast_str_value(*key).str();
              if (name) {
                if (!keys.insert(*name).second)
                  key->convert_to_error(fmt::format("duplicate key: {}", *name));
              }
            }
            wrap_from(i, pair);
            maybe_parens = false;
            if (ck == IsArray) {
              if (SyntaxNode* p = node_at(i)) p->expected("expression");
            } else {
              ck = IsDict;
            }
          } else if (ck == IsDict) {
            if (SyntaxNode* p = node_at(i)) p->expected("named or keyed pair");
          } else {
            ck = IsArray;
          }
        }
        ++count;
        if (!at_set(kListEnd) && expect_token(K::Comma)) maybe_parens = false;
      } else {
        consume_unexpected();
      }
    }
    if (count == 1 && maybe_parens)
      result = K::Parenthesized;
    else
      result = ck == IsDict ? K::Dict : K::Array;
    wrap_from(m, result);
  });
  return result;
}

void Parser::arguments() {
  std::size_t m;
  bool paren;
  if (directly_at(K::LeftParen)) {
    m = mark();
    paren = true;
  } else if (directly_at(K::LeftBracket)) {
    m = mark();
    paren = false;
  } else {
    // After this error a parenthesized list is parsed all the same, so that its contents do not
    // cause further errors.
    insert_expected_error("argument list");
    if (at(K::LeftParen) || at(K::LeftBracket))
      if (SyntaxNode* n = last_non_trivia())
        n->hint("there may not be any spaces before the argument list");
    // Taken after the insertion, because the new error node shifts the indices.
    m = mark();
    paren = at(K::LeftParen);
  }
  if (paren) {
    with_newline_mode(mode(NlKind::Ignore), [&] {
      advance();
      NameSet names;
      while (true) {
        if (at_set(kListUnclosed)) {
          unclosed(m);
          break;
        }
        if (at(K::RightParen)) {
          advance();
          break;
        }
        if (kItemStart.contains(kind())) {
          std::size_t i = mark();
          if (at(K::Dots)) {
            advance();
            code_expr(false, 0);
            wrap_from(i, K::Spread);
          } else {
            // Copied before code_expr moves the lookahead on, because current_text follows it.
            std::string name(current_text());
            code_expr(false, 0);
            if (at(K::Colon)) {
              advance();
              if (SyntaxNode* key = node_at(i)) {
                if (key->kind() != K::Ident)
                  key->expected("identifier");
                else if (!names.insert(name).second)
                  key->convert_to_error(fmt::format("duplicate argument: {}", name));
              }
              code_expr(false, 0);
              wrap_from(i, K::Named);
            }
          }
          if (!at_set(kListEnd)) expect_token(K::Comma);
        } else {
          consume_unexpected();
        }
      }
    });
  }
  while (directly_at(K::LeftBracket)) content_block();
  // Content blocks that touch the list, as in "f(1)[a][b]", are further arguments inside the same
  // Args node.
  wrap_from(m, K::Args);
}

void Parser::parameters(std::size_t m) {
  with_newline_mode(mode(NlKind::Ignore), [&] {
    require_token(K::LeftParen);
    NameSet names;
    // Set by the first ".." parameter; a second one, as in "(..a, ..b)", becomes an error. The
    // name is optional, so a bare ".." is accepted.
    bool sink = false;
    while (true) {
      if (at_set(kListUnclosed)) {
        unclosed(m);
        break;
      }
      if (at(K::RightParen)) {
        advance();
        break;
      }
      if (kPatternItemStart.contains(kind())) {
        std::size_t i = mark();
        if (at(K::Dots)) {
          advance();
          if (kAtomicStart.contains(kind())) pattern_leaf(false, names, "parameter");
          wrap_from(i, K::Spread);
          if (sink)
            if (SyntaxNode* n = node_at(i)) n->convert_to_error("only one argument sink is allowed");
          sink = true;
        } else {
          pattern(false, names, "parameter");
          if (at(K::Colon)) {
            advance();
            // A default value goes with a plain name; in "((a, b): 1)" the error is put on the
            // pattern.
            if (SyntaxNode* n = node_at(i); n && n->kind() != K::Ident) n->expected("identifier");
            code_expr(false, 0);
            wrap_from(i, K::Named);
          }
        }
        if (!at_set(kListEnd)) expect_token(K::Comma);
      } else {
        consume_unexpected();
      }
    }
  });
}

// names runs through nested patterns, so a duplicate is found across levels. "_" is not entered
// and may repeat.
void Parser::pattern(bool reassign, NameSet& names, std::string_view desc) {
  if (at(K::LeftParen))
    destructuring(reassign, names);
  else if (at(K::Underscore))
    advance();
  else
    pattern_leaf(reassign, names, desc);
}

void Parser::destructuring(bool reassign, NameSet& names) {
  DepthGuard guard(*this);
  if (guard.exceeded) return;
  std::size_t m = mark();
  bool sink = false, maybe_parens = true;
  std::size_t count = 0;
  with_newline_mode(mode(NlKind::Ignore), [&] {
    require_token(K::LeftParen);
    while (!at_set(kListEnd)) {
      if (kPatternItemStart.contains(kind())) {
        std::size_t i = mark();
        if (at(K::Dots)) {
          advance();
          if (kAtomicStart.contains(kind())) pattern_leaf(reassign, names, "binding");
          wrap_from(i, K::Spread);
          if (sink)
            if (SyntaxNode* n = node_at(i))
              n->convert_to_error("only one destructuring sink is allowed");
          sink = true;
        } else {
          bool named = false;
          if (at(K::Ident)) {
            // Tries "key: pattern" first. In "(a: b)" the key stays out of names, since b is what
            // gets bound; without a colon the identifier is read again as a pattern.
            Checkpoint c = save_checkpoint();
            advance();
            if (at(K::Colon))
              named = true;
            else
              restore_checkpoint(c);
          }
          if (!named) {
            pattern(reassign, names, "binding");
            if (at(K::Colon)) {
              named = true;
              if (SyntaxNode* n = node_at(i); n && n->kind() != K::Ident) n->expected("identifier");
            }
          }
          if (named) {
            advance();
            pattern(reassign, names, "binding");
            wrap_from(i, K::Named);
            maybe_parens = false;
          }
        }
        ++count;
        if (!at_set(kListEnd) && expect_token(K::Comma)) maybe_parens = false;
      } else {
        consume_unexpected();
      }
    }
    if (at(K::RightParen))
      advance();
    else
      unclosed(m);
  });
  // "(a)" is plain grouping, while "(a,)", "()" and "(..a)" are Destructuring.
  wrap_from(m, count == 1 && maybe_parens && !sink ? K::Parenthesized : K::Destructuring);
}

void Parser::pattern_leaf(bool reassign, NameSet& names, std::string_view desc) {
  // Tested first because several keywords are in kAtomicStart and would be parsed as whole
  // expressions below.
  if (is_keyword(kind())) {
    std::size_t n = mark();
    advance();
    if (SyntaxNode* node = node_at(n)) node->expected("pattern");
    return;
  }
  if (kAtomicStart.contains(kind())) {
    std::size_t n = mark();
    std::string text(current_text());
    // Reads a whole atomic expression even where a name is needed, so "let a.b = 1" gets one error
    // over "a.b". When reassigning, such a target is accepted and names is left alone.
    code_expr(true, 0);
    if (reassign) return;
    SyntaxNode* node = node_at(n);
    if (!node) return;
    if (node->kind() != K::Ident)
      node->expected("pattern");
    else if (!names.insert(text).second)
      node->convert_to_error(fmt::format("duplicate {}: {}", desc, text));
    return;
  }
  insert_expected_error("pattern");
}

// ---------------------------------------------------------------- math

void Parser::math_expr(int min, K stop) {
  DepthGuard guard(*this);
  if (guard.exceeded) return;
  std::size_t m = mark();
  // True when an opening delimiter that touches the operand joins it, so that in "a(x)/b" the
  // numerator is a(x).
  bool continuable = false;
  switch (kind()) {
    case K::Hash: embedded_code(); break;
    case K::MathIdent:
    case K::FieldAccess:
      advance();
      continuable = true;
      // The opening parenthesis arrives as MathText, hence the test on its text. After a blank it
      // is not an argument list.
      if (at(K::MathText) && !has_trivia() && current_text() == "(") {
        math_args();
        wrap_from(m, K::FuncCall);
        continuable = false;
      }
      break;
    case K::Dot:
    case K::Comma:
    case K::Semicolon:
    case K::RightParen: convert_and_advance(K::MathText); break;
    case K::Text:
    case K::MathText:
    case K::MathShorthand: {
      auto cls = math_class_of_text(current_text());
      continuable = !cls || *cls == MathClass::Alphabetic;
      if (cls == MathClass::Opening)
        math_delimited();
      else
        advance();
      break;
    }
    case K::Linebreak:
    case K::MathAlignPoint: advance(); break;
    case K::Escape:
    case K::Str:
      advance();
      continuable = true;
      break;
    case K::Root: {
      advance();
      std::size_t m2 = mark();
      // Level 2 takes in scripts but not a fraction: "√x^2" has x^2 under the root, "√x/2" has
      // just x.
      math_expr(2, stop);
      unwrap_parens(m2);
      wrap_from(m, K::MathRoot);
      break;
    }
    case K::Prime:
      continuable = true;
      // A blank splits a run of primes into separate MathPrimes nodes.
      while (at(K::Prime)) {
        std::size_t m2 = mark();
        advance();
        while (directly_at(K::Prime)) advance();
        wrap_from(m2, K::MathPrimes);
      }
      break;
    default: insert_expected_error("expression"); break;
  }
  if (continuable && !has_trivia() && math_class_of_text(current_text()) == MathClass::Opening &&
      !at(K::End)) {
    math_delimited();
    wrap_from(m, K::Math);
  }
  // Set while primes stand unwrapped beside their base, so that "f'_1" can put primes and script
  // into one MathAttach.
  bool primed = false;
  int passes = 0;
  auto next_pass = [&] {
    ++passes;
    return deepen();
  };
  while (!at(K::End) && !at(stop)) {
    if (at(K::MathText) && !has_trivia()) {
      if (current_text() == "!") {
        advance();
        wrap_from(m, K::Math);
        if (!next_pass()) break;
        continue;
      }
      if (primed) wrap_from(m, K::MathAttach);
      break;
    }
    if (directly_at(K::Prime)) {
      std::size_t m2 = mark();
      advance();
      while (directly_at(K::Prime)) advance();
      wrap_from(m2, K::MathPrimes);
      // The loop ends at the stop token, so the pending primes are attached now.
      if (at(stop)) wrap_from(m, K::MathAttach);
      primed = true;
      if (!next_pass()) break;
      continue;
    }
    K op = kind();
    if (op != K::Underscore && op != K::Hat && op != K::Slash) {
      if (primed) wrap_from(m, K::MathAttach);
      break;
    }
    if (op == K::Slash && primed) wrap_from(m, K::MathAttach);
    // The primes are attached now: by the fraction's numerator or by this attachment.
    primed = false;
    int prec = op == K::Slash ? 1 : 2;
    // Scripts bind tighter than a fraction: in "a_b/c" the operand b is read at level 2 and
    // refuses the slash (1), so a_b becomes the numerator.
    if (prec < min) break;
    if (op == K::Slash) unwrap_parens(m);
    // In "a_b^c" the operand of "_" stops at "^", which makes c the second script of a instead of
    // a script of b.
    K op_stop = op == K::Underscore ? K::Hat : op == K::Hat ? K::Underscore : K::End;
    advance();
    std::size_t m2 = mark();
    math_expr(2, op_stop);
    unwrap_parens(m2);
    if (at(K::Hat) || at(K::Underscore)) {
      advance();
      std::size_t m3 = mark();
      math_expr(2, K::End);
      unwrap_parens(m3);
    }
    wrap_from(m, op == K::Slash ? K::MathFrac : K::MathAttach);
    if (!next_pass()) break;
  }
  depth_ -= passes;
}

// Recasts a "( ... )" group as Math, for places where the parentheses do no more than group, as in
// "(a + b)/c". Groups with other delimiters keep their MathDelimited node.
void Parser::unwrap_parens(std::size_t n) {
  SyntaxNode* node = node_at(n);
  if (!node || node->kind() != K::MathDelimited) return;
  auto kids = node->children();
  if (kids.size() < 2 || kids.front().text() != "(" || kids.back().text() != ")") return;
  if (!kids.front().is_leaf() || !kids.back().is_leaf()) return;
  auto* mut = node->children_mut();
  mut->front().convert_to_kind(K::LeftParen);
  mut->back().convert_to_kind(K::RightParen);
  node->convert_to_kind(K::Math);
}

void Parser::math_delimited() {
  // The closer need not match the opener, so "[0, 1)" is one group. Without a closer before End or
  // "$", the pieces are wrapped as Math and no error is reported.
  std::size_t m = mark();
  advance();
  if (at(K::End) || at(K::Dollar)) {
    wrap_from(m, K::Math);
    return;
  }
  std::size_t m2 = mark();
  while (true) {
    if (math_class_of_text(current_text()) == MathClass::Closing && !at(K::End)) {
      wrap_from(m2, K::Math);
      // A right parenthesis has a token kind of its own, which math_args tests for; as a delimiter
      // it becomes plain math text.
      if (at(K::RightParen))
        convert_and_advance(K::MathText);
      else
        advance();
      wrap_from(m, K::MathDelimited);
      return;
    }
    if (kMathStarter.contains(kind()))
      math_expr(0, K::End);
    else
      consume_unexpected();
    if (at(K::End) || at(K::Dollar)) {
      wrap_from(m, K::Math);
      return;
    }
  }
}

void Parser::math_args() {
  std::size_t m = mark();
  convert_and_advance(K::LeftParen);
  // Index where the current row begins. In "mat(1, 2; 3, 4)" the semicolon folds 1, 2 into one
  // Array, and the end of the list folds 3, 4 into another.
  std::size_t row = mark();
  bool had_rows = false, last_positional = true;
  NameSet names;
  while (!at(K::End) && !at(K::RightParen) && !at(K::Dollar)) {
    std::size_t a = mark();
    bool named = false;
    bool spread = false;
    if (at(K::Dot)) {
      if (auto d = lexer_.probe_math_spread_argument(token_.start)) {
        // The node from the probe replaces that of the single dot before it is consumed.
        token_.node = std::move(*d);
        advance();
        math_expr(0, K::End);
        wrap_from(a, K::Spread);
        last_positional = true;
        spread = true;
      }
    }
    if (!spread) {
      if (at(K::MathText) || at(K::MathIdent) || at(K::Underscore)) {
        if (auto n = lexer_.probe_math_named_argument(token_.start)) {
          // Copied before the node is moved into the token, as the duplicate check needs the name
          // later.
          std::string name(n->text());
          token_.node = std::move(*n);
          advance();
          convert_and_advance(K::Colon);
          if (!names.insert(name).second) {
            if (SyntaxNode* node = node_at(a))
              node->convert_to_error(fmt::format("duplicate argument: {}", name));
          }
          named = true;
        }
      }
      std::size_t b = mark();
      std::size_t count = 0;
      while (!at_set(SyntaxSet{K::End, K::RightParen, K::Comma, K::Semicolon, K::Dollar})) {
        if (kMathStarter.contains(kind())) {
          math_expr(0, K::End);
          ++count;
        } else {
          consume_unexpected();
        }
      }
      // A blank argument still gets an empty Math, so "f(a,,b)" keeps three positions. A single
      // expression stays bare, and several are joined in one Math.
      if (count == 0) {
        if (named) insert_expected_error("expression");
        absorb_trivia();
        wrap_from(b, K::Math);
      } else if (count > 1) {
        wrap_from(b, K::Math);
      }
      if (named) {
        wrap_from(a, K::Named);
        last_positional = false;
      } else {
        last_positional = true;
      }
    }
    if (at(K::End) || at(K::RightParen) || at(K::Dollar)) {
    } else if (at(K::Comma)) {
      advance();
      // Starting the row behind a named argument keeps that argument out of the row's Array.
      if (named) row = mark();
    } else if (at(K::Semicolon)) {
      if (named) row = mark();
      wrap_from(row, K::Array);
      advance();
      row = mark();
      had_rows = true;
    } else {
      insert_expected_error("comma or semicolon");
    }
  }
  // Without a semicolon the arguments stay flat. A trailing one, as in "mat(1; 2;)", leaves row
  // equal to mark() and adds no empty row.
  if (last_positional && row != mark() && had_rows) wrap_from(row, K::Array);
  if (at(K::RightParen))
    advance();
  else
    unclosed(m);
  wrap_from(m, K::Args);
}

}  // namespace

// The entry points differ in lexer mode, top rule and root kind, which have to agree. The parser
// lives for one call, so no memo or depth carries over.
SyntaxNode parse_markup(std::string_view text) {
  TimedScope timed("parse");
  Parser p(text, LexerMode::Markup);
  p.markup_top();
  return p.finish(SyntaxKind::Markup);
}

SyntaxNode parse_code(std::string_view text) {
  TimedScope timed("parse code");
  Parser p(text, LexerMode::Code);
  p.code_top();
  return p.finish(SyntaxKind::Code);
}

// A "$" met by the top loop does not end the text, as it would in equation_body, but is marked as
// unexpected.
SyntaxNode parse_math(std::string_view text) {
  TimedScope timed("parse math");
  Parser p(text, LexerMode::Math);
  p.math_top();
  return p.finish(SyntaxKind::Math);
}

}  // namespace setmark
