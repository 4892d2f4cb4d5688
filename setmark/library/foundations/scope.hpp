// Scopes: the named definitions of a module, type, function, element or block, and the
// evaluator's stack of scopes that ends in the standard library.
#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "library/foundations/foundation_errors.hpp"
#include "library/foundations/value.hpp"
#include "utils/diag.hpp"

namespace setmark {

// The documentation category of a definition.
enum class ScopeCategory : std::uint8_t {
  Foundations = 0, Introspection = 1, Layout = 2, DataLoading = 3, Math = 4, Model = 5,
  Symbols = 6, Text = 7, Visualize = 8, Pdf = 9, Html = 10, None = 13,
};

// How an entry came to be: captured by a closure, captured by a context expression, or an
// ordinary definition. Captured entries are read-only.
enum class EntryKind : std::uint8_t { CapturedByFunction = 0, CapturedByContext = 1, Ordinary = 2 };

struct ScopeEntry {
  ScriptValue value;
  Span span;                                  // detached for library definitions
  std::optional<std::string_view> deprecation;  // static text
  EntryKind kind = EntryKind::Ordinary;
  ScopeCategory category = ScopeCategory::None;

  static ScopeEntry ordinary(ScriptValue value, Span span = Span::detached()) {
    return ScopeEntry{std::move(value), span, std::nullopt, EntryKind::Ordinary, ScopeCategory::None};
  }
};
using Binding = ScopeEntry;

// An insertion-ordered map from names to entries, with a hash index whose keys are drawn
// per scope. Redefining a name replaces its entry in place.
struct Scope {
 public:
  struct Slot {
    std::uint64_t hash;
    Str name;
    ScopeEntry entry;
  };

  // The hash keys are drawn at the first definition: a block that defines nothing never hashes.
  Scope() = default;
  Scope(const Scope&) = default;
  Scope(Scope&&) noexcept = default;
  Scope& operator=(const Scope&) = default;
  Scope& operator=(Scope&&) noexcept = default;

  std::size_t size() const noexcept { return slots_.size(); }
  bool empty() const noexcept { return slots_.empty(); }
  const ScopeEntry* get(std::string_view name) const;
  ScopeEntry* get_mut(std::string_view name);
  bool contains(std::string_view name) const { return get(name) != nullptr; }
  // Inserts or replaces in place; returns the stored entry.
  ScopeEntry& insert(Str name, ScopeEntry entry);
  // An ordinary entry at the span with the scope's current category.
  ScopeEntry& define(Str name, ScriptValue value, Span span = Span::detached());
  // The definitions in the order they were first made.
  const std::vector<Slot>& slots() const noexcept { return slots_; }

  ScopeCategory category = ScopeCategory::None;
  // Set on scopes that the library fills; nothing consults it.
  std::uint8_t duplicate_check = 0;

 private:
  std::size_t find(std::string_view name, std::uint64_t h) const;
  std::uint64_t hash_name(std::string_view name) const;
  void rebuild_index();

  std::vector<Slot> slots_;
  std::vector<std::uint32_t> index_;  // open addressing: slot number + 1, 0 empty
  std::uint64_t key0_ = 0, key1_ = 0;
};

ScopeEntry& scope_insert_entry(Scope& scope, Str name, ScopeEntry entry);
inline const ScopeEntry* scope_get(const Scope& scope, std::string_view name) { return scope.get(name); }

// The value of an ordinary entry for changing it; captured entries are read-only.
std::expected<ScriptValue*, HintedMessage> scope_entry_value_mut(ScopeEntry& entry);
// A copy of the entry with the capture kind (closure or context expression).
ScopeEntry scope_entry_capture(const ScopeEntry& entry, EntryKind kind);

// Feeds the scope into a hasher: count, then per entry name, value, kind, span,
// category and deprecation.
void hash_scope(const Scope& scope, HasherOps& h);
void hash_scope(const Scope& scope, Hasher128& h);

// The parts of the standard library that name lookups fall back on.
struct LibraryScopes {
  const Scope* global = nullptr;
  const Scope* math = nullptr;
  const ScopeEntry* std_entry = nullptr;  // the binding of "std"
};

// The evaluator's stack of scopes.
class ScopeStack {
 public:
  explicit ScopeStack(std::optional<LibraryScopes> library = std::nullopt)
      : library(library) {}

  // Starts a nested block: the top is pushed and a fresh scope becomes the top.
  void enter();
  // Ends it; without a pushed scope this is a broken invariant ("no pushed scope").
  void exit();

  // Code and markup: top, pushed (innermost first), the global scope, then "std".
  std::expected<const ScopeEntry*, HintedMessage> get(std::string_view name) const;
  // Math: top, pushed, the math scope, then "std".
  std::expected<const ScopeEntry*, HintedMessage> get_in_math(std::string_view name) const;
  // An assignment target: local scopes only; a library name is a constant.
  std::expected<ScopeEntry*, HintedMessage> get_mut(std::string_view name);
  // Whether a local scope hides a name of the global scope.
  bool shadows_global(std::string_view name) const;

  Scope top;
  std::vector<Scope> pushed;  // outermost first
  std::optional<LibraryScopes> library;
};
using Scopes = ScopeStack;

inline void scope_stack_enter(ScopeStack& s) { s.enter(); }
inline void scope_stack_exit(ScopeStack& s) { s.exit(); }
inline std::expected<ScopeEntry*, HintedMessage> scope_stack_get_mut(ScopeStack& s, std::string_view name) {
  return s.get_mut(name);
}

}  // namespace setmark
