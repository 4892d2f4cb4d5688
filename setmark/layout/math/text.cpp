// Math text: symbols as math alphanumerics of the math font, numbers glyph by glyph,
// other text as one-line paragraphs.
#include <hb-ot.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

#include "layout/inline/inline.hpp"
#include "layout/math/parts.hpp"
#include "library/foundations/element_table.hpp"
#include "library/layout/element_getters.hpp"
#include "library/model/par_settings.hpp"
#include "library/text/text_style.hpp"

namespace setmark {

namespace {

// Small Greek is included but capital Greek is not, so α slants by default while Γ stays upright
// unless an italic style is set.
bool auto_italic_char(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= 0x3B1 && c <= 0x3C9) || c == 0x127 ||
         c == 0x131 || c == 0x237 || c == 0x3D1 || c == 0x3D5 || c == 0x3D6 || c == 0x3F0 || c == 0x3F1 ||
         c == 0x3F5 || c == 0x2202;
}

// Holds the styled letters that sit outside the consecutive alphabets. An empty result lets
// math_styled_char go on to own_slot and then to the range arithmetic, so an entry here overrides
// both.
std::optional<char32_t> letterlike(char32_t c, MathVariant v, bool bold, bool italic) {
  using V = MathVariant;
  // The two strings run in parallel and must have equal length, because the position found in the
  // first indexes the second. For script H the index in "BEFHILMR" is 3, which gives U+210B.
  auto pick = [&](std::u32string_view from, std::u32string_view to) -> std::optional<char32_t> {
    auto i = from.find(c);
    if (i == std::u32string_view::npos) return std::nullopt;
    return to[i];
  };
  // Bold script is left out because its alphabet has no holes; it falls through to the range
  // table.
  if (v == V::Cal && !bold) {
    if (auto r = pick(U"BEFHILMR", U"\u212C\u2130\u2131\u210B\u2110\u2112\u2133\u211B")) return r;
    if (auto r = pick(U"ego", U"\u212F\u210A\u2134")) return r;
  }
  if (v == V::Frak && !bold)
    if (auto r = pick(U"CHIRZ", U"\u212D\u210C\u2111\u211C\u2128")) return r;
  if (v == V::Bb)
    if (auto r = pick(U"CHNPQRZ", U"\u2102\u210D\u2115\u2119\u211A\u211D\u2124")) return r;
  if (v == V::Bb && italic)
    if (auto r = pick(U"Ddeij", U"\u2145\u2146\u2147\u2148\u2149")) return r;
  // The italic range would put h at 0x1D44E + 7 = 0x1D455, a code point Unicode leaves unassigned,
  // so the Planck constant sign stands in.
  if (v == V::Serif && italic && !bold && c == U'h') return U'\u210E';
  // Bold is not tested, so these three characters take the same italic form in bold italic.
  if (v == V::Serif && italic) {
    if (c == 0x127) return U'\u210F';
    if (c == 0x131) return U'\U0001D6A4';
    if (c == 0x237) return U'\U0001D6A5';
  }
  if (v == V::Serif && bold) {
    if (c == 0x3DC) return U'\U0001D7CA';
    if (c == 0x3DD) return U'\U0001D7CB';
  }
  // The double-struck sum has to be found here, since own_slot returns U+2211 unchanged.
  if (v == V::Bb)
    if (auto r = pick(U"\u0393\u03A0\u03B3\u03C0\u2211", U"\u213E\u213F\u213D\u213C\u2140")) return r;
  return std::nullopt;
}

// Symbols with slots of their own: bold, italic, bold italic, sans, sans italic.
std::optional<char32_t> own_slot(char32_t c, MathVariant v, bool bold, bool italic) {
  // Entry i of this list belongs to row i of kSlots, so a new symbol needs its place in both.
  // Without bold, ∂ is auto italic in serif and takes row 7, column 1, U+1D715.
  static constexpr char32_t kChars[] = {0x3D1, 0x3D5, 0x3D6, 0x3F0, 0x3F1, 0x3F4, 0x3F5, 0x2202, 0x2207};
  static constexpr char32_t kSlots[][5] = {
      {0x1D6DD, 0x1D717, 0x1D751, 0x1D78B, 0x1D7C5}, {0x1D6DF, 0x1D719, 0x1D753, 0x1D78D, 0x1D7C7},
      {0x1D6E1, 0x1D71B, 0x1D755, 0x1D78F, 0x1D7C9}, {0x1D6DE, 0x1D718, 0x1D752, 0x1D78C, 0x1D7C6},
      {0x1D6E0, 0x1D71A, 0x1D754, 0x1D78E, 0x1D7C8}, {0x1D6B9, 0x1D6F3, 0x1D72D, 0x1D767, 0x1D7A1},
      {0x1D6DC, 0x1D716, 0x1D750, 0x1D78A, 0x1D7C4}, {0x1D6DB, 0x1D715, 0x1D74F, 0x1D789, 0x1D7C3},
      {0x1D6C1, 0x1D6FB, 0x1D735, 0x1D76F, 0x1D7A9}};
  if (c == 0x2211) return c;
  for (std::size_t i = 0; i < std::size(kChars); ++i) {
    if (kChars[i] != c) continue;
    if (v == MathVariant::Serif) {
      if (bold && italic) return kSlots[i][2];
      if (bold) return kSlots[i][0];
      if (italic) return kSlots[i][1];
      return c;
    }
    // Bold has no effect on these symbols in sans; only the slant picks the column.
    if (v == MathVariant::Sans) return kSlots[i][italic ? 4 : 3];
    return c;
  }
  return std::nullopt;
}

// The start of a range for a variant; 0 keeps the character.
char32_t range_start(int range, MathVariant v, bool bold, bool italic) {
  // Columns: serif, bold, italic, bold italic, sans, sans bold, sans italic, sans bold
  // italic, cal, cal bold, frak, frak bold, mono, bb.
  static constexpr char32_t kTable[5][14] = {
      {0, 0x1D400, 0x1D434, 0x1D468, 0x1D5A0, 0x1D5D4, 0x1D608, 0x1D63C, 0x1D49C, 0x1D4D0, 0x1D504, 0x1D56C, 0x1D670,
       0x1D538},
      {0, 0x1D41A, 0x1D44E, 0x1D482, 0x1D5BA, 0x1D5EE, 0x1D622, 0x1D656, 0x1D4B6, 0x1D4EA, 0x1D51E, 0x1D586, 0x1D68A,
       0x1D552},
      {0, 0x1D6A8, 0x1D6E2, 0x1D71C, 0x1D756, 0x1D756, 0x1D790, 0x1D790, 0, 0, 0, 0, 0, 0},
      {0, 0x1D6C2, 0x1D6FC, 0x1D736, 0x1D770, 0x1D770, 0x1D7AA, 0x1D7AA, 0, 0, 0, 0, 0, 0},
      {0, 0x1D7CE, 0, 0x1D7CE, 0x1D7E2, 0x1D7EC, 0x1D7E2, 0x1D7EC, 0, 0, 0, 0, 0x1D7F6, 0x1D7D8},
  };
  // Bold adds 1 and italic adds 2 in the serif and sans groups, so sans bold italic is 4 + 1 + 2 =
  // 7. Script and fraktur ignore italic, and mono and double-struck ignore both flags.
  int col = 0;
  switch (v) {
    case MathVariant::Serif: col = (bold ? 1 : 0) + (italic ? 2 : 0); break;
    case MathVariant::Sans: col = 4 + (bold ? 1 : 0) + (italic ? 2 : 0); break;
    case MathVariant::Cal: col = bold ? 9 : 8; break;
    case MathVariant::Frak: col = bold ? 11 : 10; break;
    case MathVariant::Mono: col = 12; break;
    case MathVariant::Bb: col = 13; break;
  }
  // Rows follow the range numbers set in math_styled_char: Latin capitals, Latin small letters,
  // Greek capitals, Greek small letters, digits. The range must be 0 to 4, as nothing checks it
  // here.
  return kTable[range][col];
}

// Only ASCII digits and dots pass, so "1.5" is a number and "-1" is not. Empty text also passes
// and ends up as a run without glyphs.
bool is_number_text(std::string_view s) {
  for (char c : s)
    if (!(c >= '0' && c <= '9') && c != '.') return false;
  return true;
}

// Goes through UTF-16, so the step is one or two units and a character above U+FFFF still becomes
// a single element. Bytes that are not valid UTF-8 come out as U+FFFD.
std::u32string decode(std::string_view s) {
  std::u32string out;
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
  for (int32_t i = 0; i < u.length();) {
    const UChar32 c = u.char32At(i);
    out.push_back(char32_t(c));
    i += U16_LENGTH(c);
  }
  return out;
}

std::string encode(std::u32string_view s) {
  icu::UnicodeString u;
  for (char32_t c : s) u.append(UChar32(c));
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Counts what a reader sees as characters: a letter followed by a combining accent is one. If ICU
// cannot create the iterator, the byte count is returned, which is larger for text outside ASCII.
std::size_t grapheme_count(std::string_view s) {
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), err));
  if (U_FAILURE(err)) return s.size();
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), int32_t(s.size())));
  it->setText(u);
  std::size_t n = 0;
  // The iterator starts at the beginning of the text, so each boundary before DONE ends exactly
  // one cluster, and empty text gives 0.
  for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next()) ++n;
  return n;
}

