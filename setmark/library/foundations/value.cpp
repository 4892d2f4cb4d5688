/*
 * Gives the dynamic value its out-of-line members, caches the hash of byte buffers and implements
 * the insertion-ordered dictionary. Dictionary entries sit in one copy-on-write vector, and every
 * lookup, including the one before an insert or removal, goes through find. Small dictionaries are
 * scanned; from eight entries on, a hash index maps keys to positions in that vector. An append
 * extends the index and a removal rebuilds it, so the entries must change first and the index
 * right after.
 */
#include "library/foundations/value.hpp"

#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

#include "library/foundations/type_record.hpp"
#include "library/foundations/symbol_variant.hpp"
#include "utils/siphash.hpp"

namespace setmark {

// Defaulted here, where DictEntry and Argument are complete; at the class definition they are only
// declared.
ScriptValue::ScriptValue() = default;
ScriptValue::ScriptValue(const ScriptValue&) = default;
ScriptValue::ScriptValue(ScriptValue&&) noexcept = default;
ScriptValue& ScriptValue::operator=(const ScriptValue&) = default;
ScriptValue& ScriptValue::operator=(ScriptValue&&) noexcept = default;
ScriptValue::~ScriptValue() = default;
ScriptValue::ScriptValue(int v) : v_(std::int64_t(v)) {}
ScriptValue::ScriptValue(const char* s) : v_(Str(s)) {}
ScriptValue::ScriptValue(std::string_view s) : v_(Str(s)) {}
// A default-made variant holds its first alternative, NoneValue, so the kind is None.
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
  // The block was created non-const and has no other owner yet, so writing through the const
  // pointer is well defined.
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
  // Without a block there is no cell to cache in; the result equals that of an allocated empty
  // buffer, since both hash the key and length 0.
  if (!src) return compute();
  return src->hash.get_or_compute(compute);
}

// Hash positions of the keys of a large dictionary: open addressing with linear probing
// over a power-of-two table of entry positions plus one (0 marks a free slot).
struct DictIndex {
  std::uint64_t k0 = 0, k1 = 0;
  // Must stay parallel to the dictionary's entries: slots lead to a position that is valid in
  // both.
  std::vector<std::uint64_t> hashes;  // per entry, in entry order
  std::vector<std::uint32_t> slots;

  std::uint64_t hash(std::string_view key) const {
    SipHasher128<1, 3> h(k0, k1);
    h.write(key.data(), key.size());
    const unsigned char end = 0xFF;
    h.write(&end, 1);
    return std::uint64_t(h.finish());
  }
  // Needs hashes[pos] to be filled in and a free slot to exist, or the probe would not end. With
  // 16 slots, hash 47 starts at 47 & 15 = 15 and wraps to 0 if that is taken.
  void place(std::size_t pos) {
    std::size_t mask = slots.size() - 1;
    std::size_t i = std::size_t(hashes[pos]) & mask;
    while (slots[i]) i = (i + 1) & mask;
    slots[i] = std::uint32_t(pos + 1);
  }
  // Keeps the table at most half full: 8 entries get 16 slots, 9 get 32. All recorded hashes are
  // placed again, as the mask has changed.
  void resize_for(std::size_t count) {
    std::size_t n = 16;
    while (n < 2 * count) n *= 2;
    slots.assign(n, 0);
    for (std::size_t pos = 0; pos < hashes.size(); ++pos) place(pos);
  }
};

namespace {

constexpr std::size_t kDictIndexFrom = 8;

// Each thread's key pair, from the system's random source on first use; every new index
// takes it and moves the first key on.
std::pair<std::uint64_t, std::uint64_t> next_dict_keys() {
  thread_local std::uint64_t k0 = 0, k1 = 0;
  thread_local bool seeded = false;
  if (!seeded) {
    std::random_device rd;
    k0 = (std::uint64_t(rd()) << 32) ^ rd();
    k1 = (std::uint64_t(rd()) << 32) ^ rd();
    seeded = true;
  }
  // Moving k0 on gives successive indexes of a thread different keys, so their probe orders
  // differ.
  return {k0++, k1};
}

}  // namespace

std::optional<std::size_t> Dictionary::find(std::string_view key) const {
  if (!index_) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].key.view() == key) return i;
    return std::nullopt;
  }
  const DictIndex& ix = *index_;
  std::uint64_t h = ix.hash(key);
  std::size_t mask = ix.slots.size() - 1;
  // Ends at the first free slot, which exists because the table is at most half full.
  for (std::size_t i = std::size_t(h) & mask; ix.slots[i]; i = (i + 1) & mask) {
    std::size_t pos = ix.slots[i] - 1;
    // Comparing the stored hash first avoids most string comparisons; equal hashes still need the
    // key check.
    if (ix.hashes[pos] == h && entries_[pos].key.view() == key) return pos;
  }
  return std::nullopt;
}

void Dictionary::rebuild_index() {
  if (entries_.size() < kDictIndexFrom) {
    index_.reset();
    return;
  }
  // A fresh index is built instead of changing the old one, which copies of this dictionary may
  // still share.
  auto ix = std::make_shared<DictIndex>();
  if (index_) {
    ix->k0 = index_->k0;
    ix->k1 = index_->k1;
  } else {
    std::tie(ix->k0, ix->k1) = next_dict_keys();
  }
  ix->hashes.reserve(entries_.size());
  for (const DictEntry& e : entries_) ix->hashes.push_back(ix->hash(e.key.view()));
  ix->resize_for(entries_.size());
  index_ = std::move(ix);
}

// Records the entry just appended.
void Dictionary::index_appended() {
  if (!index_) {
    if (entries_.size() >= kDictIndexFrom) rebuild_index();
    return;
  }
  // A copy of the dictionary may share this index but not the new entry, so the index is detached
  // before it grows.
  if (index_.use_count() > 1) index_ = std::make_shared<DictIndex>(*index_);
  DictIndex& ix = *index_;
  ix.hashes.push_back(ix.hash(entries_.back().key.view()));
  // The ninth entry gives 18 > 16, so the table grows to 32 and everything is placed again;
  // otherwise only the last position is added.
  if (2 * ix.hashes.size() > ix.slots.size())
    ix.resize_for(ix.hashes.size());
  else
    ix.place(ix.hashes.size() - 1);
}

// Distinctness is not checked: a repeated key would stay as an entry that find never returns.
Dictionary Dictionary::from_unique_entries(CowVec<DictEntry> entries) {
  Dictionary d;
  d.entries_ = std::move(entries);
  d.rebuild_index();
  return d;
}

const ScriptValue* Dictionary::get(std::string_view key) const {
  auto i = find(key);
  return i ? &entries_[*i].value : nullptr;
}

ScriptValue* Dictionary::get_mut(std::string_view key) {
  auto i = find(key);
  return i ? &entries_.at_mut(*i).value : nullptr;
}

void Dictionary::insert(Str key, ScriptValue value) {
  if (auto i = find(key.view())) {
    // The key and its position stay as they were, so the index remains valid.
    entries_.at_mut(*i).value = std::move(value);
    return;
  }
  entries_.push_back(DictEntry{std::move(key), std::move(value)});
  index_appended();
}

std::optional<ScriptValue> Dictionary::remove(std::string_view key) {
  auto i = find(key);
  if (!i) return std::nullopt;
  ScriptValue v = std::move(entries_.at_mut(*i).value);
  entries_.erase(*i);
  // Erasing shifts the later positions, so the index is rebuilt, or dropped below eight entries.
  rebuild_index();
  return v;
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
