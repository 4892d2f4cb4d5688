/*
 * Writes counts in many numeral systems and strings them together by patterns such as "1.a)".
 * Parsing cuts a pattern text into pieces, each a literal prefix and a counting kind, plus a
 * closing suffix; applying it walks numbers and pieces in step and calls counting_kind_apply for
 * each number. The kind table links enum values to the characters that stand for them, in both
 * directions. Kinds whose text grows with the number are measured before anything is built.
 * numbering_apply is the entry for script values and accepts either a pattern text or a function.
 */
#include "library/foundations/numbering.hpp"

#include <array>

#include "library/foundations/context.hpp"
#include "library/foundations/debug_text.hpp"
#include "library/foundations/function.hpp"
#include "utils/cow_string.hpp"
#include "utils/utf8.hpp"

namespace setmark {

namespace {

// Appends one code point as UTF-8, so the numeral writers can work with char32_t tables and still
// build byte strings.
void put(std::string& out, char32_t c) {
  CowString one;
  one.push_char(c);
  out += one.view();
}

struct KindInfo {
  std::string_view name;
  char32_t symbol;
};
// Rows must stay in the order of the CountingKind enumerators, because the enum value is the
// index. Symbols must differ from each other: the reverse lookup returns the first match.
constexpr KindInfo kKinds[kCountingKindCount] = {
    {"Arabic", U'1'},           {"LowerLatin", U'a'},          {"UpperLatin", U'A'},
    {"LowerRoman", U'i'},       {"UpperRoman", U'I'},          {"LowerGreek", U'α'},
    {"UpperGreek", U'Α'},       {"Symbol", U'*'},              {"Hebrew", U'א'},
    {"LowerSimplifiedChinese", U'一'}, {"UpperSimplifiedChinese", U'壹'}, {"HiraganaAiueo", U'あ'},
    {"HiraganaIroha", U'い'},   {"KatakanaAiueo", U'ア'},      {"KatakanaIroha", U'イ'},
    {"KoreanJamo", U'ㄱ'},      {"KoreanSyllable", U'가'},     {"EasternArabic", U'١'},
    {"EasternArabicPersian", U'۱'}, {"DevanagariNumber", U'१'}, {"BengaliNumber", U'১'},
    {"BengaliLetter", U'ক'},    {"CircledNumber", U'①'},       {"DoubleCircledNumber", U'⓵'},
};

// Counts without a zero digit, so that z is followed by aa. For 28 with 26 letters, 27 % 26 picks
// b and leaves 1, then 0 picks a; the letters are gathered last first and reversed to "ab". Zero
// has no spelling in such a system and becomes a dash.
std::string alphabetic(std::u32string_view alphabet, std::uint64_t n) {
  if (n == 0) return "-";
  std::u32string taken;
  const std::uint64_t base = alphabet.size();
  while (n > 0) {
    taken += alphabet[(n - 1) % base];
    n = (n - 1) / base;
  }
  std::string out;
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) put(out, *it);
  return out;
}

// Works for scripts whose ten digits are consecutive code points starting at the given zero.
std::string digit_block(char32_t zero, std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (char d : digits) put(out, zero + char32_t(d - '0'));
  return out;
}

std::string roman(std::uint64_t n, bool upper) {
  if (n == 0) return upper ? "N" : "n";
  // Must stay in descending order, with the subtractive pairs as entries of their own, for the
  // greedy loop to be right: 1994 takes M, CM, XC and IV. U+0305 is the combining overline that
  // multiplies a letter by a thousand.
  static constexpr std::pair<std::string_view, std::uint64_t> table[] = {
      {"M\u0305", 1000000}, {"D\u0305", 500000}, {"C\u0305", 100000}, {"L\u0305", 50000}, {"X\u0305", 10000},
      {"V\u0305", 5000}, {"I\u0305V\u0305", 4000}, {"M", 1000}, {"CM", 900}, {"D", 500}, {"CD", 400}, {"C", 100},
      {"XC", 90}, {"L", 50}, {"XL", 40}, {"X", 10}, {"IX", 9}, {"V", 5}, {"IV", 4}, {"I", 1}};
  std::string out;
  for (const auto& [text, value] : table)
    while (n >= value) {
      // Lowering touches only ASCII letters, so the two bytes of the overline pass through
      // unchanged.
      for (char c : text) out += (!upper && c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
      n -= value;
    }
  return out;
}

std::string greek(std::uint64_t n, bool upper) {
  if (n == 0) {
    std::string z;
    put(z, U'\U0001018A');
    return z;
  }
  static constexpr char32_t units[2][9] = {{U'α', U'β', U'γ', U'δ', U'ε', U'ϛ', U'ζ', U'η', U'θ'},
                                           {U'Α', U'Β', U'Γ', U'Δ', U'Ε', U'Ϛ', U'Ζ', U'Η', U'Θ'}};
  static constexpr char32_t tens[2][9] = {{U'ι', U'κ', U'λ', U'μ', U'ν', U'ξ', U'ο', U'π', U'ϙ'},
                                          {U'Ι', U'Κ', U'Λ', U'Μ', U'Ν', U'Ξ', U'Ο', U'Π', U'Ϟ'}};
  static constexpr char32_t hundreds[2][9] = {{U'ρ', U'σ', U'τ', U'υ', U'φ', U'χ', U'ψ', U'ω', U'ϡ'},
                                              {U'Ρ', U'Σ', U'Τ', U'Υ', U'Φ', U'Χ', U'Ψ', U'Ω', U'Ϡ'}};
  const int c = upper ? 1 : 0;
  std::string digits = std::to_string(n);
  // Pads on the left to whole groups of four digits: 12345 becomes 00012345, read as 0001 and
  // 2345. The outer modulo avoids adding four zeros when the length already fits.
  digits.insert(0, (4 - digits.size() % 4) % 4, '0');
  const std::size_t groups = digits.size() / 4;
  std::string out;
  bool written = false;
  for (std::size_t g = 0; g < groups; ++g) {
    std::string_view d(digits.data() + g * 4, 4);
    if (d == "0000") continue;
    if (written) out += ", ";
    written = true;
    std::size_t power = groups - g - 1;
    // Groups above the lowest carry a marker for their power of ten thousand: a lower-case unit
    // letter, whichever case was asked for, then a capital mu. A 64-bit number has at most five
    // groups, so power is at most 4 and stays inside the units row.
    if (power >= 1) {
      put(out, units[0][power - 1]);
      put(out, U'Μ');
    }
    // U+0375 marks the next letter as thousands. U+0374 closes a group that has no thousands
    // digit, so 2345 gets only the leading sign and 345 only the closing one.
    if (d[0] != '0') {
      put(out, U'\u0375');
      put(out, units[c][d[0] - '1']);
    }
    if (d[1] != '0') put(out, hundreds[c][d[1] - '1']);
    if (d[2] != '0') put(out, tens[c][d[2] - '1']);
    if (d[3] != '0') put(out, units[c][d[3] - '1']);
    if (d[0] == '0') put(out, U'\u0374');
  }
  return out;
}

std::string footnote_symbol(std::uint64_t n) {
  if (n == 0) return "-";
  static constexpr char32_t symbols[] = {U'*', U'†', U'‡', U'§', U'¶', U'‖'};
  std::string one;
  // The six symbols are used in turn and then doubled, tripled and so on: 6 gives the last one
  // once, 7 gives two asterisks, 8 gives two daggers.
  put(one, symbols[(n - 1) % 6]);
  std::string out;
  for (std::uint64_t i = 0; i < (n - 1) / 6 + 1; ++i) out += one;
  return out;
}

std::string hebrew(std::uint64_t n) {
  if (n == 0) return "-";
  static constexpr std::pair<char32_t, std::uint64_t> table[] = {
      {U'ת', 400}, {U'ש', 300}, {U'ר', 200}, {U'ק', 100}, {U'צ', 90}, {U'פ', 80}, {U'ע', 70}, {U'ס', 60},
      {U'נ', 50},  {U'מ', 40},  {U'ל', 30},  {U'כ', 20},  {U'י', 10}, {U'ט', 9},  {U'ח', 8},  {U'ז', 7},
      {U'ו', 6},   {U'ה', 5},   {U'ד', 4},   {U'ג', 3},   {U'ב', 2},  {U'א', 1}};
  std::string out;
  for (const auto& [letter, value] : table) {
    while (n >= value) {
      // Tested before each subtraction, so a remainder of 15 or 16 is caught before the ten is
      // taken and is written as nine plus six or seven. For 115 the hundred is written first, then
      // 15 is found here.
      if (n == 15 || n == 16) {
        if (!out.empty()) {
          // Not the first letter: still written as ט״ו / ט״ז.
        }
        out += n == 15 ? "\u05D8\u05F4\u05D5" : "\u05D8\u05F4\u05D6";
        return out;
      }
      n -= value;
      // The last letter is being written. With letters before it, a gershayim goes in front of it;
      // if it is the only letter, the output has just its length and a geresh follows.
      if (n == 0) {
        if (!out.empty()) put(out, U'\u05F4');
        put(out, letter);
        if (out.size() == utf8::encoded_len(letter)) put(out, U'\u05F3');
      } else {
        put(out, letter);
      }
    }
  }
  return out;
}

// Simplified Chinese numerals grouped by ten thousands (万, 亿, 兆, 京).
std::string chinese(std::uint64_t n, bool upper) {
  static constexpr char32_t digits[2][10] = {{U'零', U'一', U'二', U'三', U'四', U'五', U'六', U'七', U'八', U'九'},
                                             {U'零', U'壹', U'贰', U'叁', U'肆', U'伍', U'陆', U'柒', U'捌', U'玖'}};
  static constexpr char32_t places[2][3] = {{U'十', U'百', U'千'}, {U'拾', U'佰', U'仟'}};
  // Indexed by the position of the four-digit group, lowest first. The largest 64-bit number has
  // 20 digits, hence five groups, and entry 0 is unused because the lowest group has no name.
  static constexpr char32_t groups[] = {0, U'万', U'亿', U'兆', U'京'};
  const int c = upper ? 1 : 0;
  if (n == 0) {
    std::string z;
    put(z, U'零');
    return z;
  }
  std::vector<std::uint64_t> parts;  // lowest group first
  for (std::uint64_t m = n; m > 0; m /= 10000) parts.push_back(m % 10000);
  std::string out;
  bool pending_zero = false;
  for (std::size_t gi = parts.size(); gi-- > 0;) {
    std::uint64_t g = parts[gi];
    // An all-zero group writes nothing, not even its group name, and leaves one zero to be written
    // if a later group follows. So 100000010 gives 一亿零一十.
    if (g == 0) {
      if (!out.empty()) pending_zero = true;
      continue;
    }
    // A gap before this group (a zero group, or fewer than four digits after a written group).
    if (!out.empty() && (pending_zero || g < 1000)) put(out, digits[c][0]);
    pending_zero = false;
    const bool leading = out.empty();
    int d[4] = {int(g / 1000), int(g / 100 % 10), int(g / 10 % 10), int(g % 10)};
    bool gap = false, any = false;
    for (int i = 0; i < 4; ++i) {
      if (d[i] == 0) {
        // Several zeros between written digits collapse into one 零, and trailing zeros leave no
        // trace: 1005 gives 一千零五 and 1500 gives 一千五百.
        if (any) gap = true;
        continue;
      }
      if (gap) put(out, digits[c][0]);
      gap = false;
      // A leading ten stands alone (十, 十一 … 十九).
      if (!(i == 2 && d[i] == 1 && leading && !any)) put(out, digits[c][d[i]]);
      if (i < 3) put(out, places[c][2 - i]);
      any = true;
    }
    if (gi > 0) put(out, groups[gi]);
  }
  return out;
}

// An upper bound of the text's length, so that no huge text is built.
std::uint64_t estimated_bytes(CountingKind kind, std::uint64_t n) {
  // The symbols take up to three bytes, an overlined M three and a Hebrew letter two; the
  // constants cover what remains below one full round. The other kinds need few characters even
  // for the largest 64-bit number, so they report 0.
  switch (kind) {
    case CountingKind::Symbol: return n / 6 * 3 + 3;
    case CountingKind::Hebrew: return n / 400 * 2 + 16;
    case CountingKind::LowerRoman:
    case CountingKind::UpperRoman: return n / 1000000 * 3 + 64;
    default: return 0;
  }
}

}  // namespace

std::expected<std::string, std::string_view> counting_kind_apply(CountingKind kind, std::uint64_t n) {
  // Must come before the switch, because the loops of these kinds run in proportion to n. For
  // footnote symbols 8189 is estimated at 4095 bytes and passes, while 8190 gives 4098 and fails.
  if (estimated_bytes(kind, n) > kMaxNumberingBytes) return std::unexpected(kNumberingTooLong);
  using K = CountingKind;
  switch (kind) {
    case K::Arabic: return std::to_string(n);
    case K::LowerLatin: return alphabetic(U"abcdefghijklmnopqrstuvwxyz", n);
    case K::UpperLatin: return alphabetic(U"ABCDEFGHIJKLMNOPQRSTUVWXYZ", n);
    case K::LowerRoman: return roman(n, false);
    case K::UpperRoman: return roman(n, true);
    case K::LowerGreek: return greek(n, false);
    case K::UpperGreek: return greek(n, true);
    case K::Symbol: return footnote_symbol(n);
    case K::Hebrew: return hebrew(n);
    case K::LowerSimplifiedChinese: return chinese(n, false);
    case K::UpperSimplifiedChinese: return chinese(n, true);
    case K::HiraganaAiueo:
      return alphabetic(U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん", n);
    case K::HiraganaIroha:
      return alphabetic(U"いろはにほへとちりぬるをわかよたれそつねならむうゐのおくやまけふこえてあさきゆめみしゑひもせす", n);
    case K::KatakanaAiueo:
      return alphabetic(U"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン", n);
    case K::KatakanaIroha:
      return alphabetic(U"イロハニホヘトチリヌルヲワカヨタレソツネナラムウヰノオクヤマケフコエテアサキユメミシヱヒモセス", n);
    case K::KoreanJamo: return alphabetic(U"ㄱㄴㄷㄹㅁㅂㅅㅇㅈㅊㅋㅌㅍㅎ", n);
    case K::KoreanSyllable: return alphabetic(U"가나다라마바사아자차카타파하", n);
    case K::EasternArabic: return digit_block(U'\u0660', n);
    case K::EasternArabicPersian: return digit_block(U'\u06F0', n);
    case K::DevanagariNumber: return digit_block(U'\u0966', n);
    case K::BengaliNumber: return digit_block(U'\u09E6', n);
    case K::BengaliLetter: return alphabetic(U"কখগঘঙচছজঝঞটঠডঢণতথদধনপফবভমযরলশষসহ", n);
    // The circled numbers lie in three separate blocks, for 1 to 20, 21 to 35 and 36 to 50. Past
    // 50 the alphabetic scheme takes over, so 51 is written as two circled ones.
    case K::CircledNumber: {
      std::u32string a;
      for (char32_t c = 0x2460; c <= 0x2473; ++c) a += c;
      for (char32_t c = 0x3251; c <= 0x325F; ++c) a += c;
      for (char32_t c = 0x32B1; c <= 0x32BF; ++c) a += c;
      return alphabetic(a, n);
    }
    case K::DoubleCircledNumber: {
      std::u32string a;
      for (char32_t c = 0x24F5; c <= 0x24FE; ++c) a += c;
      return alphabetic(a, n);
    }
  }
  // Reached only when kind holds a value that is none of the enumerators.
  return std::to_string(n);
}

char32_t counting_kind_symbol(CountingKind kind) { return kKinds[std::size_t(kind)].symbol; }
std::string_view counting_kind_name(CountingKind kind) { return kKinds[std::size_t(kind)].name; }

std::optional<CountingKind> counting_kind_from_char(char32_t c) {
  for (std::size_t i = 0; i < kCountingKindCount; ++i)
    if (kKinds[i].symbol == c) return CountingKind(i);
  return std::nullopt;
}

bool operator==(const NumberingPattern& a, const NumberingPattern& b) {
  // Copies of one pattern share their pieces, so equal pointers spare the element-by-element
  // comparison.
  return a.suffix == b.suffix && a.trimmed == b.trimmed && (a.pieces == b.pieces || *a.pieces == *b.pieces);
}

std::expected<NumberingPattern, std::string_view> parse_numbering_pattern(std::string_view text) {
  auto pieces = std::make_shared<std::vector<std::pair<std::string, CountingKind>>>();
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto d = utf8::decode(text, i);
    // A counting character cannot be escaped: any one of them in the text starts a piece. "(1.a)"
    // gives the pieces "(" with 1 and "." with a, then the suffix ")", whereas in "Fig 1" the i
    // already counts as a lower-case Roman numeral with prefix "F".
    if (auto kind = counting_kind_from_char(d.ch)) {
      pieces->emplace_back(std::string(text.substr(from, i - from)), *kind);
      from = i + d.len;
    }
    i += d.len;
  }
  // Refusing a text without counting characters keeps the pieces non-empty, which the calls to
  // back() and front() below depend on.
  if (pieces->empty()) return std::unexpected(kInvalidNumberingPattern);
  return NumberingPattern{std::move(pieces), std::string(text.substr(from)), false};
}

// Reverses the parse by writing each kind's symbol after its prefix. The trimmed flag has no
// textual form and is lost.
std::string numbering_pattern_to_str(const NumberingPattern& p) {
  std::string out;
  for (const auto& [prefix, kind] : *p.pieces) {
    out += prefix;
    put(out, counting_kind_symbol(kind));
  }
  return out + p.suffix;
}

std::expected<std::string, std::string_view> numbering_pattern_apply(const NumberingPattern& p,
                                                                     std::span<const std::uint64_t> numbers) {
  std::string out;
  const auto& pieces = *p.pieces;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    // Numbers beyond the last piece reuse its kind. They are separated by its prefix or, if that
    // is empty, by the suffix: "1." with 1, 2, 3 gives "1.2.3." and "1.a)" gives "1.b.c)". With
    // fewer numbers than pieces, the remaining pieces are dropped along with their prefixes.
    const auto& [prefix, kind] = i < pieces.size() ? pieces[i] : pieces.back();
    if (i < pieces.size()) {
      if (!(p.trimmed && i == 0)) out += prefix;
    } else {
      out += prefix.empty() ? p.suffix : prefix;
    }
    auto text = counting_kind_apply(kind, numbers[i]);
    if (!text) return std::unexpected(text.error());
    out += *text;
    // Each number is limited on its own, so this second limit of 16384 bytes bounds a long
    // sequence of numbers.
    if (out.size() > kMaxNumberingBytes * 4) return std::unexpected(kNumberingTooLong);
  }
  if (!p.trimmed) out += p.suffix;
  return out;
}