bool is_newline(char32_t c) {
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Sizes other than the two script sizes leave the glyph as it is.
void size_form(GlyphPart& g, const MathLayoutState& st, MathSize size) {
  if (size == MathSize::ScriptScript) glyph_part_script_script_form(g, st);
  else if (size == MathSize::Script) glyph_part_script_form(g, st);
}

}  // namespace

// Builds the same kind of element that layout_math_symbol reads, with the character stored as
// UTF-8 in its text field.
Content symbol_content(char32_t c) {
  return layout_element_kind("none", "symbol").make({{"text", ScriptValue(Str(encode(std::u32string(1, c))))}});
}

// Tries the sources from most to least specific: fixed bracket replacements, letterlike, own_slot,
// Hebrew letters, then the ranges. The first match wins, so the order matters.
char32_t math_styled_char(const StyleCascade& styles, char32_t c, bool auto_italic) {
  const MathVariant v = equation_variant_style(styles);
  const bool bold = equation_bold_style(styles);
  const std::optional<bool> it = equation_italic_style(styles);
  // An explicit italic setting, on or off, beats the automatic choice. Automatic italics need the
  // caller's consent and apply only to serif and sans.
  const bool italic =
      it ? *it : auto_italic && (v == MathVariant::Serif || v == MathVariant::Sans) && auto_italic_char(c);
  if (c == 0x2329) return 0x27E8;
  if (c == 0x232A) return 0x27E9;
  if (c == 0x300A) return 0x27EA;
  if (c == 0x300B) return 0x27EB;
  if (auto r = letterlike(c, v, bold, italic)) return *r;
  if (auto r = own_slot(c, v, bold, italic)) return *r;
  // The first four Hebrew letters become the math symbols in the same order, whatever the style:
  // U+05D1 gives U+2136.
  if (c >= 0x5D0 && c <= 0x5D3) return 0x2135 + (c - 0x5D0);
  int range = -1;
  char32_t first = 0;
  if (c >= U'A' && c <= U'Z') range = 0, first = U'A';
  else if (c >= U'a' && c <= U'z') range = 1, first = U'a';
  else if (c >= 0x391 && c <= 0x3A9) range = 2, first = 0x391;
  else if (c >= 0x3B1 && c <= 0x3C9) range = 3, first = 0x3B1;
  else if (c >= U'0' && c <= U'9') range = 4, first = U'0';
  // Operators, punctuation and other scripts have no styled alphabet and pass through unchanged.
  if (range < 0) return c;
  const char32_t start = range_start(range, v, bold, italic);
  // Each alphabet keeps the order of the plain letters, so the offset carries over: bold C is
  // 0x1D400 + 2 = 0x1D402. A start of 0 means no such alphabet, as for Greek in script style.
  return start ? start + (c - first) : c;
}

