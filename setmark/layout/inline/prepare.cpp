/*
 * Turns a paragraph's text and segments into ordered items that cover the text byte for byte.
 * Embedding levels are worked out for the whole text first, because each text segment is then cut
 * where the level or script changes and each piece is shaped on its own; other segments are moved
 * over as they are. Once the items stand in order, text without glyphs is reported and a table
 * from byte to item is built. The gaps between CJ glyphs and neighbouring letters or digits come
 * last, since they look across item borders and need shaped runs on both sides.
 */
#include "layout/inline/prepare.hpp"

#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <cmath>

#include "layout/inline/collect.hpp"
#include "layout/inline/finite.hpp"
#include "layout/inline/text_settings.hpp"
#include "library/foundations/data_source.hpp"
#include "library/text/hb_font.hpp"
#include "library/text/text_style.hpp"
#include "utils/fatal.hpp"
#include "utils/timing.hpp"

namespace setmark {

namespace {

// Whether any character can raise a level above an even base: right-to-left letters,
// Arabic numbers and the right-to-left controls.
bool may_raise_levels(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    const UCharDirection d = u_charDirection(UChar32(utf8_at(text, i, &len)));
    if (d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC || d == U_ARABIC_NUMBER ||
        d == U_RIGHT_TO_LEFT_EMBEDDING || d == U_RIGHT_TO_LEFT_OVERRIDE || d == U_RIGHT_TO_LEFT_ISOLATE)
      return true;
    i += len;
  }
  return false;
}

}  // namespace

// ICU works on UTF-16, so the text is converted and the levels are mapped back, with every byte of
// a character getting the same one. In "abc אבג" with base 0, bytes 0 to 3 get level 0 and bytes 4
// to 9 get level 1. If ICU reports an error, all bytes keep the base level.
std::vector<std::uint8_t> bidi_levels(std::string_view text, std::uint8_t base) {
  std::vector<std::uint8_t> levels(text.size(), base);
  // The shortcut holds for base 0 only: in a right-to-left paragraph even plain Latin letters rise
  // to level 2, so ICU has to run.
  if (text.empty() || (base == 0 && !may_raise_levels(text))) return levels;
  std::u16string utf16;
  std::vector<std::size_t> byte_of;  // per UTF-16 unit, the first byte of its character
  utf16.reserve(text.size());
  byte_of.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 0;
    char32_t c = utf8_at(text, i, &len);
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600 after the subtraction, which gives the pair 0xD83D, 0xDE00. Both
      // units record the same byte offset, so `byte_of` stays as long as `utf16`.
      utf16.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
      utf16.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
      byte_of.push_back(i);
      byte_of.push_back(i);
    } else {
      utf16.push_back(char16_t(c));
      byte_of.push_back(i);
    }
    i += len;
  }
  UErrorCode err = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_openSized(std::int32_t(utf16.size()), 0, &err);
  // ICU keeps a pointer to the characters instead of copying them, so `utf16` must stay alive and
  // unchanged until the levels are read.
  ubidi_setPara(bidi, utf16.data(), std::int32_t(utf16.size()), UBiDiLevel(base), nullptr, &err);
  if (U_FAILURE(err)) {
    ubidi_close(bidi);
    return levels;
  }
  const UBiDiLevel* lv = ubidi_getLevels(bidi, &err);
  if (U_SUCCESS(err) && lv) {
    for (std::size_t u = 0; u < utf16.size(); ++u) {
      const std::size_t b = byte_of[u];
      std::size_t len = 0;
      utf8_at(text, b, &len);
      for (std::size_t k = 0; k < len; ++k) levels[b + k] = std::uint8_t(lv[u]);
    }
  }
  ubidi_close(bidi);
  return levels;
}

