// The standard library: the global scope with its types, functions, elements, modules
// and constants, the math scope, and "std", assembled in one fixed order.
//
// The order is the table `library_slots()` (library_scope.cpp). Each slot names an
// entry; the library that owns the entry's definition installs it for its slot with
// `install_library_definition` (once, at start, from its own install routine). Slots
// whose definition is not installed are left out, so the global scope always lists
// what exists in the table's order. Foundations' own entries are installed here.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "library/foundations/function_record.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/scope.hpp"

namespace setmark {

inline constexpr std::uint64_t kFeatureHtml = 1;  // bit 0: the html feature

struct LibrarySettings {
  std::uint64_t features = 0;
  std::optional<Dictionary> inputs;  // the "inputs" of "sys"; absent: an empty dictionary
};

struct StandardLibrary {
  Module global;
  Module math;
  ScopeEntry std_entry;  // the global module again, under the name "std"
  Styles styles;         // the initial style list, empty
  std::uint64_t features = 0;

  const Scope& global_scope() const { return module_scope(global); }
  const Scope& math_scope() const { return module_scope(math); }
  // What the evaluator's scope stacks fall back on.
  LibraryScopes scopes() const { return LibraryScopes{&global_scope(), &math_scope(), &std_entry}; }
};

// The scope a slot's entry goes into.
enum class LibraryTarget : std::uint8_t { Global, Math, Calc, Pdf, Html };
enum class LibraryEntryKind : std::uint8_t {
  Type,      // a type value
  Element,   // an element function
  Function,  // a native function
  Value,     // a module or a constant, made by the definition's `value`
  Splice,    // many entries at once, bound by the definition's `define_into`
};

struct LibrarySlot {
  LibraryTarget target;
  ScopeCategory category;
  std::string_view name;
  LibraryEntryKind kind;
  std::string_view deprecation = {};  // attached to the stored entry
  bool html_only = false;             // only with the html feature
};

// The fixed order of the library.
std::span<const LibrarySlot> library_slots();

// What a library supplies for one slot (the field that the slot's kind names).
struct LibraryDefinition {
  const TypeRecord* type = nullptr;
  const ElementRecord* element = nullptr;
  const NativeFunctionRecord* function = nullptr;
  ScriptValue (*value)(const LibrarySettings& settings) = nullptr;
  void (*define_into)(Scope& scope) = nullptr;
};

// The definitions installed for the slots, keyed by target and name.
class LibraryRegistry {
 public:
  void install(LibraryTarget target, std::string_view name, LibraryDefinition def);
  std::optional<LibraryDefinition> find(LibraryTarget target, std::string_view name) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<std::uint8_t, std::string>, LibraryDefinition, std::less<>> defs_;
};

// The process-wide registry, holding foundations' own definitions from the start.
LibraryRegistry& library_registry();
inline void install_library_definition(LibraryTarget target, std::string_view name, LibraryDefinition def) {
  library_registry().install(target, name, def);
}

// Assembles the library from a registry; `library/library.hpp` installs every library
// into the process-wide one and assembles from it.
StandardLibrary build_library_scope(const LibrarySettings& settings, const LibraryRegistry& registry);

// The "sys" module: "version" (0.13.1) and "inputs" (shared, not copied).
Module define_sys_module(Dictionary inputs);

}  // namespace setmark
