// Dictionaries: reading, insertion, removal and the rejection of leftover keys, the
// builders from sequences of pairs, and equality. Failures are messages without a span.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/foundations/str.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

Dictionary new_empty_dict();

std::string dict_missing_key_error(std::string_view key);
std::string dict_missing_key_no_default_error(std::string_view key);
inline constexpr std::string_view kDictInsertHint = "use `insert` to add or update values";

OpResult<const ScriptValue*> dict_at(const Dictionary& d, std::string_view key);
OpResult<ScriptValue> dict_at_or_default(const Dictionary& d, std::string_view key,
                                         std::optional<ScriptValue> dflt);
// For assignment: a missing key fails with the hint to use `insert`.
OpResult<ScriptValue*> dict_at_mut_hinted(Dictionary& d, std::string_view key);
void dict_insert(Dictionary& d, Str key, ScriptValue value);
OpResult<ScriptValue> dict_remove(Dictionary& d, std::string_view key);
OpResult<ScriptValue> dict_remove_or_default(Dictionary& d, std::string_view key,
                                             std::optional<ScriptValue> dflt);
bool dict_contains_key(const Dictionary& d, std::string_view key);

// unexpected key "x", valid keys are "a" and "b"
std::string unexpected_keys_error(std::span<const std::string> keys,
                                  const std::vector<std::string_view>* valid);
// Succeeds on an empty dictionary; otherwise names every key left.
OpResult<void> dict_reject_leftover_keys(const Dictionary& d,
                                         const std::vector<std::string_view>* valid);

// Builders: a repeated key keeps its first place and takes the last value.
Dictionary dict_from_named_args(const Arguments& args);
// Items must be (str, any) pairs; the first bad one ends the conversion.
OpResult<Dictionary> dict_from_pair_array(Array items);
// Font features: the four-byte tag read as text (empty when not UTF-8) to the number.
Dictionary dict_from_pairs(std::span<const std::pair<std::uint32_t, std::uint32_t>> features);
Dictionary dict_from_entries(std::vector<std::pair<Str, ScriptValue>> entries);
// Appends the entries of `more` to `into`, replacing the values of keys present.
void dict_extend_entries(Dictionary& into, Dictionary more);

// Entries equal regardless of order.
bool dict_equal(const Dictionary& a, const Dictionary& b, DeprecationSink& sink);

Array dict_keys(const Dictionary& d);
Array dict_values(const Dictionary& d);
Array dict_pairs(const Dictionary& d);
// The value a for loop over a dictionary binds per entry: the array (key, value). The
// key shares its text; the value is a copy, so changing the pair leaves the entry alone.
ScriptValue dict_entry_pair_array(const Str& key, const ScriptValue& value);

}  // namespace setmark
