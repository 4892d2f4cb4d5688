// Symbols: the `sym` and `emoji` tables, choosing a variant by modifiers, the `symbol`
// constructor and the modules built from the tables.
#pragma once
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "library/foundations/args.hpp"
#include "library/foundations/scope.hpp"
#include "library/foundations/symbol_variant.hpp"
#include "library/foundations/value.hpp"
#include "utils/diag.hpp"

namespace setmark {

// One name of a table: a single character (no variants) or a list of variants, and the
// deprecation message of the name (empty: not deprecated).
struct SymbolTableEntry {
  std::string_view name;
  std::span<const SymbolVariant> variants;
  char32_t ch = 0;  // the character of a single-character entry
  std::string_view deprecation = {};
};

// Sorted by name in byte order.
std::span<const SymbolTableEntry> sym_table();
std::span<const SymbolTableEntry> emoji_table();

// Applies one modifier; "unknown symbol modifier" when no variant has them all.
std::expected<Symbol, HintedMessage> symbol_with_modifier(Symbol symbol, std::string_view name);

// A variant as the constructor receives it: modifier text and character.
struct SymbolVariantText {
  Str modifiers;
  char32_t ch = 0;
};
std::expected<SymbolVariantText, HintedMessage> cast_symbol_variant(const ScriptValue& value);
// Checks the variants in order; the first failure is one error at its span.
Result<Symbol> symbol_construct(Span call, std::span<const Spanned<SymbolVariantText>> variants);

// The built-in function a called symbol stands for (accents, floor, ceiling), if any.
std::optional<Function> symbol_to_function(char32_t c);

Scope scope_from_symbol_table(std::span<const SymbolTableEntry> table);
// Defines "emoji", then "sym", in the scope under the symbols category.
void define_symbol_modules(Scope& global);

// Installs the modules, the math scope's copy of `sym` and the `symbol` constructor.
void install_symbols();

}  // namespace setmark
