#include "library/foundations/dict.hpp"

#include <fmt/format.h>

#include "library/foundations/casts.hpp"
#include "library/foundations/number_text.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/type_record.hpp"
#include "utils/utf8.hpp"

namespace setmark {

Dictionary new_empty_dict() { return Dictionary(); }

std::string dict_missing_key_error(std::string_view key) {
  return "dictionary does not contain key " + repr_str(key);
}
std::string dict_missing_key_no_default_error(std::string_view key) {
  return dict_missing_key_error(key) + " and no default value was specified";
}

OpResult<const ScriptValue*> dict_at(const Dictionary& d, std::string_view key) {
  if (const ScriptValue* v = d.get(key)) return v;
  return value_error(dict_missing_key_error(key));
}

OpResult<ScriptValue> dict_at_or_default(const Dictionary& d, std::string_view key,
                                         std::optional<ScriptValue> dflt) {
  if (const ScriptValue* v = d.get(key)) return *v;
  if (dflt) return std::move(*dflt);
  return value_error(dict_missing_key_no_default_error(key));
}

OpResult<ScriptValue*> dict_at_mut_hinted(Dictionary& d, std::string_view key) {
  if (ScriptValue* v = d.get_mut(key)) return v;
  HintedMessage m{CowString(dict_missing_key_error(key)), {}};
  m.hints.push_back(CowString(kDictInsertHint));
  return std::unexpected(std::move(m));
}

void dict_insert(Dictionary& d, Str key, ScriptValue value) {
  d.insert(std::move(key), std::move(value));
}

OpResult<ScriptValue> dict_remove(Dictionary& d, std::string_view key) {
  return dict_remove_or_default(d, key, std::nullopt);
}

OpResult<ScriptValue> dict_remove_or_default(Dictionary& d, std::string_view key,
                                             std::optional<ScriptValue> dflt) {
  if (auto v = d.remove(key)) return std::move(*v);
  if (dflt) return std::move(*dflt);
  return value_error(dict_missing_key_error(key));
}

bool dict_contains_key(const Dictionary& d, std::string_view key) { return d.contains(key); }

std::string unexpected_keys_error(std::span<const std::string> keys,
                                  const std::vector<std::string_view>* valid) {
  auto quoted = [](auto range) {
    std::vector<std::string> out;
    for (const auto& k : range) out.push_back(fmt::format("\"{}\"", std::string_view(k)));
    return out;
  };
  std::vector<std::string> q = quoted(keys);
  std::string text = keys.size() == 1 ? "unexpected key " : "unexpected keys ";
  text += join_str_list(q, "and");
  if (valid) {
    std::vector<std::string> v = quoted(*valid);
    text += ", valid keys are " + join_str_list(v, "and");
  }
  return text;
}

OpResult<void> dict_reject_leftover_keys(const Dictionary& d,
                                         const std::vector<std::string_view>* valid) {
  if (d.empty()) return {};
  std::vector<std::string> keys;
  for (const auto& e : d) keys.push_back(e.key.str());
  return value_error(unexpected_keys_error(keys, valid));
}

Dictionary dict_from_named_args(const Arguments& args) {
  Dictionary d;
  for (const auto& a : args.items)
    if (a.name) d.insert(*a.name, a.value);
  return d;
}

OpResult<Dictionary> dict_from_pair_array(Array items) {
  Dictionary d;
  bool unique = items.is_unique();
  std::span<ScriptValue> mut;
  if (unique) mut = items.as_mut_span();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const ScriptValue& item = items[i];
    const Array* pair = item.get_if<Array>();
    if (!pair) return value_error(fmt::format("expected (str, any) pairs, found {}", value_type_long_name(item)));
    if (pair->size() != 2)
      return value_error(fmt::format("expected pairs of length 2, found length {}", pair->size()));
    // A symbol stands for the text of its character, as wherever a string is taken.
    auto key = cast_str((*pair)[0]);
    if (!key)
      return value_error(fmt::format("expected key of type str, found {}",
                             value_type_long_name((*pair)[0])));
    Str k = std::move(*key);
    ScriptValue v = (*pair)[1];
    if (unique) mut[i] = ScriptValue();  // releases the pair early
    d.insert(std::move(k), std::move(v));
  }
  return d;
}

Dictionary dict_from_pairs(std::span<const std::pair<std::uint32_t, std::uint32_t>> features) {
  Dictionary d;
  for (auto [tag, value] : features) {
    char b[4] = {char(tag >> 24), char(tag >> 16), char(tag >> 8), char(tag)};
    std::string_view text(b, 4);
    // Valid UTF-8 only; anything else becomes the empty key.
    bool ok = true;
    for (std::size_t i = 0; i < 4;) {
      auto dch = utf8::decode(text, i);
      if (dch.ch == utf8::kReplacement && dch.len == 1) ok = false;
      i += dch.len;
    }
    d.insert(ok ? Str(text) : Str(), ScriptValue(std::int64_t(value)));
  }
  return d;
}

Dictionary dict_from_entries(std::vector<std::pair<Str, ScriptValue>> entries) {
  Dictionary d;
  for (auto& [k, v] : entries) d.insert(std::move(k), std::move(v));
  return d;
}

void dict_extend_entries(Dictionary& into, Dictionary more) {
  if (into.empty()) {
    into = std::move(more);
    return;
  }
  CowVec<DictEntry> entries = more.entries();
  more = Dictionary();
  bool unique = entries.is_unique();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (unique) {
      DictEntry& e = entries.at_mut(i);
      into.insert(std::move(e.key), std::move(e.value));
    } else {
      into.insert(entries[i].key, entries[i].value);
    }
  }
}

bool dict_equal(const Dictionary& a, const Dictionary& b, DeprecationSink& sink) {
  if (a.size() != b.size()) return false;
  for (const auto& e : a) {
    const ScriptValue* o = b.get(e.key.view());
    if (!o || !values_equal(e.value, *o, sink)) return false;
  }
  return true;
}

Array dict_keys(const Dictionary& d) {
  Array out;
  out.reserve(d.size());
  for (const auto& e : d) out.push_back(ScriptValue(e.key));
  return out;
}
Array dict_values(const Dictionary& d) {
  Array out;
  out.reserve(d.size());
  for (const auto& e : d) out.push_back(e.value);
  return out;
}

ScriptValue dict_entry_pair_array(const Str& key, const ScriptValue& value) {
  Array pair;
  pair.reserve(2);
  pair.push_back(ScriptValue(key));
  pair.push_back(value);
  return ScriptValue(std::move(pair));
}

Array dict_pairs(const Dictionary& d) {
  Array out;
  out.reserve(d.size());
  for (const auto& e : d) out.push_back(dict_entry_pair_array(e.key, e.value));
  return out;
}

}  // namespace setmark