std::expected<std::string, std::string_view> numbering_pattern_apply_at_level(const NumberingPattern& p,
                                                                              std::size_t level, std::uint64_t n) {
  const auto& pieces = *p.pieces;
  auto text = counting_kind_apply(level < pieces.size() ? pieces[level].second : pieces.back().second, n);
  if (!text) return std::unexpected(text.error());
  // The prefix comes from the first piece whatever the level, so "(1.a)" at level 1 with 2 gives
  // "(b)". The trimmed flag plays no part here.
  return pieces.front().first + *text + p.suffix;
}

std::string numbering_pattern_debug(const NumberingPattern& p) {
  auto quoted = [](std::string_view s) { return debug_str(s); };
  std::string out = "NumberingPattern { pieces: [";
  for (std::size_t i = 0; i < p.pieces->size(); ++i) {
    if (i) out += ", ";
    out += "(" + quoted((*p.pieces)[i].first) + ", " + std::string(counting_kind_name((*p.pieces)[i].second)) + ")";
  }
  out += "], suffix: " + quoted(p.suffix) + ", trimmed: " + (p.trimmed ? "true" : "false") + " }";
  return out;
}

Result<ScriptValue> numbering_apply(const ScriptValue& numbering, EngineContext& engine, const CallContext& ctx,
                                    std::span<const std::uint64_t> numbers, Span span) {
  auto fail = [&](std::string_view message) -> Result<ScriptValue> {
    DiagnosticList list;
    list.push_back(SourceDiagnostic::error(span, std::string(message)));
    return std::unexpected(std::move(list));
  };
  if (const Function* f = numbering.get_if<Function>()) {
    Arguments args{span, {}};
    for (std::uint64_t n : numbers) {
      // Script integers are signed 64-bit, so a larger count is passed as a float and may lose its
      // low digits.
      ScriptValue v = n > std::uint64_t(INT64_MAX) ? ScriptValue(double(n)) : ScriptValue(std::int64_t(n));
      args.items.push_back(Argument{std::nullopt, std::move(v), span, span});
    }
    return call_function(*f, engine, ctx, std::move(args));
  }
  const Str* text = numbering.get_if<Str>();
  // Any value that is neither a function nor a string gets the same error as a malformed pattern.
  if (!text) return fail(kInvalidNumberingPattern);
  auto pattern = parse_numbering_pattern(text->view());
  if (!pattern) return fail(pattern.error());
  auto out = numbering_pattern_apply(*pattern, numbers);
  if (!out) return fail(out.error());
  return ScriptValue(Str(*out));
}

}  // namespace setmark
