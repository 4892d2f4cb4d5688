// The static `sym` and `emoji` tables (generated from sym.txt and emoji.txt).
#include "library/symbols/symbols.hpp"

namespace setmark {

namespace {
#include "library/symbols/symbol_tables.inc"
}  // namespace

std::span<const SymbolTableEntry> sym_table() { return kSym; }
std::span<const SymbolTableEntry> emoji_table() { return kEmoji; }

}  // namespace setmark
