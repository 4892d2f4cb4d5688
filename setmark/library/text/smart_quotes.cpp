/*
 * Chooses the characters that replace straight quotes, and casts the custom pairs a document may
 * set. The casts turn a script value into a SmartQuoteDict, the field cast stores it in one normal
 * dictionary shape, and smartquote_dict_from_value reads that shape back. smart_quotes_for_lang
 * lays the custom pairs over the language's row, and smart_quote_text then picks one of the four
 * quotes, an apostrophe or a prime. That last step depends on the nesting passed in, so the quotes
 * of a paragraph must go through it in text order with the same QuoteNesting.
 */
#include "library/text/smart_quotes.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <fmt/format.h>

#include <memory>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/dict.hpp"
#include "library/foundations/part_casts.hpp"
#include "library/foundations/str.hpp"
#include <vector>

namespace setmark {

namespace {

// Single open, single close, double open, double close.
struct Row {
  std::string_view so, sc, dopen, dc;
};

constexpr Row kEnglish{"‘", "’", "“", "”"};
constexpr Row kLowGerman{"‚", "‘", "„", "“"};
constexpr Row kReversedGuillemets{"›", "‹", "»", "«"};
constexpr Row kSwissGuillemets{"‹", "›", "«", "»"};
// The no-break spaces are part of the quote text, so a line cannot break between a guillemet and
// the words inside it.
constexpr Row kFrench{"‹\u00A0", "\u00A0›", "«\u00A0", "\u00A0»"};
constexpr Row kFrenchSwiss{"‹\u202F", "\u202F›", "«\u202F", "\u202F»"};
constexpr Row kRtl{"’", "‘", "”", "“"};

// The count is tested first, so a longer code never matches on its first two letters.
bool is(const Lang& l, std::string_view code) { return l.count == 2 && l.code[0] == code[0] && l.code[1] == code[1]; }

bool in(const Lang& l, std::initializer_list<std::string_view> codes) {
  for (auto c : codes)
    if (is(l, c)) return true;
  return false;
}

// Only the region's letters are raised to upper case, so `code` must be given in capitals.
bool region_is(std::optional<Region> r, std::string_view code) {
  if (!r) return false;
  auto up = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };
  return up(r->code[0]) == code[0] && up(r->code[1]) == code[1];
}

// The first match wins, so narrow cases must stand before wide ones: de with region CH is taken
// before the general German row. Whatever no test accepts falls to the last line; es with region
// MX, for example, gets the English row. Rows that do not consult `alt` are the same with or
// without it.
Row table_row(const Lang& l, std::optional<Region> r, bool alt) {
  if (l.count == 2) {
    if (is(l, "de") && (region_is(r, "CH") || region_is(r, "LI"))) return alt ? kLowGerman : kSwissGuillemets;
    if (in(l, {"de", "cs", "sk", "sl"})) return alt ? kReversedGuillemets : kLowGerman;
    if (is(l, "da")) return alt ? kReversedGuillemets : kEnglish;
    if (in(l, {"et", "is", "lt", "lv"})) return kLowGerman;
    if (is(l, "fr")) return alt ? kEnglish : region_is(r, "CH") ? kFrenchSwiss : kFrench;
    if (is(l, "ru")) return alt ? kEnglish : Row{"’", "’", "«", "»"};
    if (in(l, {"fi", "sv"})) return alt ? Row{"’", "’", "»", "»"} : Row{"’", "’", "”", "”"};
    if (in(l, {"bs", "he"})) return Row{"’", "’", "”", "”"};
    if (is(l, "it")) return alt ? kEnglish : Row{"“", "”", "«", "»"};
    if (is(l, "la")) return alt ? Row{"“", "”", "«\u202F", "\u202F»"} : Row{"“", "”", "«", "»"};
    if (is(l, "es") && (!r || region_is(r, "ES"))) return Row{"“", "”", "«", "»"};
    if (in(l, {"hu", "pl", "ro"})) return Row{"’", "’", "„", "”"};
    if (in(l, {"no", "nb", "nn"})) return alt ? kLowGerman : Row{"’", "’", "«", "»"};
    if (is(l, "uk")) return Row{"’", "’", "«", "»"};
    if (is(l, "el")) return Row{"‘", "’", "«", "»"};
    if (is(l, "hr")) return Row{"‘", "’", "„", "”"};
    if (is(l, "bg")) return Row{"’", "’", "„", "“"};
  }
  return lang_is_rtl(l) ? kRtl : kEnglish;
}

bool is_digit_before(char32_t c) {
  if (c >= '0' && c <= '9') return true;
  // U+00B2, superscript two, is the first number character beyond the ASCII digits, so lower code
  // points need no ICU lookup.
  if (c < 0xB2) return false;
  auto cat = u_charType(UChar32(c));
  return cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
}

bool is_letter_before(char32_t c) {
  // U+FFFC stands for an embedded object; counting it as a letter lets a single quote after it
  // become an apostrophe.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == 0xFFFC) return true;
  return c >= 0xAA && u_isUAlphabetic(UChar32(c));
}

bool opens_after(char32_t c) {
  return u_isUWhiteSpace(UChar32(c)) || c == '(' || c == '[' || c == '{';
}

std::string_view plural(std::size_t n) { return n > 1 ? "s" : ""; }

}  // namespace