// Used for text elements and also as the fallback for symbols the math font lacks. Numbers are set
// from math glyphs; everything else goes through paragraph layout.
Result<FramePart> layout_math_text_inline(std::string_view text, Span span, MathLayoutState& st,
                                          const StyleCascade& styles) {
  if (is_number_text(text)) {
    std::vector<MathPart> glyphs;
    const std::u32string chars = decode(text);
    for (char32_t c : chars) {
      const char32_t styled = math_styled_char(styles, c, false);
      GlyphPart g = glyph_part_new(st, styles, styled, glyph_of_char(st, styled), span);
      // The smaller script forms are taken only when the number is one character long; in "12"
      // both glyphs keep their default form.
      if (chars.size() == 1) size_form(g, st, equation_size_style(styles));
      glyphs.push_back(std::move(g));
    }
    FramePart p = frame_part_new(styles, math_run_frame(math_run_new(std::move(glyphs)), styles));
    p.text_like = true;
    return p;
  }
  static const TableElementKind& text_k = layout_element_kind("global", "text");
  static const std::uint8_t top = *text_k.field("top-edge"), bottom = *text_k.field("bottom-edge");
  Styles edges;
  // Both edges are overridden for this piece of text only, on top of the caller's styles.
  edges = styles_push_property(std::move(edges), make_property(*text_k.record, top, ScriptValue(Str("bounds"))));
  edges = styles_push_property(std::move(edges), make_property(*text_k.record, bottom, ScriptValue(Str("bounds"))));
  // The list moves into st first because the cascade is extended from the element stored there;
  // edges must not be read after this.
  st.lists.push_back(std::move(edges));
  st.chains.push_back(style_cascade_extend(styles, st.lists.back()));
  const StyleCascade& chain = st.chains.back();
  std::u32string styled;
  // Automatic italics are off, so words stay upright unless an italic style is set.
  for (char32_t c : decode(text)) styled.push_back(math_styled_char(chain, c, false));
  const std::string out = encode(styled);
  // Text of two or more visible characters, such as "sin", is marked as spaced; a single one is
  // not.
  const bool spaced = grapheme_count(out) >= 2;
  Content elem = text_k.make({{"text", ScriptValue(Str(out))}});
  elem.span = span;
  Hasher128 h;
  h.write_u64(span.raw());
  Locator loc = st.locator->next_key(h.finish());
  ParagraphOptions options;
  options.justify = par_justify(chain);
  const LineBreaks lb = par_linebreaks(chain);
  options.linebreaks = lb ? std::uint8_t(*lb) : 2;
  options.first_line_indent = par_first_line_indent(chain);
  options.hanging_indent = par_hanging_indent(chain, &text_size_as_length);
  RealizedPair child{&elem, chain};
  // Both extents are infinite, so no width forces a wrap, and taking just the first frame below is
  // enough.
  auto laid = layout_inline(*st.engine, std::span<const RealizedPair>(&child, 1), loc, chain, S(INFINITY),
                            S(INFINITY), false, ParagraphPlacement::Absent, options);
  if (!laid) return std::unexpected(laid.error());
  // Text that yields no line still gives a part, with an empty frame of zero size.
  Frame frame = laid->frames.empty() ? soft_frame(0, 0) : std::move(laid->frames.front());
  FramePart p = frame_part_new(styles, std::move(frame));
  p.text_like = true;
  p.spaced = spaced;
  p.cls = MathClass::Alphabetic;
  return p;
}

