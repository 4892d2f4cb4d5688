/*
 * Stores named entries in definition order and adds a hash index once a scope holds more than
 * eight of them. Scope::insert draws the hash keys, finds or appends the slot and keeps the index
 * current; lookups go through the index, or walk the slots while it is empty. ScopeStack searches
 * from the innermost scope outwards and then falls back on the library's scopes, which it only
 * reads. Entries live in a vector, so a pointer or reference to one can dangle after a later
 * insertion into the same scope.
 */
#include "library/foundations/scope.hpp"

#include <fmt/format.h>

#include <random>
#include <utility>

#include "library/foundations/value_hash.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

// Each step can be undone (a shift with xor, or a multiplication by an odd constant), so distinct
// inputs give distinct outputs.
std::uint64_t mix64(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return x;
}

// Per-thread source of the scopes' hash keys.
std::uint64_t next_key() {
  // Seeded once per thread. The odd increment below passes through all 2^64 states before one
  // repeats, so successive keys differ.
  thread_local std::uint64_t state = [] {
    std::random_device rd;
    return (std::uint64_t(rd()) << 32) ^ rd();
  }();
  state += 0x9e3779b97f4a7c15ull;
  return mix64(state);
}

}  // namespace

std::uint64_t Scope::hash_name(std::string_view name) const {
  std::uint64_t h = key0_;
  // Bytes are taken as unsigned char, so 0xC3 enters as 195 and is not sign-extended.
  for (unsigned char c : name) h = (h ^ c) * 0x100000001b3ull;
  return mix64(h ^ key1_ ^ name.size());
}

// Returns the slot's position, or the slot count when the name is absent. The hash must come from
// this scope's hash_name, since other keys give other hashes.
std::size_t Scope::find(std::string_view name, std::uint64_t h) const {
  if (index_.empty()) {
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].hash == h && slots_[i].name == name) return i;
    return slots_.size();
  }
  std::size_t mask = index_.size() - 1;
  // The probe stops only at a match or an empty cell, so it relies on insert never letting the
  // index fill up.
  for (std::size_t p = h & mask;; p = (p + 1) & mask) {
    std::uint32_t s = index_[p];
    if (s == 0) return slots_.size();
    const Slot& slot = slots_[s - 1];
    if (slot.hash == h && slot.name == name) return s - 1;
  }
}

void Scope::rebuild_index() {
  // Capacities are powers of two so that a mask can replace the modulo. Nine slots need 18 cells
  // and get 32; the 17th needs 34 and brings a rebuild to 64.
  std::size_t cap = 16;
  while (cap < slots_.size() * 2) cap *= 2;
  index_.assign(cap, 0);
  std::size_t mask = cap - 1;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    std::size_t p = slots_[i].hash & mask;
    while (index_[p] != 0) p = (p + 1) & mask;
    index_[p] = std::uint32_t(i + 1);
  }
}

const ScopeEntry* Scope::get(std::string_view name) const {
  // A small scope compares the names themselves, which costs less than hashing one.
  if (index_.empty()) {
    for (const Slot& slot : slots_)
      if (slot.name == name) return &slot.entry;
    return nullptr;
  }
  std::size_t i = find(name, hash_name(name));
  return i < slots_.size() ? &slots_[i].entry : nullptr;
}

ScopeEntry* Scope::get_mut(std::string_view name) {
  return const_cast<ScopeEntry*>(std::as_const(*this).get(name));
}

ScopeEntry& Scope::insert(Str name, ScopeEntry entry) {
  // The keys may change only while there are no slots, because every stored hash depends on them.
  if (slots_.empty()) key0_ = next_key(), key1_ = next_key();
  // Computed even for a small scope, since rebuild_index later works from the stored hashes.
  std::uint64_t h = hash_name(name.view());
  std::size_t i = find(name.view(), h);
  if (i < slots_.size()) {
    // The slot keeps its name, hash and position, so the index needs no update.
    slots_[i].entry = std::move(entry);
    return slots_[i].entry;
  }
  slots_.emplace_back(h, std::move(name), std::move(entry));
  // A small scope is searched linearly; a larger one keeps its index at most half full.
  if (slots_.size() > 8) {
    if (index_.size() < slots_.size() * 2) {
      rebuild_index();
    } else {
      std::size_t mask = index_.size() - 1;
      std::size_t p = h & mask;
      while (index_[p] != 0) p = (p + 1) & mask;
      // The new slot is the last one, so the size equals its position plus one, the form the index
      // stores.
      index_[p] = std::uint32_t(slots_.size());
    }
  }
  return slots_.back().entry;
}