// Each kind is replaced separately: a custom double pair leaves the language's single quotes in
// place. The result views the strings held by `custom`, which must therefore outlive it.
SmartQuotes smart_quotes_for_lang(const SmartQuoteDict* custom, const Lang& lang, std::optional<Region> region,
                                  bool alternative) {
  Row row = table_row(lang, region, alternative);
  SmartQuotes q{row.so, row.sc, row.dopen, row.dc};
  if (custom) {
    if (custom->double_pair) {
      q.double_open = custom->double_pair->open;
      q.double_close = custom->double_pair->close;
    }
    if (custom->single_pair) {
      q.single_open = custom->single_pair->open;
      q.single_close = custom->single_pair->close;
    }
  }
  return q;
}

// Traced for the word It's in straight double quotes: the first mark has nothing before it, so it
// opens, giving depth 1 and flags 1. The single quote follows a letter while a double is
// innermost, so it is an apostrophe and the nesting stays. The last mark matches the innermost
// kind and follows s, so it closes and depth returns to 0.
std::string_view smart_quote_text(QuoteNesting& n, std::optional<char32_t> before, const SmartQuotes& q,
                                  bool double_quote) {
  // The innermost open kind: none, or whether it is double.
  std::optional<bool> inner;
  if (n.depth > 0) inner = ((n.flags >> (n.depth - 1)) & 1u) != 0;
  bool other_or_none = !inner || *inner != double_quote;
  char32_t c = before.value_or(U' ');
  // A mark with no partner at the innermost level is a prime after a digit, as in 6″. If a quote
  // of its own kind is open, it goes on to close that quote instead.
  if (before && is_digit_before(c) && other_or_none) return double_quote ? "″" : "′";
  // This must precede the opening test, which an unpartnered mark passes; otherwise the apostrophe
  // in a contraction would become an opening quote.
  if (!double_quote && other_or_none && before && is_letter_before(c)) return "’";
  // A mark of the same kind as the innermost open quote still opens a further level at the start
  // or after a space or opening bracket.
  if (other_or_none || !before || opens_after(c)) {
    // The flags hold 32 levels. A deeper quote still prints as opening but is not recorded, which
    // keeps the shift below the width of the type.
    if (n.depth < 32) {
      if (double_quote) n.flags |= 1u << n.depth;
      else n.flags &= ~(1u << n.depth);
      ++n.depth;
    }
    return double_quote ? q.double_open : q.single_open;
  }
  // Reached only when the innermost open quote is of this kind, so depth is at least 1.
  --n.depth;
  // Keeps the bits of the levels still open: depth 3 gives the mask 0x7. Depth 0 is handled apart
  // because shifting a 32-bit value by 32 is undefined.
  n.flags &= n.depth == 0 ? 0u : (0xFFFFFFFFu >> (32 - n.depth));
  return double_quote ? q.double_close : q.single_close;
}

std::expected<SmartQuoteSet, std::string> quote_pair_from_text(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), std::int32_t(text.size())));
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), err));
  std::vector<std::string> clusters;
  if (U_SUCCESS(err)) {
    it->setText(u);
    // Boundaries are UTF-16 offsets into `u`, not byte offsets, so each cluster is cut there and
    // converted back to UTF-8. A letter with a combining accent counts as one.
    for (std::int32_t a = it->first(), b = it->next(); b != icu::BreakIterator::DONE; a = b, b = it->next()) {
      std::string s;
      icu::UnicodeString(u, a, b - a).toUTF8String(s);
      clusters.push_back(std::move(s));
    }
  }
  if (clusters.size() != 2)
    return std::unexpected(fmt::format("expected 2 characters, found {} character{}", clusters.size(), plural(clusters.size())));
  return SmartQuoteSet{clusters[0], clusters[1]};
}

std::expected<SmartQuoteSet, std::string> quote_pair_from_list(std::size_t count, std::string_view open,
                                                               std::string_view close) {
  if (count != 2) return std::unexpected(fmt::format("expected 2 quotes, found {} quote{}", count, plural(count)));
  return SmartQuoteSet{std::string(open), std::string(close)};
}

namespace {

HintedMessage quote_message(std::string text) { return HintedMessage{Str(std::move(text)), {}}; }

AcceptedInput array_or_str() {
  return join_accepted_inputs(AcceptedInput::of_kind(ValueKind::Array), AcceptedInput::of_kind(ValueKind::Str));
}

// Here auto marks a kind left to the language; pair_from_value reads it back as no pair because it
// is not an array.
ScriptValue pair_value(const std::optional<SmartQuoteSet>& pair) {
  if (!pair) return ScriptValue::auto_();
  Array a;
  a.push_back(str_value_from_text(pair->open));
  a.push_back(str_value_from_text(pair->close));
  return ScriptValue(std::move(a));
}

std::optional<SmartQuoteSet> pair_from_value(const ScriptValue& v) {
  const Array* a = v.get_if<Array>();
  if (!a || a->size() != 2) return std::nullopt;
  const Str* open = (*a)[0].get_if<Str>();
  const Str* close = (*a)[1].get_if<Str>();
  if (!open || !close) return std::nullopt;
  return SmartQuoteSet{std::string(open->view()), std::string(close->view())};
}

}  // namespace

