#include "library/foundations/value.hpp"

#include <cstdint>

#include "library/foundations/type_record.hpp"
#include "library/foundations/symbol_variant.hpp"
#include "utils/siphash.hpp"

namespace setmark {

ScriptValue::ScriptValue() = default;
ScriptValue::ScriptValue(const ScriptValue&) = default;
ScriptValue::ScriptValue(ScriptValue&&) noexcept = default;
ScriptValue& ScriptValue::operator=(const ScriptValue&) = default;
ScriptValue& ScriptValue::operator=(ScriptValue&&) noexcept = default;
ScriptValue::~ScriptValue() = default;
ScriptValue::ScriptValue(int v) : v_(std::int64_t(v)) {}
ScriptValue::ScriptValue(const char* s) : v_(Str(s)) {}
ScriptValue::ScriptValue(std::string_view s) : v_(Str(s)) {}
ScriptValue ScriptValue::none() { return ScriptValue(); }
ScriptValue ScriptValue::auto_() { return ScriptValue(AutoValue{}); }

char32_t symbol_char(const Symbol& s) {
  switch (s.form) {
    case Symbol::Form::Single: return s.ch;
    case Symbol::Form::Static: return symbol_best_variant(s.list, {}).value_or(U'\0');
    case Symbol::Form::Shared: {
      // A record always has a matching variant; the first one stands in otherwise.
      const auto& m = *s.modified;
      char32_t first = m.origin.empty() ? U'\0' : m.origin.front().ch;
      return symbol_best_variant(m.origin, m.applied.as_span()).value_or(first);
    }
  }
  return U'\0';
}

Bytes::Bytes(std::string data) : src(std::make_shared<ByteSource>()) {
  const_cast<ByteSource&>(*src).data = std::move(data);
}

u128 Bytes::content_hash() const {
  auto compute = [&] {
    Hasher128 h;
    h.write_u64(kBytesTypeHashKey);
    std::string_view data = view();
    h.write_length_prefix(data.size());
    h.write_bytes(data.data(), data.size());
    return h.finish();
  };
  if (!src) return compute();
  return src->hash.get_or_compute(compute);
}

const ScriptValue* Dictionary::get(std::string_view key) const {
  for (const auto& e : entries_)
    if (e.key.view() == key) return &e.value;
  return nullptr;
}

ScriptValue* Dictionary::get_mut(std::string_view key) {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].key.view() == key) return &entries_.at_mut(i).value;
  return nullptr;
}

void Dictionary::insert(Str key, ScriptValue value) {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].key.view() == key.view()) {
      entries_.at_mut(i).value = std::move(value);
      return;
    }
  }
  entries_.push_back(DictEntry{std::move(key), std::move(value)});
}

const DictEntry* Dictionary::begin() const { return entries_.begin(); }
const DictEntry* Dictionary::end() const { return entries_.end(); }

ScriptValue str_value_from_text(std::string_view text) { return ScriptValue(Str(text)); }

ScriptValue array_value(std::initializer_list<ScriptValue> items) {
  Array a;
  a.reserve(items.size());
  for (const auto& v : items) a.push_back(v);
  return ScriptValue(std::move(a));
}

ScriptValue version_value(std::initializer_list<std::uint32_t> parts) {
  Version v;
  for (auto p : parts) v.parts.push_back(p);
  return ScriptValue(std::move(v));
}

ScriptValue type_value(ValueKind kind) { return ScriptValue(TypeRef{&kind_type_record(kind)}); }

ScriptValue label_value(std::string_view name) { return ScriptValue(Label{pico_str_intern(name)}); }

}  // namespace setmark