// Adds at most one part to st.parts. Only the first character of the text counts, and a missing,
// non-string or empty text adds nothing.
Result<void> layout_math_symbol(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  const ScriptValue* t = math_own(element, "none", "symbol", "text");
  const std::u32string chars = t && t->is<Str>() ? decode(t->as<Str>().view()) : std::u32string();
  if (chars.empty()) return {};
  char32_t c = chars.front();
  // With st.dtls set, a dotless i or j is swapped for its dotted letter, styled like any other
  // letter, and turned dotless again through the glyph form below.
  const bool dotless = (c == 0x131 || c == 0x237) && st.dtls;
  if (dotless) c = c == 0x131 ? U'i' : U'j';
  const char32_t styled = math_styled_char(styles, c, true);
  // Glyph 0 is the missing glyph, so the symbol is laid out as text instead.
  const std::uint16_t id = glyph_of_char(st, styled);
  if (!id) {
    // The character is styled already, and styling it again changes nothing: an italic x is now
    // U+1D465, which lies outside every range.
    auto p = layout_math_text_inline(encode(std::u32string(1, styled)), element.span, st, styles);
    if (!p) return std::unexpected(p.error());
    st.parts.push_back(std::move(*p));
    return {};
  }
  GlyphPart g = glyph_part_new(st, styles, styled, id, element.span);
  if (dotless) glyph_part_dotless_form(g, st);
  size_form(g, st, equation_size_style(styles));
  if (g.cls == MathClass::Large) {
    // Measured after the script form is chosen and before g is moved away.
    const double height = g.ascent + g.descent;
    VariantPart v;
    if (equation_size_style(styles) == MathSize::Display) {
      const double min = math_constant(st, HB_OT_MATH_CONSTANT_DISPLAY_OPERATOR_MIN_HEIGHT, styles);
      // In display size an operator grows to at least √2 times its height, or more if the font
      // asks for it. With height 10 and a font minimum of 13, the target is 14.14.
      v = stretch_math_glyph(st, std::move(g), std::max(min, 1.4142135623730951 * height), 0, true);
    } else {
      // Outside display size the glyph keeps its height but is still wrapped as a variant, so both
      // cases share the axis alignment below.
      v = glyph_part_to_variant(std::move(g));
    }
    variant_part_align_on_axis(v, st, 1);
    st.parts.push_back(std::move(v));
    return {};
  }
  st.parts.push_back(std::move(g));
  return {};
}