// The length rule differs by form: array items are not limited to one character each, while a text
// must split into exactly two grapheme clusters.
CastResult<SmartQuoteSet> cast_quote_pair(const ScriptValue& v) {
  if (const Array* a = v.get_if<Array>()) {
    if (a->size() != 2)
      return std::unexpected(
          quote_message(fmt::format("expected 2 quotes, found {} quote{}", a->size(), a->size() > 1 ? "s" : "")));
    auto open = cast_str((*a)[0]);
    if (!open) return std::unexpected(open.error());
    auto close = cast_str((*a)[1]);
    if (!close) return std::unexpected(close.error());
    return SmartQuoteSet{std::string(open->view()), std::string(close->view())};
  }
  if (v.is<Str>() || v.is<Symbol>()) {
    auto text = cast_str(v);
    if (!text) return std::unexpected(text.error());
    std::string t(text->view());
    auto clusters = grapheme_clusters(t);
    if (clusters.size() != 2)
      return std::unexpected(quote_message(
          fmt::format("expected 2 characters, found {} character{}", clusters.size(), clusters.size() > 1 ? "s" : "")));
    return SmartQuoteSet{t.substr(clusters[0].start, clusters[0].end - clusters[0].start),
                         t.substr(clusters[1].start, clusters[1].end - clusters[1].start)};
  }
  return std::unexpected(cast_mismatch_error(array_or_str(), v));
}

CastResult<SmartQuoteDict> cast_smart_quote_set(const ScriptValue& v) {
  if (const Dictionary* dp = v.get_if<Dictionary>()) {
    // Recognised keys are removed from this copy, so whatever is left at the end is unknown, and
    // the caller's dictionary keeps its entries.
    Dictionary d = *dp;
    SmartQuoteDict out;
    for (auto [key, slot] : {std::pair{"double", &out.double_pair}, std::pair{"single", &out.single_pair}}) {
      if (!dict_contains_key(d, key)) continue;
      auto value = dict_remove(d, key);
      if (!value) continue;
      if (value->is<AutoValue>()) continue;
      // cast_quote_pair tests the kind too, but its message would not list auto, which is allowed
      // here.
      if (!value->is<Str>() && !value->is<Symbol>() && !value->is<Array>())
        return std::unexpected(cast_mismatch_error(
            join_accepted_inputs(array_or_str(), AcceptedInput::of_kind(ValueKind::Auto)), *value));
      auto pair = cast_quote_pair(*value);
      if (!pair) return std::unexpected(pair.error());
      *slot = std::move(*pair);
    }
    static const std::vector<std::string_view> valid{"double", "single"};
    if (!d.empty()) return std::unexpected(quote_message(unexpected_keys_error(part_casts::keys_of(d), &valid)));
    return out;
  }
  if (v.is<Str>() || v.is<Symbol>() || v.is<Array>()) {
    auto pair = cast_quote_pair(v);
    if (!pair) return std::unexpected(pair.error());
    // A bare pair sets the double quotes; the single ones stay with the language.
    return SmartQuoteDict{std::move(*pair), std::nullopt};
  }
  return std::unexpected(cast_mismatch_error(
      join_accepted_inputs(AcceptedInput::of_kind(ValueKind::Dictionary), array_or_str()), v));
}

CastResult<ScriptValue> field_smartquote_quotes(ScriptValue v) {
  if (v.is<AutoValue>()) return v;
  if (!v.is<Str>() && !v.is<Symbol>() && !v.is<Array>() && !v.is<Dictionary>())
    return std::unexpected(cast_mismatch_error(
        join_accepted_inputs(accepted_union({AcceptedInput::of_kind(ValueKind::Dictionary),
                                             AcceptedInput::of_kind(ValueKind::Array), AcceptedInput::of_kind(ValueKind::Str)}),
                             AcceptedInput::of_kind(ValueKind::Auto)),
        v));
  auto set = cast_smart_quote_set(v);
  if (!set) return std::unexpected(set.error());
  // Both keys are written whatever the input form: the text «» is stored as double with the array
  // of « and », and single as auto.
  Dictionary d = new_empty_dict();
  dict_insert(d, Str("double"), pair_value(set->double_pair));
  dict_insert(d, Str("single"), pair_value(set->single_pair));
  return ScriptValue(std::move(d));
}

std::optional<SmartQuoteDict> smartquote_dict_from_value(const ScriptValue& v) {
  const Dictionary* d = v.get_if<Dictionary>();
  if (!d) return std::nullopt;
  SmartQuoteDict out;
  // An entry that is not an array of two strs yields no pair, not an error.
  if (auto p = dict_at(*d, "double"); p && *p) out.double_pair = pair_from_value(**p);
  if (auto p = dict_at(*d, "single"); p && *p) out.single_pair = pair_from_value(**p);
  return out;
}

}  // namespace setmark