namespace {

// These values fit beside any script, so they never force a cut.
bool generic_script(std::int16_t s) { return s == USCRIPT_COMMON || s == USCRIPT_INHERITED || s == USCRIPT_UNKNOWN; }

// Cuts [a, b) into runs of one level and one script, and appends them in text order without gaps.
// At least one item is appended, even for an empty range. When the styles set a script, every
// character counts as unknown and only level changes cut.
void split_and_shape_range(std::vector<PreparedItem>& items, EngineContext& engine, std::string_view text,
                           const std::vector<std::uint8_t>& levels, std::size_t a, std::size_t b,
                           const StyleCascade& styles) {
  const bool explicit_script = text_script(styles).has_value();
  const Lang lang = text_lang(styles);
  const std::optional<Region> region = text_region(styles);
  const std::shared_ptr<const ShapingStyle> style = shaping_style(styles);
  auto shape_piece = [&](std::size_t s, std::size_t e, std::uint8_t level) {
    ShapedRun run = shape_text(engine, s, text.substr(s, e - s), styles, std::uint8_t(level % 2), lang, region, style);
    items.push_back(PreparedItem{s, e, std::move(run)});
  };
  // An empty range is an empty left-to-right run.
  std::uint8_t prev_level = 0;
  std::int16_t prev_script = USCRIPT_UNKNOWN;
  std::size_t cursor = a;
  for (std::size_t i = a; i < b;) {
    std::size_t len = 0;
    char32_t c = utf8_at(text, i, &len);
    const std::uint8_t level = levels[i];
    const std::int16_t script = explicit_script ? std::int16_t(USCRIPT_UNKNOWN) : char_script(c);
    const bool compatible = generic_script(prev_script) || generic_script(script) || prev_script == script;
    // Levels are compared in full, so neighbours at 0 and 2 are cut apart though both run left to
    // right. When the first character already differs from the starting level 0, `cursor` equals
    // `i` and no empty piece is shaped.
    if (level != prev_level || !compatible) {
      if (cursor < i) shape_piece(cursor, i, prev_level);
      cursor = i;
      prev_level = level;
      prev_script = script;
    } else if (generic_script(prev_script)) {
      // A run that began with digits, spaces or punctuation takes the first real script it meets.
      // In "1 α b" the run becomes Greek at α, the next space does not reset it, and the cut falls
      // at b, giving "1 α " and "b".
      prev_script = script;
    }
    i += len;
  }
  // The loop shapes a piece only when the next one begins, so the last is still open here.
  shape_piece(cursor, b, prev_level);
}

bool letter_or_number(const ShapedRunGlyph& g) {
  const std::int16_t s = g.script;
  if (s == USCRIPT_LATIN || s == USCRIPT_GREEK || s == USCRIPT_CYRILLIC) return true;
  const char32_t c = g.ch;
  return c == U'#' || c == U'$' || c == U'%' || c == U'&' || (c >= U'0' && c <= U'9');
}

// Adds a quarter em where a CJ glyph meets a letter or number. Only the CJ glyph changes, so each
// border gets its gap once, whichever side comes first. `prev_letter` carries over from run to
// run; tags are looked through, while other items that are not runs break the contact.
void cjk_latin_spacing(std::vector<PreparedItem>& items) {
  bool prev_letter = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    ParagraphItem& item = items[i].item;
    if (std::holds_alternative<TagItem>(item)) continue;
    auto* run = std::get_if<ShapedRun>(&item);
    if (!run) {
      prev_letter = false;
      continue;
    }
    if (run->glyphs.empty()) continue;
    // Only runs with a CJ glyph change; the others keep their shared glyphs.
    bool any_cj = false;
    for (const ShapedRunGlyph& g : run->glyphs.view()) any_cj = any_cj || is_cjk_script(g);
    if (!any_cj) {
      prev_letter = letter_or_number(run->glyphs.view().back());
      continue;
    }
    const ShapedRunGlyph* next_first = nullptr;
    for (std::size_t j = i + 1; j < items.size(); ++j) {
      if (std::holds_alternative<TagItem>(items[j].item)) continue;
      if (auto* nr = std::get_if<ShapedRun>(&items[j].item); nr && !nr->glyphs.empty()) next_first = &nr->glyphs.view().front();
      break;
    }
    const bool next_letter_after = next_first && letter_or_number(*next_first);
    std::vector<ShapedRunGlyph>& glyphs = run->glyphs.mut();
    const double step = finite_or_zero(0.25 * run->size.v);
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
      ShapedRunGlyph& g = glyphs[k];
      const bool next_letter = k + 1 < glyphs.size() ? letter_or_number(glyphs[k + 1]) : next_letter_after;
      if (is_cjk_script(g) && next_letter) {
        // Glyph advances are in ems but the run width is absolute, so both must grow together: at
        // size 10 the width gains 2.5. Half the gap may be shrunk away again in justification.
        g.advance += 0.25;
        g.shrink_right += 0.125;
        run->width = Scalar(run->width.v + step);
      }
      if (is_cjk_script(g) && prev_letter) {
        g.advance += 0.25;
        // A gap before the glyph also needs the offset, or the added advance would open behind it.
        // A glyph with letters on both sides gains half an em in all.
        g.x_offset += 0.25;
        g.shrink_left += 0.125;
        run->width = Scalar(run->width.v + step);
      }
      prev_letter = letter_or_number(g);
    }
    run->glyphs = GlyphList(std::move(glyphs));
  }
}