Result<void> layout_math_text(const Content& element, MathLayoutState& st, const StyleCascade& styles) {
  const ScriptValue* t = math_own(element, "global", "text", "text");
  const std::string text = t && t->is<Str>() ? std::string(t->as<Str>().view()) : std::string();
  const std::u32string chars = decode(text);
  bool multi = false;
  for (char32_t c : chars) multi = multi || is_newline(c);
  // Text without a newline goes straight into the caller's parts and can take the number path,
  // with no frame around it.
  if (!multi) {
    auto p = layout_math_text_inline(text, element.span, st, styles);
    if (!p) return std::unexpected(p.error());
    st.parts.push_back(std::move(*p));
    return {};
  }
  std::vector<MathPart> parts;
  std::u32string line;
  // Turns the collected characters into one part and clears the buffer. An empty line adds no
  // part, and an error returns before st.parts is touched.
  auto flush = [&]() -> Result<void> {
    if (line.empty()) return {};
    auto p = layout_math_text_inline(encode(line), element.span, st, styles);
    if (!p) return std::unexpected(p.error());
    parts.push_back(std::move(*p));
    line.clear();
    return {};
  };
  for (char32_t c : chars) {
    if (is_newline(c)) {
      if (auto r = flush(); !r) return r;
      // The break is added even after an empty line, so "a", two newlines and "b" give a, break,
      // break, b.
      parts.emplace_back(std::in_place_type<LinebreakPart>);
    } else {
      line.push_back(c);
    }
  }
  // The last line has no newline after it and must be flushed here.
  if (auto r = flush(); !r) return r;
  Frame f = math_run_frame(math_run_new(std::move(parts)), styles);
  // Centres the block on the math axis. With height 20 and axis height 2.5 the baseline lies at
  // 12.5, so the axis above it falls at 10, the middle.
  f.baseline = S(fh(f) / 2 + math_constant(st, HB_OT_MATH_CONSTANT_AXIS_HEIGHT, styles));
  st.parts.push_back(frame_part_new(styles, std::move(f)));
  return {};
}

}  // namespace setmark