ScopeEntry& Scope::define(Str name, ScriptValue value, Span span) {
  ScopeEntry e = ScopeEntry::ordinary(std::move(value), span);
  e.category = category;
  return insert(std::move(name), std::move(e));
}

ScopeEntry& scope_insert_entry(Scope& scope, Str name, ScopeEntry entry) {
  return scope.insert(std::move(name), std::move(entry));
}

std::expected<ScriptValue*, HintedMessage> scope_entry_value_mut(ScopeEntry& entry) {
  switch (entry.kind) {
    case EntryKind::Ordinary: return &entry.value;
    case EntryKind::CapturedByFunction:
      return std::unexpected(HintedMessage{Str("variables from outside the function are read-only and cannot be modified"), {}});
    case EntryKind::CapturedByContext:
      return std::unexpected(HintedMessage{
          Str("variables from outside the context expression are read-only and cannot be modified"), {}});
  }
  fatal("scope entry of an unknown kind");
}

ScopeEntry scope_entry_capture(const ScopeEntry& entry, EntryKind kind) {
  ScopeEntry e = entry;
  e.kind = kind;
  return e;
}

void hash_scope(const Scope& scope, HasherOps& h) {
  h.write_length_prefix(scope.size());
  // Definition order counts: the same entries made in another order feed a different sequence. The
  // per-scope keys and stored hashes stay out of it.
  for (const auto& slot : scope.slots()) {
    h.write_str(slot.name.view());
    hash_script_value_dyn(slot.entry.value, h);
    h.write_kind(std::int64_t(slot.entry.kind));
    h.write_u64(slot.entry.span.raw());
    h.write_kind(std::int64_t(slot.entry.category));
    h.write_u64(slot.entry.deprecation ? 1 : 0);
    if (slot.entry.deprecation) h.write_str(*slot.entry.deprecation);
  }
}

void hash_scope(const Scope& scope, Hasher128& h) {
  Hasher128Ops ops(h);
  hash_scope(scope, ops);
}

// The stack.

void ScopeStack::enter() {
  pushed.push_back(std::move(top));
  // Moving from top leaves its category and duplicate_check in place; assigning a new Scope resets
  // them.
  top = Scope();
}

void ScopeStack::exit() {
  invariant(!pushed.empty(), "no pushed scope");
  top = std::move(pushed.back());
  pushed.pop_back();
}

namespace {

template <class S>
auto find_local(S& stack, std::string_view name) -> decltype(stack.top.get_mut(name)) {
  if (auto e = stack.top.get_mut(name)) return e;
  for (auto it = stack.pushed.rbegin(); it != stack.pushed.rend(); ++it)
    if (auto e = it->get_mut(name)) return e;
  return nullptr;
}

const ScopeEntry* find_local_const(const ScopeStack& stack, std::string_view name) {
  if (auto e = stack.top.get(name)) return e;
  for (auto it = stack.pushed.rbegin(); it != stack.pushed.rend(); ++it)
    if (auto e = it->get(name)) return e;
  return nullptr;
}

}  // namespace

std::expected<const ScopeEntry*, HintedMessage> ScopeStack::get(std::string_view name) const {
  if (auto e = find_local_const(*this, name)) return e;
  if (library) {
    if (library->global)
      if (auto e = library->global->get(name)) return e;
    if (name == "std" && library->std_entry) return library->std_entry;
  }
  return std::unexpected(unknown_variable_error(name));
}

std::expected<const ScopeEntry*, HintedMessage> ScopeStack::get_in_math(std::string_view name) const {
  if (auto e = find_local_const(*this, name)) return e;
  bool in_global = false;
  if (library) {
    if (library->math)
      if (auto e = library->math->get(name)) return e;
    if (name == "std" && library->std_entry) return library->std_entry;
    // Serves the error alone: a global name does not resolve in math, but the message can take its
    // existence into account.
    in_global = library->global && library->global->contains(name);
  }
  return std::unexpected(unknown_math_variable_error(name, in_global));
}

std::expected<ScopeEntry*, HintedMessage> ScopeStack::get_mut(std::string_view name) {
  if (auto e = find_local(*this, name)) return e;
  // Reached only when no local scope has the name, so a local definition called std stays
  // assignable.
  if (library && ((library->global && library->global->contains(name)) || name == "std"))
    return std::unexpected(constant_mutation_error(name));
  return std::unexpected(unknown_variable_error(name));
}

bool ScopeStack::shadows_global(std::string_view name) const {
  if (!library || !library->global || !library->global->contains(name)) return false;
  return find_local_const(*this, name) != nullptr;
}

}  // namespace setmark