// Text that no font could set (none is installed, or none of them loads) has no glyphs and
// would be missing from the page; a character that none of the fonts tried covers is set as
// the first font's placeholder box. The compile says so, once for each, at the first such text.
void warn_unshaped_text(EngineContext& engine, const PreparedParagraph& p) {
  if (!engine.sink) return;
  bool unshaped = false, boxed = false;
  for (const PreparedItem& item : p.items) {
    const auto* run = std::get_if<ShapedRun>(&item.item);
    if (!run) continue;
    if (run->glyphs.view().empty()) {
      // Runs of plain whitespace have nothing to print, so they neither warn nor use up the single
      // warning.
      if (unshaped || run->text.find_first_not_of(" \t\n\r") == std::string_view::npos) continue;
      unshaped = true;
      emit_warning(*engine.sink, span_map_lookup(p.spans, item.start).first,
                   "no font can show this text, so it is not printed",
                   {"install a font, or name an installed one with `text(font: ..)`"});
      continue;
    }
    if (boxed) continue;
    for (const ShapedRunGlyph& g : run->glyphs.view()) {
      // Glyph 0 is the font's placeholder; it matters only for characters that would leave ink.
      if (g.glyph != 0 || !is_inked_char(g.ch)) continue;
      boxed = true;
      emit_warning(*engine.sink, span_map_lookup(p.spans, g.text_start).first,
                   "no font can show this character, so a placeholder box is printed in its place",
                   {"name a font that has it with `text(font: ..)`, or let one be found with `text(fallback: true)`"});
      break;
    }
  }
}

}  // namespace

// The result keeps a view of `text` and a pointer to `config`, so both must outlive it.
Result<PreparedParagraph> prepare_inline(EngineContext& engine, const ParagraphConfig& config, std::string_view text,
                                         std::vector<InlineSegment> segments, TextSpanMap spans) {
  TimedScope timed("prepare");
  PreparedParagraph p;
  p.text = text;
  p.config = &config;
  p.spans = std::move(spans);
  const std::uint8_t base = config.dir == Direction::Rtl ? 1 : 0;
  std::vector<std::uint8_t> levels = bidi_levels(text, base);
  // Only parity counts: level 2 in a left-to-right paragraph does not set `bidi`, and the levels
  // are then dropped at the end.
  for (std::uint8_t l : levels)
    if (l % 2 != base) {
      p.bidi = true;
      break;
    }
  p.items.reserve(segments.size());
  std::size_t cursor = 0;
  for (InlineSegment& seg : segments) {
    if (auto* t = std::get_if<TextSegment>(&seg)) {
      split_and_shape_range(p.items, engine, text, levels, cursor, cursor + t->len, t->styles);
      cursor += t->len;
    } else {
      ParagraphItem& item = std::get<ParagraphItem>(seg);
      const std::size_t len = item_text_len(item);
      p.items.push_back(PreparedItem{cursor, cursor + len, std::move(item)});
      cursor += len;
    }
  }
  // The byte table below relies on this: segment lengths must add up to exactly the text size.
  if (cursor != text.size()) throw FatalError("paragraph segments do not cover the text");
  warn_unshaped_text(engine, p);
  p.item_index.reserve(text.size());
  // Items with no text get no entry: ranges [0,3), [3,3), [3,5) give 0, 0, 0, 2, 2.
  for (std::size_t i = 0; i < p.items.size(); ++i)
    for (std::size_t b = p.items[i].start; b < p.items[i].end; ++b) p.item_index.push_back(std::uint32_t(i));
  if (config.cjk_latin_spacing) cjk_latin_spacing(p.items);
  if (p.bidi) p.levels = std::move(levels);
  return p;
}

}  // namespace setmark
