/*
 * Tests the symbol tables, modifier choice, the constructor and the modules, working up from raw
 * table data to evaluated code. The table tests compare every entry with lists written out here,
 * with the Unicode character names and with the line counts of the `sym` list. The later tests
 * turn a table entry into a Symbol through `symbol_of`, refine it with `symbol_with_modifier` and
 * read the result with `symbol_char` or `repr_symbol`. Results and errors are both flattened to
 * strings in most helpers, so success and failure cases share one table of expectations.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "library/library.hpp"
#include "eval/tests/helpers.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/repr_def.hpp"
#include "library/symbols/symbols.hpp"
#include "utils/utf8.hpp"

namespace setmark {
namespace {

std::string utf8(char32_t c) {
  Str s;
  s.push_char(c);
  return s.str();
}

// A linear scan, so a lookup does not depend on the byte order that SizesAndByteOrder checks.
// Returns null for an absent name; many callers dereference the result directly and so must pass a
// name the table has.
const SymbolTableEntry* find(std::span<const SymbolTableEntry> table, std::string_view name) {
  for (const auto& e : table)
    if (e.name == name) return &e;
  return nullptr;
}

// Builds the value a bare table name stands for. An entry without variants keeps the default form
// and sets just the character; one with variants switches to the Static form and takes the list,
// and the entry's own `ch` plays no part.
Symbol symbol_of(const SymbolTableEntry& e) {
  Symbol s;
  if (e.variants.empty()) {
    s.ch = e.ch;
  } else {
    s.form = Symbol::Form::Static;
    s.list = e.variants;
  }
  return s;
}

// The character after applying the modifiers in order, or the error text.
std::string apply(std::span<const SymbolTableEntry> table, std::string_view name,
                  std::initializer_list<std::string_view> mods) {
  const SymbolTableEntry* e = find(table, name);
  // Returned as text, so a misspelled name shows up as a failed comparison instead of a null
  // dereference.
  if (!e) return "no entry";
  Symbol s = symbol_of(*e);
  for (auto m : mods) {
    // Each modifier is applied to the symbol the previous one gave: {"l", "double"} on `arrow`
    // goes from `arrow` to `arrow.l` to `arrow.l.double`. The first failure ends the chain, and
    // later modifiers are not tried.
    auto r = symbol_with_modifier(s, m);
    if (!r) return "error: " + r.error().message.str();
    s = *r;
  }
  // The character is picked after the last modifier; with no modifiers this is the default of the
  // bare name.
  return utf8(symbol_char(s));
}

// ---------------------------------------------------------------- tables

struct TableShape {
  // `entries` equals `singles` plus `lists`. `variants` adds up the list lengths alone, so the
  // character of a single entry is not counted in it.
  std::size_t entries, singles, lists, variants, deprecated;
};
TableShape shape(std::span<const SymbolTableEntry> table) {
  // The initialisers follow the member order of TableShape, as do the expected shapes below;
  // reordering the members would silently change their meaning.
  TableShape t{table.size(), 0, 0, 0, 0};
  for (const auto& e : table) {
    (e.variants.empty() ? t.singles : t.lists) += 1;
    t.variants += e.variants.size();
    t.deprecated += e.deprecation.empty() ? 0 : 1;
  }
  return t;
}

TEST(SymbolTables, SizesAndByteOrder) {
  // The expected numbers agree among themselves: 145 singles and 109 lists make the 254 names of
  // `sym`, 570 and 184 the 754 of `emoji`. Adding a symbol means changing these numbers as well as
  // the lists further down.
  for (auto [table, want] : {std::pair{sym_table(), TableShape{254, 145, 109, 832, 1}},
                             std::pair{emoji_table(), TableShape{754, 570, 184, 785, 0}}}) {
    TableShape got = shape(table);
    EXPECT_EQ(got.entries, want.entries);
    EXPECT_EQ(got.singles, want.singles);
    EXPECT_EQ(got.lists, want.lists);
    EXPECT_EQ(got.variants, want.variants);
    EXPECT_EQ(got.deprecated, want.deprecated);
    // The strict comparison rejects a duplicate name as well as a misplaced one. Byte order puts
    // capitals before small letters, so "ZZ" comes before "Zeta" and both come before "acute".
    for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].name, table[i].name);
  }
}

// Each top-level name of `sym` with the character its bare name gives and, for lists,
// the number of variants.
constexpr std::string_view kSymNames =
    "AA 𝔸;Alpha Α;BB 𝔹;Beta Β;CC ℂ;Chi Χ;DD 𝔻;Delta Δ;EE 𝔼;Epsilon Ε;Eta Η;FF 𝔽;GG 𝔾;Gamma Γ;HH ℍ;"
    "II 𝕀;Im ℑ;Iota Ι;JJ 𝕁;KK 𝕂;Kai Ϗ;Kappa Κ;LL 𝕃;Lambda Λ;MM 𝕄;Mu Μ;NN ℕ;Nu Ν;OO 𝕆;Omega Ω 2;"
    "Omicron Ο;PP ℙ;Phi Φ;Pi Π;Psi Ψ;QQ ℚ;RR ℝ;Re ℜ;Rho Ρ;SS 𝕊;Sigma Σ;TT 𝕋;Tau Τ;Theta Θ;UU 𝕌;"
    "Upsilon Υ;VV 𝕍;WW 𝕎;XX 𝕏;Xi Ξ;YY 𝕐;ZZ ℤ;Zeta Ζ;acute ´ 2;alef א;aleph א;alpha α;amp & 2;"
    "and ∧ 5;angle ∠ 24;angstrom Å;approx ≈ 3;arrow → 120;arrowhead ⌃ 2;arrows ⇉ 11;ast ∗ 8;"
    "asymp ≍ 2;at @;backslash \\ 3;ballot ☐ 4;bar | 6;because ∵;bet ב;beta β 2;beth ב;bitcoin ₿;"
    "bot ⊥;brace { 6;bracket [ 6;breve ˘;bullet •;caret ‸;caron ˇ;ceil ⌈ 2;checkmark ✓ 3;chi χ;"
    "circle ○ 10;co ℅;colon : 6;comma ,;complement ∁;compose ∘;convolve ∗;copyleft 🄯;"
    "copyright © 2;crossmark ✗ 2;dagger † 6;dalet ד;daleth ד;dash – 9;degree °;delta δ;diaer ¨;"
    "diameter ⌀;diamond ◇ 7;die ⚅ 6;diff ∂;div ÷ 2;divides ∣ 4;dollar $;dot ⋅ 9;dotless ı 2;"
    "dots … 5;ell ℓ;ellipse ⬭ 4;emptyset ∅ 6;epsilon ε 2;eq = 22;equiv ≡ 2;errorbar ⧮ 6;eta η;"
    "euro €;excl ! 4;exists ∃ 2;fence ⧘ 5;flat ♭ 5;floor ⌊ 2;floral ❦ 3;forall ∀;forces ⊩ 2;"
    "franc ₣;gamma γ;gimel ג;gimmel ג;gradient ∇;grave `;gt > 26;harpoon ⇀ 32;harpoons ⥤ 12;"
    "hash #;hat ^;hexa ⬡ 2;hourglass ⧖ 2;hyph ‐ 5;image ⊷;in ∈ 6;infinity ∞ 4;integral ∫ 20;"
    "inter ∩ 8;interleave ⫴ 3;interrobang ‽;iota ι;join ⨝ 4;kai ϗ;kappa κ 2;lambda λ;laplace ∆;"
    "lat ⪫ 2;lira ₺;lozenge ◊ 6;lrm \u200E;lt < 26;macron ¯;maltese ✠;mapsto ↦ 2;minus − 7;"
    "miny ⧿;models ⊧;mu μ;multimap ⊸ 2;nabla ∇;natural ♮ 3;not ¬;note 🎜 13;nothing ∅ 6;nu ν;"
    "numero №;omega ω;omicron ο;oo ∞;or ∨ 5;original ⊶;parallel ∥ 10;parallelogram ▱ 2;"
    "paren ( 6;partial ∂;penta ⬠ 2;percent %;permille ‰;perp ⟂ 2;peso ₱;phi φ 2;pi π 2;"
    "pilcrow ¶ 2;planck ℎ 2;plus + 11;pound £;prec ≺ 13;prime ′ 7;product ∏ 2;prop ∝;psi ψ;"
    "qed ∎;quest ? 4;quote \" 14;ratio ∶;rect ▭ 4;refmark ※;rest 𝄻 7;rho ρ 2;rlm \u200F;ruble ₽;"
    "rupee ₹;sect ∩ 8;section §;semi U+003B 2;sharp ♯ 5;shell ❲ 6;shin ש;sigma σ 2;slash / 4;"
    "smash ⨳;smt ⪪ 2;space U+0020 13;square □ 12;star ⋆ 3;subset ⊂ 11;succ ≻ 13;suit ♣ 8;sum ∑ 2;"
    "supset ⊃ 11;tack ⊢ 19;tau τ;therefore ∴;theta θ 2;tilde ∼ 13;times × 11;tiny ⧾;top ⊤;"
    "trademark ™ 3;triangle △ 27;union ∪ 13;upsilon υ;without ∖;wj \u2060;won ₩;wreath ≀;xi ξ;"
    "xor ⊕ 2;yen ¥;zeta ζ;zwj \u200D;zwnj \u200C;zws \u200B";

TEST(SymbolTables, SymNamesDefaultsAndSizes) {
  std::vector<std::string_view> rows;
  // The last row has no closing semicolon: `find` then gives npos, `min` turns it into the
  // string's length, and `p` becomes length + 1, which ends the loop. A semicolon at the very end
  // would add an empty row and break the size check.
  for (std::size_t p = 0; p <= kSymNames.size();) {
    std::size_t q = std::min(kSymNames.find(';', p), kSymNames.size());
    rows.push_back(kSymNames.substr(p, q - p));
    p = q + 1;
  }
  auto table = sym_table();
  // Fatal on a mismatch, because the loop below indexes the table by row number and would run past
  // its end.
  ASSERT_EQ(rows.size(), table.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string_view row = rows[i];
    std::size_t sp = row.find(' ');
    std::string_view name = row.substr(0, sp);
    std::string_view rest = row.substr(sp + 1);
    // Here `len` is the width of the character in bytes, which marks where an optional variant
    // count may begin.
    auto [ch, len] = utf8::decode(rest, 0);
    // The U+ form writes characters that would clash with the row format, the semicolon and the
    // space. For "U+003B 2", decoding first yields 'U', which is then replaced: the space is at 6,
    // so `len` is 6, the digits are "003B" and `ch` is 0x3B.
    if (rest.starts_with("U+")) {
      len = std::uint32_t(std::min(rest.find(' '), rest.size()));
      ch = char32_t(std::stoul(std::string(rest.substr(2, len - 2)), nullptr, 16));
    }
    // Skips the character and one space. "= 22" has `len` 1, so the count is read from offset 2
    // and is 22. A row that ends with its character gives 0, which matches the empty variant list
    // of a single-character entry.
    std::size_t count = len < rest.size() ? std::stoul(std::string(rest.substr(len + 1))) : 0;
    EXPECT_EQ(table[i].name, name);
    // For a list this also tests the choice of the default variant, since the symbol is built
    // without any modifier.
    EXPECT_EQ(symbol_char(symbol_of(table[i])), ch) << name;
    EXPECT_EQ(table[i].variants.size(), count) << name;
  }
}

// Each row gives the beginning of a variant list, not necessarily all of it: `face` names 12
// variants here and has 103. The comparison goes by position, because the order of variants
// settles ties when one is chosen.
TEST(SymbolTables, TellingRows) {
  struct Row {
    std::string_view table, name;
    std::string_view variants;  // "mods=char mods=char ..."
  };
  const Row rows[] = {
      {"sym", "quote",
       "double=\" single=' l.double=“ l.single=‘ r.double=” r.single=’ angle.l.double=« angle.l.single=‹ "
       "angle.r.double=» angle.r.single=› high.double=‟ high.single=‛ low.double=„ low.single=‚"},
      {"sym", "dot", "op=⋅ basic=. c=· circle=⊙ circle.big=⨀ square=⊡ double=¨ triple=\u20DB quad=\u20DC"},
      {"sym", "dash", "en=– em=— em.two=⸺ em.three=⸻ fig=‒ wave=〜 colon=∹ circle=⊝ wave.double=〰"},
      {"sym", "paren", "l=( l.double=⦅ r=) r.double=⦆ t=⏜ b=⏝"},
      {"sym", "ceil", "l=⌈ r=⌉"},
      {"sym", "floor", "l=⌊ r=⌋"},
      {"sym", "arrow",
       "r=→ r.long.bar=⟼ r.bar=↦ r.curve=⤷ r.turn=⮎ r.dashed=⇢ r.dotted=⤑ r.double=⇒ r.double.bar=⤇ "
       "r.double.long=⟹ r.double.long.bar=⟾ r.double.not=⇏ r.filled=➡ r.hook=↪ r.long=⟶ r.long.squiggly=⟿"},
      {"emoji", "face", "grin=😀 angry=😠 angry.red=😡 anguish=😧 astonish=😲 bandage=🤕 beam=😁 blank=😶 "
                        "clown=🤡 cold=🥶 concern=😦 cool=😎"},
      {"emoji", "heart", "=❤ arrow=💘 beat=💓 black=🖤 blue=💙 box=💟 broken=💔"},
      {"emoji", "clock", "one=🕐 one.thirty=🕜 two=🕑 two.thirty=🕝"},
  };
  for (const Row& row : rows) {
    const auto* e = find(row.table == "sym" ? sym_table() : emoji_table(), row.name);
    ASSERT_NE(e, nullptr) << row.name;
    std::istringstream in{std::string(row.variants)};
    std::string item;
    std::size_t i = 0;
    while (in >> item) {
      // Stops the test before indexing when a row names more variants than the entry has.
      ASSERT_LT(i, e->variants.size()) << row.name;
      // Splits at the first equals sign. "=❤" has it at 0, so the modifiers are empty and the item
      // describes the default variant; "angry.red=😡" gives "angry.red" and its character.
      std::size_t eq = item.find('=');
      EXPECT_EQ(e->variants[i].modifiers, item.substr(0, eq)) << row.name << " " << i;
      EXPECT_EQ(utf8(e->variants[i].ch), item.substr(eq + 1)) << row.name << " " << i;
      ++i;
    }
  }
  EXPECT_EQ(find(emoji_table(), "face")->variants.size(), 103u);
  EXPECT_EQ(find(emoji_table(), "a")->ch, U'\U0001F170');
  EXPECT_EQ(find(emoji_table(), "ABCD")->ch, U'\U0001F520');
  const auto* sect = find(sym_table(), "sect");
  EXPECT_EQ(sect->deprecation, "`sect` is deprecated, use `inter` instead");
  const auto* inter = find(sym_table(), "inter");
  // Equal lengths are required first, since the loop uses one index for both lists.
  ASSERT_EQ(sect->variants.size(), inter->variants.size());
  for (std::size_t i = 0; i < inter->variants.size(); ++i) {
    EXPECT_EQ(sect->variants[i].modifiers, inter->variants[i].modifiers);
    EXPECT_EQ(sect->variants[i].ch, inter->variants[i].ch);
  }
}

// The variant lists of `emoji` with their sizes, and those without a default variant.
constexpr std::string_view kEmojiLists =
    "airplane 4 alien 2 apple 2 arm 3 arrow 19 arrows 1 ast 2 baby 3 ballot 1 basketball 2 bathtub 2 "
    "battery 2 beach 2 bed 2 beer 2 beetle 2 bell 3 bicyclist 2 bike 2 boat 5 book 6 bowl 2 bridge 2 "
    "brightness 2 bubble 4 buffalo 1 bus 5 button 3 cabinet 1 cablecar 2 cake 4 calendar 3 camel 2 "
    "camera 5 car 8 card 2 castle 2 cat 11 chart 4 checkmark 2 chicken 6 church 2 cigarette 2 circle 10 "
    "city 4 clock 27 cloud 9 coat 2 cocktail 2 cookie 2 cow 2 crossmark 2 cup 1 dancing 3 dash 1 "
    "diamond 5 dino 2 disc 3 dog 4 dove 1 dragon 2 dress 3 drum 2 ear 2 eighteen 1 excl 4 face 103 "
    "faith 11 feeding 1 finger 7 fingers 3 fish 2 fist 4 flag 5 flags 1 flower 9 folder 2 football 2 "
    "frog 1 glass 4 glasses 2 globe 4 guard 1 hammer 3 hamster 1 hand 16 handholding 3 hands 7 hat 2 "
    "heart 20 helmet 2 horn 1 horse 4 hotel 2 hourglass 2 house 4 icecream 3 key 2 knife 2 lamp 1 leaf 6 "
    "leg 2 letter 1 litter 2 lock 4 magnify 2 mahjong 1 mail 2 mailbox 4 man 9 map 2 meat 2 medal 5 "
    "megaphone 2 microphone 2 money 6 monkey 5 moon 13 mountain 4 mouse 2 mouth 2 nails 1 nest 2 "
    "newspaper 2 notebook 2 notes 2 page 3 pages 1 pedestrian 2 pen 2 pepper 2 person 22 phone 8 pig 3 "
    "pin 2 plate 1 playback 15 playingcard 2 post 2 potato 2 prints 2 pumpkin 1 quest 2 rabbit 2 "
    "ribbon 2 rice 4 ruler 2 santa 2 scooter 2 shell 1 ship 3 shirt 2 shoe 12 shrimp 2 sign 2 "
    "silhouette 4 skewer 2 skull 2 snowman 2 sparkle 1 speaker 4 square 15 star 5 store 2 suit 4 sun 3 "
    "tap 2 taxi 2 thumb 2 ticket 2 tiger 2 tower 1 trafficlight 2 train 13 tray 3 tree 5 triangle 6 "
    "truck 2 umbrella 4 watch 2 whale 2 wheelchair 3 woman 5 zodiac 13 ";
// Without a default here means that no variant has an empty modifier text. Such a name still gives
// a character when used bare: `face` shows 😀 because "grin" is the earliest variant with a single
// modifier.
constexpr std::string_view kEmojiWithoutDefault =
    "apple arm arrow arrows ballot beach boat book bowl bridge brightness bubble buffalo cabinet card "
    "castle chart checkmark circle clock cocktail cup dancing dash diamond dino disc dove eighteen face "
    "faith feeding finger fingers fist flag flags flower frog glass globe guard hamster hand handholding "
    "hands hat helmet horn lamp leaf letter magnify mahjong mailbox map medal money moon nails nest "
    "pages pen plate playback playingcard post prints pumpkin santa shell shirt sign skewer sparkle "
    "square store suit thumb ticket tower trafficlight tray tree triangle umbrella zodiac ";

TEST(SymbolTables, EmojiListsAndDefaults) {
  std::map<std::string, std::size_t> lists;
  std::istringstream in{std::string(kEmojiLists)};
  std::string name;
  std::size_t count;
  while (in >> name >> count) lists[name] = count;
  std::set<std::string> without;
  std::istringstream in2{std::string(kEmojiWithoutDefault)};
  while (in2 >> name) without.insert(name);
  // Counts the table entries that have variants, for comparison with the number of names in
  // kEmojiLists at the end.
  std::size_t seen = 0;
  for (const auto& e : emoji_table()) {
    std::string n(e.name);
    if (e.variants.empty()) {
      // Uses `count` because `lists[n]` would insert the missing name and spoil the final size
      // comparison.
      EXPECT_EQ(lists.count(n), 0u) << n;
      continue;
    }
    ++seen;
    // A name missing from kEmojiLists reads as 0 here and fails, since this point is reached only
    // with at least one variant.
    EXPECT_EQ(e.variants.size(), lists[n]) << n;
    bool has_default = std::any_of(e.variants.begin(), e.variants.end(),
                                   [](const SymbolVariant& v) { return v.modifiers.empty(); });
    EXPECT_EQ(has_default, !without.count(n)) << n;
  }
  // Catches the opposite mismatch: a name in kEmojiLists that the table lacks, or has as a single
  // character, leaves `seen` smaller than the map.
  EXPECT_EQ(seen, lists.size());
}

// ---------------------------------------------------------------- against Unicode

std::map<char32_t, std::string> unicode_names() {
  // Maps code points to character names, read from semicolon-separated lines that start with the
  // hexadecimal code and the name. In "0041;LATIN CAPITAL LETTER A;Lu" the separators are at 4 and
  // 27, so the key is 0x41 and the name is the 22 characters between them. A file that cannot be
  // opened leaves the map empty, which the caller tests for.
  std::map<char32_t, std::string> names;
  std::ifstream in(SETMARK_UNICODE_DATA);
  std::string line;
  while (std::getline(in, line)) {
    std::size_t a = line.find(';'), b = line.find(';', a + 1);
    names[char32_t(std::stoul(line.substr(0, a), nullptr, 16))] = line.substr(a + 1, b - a - 1);
  }
  return names;
}

// A plain substring search without word boundaries. The arrow checks rely on this: "RIGHT" has to
// match "RIGHTWARDS ARROW" and "UP" has to match "UPWARDS ARROW".
bool contains_word(const std::string& name, std::string_view word) { return name.find(word) != std::string::npos; }

TEST(SymbolTables, CharactersAreTheOnesTheirNamesSay) {
  auto names = unicode_names();
  // Fatal, so that a missing data file gives one clear message instead of a failure for nearly
  // every symbol.
  if (names.empty()) GTEST_FAIL() << "no Unicode data at " << SETMARK_UNICODE_DATA << " (Debian package unicode-data)";
  // Newer than the Unicode 15.0 data: harp, shovel, fingerprint, beet, splatter.
  const char32_t newer[] = {U'\U0001FA89', U'\U0001FA8F', U'\U0001FAC6', U'\U0001FADC', U'\U0001FADF'};
  // Looks up with `count`, which leaves the map unchanged. The later checks use `names[...]`,
  // where an unknown character yields an empty name and so fails its comparison.
  auto check_assigned = [&](std::string_view name, char32_t c) {
    if (std::find(std::begin(newer), std::end(newer), c) != std::end(newer)) return;
    EXPECT_TRUE(names.count(c)) << name << " U+" << std::hex << std::uint32_t(c);
  };
  for (auto table : {sym_table(), emoji_table()})
    for (const auto& e : table) {
      if (e.variants.empty()) check_assigned(e.name, e.ch);
      for (const auto& v : e.variants) check_assigned(e.name, v.ch);
    }
  // Names that spell out the character's Unicode name.
  for (const auto& e : sym_table()) {
    std::string n(e.name);
    // Picks names made of one capital written twice: "AA" must be a DOUBLE-STRUCK CAPITAL A. A
    // substring is enough because some of these characters carry the prefix MATHEMATICAL and
    // others, such as ℂ, do not. The cast is needed because `isupper` is undefined for negative
    // char values.
    if (n.size() == 2 && n[0] == n[1] && std::isupper(static_cast<unsigned char>(n[0])))
      EXPECT_TRUE(contains_word(names[e.ch], "DOUBLE-STRUCK CAPITAL " + n.substr(0, 1))) << n;
  }
  for (std::string_view greek : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota",
                                 "kappa", "lambda", "mu", "nu", "xi", "omicron", "pi", "rho", "sigma", "tau",
                                 "upsilon", "phi", "chi", "psi", "omega"}) {
    // Unicode spells lambda "LAMDA".
    std::string upper(greek == "lambda" ? "lamda" : greek);
    for (auto& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    // Built from `greek` and not from `upper`, so the table is asked for "Lambda" while the
    // expected Unicode name ends in "LAMDA".
    std::string capital = std::string(1, char(std::toupper(static_cast<unsigned char>(greek[0])))) + std::string(greek.substr(1));
    // Goes through `symbol_char` because some letters, such as beta and sigma, are variant lists
    // and others are single characters.
    EXPECT_EQ(names[symbol_char(symbol_of(*find(sym_table(), greek)))], "GREEK SMALL LETTER " + upper) << greek;
    EXPECT_EQ(names[symbol_char(symbol_of(*find(sym_table(), capital)))], "GREEK CAPITAL LETTER " + upper) << capital;
  }
  // Arrow directions and doubled strokes; a U-turn arrow is named by its start.
  for (const auto& v : find(sym_table(), "arrow")->variants) {
    if (v.modifiers.ends_with(".turn")) continue;
    // Dots at both ends let `has` match whole modifiers. "r.long.bar" becomes ".r.long.bar.",
    // where ".r." is found but ".b." is not, although "bar" begins with a b.
    std::string mods = "." + std::string(v.modifiers) + ".";
    const std::string& name = names[v.ch];
    auto has = [&](std::string_view m) { return mods.find("." + std::string(m) + ".") != std::string::npos; };
    // An arrow with both opposite directions, such as `l.r` for ↔, is left out by this test and
    // the next; the vertical pair below works the same way.
    if (has("r") && !has("l")) EXPECT_TRUE(contains_word(name, "RIGHT")) << v.modifiers << " " << name;
    if (has("l") && !has("r")) EXPECT_TRUE(contains_word(name, "LEFT")) << v.modifiers << " " << name;
    if (has("t") && !has("b")) EXPECT_TRUE(contains_word(name, "UP")) << v.modifiers << " " << name;
    if (has("b") && !has("t")) EXPECT_TRUE(contains_word(name, "DOWN")) << v.modifiers << " " << name;
    if (has("double")) EXPECT_TRUE(contains_word(name, "DOUBLE")) << v.modifiers << " " << name;
  }
  // Clock faces: "one.thirty" is CLOCK FACE ONE-THIRTY, "one" CLOCK FACE ONE OCLOCK.
  for (const auto& v : find(emoji_table(), "clock")->variants) {
    std::string mods(v.modifiers);
    // These variants show other timepieces and have no hour in their name.
    if (mods == "alarm" || mods == "old" || mods == "timer") continue;
    // Without a dot `find` gives npos and `substr` keeps the whole text, so "one" and "one.thirty"
    // both give the hour "one".
    std::string hour = mods.substr(0, mods.find('.'));
    for (auto& c : hour) c = char(std::toupper(static_cast<unsigned char>(c)));
    std::string want = mods.find(".thirty") != std::string::npos ? "CLOCK FACE " + hour + "-THIRTY"
                                                                 : "CLOCK FACE " + hour + " OCLOCK";
    EXPECT_EQ(names[v.ch], want) << mods;
  }
}

// The compiled table is the one the lists give (the generator was run after the last edit).
TEST(SymbolTables, MatchTheirLists) {
  // Compares line counts alone, so it notices added or removed lines but not a changed character.
  // The list is read at run time, while the table was fixed when the program was built.
  std::ifstream in(SETMARK_SYMBOL_LIST_DIR "/sym.txt");
  ASSERT_TRUE(in) << "sym.txt";
  std::size_t variant_lines = 0, entries = 0;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Has to come before the test for two leading spaces, which these lines would also pass and be
    // counted as variants.
    if (line.rfind("  @", 0) == 0) continue;
    (line.rfind("  ", 0) == 0 ? variant_lines : entries) += 1;
  }
  EXPECT_EQ(entries, sym_table().size());
  // `sect` copies the 8 variants of `inter`, `nothing` the 6 of `emptyset`.
  EXPECT_EQ(variant_lines + 8 + 6, shape(sym_table()).variants);
}

// ---------------------------------------------------------------- modifiers

TEST(Symbols, ModifiersChooseTheVariant) {
  struct Case {
    std::string_view table, name;
    std::initializer_list<std::string_view> mods;
    std::string_view want;
  };
  // Modifiers act as a set: "l" then "double" equals "double" then "l", and repeating "l" changes
  // nothing. Two known modifiers still fail together when no variant has both, as with "l" and
  // "t". A symbol without variants, such as `alpha`, rejects any modifier.
  const Case cases[] = {
      {"sym", "arrow", {}, "→"},
      {"sym", "arrow", {"l"}, "←"},
      {"sym", "arrow", {"l", "double"}, "⇐"},
      {"sym", "arrow", {"double", "l"}, "⇐"},
      {"sym", "arrow", {"l", "r"}, "↔"},
      {"sym", "arrow", {"r", "l"}, "↔"},
      {"sym", "arrow", {"l", "l"}, "←"},
      {"sym", "arrow", {"q"}, "error: unknown symbol modifier"},
      {"sym", "arrow", {"l", "t"}, "error: unknown symbol modifier"},
      {"sym", "dot", {}, "⋅"},
      {"sym", "quote", {}, "\""},
      {"sym", "sect", {}, "∩"},
      {"sym", "sect", {"big"}, "⋂"},
      {"sym", "alpha", {"x"}, "error: unknown symbol modifier"},
      {"sym", "alef", {"l"}, "error: unknown symbol modifier"},
      {"emoji", "face", {}, "😀"},
      {"emoji", "face", {"cool"}, "😎"},
      {"emoji", "a", {"b"}, "error: unknown symbol modifier"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(apply(c.table == "sym" ? sym_table() : emoji_table(), c.name, c.mods), c.want)
        << c.name;
}

TEST(Symbols, BestVariantTieBreaks) {
  // With nothing applied, "c", "d" and "a" tie at one name each, and "c" wins as the earliest.
  // With "a" applied, "a.b", "a" and "a.c" qualify, and "a" wins because it adds no further name,
  // though "a.b" comes first. With "a" and "c", just "a.c" has both.
  const SymbolVariant list[] = {{"a.b", U'1'}, {"c", U'2'}, {"d", U'3'}, {"a", U'4'}, {"a.c", U'5'}};
  CowVec<CowString> none, a, ac;
  a.push_back(CowString("a"));
  ac.push_back(CowString("a"));
  ac.push_back(CowString("c"));
  // Fewest names first; equal scores keep the earlier variant.
  EXPECT_EQ(symbol_best_variant(list, none.as_span()), U'2');
  EXPECT_EQ(symbol_best_variant(list, a.as_span()), U'4');
  EXPECT_EQ(symbol_best_variant(list, ac.as_span()), U'5');
  CowVec<CowString> z;
  z.push_back(CowString("z"));
  // No variant contains "z", so there is no best variant, rather than a fallback to the closest
  // one.
  EXPECT_EQ(symbol_best_variant(list, z.as_span()), std::nullopt);
}

TEST(Symbols, ReprFollowsAppliedModifiers) {
  Symbol arrow = symbol_of(*find(sym_table(), "paren"));
  // `paren` has no variant with empty modifiers, so all six print as pairs, one to a line.
  EXPECT_EQ(repr_symbol(arrow),
            "symbol(\n  (\"l\", \"(\"),\n  (\"l.double\", \"⦅\"),\n  (\"r\", \")\"),\n  (\"r.double\", \"⦆\"),\n"
            "  (\"t\", \"⏜\"),\n  (\"b\", \"⏝\"),\n)");
  auto l = symbol_with_modifier(arrow, "l");
  ASSERT_TRUE(l);
  // Applying "l" keeps the variants that have it and drops that name from what is printed: "l"
  // becomes the bare default "(" and "l.double" becomes "double". The r, t and b variants
  // disappear.
  EXPECT_EQ(repr_symbol(*l), "symbol(\"(\", (\"double\", \"⦅\"))");
  EXPECT_EQ(repr_symbol(symbol_of(*find(sym_table(), "alpha"))), "symbol(\"α\")");
}

// ---------------------------------------------------------------- constructor

std::string construct(std::initializer_list<std::pair<std::string_view, char32_t>> variants) {
  // Gives each variant its own raw span, counting from 2, and the call span 100, so the number in
  // an error tells what was blamed: "at 3" is the second variant, "at 100" the call itself.
  std::vector<Spanned<SymbolVariantText>> list;
  std::uint64_t n = 2;
  for (auto [mods, ch] : variants) list.push_back({SymbolVariantText{Str(mods), ch}, Span::from_raw(n++)});
  auto r = symbol_construct(Span::from_raw(100), list);
  if (!r) {
    // Reads the first diagnostic; `symbol_construct` reports one error at the first failing
    // variant, so later faults in the list do not appear.
    const SourceDiagnostic& d = r.error()[0];
    std::string out = "at " + std::to_string(d.span.raw()) + ": " + d.message.str();
    for (const auto& h : d.hints) out += " (hint: " + h.str() + ")";
    return out;
  }
  // A success shows both the printed form and the default character, so one string covers the
  // stored list and the choice made from it.
  return repr_symbol(*r) + " " + utf8(symbol_char(*r));
}

TEST(Symbols, ConstructorChecks) {
  struct Case {
    std::initializer_list<std::pair<std::string_view, char32_t>> variants;
    std::string_view want;
  };
  // An empty list has no variant to blame, so its error sits at the call. "x.y" and "y.x" clash
  // because modifiers are compared without regard to order, and the later one, at 4, is reported.
  // Splitting "a..b" or ".a" at the dots leaves an empty modifier, which is invalid, as is one
  // that begins with a digit.
  const Case cases[] = {
      {{}, "at 100: expected at least one variant"},
      {{{"", U'a'}}, "symbol(\"a\") a"},
      {{{"", U'a'}, {"", U'b'}}, "at 3: duplicate default variant"},
      {{{"", U'a'}, {"x.y", U'b'}, {"y.x", U'c'}},
       "at 4: duplicate variant: \"y.x\" (hint: variants with the same modifiers are identical, regardless of their order)"},
      {{{"x", U'a'}, {"x", U'b'}}, "at 3: duplicate variant: \"x\""},
      {{{"x.x", U'a'}},
       "at 2: duplicate modifier within variant: \"x\" (hint: modifiers are not ordered, so each one may appear only once)"},
      {{{"a..b", U'a'}}, "at 2: invalid symbol modifier: \"\""},
      {{{".a", U'a'}}, "at 2: invalid symbol modifier: \"\""},
      {{{"1a", U'a'}}, "at 2: invalid symbol modifier: \"1a\""},
      {{{"", U'\U0001F582'}, {"stamped", U'\U0001F583'}}, "symbol(\"🖂\", (\"stamped\", \"🖃\")) 🖂"},
  };
  for (const Case& c : cases) EXPECT_EQ(construct(c.variants), c.want);
}

TEST(Symbols, ConstructedSymbolTakesModifiers) {
  std::vector<Spanned<SymbolVariantText>> list;
  list.push_back({SymbolVariantText{Str(""), U'\U0001F582'}, Span::detached()});
  list.push_back({SymbolVariantText{Str("stamped"), U'\U0001F583'}, Span::detached()});
  auto s = symbol_construct(Span::detached(), list);
  ASSERT_TRUE(s);
  list.clear();  // the symbol owns its variants
  auto stamped = symbol_with_modifier(*s, "stamped");
  ASSERT_TRUE(stamped);
  // "stamped" has been used up, so the remaining variant prints as a plain default.
  EXPECT_EQ(repr_symbol(*stamped), "symbol(\"🖃\")");
  // `symbol_with_modifier` returns a new symbol and leaves the one it was given as it was, so `*s`
  // still shows its default.
  EXPECT_EQ(symbol_char(*s), U'\U0001F582');
  EXPECT_FALSE(symbol_with_modifier(*s, "inked"));
}

TEST(Symbols, CallableCharacters) {
  // The function records are the math library's; until it is built they are stand-ins.
  for (char32_t c : {U'\u2192', U'\u0307', U'\u22C5', U'\u2308', U'\u230A', U'^'}) {
    auto f = symbol_to_function(c);
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(f) << std::uint32_t(c);
    EXPECT_TRUE(function_name(*f).has_value());
  }
  EXPECT_EQ(*function_name(*symbol_to_function(U'\u2192')), "arrow");
  EXPECT_EQ(*function_name(*symbol_to_function(U'\u22C5')), "dot");
  EXPECT_EQ(*function_name(*symbol_to_function(U'\u230A')), "floor");
  // An ordinary letter such as α has no function; this is why the call `sym.alpha(1)` further down
  // fails.
  EXPECT_FALSE(symbol_to_function(U'\u03B1'));
}

TEST(Symbols, VariantCast) {
  auto show = [](const ScriptValue& v) -> std::string {
    auto r = cast_symbol_variant(v);
    if (!r) return "error: " + r.error().message.str();
    return "(" + r->modifiers.str() + ", " + utf8(r->ch) + ")";
  };
  Array pair, three;
  pair.push_back(ScriptValue("l"));
  pair.push_back(ScriptValue("x"));
  // `three` starts as a copy. The later check that `pair` still casts to (l, x) also shows that
  // the entry appended to `three` does not reach it.
  three = pair;
  three.push_back(ScriptValue("y"));
  // A bare string is a variant without modifiers; a pair gives the modifiers first and the
  // character second.
  EXPECT_EQ(show(ScriptValue("a")), "(, a)");
  EXPECT_EQ(show(ScriptValue(pair)), "(l, x)");
  EXPECT_EQ(show(ScriptValue(three)), "error: variant array must contain exactly two entries");
  EXPECT_EQ(show(ScriptValue("ab")), "error: expected exactly one character");
  EXPECT_EQ(show(ScriptValue(std::int64_t(1))), "error: expected string or array, found integer");
}

// ---------------------------------------------------------------- in the language

TEST(SymbolModules, FieldAccessAndConstructor) {
  struct Case {
    std::string_view code, want;
  };
  // The expected text is the printed form of the result, so a string value appears in quotes. With
  // `repr(...)` the value is itself a string containing quotes, which are therefore escaped once
  // more. Errors appear as "error: " and the message.
  const Case cases[] = {
      {"repr(sym.dash.em.three)", "\"symbol(\\\"⸻\\\")\""},
      {"repr(sym.ceil)", "\"symbol((\\\"l\\\", \\\"⌈\\\"), (\\\"r\\\", \\\"⌉\\\"))\""},
      {"str(sym.arrow.l.double)", "\"⇐\""},
      {"sym.arrow.q", "error: unknown symbol modifier"},
      {"str(emoji.face)", "\"😀\""},
      {"str(emoji.face.cool)", "\"😎\""},
      {"str(sym.dot)", "\"⋅\""},
      {"sym.alpha.x", "error: unknown symbol modifier"},
      {"str(symbol(\"a\", (\"x\", \"b\")).x)", "\"b\""},
      {"repr(symbol(\"a\", (\"x\", \"b\")))", "\"symbol(\\\"a\\\", (\\\"x\\\", \\\"b\\\"))\""},
      {"symbol()", "error: expected at least one variant"},
      {"symbol(1)", "error: expected string or array, found integer"},
      {"sym.alpha(1)", "error: symbol α is not callable"},
      // The symbol element holds exactly one character.
      {"[#sym.alpha].func()(\"ab\")", "error: expected exactly one character"},
      {"[#sym.alpha].func()(\"\")", "error: expected exactly one character"},
      {"repr([#sym.alpha].func()(\"b\"))", "\"[b]\""},
      {"[#sym.alpha].func()(sym.beta).text", "\"β\""},
  };
  for (const Case& c : cases) EXPECT_EQ(test::eval_code(c.code), c.want) << c.code;
}

TEST(SymbolModules, DeprecatedSectWarns) {
  auto run = test::run_markup("#let x = sym.sect\n#str(x)");
  EXPECT_EQ(run.result, "sequence([], [∩])") << run.result;
  // Reading `sym.sect` gives the one warning; using the variable `x` afterwards adds no second
  // one.
  ASSERT_EQ(run.warnings.size(), 1u);
  EXPECT_NE(run.warnings[0].find("`sect` is deprecated, use `inter` instead"), std::string::npos) << run.warnings[0];
}

TEST(SymbolModules, LibraryScopes) {
  StandardLibrary lib = standard_library_new();
  std::vector<std::string> order;
  // Collects just these two names in slot order, so other definitions may stand before, between or
  // after them without affecting the check.
  for (const auto& slot : lib.global_scope().slots())
    if (slot.name.view() == "emoji" || slot.name.view() == "sym") order.push_back(slot.name.str());
  EXPECT_EQ(order, (std::vector<std::string>{"emoji", "sym"}));
  const ScopeEntry* sym = lib.global_scope().get("sym");
  ASSERT_NE(sym, nullptr);
  EXPECT_EQ(sym->category, ScopeCategory::Symbols);
  const Scope& scope = module_scope(sym->value.as<Module>());
  // The module must hold every name of the table, one slot each. Slots keep the table's order, so
  // the first is "AA".
  ASSERT_EQ(scope.size(), 254u);
  EXPECT_EQ(scope.slots().front().name.view(), "AA");
  EXPECT_EQ(scope.get("sect")->deprecation, std::optional<std::string_view>("`sect` is deprecated, use `inter` instead"));
  // The math scope names every symbol bare.
  const ScopeEntry* alpha = lib.math_scope().get("alpha");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(symbol_char(alpha->value.as<Symbol>()), U'α');
  // The copy in the math scope is filed under Math, while the `sym` module itself is under
  // Symbols.
  EXPECT_EQ(alpha->category, ScopeCategory::Math);
}

}  // namespace
}  // namespace setmark
