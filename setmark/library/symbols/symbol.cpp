/*
 * Makes symbols from script arguments and built-in tables, and places them in scopes. A symbol is
 * a single character, a static list of variants borrowed from a table, or a shared record with a
 * variant list, its owner and the modifiers applied so far. Construction checks the variants and
 * gives the shared form; applying a modifier to a static symbol also moves it to that form. The
 * installer publishes the tables as the `emoji` and `sym` modules and puts the `sym` names into
 * the math scope.
 */
#include "library/symbols/symbols.hpp"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/arg_extract.hpp"
#include "library/foundations/casts.hpp"
#include "library/foundations/def_placeholder.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/binding_support.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/str.hpp"
#include "library/foundations/symbol_variant.hpp"
#include "library/foundations/type_desc.hpp"
#include "syntax/chars.hpp"
#include "utils/siphash.hpp"
#include "utils/utf8.hpp"

namespace setmark {

// Adds the modifier to a copy of the record and returns a new symbol if some variant still fits
// all the applied modifiers together. The shared record of the given symbol is not changed, so
// other holders of it are unaffected.
std::expected<Symbol, HintedMessage> symbol_with_modifier(Symbol symbol, std::string_view name) {
  auto unknown = [] { return std::unexpected(HintedMessage{CowString("unknown symbol modifier"), {}}); };
  SymbolModified record;
  // A single character has no variants, so every modifier is unknown to it. A static symbol starts
  // a record with no owner, as its list belongs to a table. A shared one copies its record,
  // including the owner that keeps a constructed list alive.
  switch (symbol.form) {
    case Symbol::Form::Single: return unknown();
    case Symbol::Form::Static: record.origin = symbol.list; break;
    case Symbol::Form::Shared: record = *symbol.modified; break;
  }
  record.applied.push_back(CowString(name));
  if (!symbol_best_variant(record.origin, std::span(record.applied.data(), record.applied.size())))
    return unknown();
  Symbol out;
  out.form = Symbol::Form::Shared;
  out.modified = std::make_shared<const SymbolModified>(std::move(record));
  return out;
}

// A lone string or symbol becomes the default variant, with empty modifiers. An array is read as
// modifiers, then character, so `("filled.big", "x")` gives x for the set filled and big.
std::expected<SymbolVariantText, HintedMessage> cast_symbol_variant(const ScriptValue& value) {
  if (value.is<Str>() || value.is<Symbol>()) {
    auto c = cast_char(value);
    if (!c) return std::unexpected(std::move(c.error()));
    return SymbolVariantText{Str(), *c};
  }
  if (const Array* a = value.get_if<Array>()) {
    // The length is checked before entries 0 and 1 are read.
    if (a->size() != 2)
      return std::unexpected(HintedMessage{CowString("variant array must contain exactly two entries"), {}});
    auto mods = cast_str((*a)[0]);
    if (!mods) return std::unexpected(std::move(mods.error()));
    auto c = cast_char((*a)[1]);
    if (!c) return std::unexpected(std::move(c.error()));
    return SymbolVariantText{std::move(*mods), *c};
  }
  AcceptedInput accepted =
      join_accepted_inputs(AcceptedInput::of_kind(ValueKind::Str), AcceptedInput::of_kind(ValueKind::Array));
  return std::unexpected(cast_mismatch_error(accepted, value));
}

namespace {

// Decodes whole characters, stepping by their encoded length, since the first one has its own
// test. Refusing the empty piece also refuses stray dots: "a." splits into "a" and "", and the
// second fails.
bool is_modifier_ident(std::string_view piece) {
  if (piece.empty()) return false;
  for (std::size_t i = 0; i < piece.size();) {
    auto [c, len] = utf8::decode(piece, i);
    if (!(i == 0 ? is_ident_start_char(c) : is_ident_char(c))) return false;
    i += len;
  }
  return true;
}

// Owns the variant list of a constructed symbol.
struct OwnedVariants {
  std::vector<Str> texts;
  // The entries view the strings in `texts`, so `texts` must not change once this list is filled.
  std::vector<SymbolVariant> list;
};

// Byte order; insertion sort for the usual few names.
void sort_names(std::vector<std::string_view>& names) {
  // Both ways give byte order. The caller needs equal names side by side and one fixed order for
  // each set of names.
  if (names.size() > 20) {
    std::stable_sort(names.begin(), names.end());
    return;
  }
  for (std::size_t i = 1; i < names.size(); ++i)
    for (std::size_t j = i; j > 0 && names[j] < names[j - 1]; --j) std::swap(names[j], names[j - 1]);
}

// Expects sorted names, so that the order in which they were written has no effect. The count and
// the 0xFF after each name mark the boundaries: "ab", "c" and "a", "bc" hash differently, and 0xFF
// does not occur in UTF-8 text.
u128 hash_names(const std::vector<std::string_view>& names) {
  Hasher128 h;
  h.write_u64(names.size());
  for (std::string_view n : names) {
    h.write_bytes(n.data(), n.size());
    h.write_u8(0xFF);
  }
  return h.finish();
}

}  // namespace

// Checks each variant in turn and stops at the first error, placed at that variant's span; an
// empty list is reported at the call. The symbol is built once all variants have passed.
Result<Symbol> symbol_construct(Span call, std::span<const Spanned<SymbolVariantText>> variants) {
  if (variants.empty()) return fail(call, "expected at least one variant");
  // The index of the first variant with each set of names.
  std::unordered_map<u128, std::size_t, U128Hash> seen;
  for (std::size_t i = 0; i < variants.size(); ++i) {
    const auto& [variant, span] = variants[i];
    std::string_view text = variant.modifiers.view();
    std::vector<std::string_view> names;
    // Empty text means the default variant and must skip the split, which would yield one empty
    // piece and be refused as an invalid modifier.
    if (!text.empty()) {
      std::size_t p = 0;
      while (true) {
        std::size_t q = text.find('.', p);
        std::string_view piece = text.substr(p, q == std::string_view::npos ? std::string_view::npos : q - p);
        if (!is_modifier_ident(piece)) return fail(span, "invalid symbol modifier: " + repr_str(piece));
        names.push_back(piece);
        if (q == std::string_view::npos) break;
        p = q + 1;
      }
    }
    sort_names(names);
    // Sorting has put repeats next to each other: "a.b.a" becomes a, a, b, and the error names a.
    for (std::size_t k = 1; k < names.size(); ++k)
      if (names[k] == names[k - 1])
        return fail(SourceDiagnostic::error(span, "duplicate modifier within variant: " + repr_str(names[k]))
                        .with_hint("modifiers are not ordered, so each one may appear only once"));
    // "a.b" and "b.a" both sort to a, b and so get the same hash. The hash alone stands for the
    // set; the names are not compared again.
    u128 h = hash_names(names);
    if (auto it = seen.find(h); it != seen.end()) {
      if (text.empty()) return fail(span, "duplicate default variant");
      std::string message = "duplicate variant: " + repr_str(text);
      // The same spelling gets the plain message. When the earlier variant was spelled in another
      // order, the hint explains why the two clash.
      if (variants[it->second].value.modifiers.view() == text) return fail(span, message);
      return fail(SourceDiagnostic::error(span, message)
                      .with_hint("variants with the same modifiers are identical, regardless of their order"));
    }
    seen.emplace(h, i);
  }
  auto owned = std::make_shared<OwnedVariants>();
  owned->texts.reserve(variants.size());
  // All texts are in place before the next loop takes views of them, since a vector that grows may
  // move its strings and leave the views dangling.
  for (const auto& v : variants) owned->texts.push_back(v.value.modifiers);
  for (std::size_t i = 0; i < variants.size(); ++i)
    owned->list.push_back(SymbolVariant{owned->texts[i].view(), variants[i].value.ch});
  SymbolModified record;
  // `origin` refers to the list inside `owned`, and `owner` shares ownership of it. Records that
  // symbol_with_modifier copies from this one carry the owner along, so the list lives as long as
  // any of them.
  record.origin = owned->list;
  record.owner = owned;
  Symbol out;
  out.form = Symbol::Form::Shared;
  out.modified = std::make_shared<const SymbolModified>(std::move(record));
  return out;
}

// An entry with variants becomes a static symbol that refers to the table's list, and its `ch` is
// not used; other entries become single characters. The variant lists must therefore outlive the
// scope and the symbols taken from it.
Scope scope_from_symbol_table(std::span<const SymbolTableEntry> table) {
  Scope scope = library_scope_new();
  for (const SymbolTableEntry& e : table) {
    Symbol s;
    if (e.variants.empty()) {
      s.form = Symbol::Form::Single;
      s.ch = e.ch;
    } else {
      s.form = Symbol::Form::Static;
      s.list = e.variants;
    }
    ScopeEntry& entry = scope_define_value(scope, e.name, ScriptValue(std::move(s)));
    if (!e.deprecation.empty()) entry.deprecation = e.deprecation;
  }
  return scope;
}

void define_symbol_modules(Scope& global) {
  // The category is in force just for the two definitions below and ends as None, whatever it was
  // before the call.
  global.category = ScopeCategory::Symbols;
  global.define(Str("emoji"), ScriptValue(module_new("emoji", scope_from_symbol_table(emoji_table()))));
  global.define(Str("sym"), ScriptValue(module_new("sym", scope_from_symbol_table(sym_table()))));
  global.category = ScopeCategory::None;
}

namespace {

// The characters that stand for built-in functions when a symbol is called.
struct CallableSymbol {
  char32_t ch;
  std::string_view function;
};
// Two characters may share a function, as U+0307 and U+22C5 both give "dot". The lookup stops at
// the first match, so a character listed twice would use its earlier entry.
constexpr CallableSymbol kCallable[] = {
    {U'\u0060', "grave"},      {U'\u005E', "hat"},       {U'\u00A8', "dot-double"}, {U'\u00AF', "macron"},
    {U'\u00B4', "acute"},      {U'\u02C7', "caron"},     {U'\u02D8', "breve"},      {U'\u02DD', "acute-double"},
    {U'\u0307', "dot"},        {U'\u2013', "dash"},      {U'\u25CB', "circle"},     {U'\u20DB', "dot-triple"},
    {U'\u20DC', "dot-quad"},   {U'\u2190', "arrow-l"},   {U'\u2192', "arrow"},      {U'\u2194', "arrow-l-r"},
    {U'\u21BC', "harpoon-lt"}, {U'\u21C0', "harpoon"},   {U'\u223C', "tilde"},      {U'\u22C5', "dot"},
    {U'\u2308', "ceil"},       {U'\u230A', "floor"},
};

Result<ScriptValue> native_symbol_construct(EngineContext&, const CallContext&, Arguments& args) {
  // Each variant keeps its own span, so that an error in symbol_construct can point at the
  // argument that caused it.
  SETMARK_TRY(variants, take_all_positional_spanned<cast_symbol_variant>(args));
  SETMARK_DONE();
  SETMARK_TRY(symbol, symbol_construct(args.span, variants));
  return ScriptValue(std::move(symbol));
}

ParameterList symbol_params() {
  return {param_variadic(join_accepted_inputs(AcceptedInput::of_kind(ValueKind::Str),
                                              AcceptedInput::of_kind(ValueKind::Array)),
                         "variants", "The variants of the symbol.")};
}

const NativeFunctionRecord kSymbolConstruct{.call = &native_symbol_construct,
                                            .name = "symbol",
                                            .title = "Construct",
                                            .docs = "Create a custom symbol with modifiers.",
                                            .params = &symbol_params};

Scope empty_type_scope() { return library_scope_new(); }

ScriptValue module_value(std::string_view name, std::span<const SymbolTableEntry> table) {
  return ScriptValue(module_new(name, scope_from_symbol_table(table)));
}

}  // namespace

// Gives nothing in two cases: the character is not in the table, or it is but no function is found
// under its name. The second case ends the search at once.
std::optional<Function> symbol_to_function(char32_t c) {
  for (const CallableSymbol& entry : kCallable) {
    if (entry.ch != c) continue;
    // The accent, floor and ceiling functions belong to the math library; until it
    // installs its own hook they are its stand-ins.
    if (const NativeFunctionRecord* r = placeholder_function("symbol", entry.function)) return native_function(*r);
    return std::nullopt;
  }
  return std::nullopt;
}

// Registers functions that build the modules when called, so the tables are not walked here. The
// hook for called symbols is filled in just when it is empty, so one set earlier stays in place.
void install_symbols() {
  static std::once_flag once;
  std::call_once(once, [] {
    install_library_definition(LibraryTarget::Global, "emoji",
                               LibraryDefinition{.value = [](const LibrarySettings&) {
                                 return module_value("emoji", emoji_table());
                               }});
    install_library_definition(LibraryTarget::Global, "sym",
                               LibraryDefinition{.value = [](const LibrarySettings&) {
                                 return module_value("sym", sym_table());
                               }});
    // The math scope holds every `sym` name bare.
    install_library_definition(LibraryTarget::Math, "(sym)", LibraryDefinition{.define_into = [](Scope& scope) {
                                 // Named, so the table outlives the loop over its slots.
                                 const Scope table = scope_from_symbol_table(sym_table());
                                 // Each entry goes in with its value and deprecation, then the
                                 // inserted entry's category is replaced by that of the receiving
                                 // scope.
                                 for (const auto& slot : table.slots())
                                   scope.insert(slot.name, slot.entry).category = scope.category;
                               }});
    set_kind_type_parts(ValueKind::Symbol, KindTypeParts{[] { return scope_once<&empty_type_scope>(); },
                                                         [] { return &kSymbolConstruct; }});
    // A called symbol: its accent, floor or ceiling function.
    if (!function_hooks().symbol_function) function_hooks().symbol_function = symbol_to_function;
  });
}

}  // namespace setmark
