// Selectors: filters that pick elements of the document, as values of the type
// `selector`; the casts from other values at three levels of strictness, their text
// and debug forms, equality, hashing, and matching against content.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/foundations/casts.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/location_value.hpp"
#include "library/foundations/regex.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

struct StyleCascade;

inline constexpr u128 kSelectorTypeIdentity = (u128(0x73656c6563746f72ull) << 64) | 0x0000000000000001ull;

struct Selector {
  // The order is the hash discriminant.
  enum class Kind : std::uint8_t { Elem = 0, Location, Label, Regex, Can, Or, And, Before, After };
  Kind kind = Kind::Elem;
  const ElementRecord* element = nullptr;           // Elem
  std::optional<std::vector<FieldFilter>> filters;  // Elem: none, or a list (maybe empty)
  Location location;                                // Location
  Label label;                                      // Label
  std::optional<Regex> regex;                       // Regex
  u128 capability = 0;                              // Can
  std::shared_ptr<const std::vector<Selector>> members;  // Or, And
  std::shared_ptr<const Selector> first;            // Before, After: the selector
  std::shared_ptr<const Selector> second;           // Before: end; After: start
  bool inclusive = true;                            // Before, After

  static Selector elem(const ElementRecord& e, std::optional<std::vector<FieldFilter>> filters = std::nullopt);
  static Selector of_label(Label l);
  static Selector of_location(Location l);
  static Selector of_regex(Regex re);
  static Selector can(u128 capability);
  static Selector any_of(Selector::Kind or_and, std::vector<Selector> members);
  static Selector before(Selector selector, Selector end, bool inclusive);
  static Selector after(Selector selector, Selector start, bool inclusive);
};

// A selector whose matches all have locations (`cast_selector` accepted it).
struct LocatableSelector {
  Selector selector;
};
// A selector that a show rule may use.
struct ShowRuleSelector {
  Selector selector;
};

ScriptValue selector_into_value(Selector s);
// The selector held by a dynamic value, or null.
const Selector* selector_of(const ScriptValue& v);

// Any form of selector: a selector, str or symbol (text), element function or type,
// label, regex, location.
CastResult<Selector> selector_from_value(const ScriptValue& v);
bool selector_castable(const ScriptValue& v);
std::expected<Selector, Str> text_selector(std::string_view text);
std::expected<Selector, Str> regex_selector(const Regex& re);

// The selector of a show rule; a regex may stand alone but not inside `or`/`and`.
CastResult<ShowRuleSelector> show_selector_from_value(const ScriptValue& v);
std::expected<void, HintedMessage> check_show_selector(const Selector& s, bool nested);

// A selector whose matches must have locations.
CastResult<LocatableSelector> cast_selector(const ScriptValue& v);
// Nothing when every possible match has a location, else the reason.
std::optional<std::string> check_locatable(const Selector& s);

// An element function (or a type or symbol standing for one): "expected element" for
// other functions.
CastResult<const ElementRecord*> cast_element_function(ScriptValue v);
// An element function or a str name (the kind of a figure).
struct ElementOrName {
  const ElementRecord* element = nullptr;  // null: the name
  Str name;
};
CastResult<ElementOrName> cast_element_or_name(ScriptValue v);

std::string repr_selector(const Selector& s);
std::string debug_selector(const Selector& s);
bool selector_eq(const Selector& a, const Selector& b);
// Without the type word; a selector value writes that first.
void hash_selector(const Selector& s, HasherOps& h);
u128 selector_hash128(const Selector& s);

// Whether the content is selected; with a chain, set rules count for field filters.
// Regex, before and after never match here (realization and the introspector resolve them).
bool selector_matches(const Selector& s, const Content& content, const StyleCascade* styles);

}  // namespace setmark
