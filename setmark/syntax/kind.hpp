// SyntaxKind: the 134 kinds of syntax nodes, with their debug identifiers and the
// names that messages use.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace setmark {

enum class SyntaxKind : std::uint8_t {
  End = 0,
  Error = 1,
  Shebang = 2,
  LineComment = 3,
  BlockComment = 4,
  Markup = 5,
  Text = 6,
  Space = 7,
  Linebreak = 8,
  Parbreak = 9,
  Escape = 10,
  Shorthand = 11,
  SmartQuote = 12,
  Strong = 13,
  Emph = 14,
  Raw = 15,
  RawLang = 16,
  RawDelim = 17,
  RawTrimmed = 18,
  Link = 19,
  Label = 20,
  Ref = 21,
  RefMarker = 22,
  Heading = 23,
  HeadingMarker = 24,
  ListItem = 25,
  ListMarker = 26,
  EnumItem = 27,
  EnumMarker = 28,
  TermItem = 29,
  TermMarker = 30,
  Equation = 31,
  Math = 32,
  MathText = 33,
  MathIdent = 34,
  MathShorthand = 35,
  MathAlignPoint = 36,
  MathDelimited = 37,
  MathAttach = 38,
  MathPrimes = 39,
  MathFrac = 40,
  MathRoot = 41,
  Hash = 42,
  LeftBrace = 43,
  RightBrace = 44,
  LeftBracket = 45,
  RightBracket = 46,
  LeftParen = 47,
  RightParen = 48,
  Comma = 49,
  Semicolon = 50,
  Colon = 51,
  Star = 52,
  Underscore = 53,
  Dollar = 54,
  Plus = 55,
  Minus = 56,
  Slash = 57,
  Hat = 58,
  Prime = 59,
  Dot = 60,
  Eq = 61,
  EqEq = 62,
  ExclEq = 63,
  Lt = 64,
  LtEq = 65,
  Gt = 66,
  GtEq = 67,
  PlusEq = 68,
  HyphEq = 69,
  StarEq = 70,
  SlashEq = 71,
  Dots = 72,
  Arrow = 73,
  Root = 74,
  Not = 75,
  And = 76,
  Or = 77,
  None = 78,
  Auto = 79,
  Let = 80,
  Set = 81,
  Show = 82,
  Context = 83,
  If = 84,
  Else = 85,
  For = 86,
  In = 87,
  While = 88,
  Break = 89,
  Continue = 90,
  Return = 91,
  Import = 92,
  Include = 93,
  As = 94,
  Code = 95,
  Ident = 96,
  Bool = 97,
  Int = 98,
  Float = 99,
  Numeric = 100,
  Str = 101,
  CodeBlock = 102,
  ContentBlock = 103,
  Parenthesized = 104,
  Array = 105,
  Dict = 106,
  Named = 107,
  Keyed = 108,
  Unary = 109,
  Binary = 110,
  FieldAccess = 111,
  FuncCall = 112,
  Args = 113,
  Spread = 114,
  Closure = 115,
  Params = 116,
  LetBinding = 117,
  SetRule = 118,
  ShowRule = 119,
  Contextual = 120,
  Conditional = 121,
  WhileLoop = 122,
  ForLoop = 123,
  ModuleImport = 124,
  ImportItems = 125,
  ImportItemPath = 126,
  RenamedImportItem = 127,
  ModuleInclude = 128,
  LoopBreak = 129,
  LoopContinue = 130,
  FuncReturn = 131,
  Destructuring = 132,
  DestructAssignment = 133,
};

inline constexpr int kSyntaxKindCount = 134;

std::string_view syntax_kind_name(SyntaxKind kind) noexcept;
std::string_view syntax_kind_debug_name(SyntaxKind kind) noexcept;
// Writes the kind's identifier, for debugging.
inline void syntax_kind_debug_fmt(SyntaxKind kind, std::string& out) {
  out += syntax_kind_debug_name(kind);
}

inline constexpr bool is_trivia(SyntaxKind k) noexcept {
  return k == SyntaxKind::Shebang || k == SyntaxKind::LineComment ||
         k == SyntaxKind::BlockComment || k == SyntaxKind::Space || k == SyntaxKind::Parbreak;
}
inline constexpr bool is_keyword(SyntaxKind k) noexcept {
  return std::uint8_t(k) >= std::uint8_t(SyntaxKind::Not) &&
         std::uint8_t(k) <= std::uint8_t(SyntaxKind::As);
}
inline constexpr bool is_terminator(SyntaxKind k) noexcept {
  return k == SyntaxKind::End || k == SyntaxKind::RightBrace || k == SyntaxKind::RightBracket ||
         k == SyntaxKind::RightParen || k == SyntaxKind::Semicolon;
}
inline constexpr bool is_statement(SyntaxKind k) noexcept {
  return k == SyntaxKind::LetBinding || k == SyntaxKind::SetRule || k == SyntaxKind::ShowRule ||
         k == SyntaxKind::ModuleImport || k == SyntaxKind::ModuleInclude;
}

// A set of kinds, as the grammar tests them.
class SyntaxSet {
 public:
  constexpr SyntaxSet() = default;
  constexpr SyntaxSet(std::initializer_list<SyntaxKind> kinds) {
    for (SyntaxKind k : kinds) add(k);
  }
  constexpr SyntaxSet& add(SyntaxKind k) {
    bits_[std::uint8_t(k) / 64] |= std::uint64_t(1) << (std::uint8_t(k) % 64);
    return *this;
  }
  constexpr SyntaxSet with(SyntaxKind k) const {
    SyntaxSet s = *this;
    s.add(k);
    return s;
  }
  constexpr SyntaxSet with(SyntaxSet o) const {
    SyntaxSet s = *this;
    s.bits_[0] |= o.bits_[0];
    s.bits_[1] |= o.bits_[1];
    s.bits_[2] |= o.bits_[2];
    return s;
  }
  constexpr SyntaxSet without(SyntaxKind k) const {
    SyntaxSet s = *this;
    s.bits_[std::uint8_t(k) / 64] &= ~(std::uint64_t(1) << (std::uint8_t(k) % 64));
    return s;
  }
  constexpr bool contains(SyntaxKind k) const {
    return bits_[std::uint8_t(k) / 64] >> (std::uint8_t(k) % 64) & 1;
  }

 private:
  std::uint64_t bits_[3] = {0, 0, 0};
};

}  // namespace setmark
