// Smart quotes: the quote characters of each language, custom quote pairs, and the
// choice between opening, closing, apostrophe and prime for one straight quote.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "library/foundations/casts.hpp"
#include "library/foundations/value.hpp"
#include "library/text/lang.hpp"

namespace setmark {

struct SmartQuoteSet {
  std::string open, close;
  friend bool operator==(const SmartQuoteSet&, const SmartQuoteSet&) = default;
};
// Custom quotes; a kind without a pair comes from the language.
struct SmartQuoteDict {
  std::optional<SmartQuoteSet> double_pair, single_pair;
  friend bool operator==(const SmartQuoteDict&, const SmartQuoteDict&) = default;
};

// One pair from an array of two texts or a text of two grapheme clusters.
CastResult<SmartQuoteSet> cast_quote_pair(const ScriptValue& v);
// The custom setting from a dictionary ("double", "single", each auto or a pair), or from
// one pair (the double quotes).
CastResult<SmartQuoteDict> cast_smart_quote_set(const ScriptValue& v);
// The field cast of `quotes`: auto as is, else the setting as a dictionary with "double"
// and "single", each an array of the two quotes or auto.
CastResult<ScriptValue> field_smartquote_quotes(ScriptValue v);
// The setting a stored `quotes` value holds; none for auto (or anything else).
std::optional<SmartQuoteDict> smartquote_dict_from_value(const ScriptValue& v);

// The four quotes in use; borrowed from the fixed table or the custom setting.
struct SmartQuotes {
  std::string_view single_open, single_close, double_open, double_close;
};

// Open quotes of one paragraph: bit k is set when the k-th level (outermost first) is double.
struct QuoteNesting {
  std::uint32_t flags = 0;
  std::uint8_t depth = 0;
};

// `custom` none means auto (the language's quotes only).
SmartQuotes smart_quotes_for_lang(const SmartQuoteDict* custom, const Lang& lang, std::optional<Region> region,
                                  bool alternative);
// The text for one smart quote after `before` (none at the start); updates the nesting.
std::string_view smart_quote_text(QuoteNesting& nesting, std::optional<char32_t> before, const SmartQuotes& quotes,
                                  bool double_quote);

// A str of two grapheme clusters, or an array of two strs: opening then closing.
// The error is the message only (the caller adds the span).
std::expected<SmartQuoteSet, std::string> quote_pair_from_text(std::string_view text);
std::expected<SmartQuoteSet, std::string> quote_pair_from_list(std::size_t count, std::string_view open,
                                                               std::string_view close);

}  // namespace setmark
