/*
 * Builds the standard library's scopes from one ordered table of names, `kSlots`, and a registry
 * of definitions. The table fixes the order, kind, category and deprecation of the names; the
 * registry says what a name is bound to, keyed by target and name. `library_registry` fills in the
 * foundation types and constants on first use, and other libraries can add theirs with `install`.
 * `build_library_scope` then walks the table for each submodule and for the global scope and binds
 * what it finds. Definitions must be installed before that call, since a finished scope does not
 * look back at the registry.
 */
#include "library/foundations/library_scope.hpp"

#include <limits>
#include <numbers>

#include "library/foundations/def_placeholder.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/foundations_funcs.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/regex.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark {

namespace {

using T = LibraryTarget;
using SlotKind = LibraryEntryKind;
using C = ScopeCategory;

// The library in binding order. A group's category is the one its entries receive.
constexpr LibrarySlot kSlots[] = {
    // Math module (built first), category Math.
    {T::Math, C::Math, "equation", SlotKind::Element}, {T::Math, C::Math, "text", SlotKind::Element},
    {T::Math, C::Math, "lr", SlotKind::Element}, {T::Math, C::Math, "mid", SlotKind::Element},
    {T::Math, C::Math, "attach", SlotKind::Element}, {T::Math, C::Math, "stretch", SlotKind::Element},
    {T::Math, C::Math, "scripts", SlotKind::Element}, {T::Math, C::Math, "limits", SlotKind::Element},
    {T::Math, C::Math, "accent", SlotKind::Element}, {T::Math, C::Math, "underline", SlotKind::Element},
    {T::Math, C::Math, "overline", SlotKind::Element}, {T::Math, C::Math, "underbrace", SlotKind::Element},
    {T::Math, C::Math, "overbrace", SlotKind::Element}, {T::Math, C::Math, "underbracket", SlotKind::Element},
    {T::Math, C::Math, "overbracket", SlotKind::Element}, {T::Math, C::Math, "underparen", SlotKind::Element},
    {T::Math, C::Math, "overparen", SlotKind::Element}, {T::Math, C::Math, "undershell", SlotKind::Element},
    {T::Math, C::Math, "overshell", SlotKind::Element}, {T::Math, C::Math, "cancel", SlotKind::Element},
    {T::Math, C::Math, "frac", SlotKind::Element}, {T::Math, C::Math, "binom", SlotKind::Element},
    {T::Math, C::Math, "vec", SlotKind::Element}, {T::Math, C::Math, "mat", SlotKind::Element},
    {T::Math, C::Math, "cases", SlotKind::Element}, {T::Math, C::Math, "root", SlotKind::Element},
    {T::Math, C::Math, "class", SlotKind::Element}, {T::Math, C::Math, "op", SlotKind::Element},
    {T::Math, C::Math, "primes", SlotKind::Element},
    {T::Math, C::Math, "abs", SlotKind::Function}, {T::Math, C::Math, "norm", SlotKind::Function},
    {T::Math, C::Math, "round", SlotKind::Function}, {T::Math, C::Math, "sqrt", SlotKind::Function},
    {T::Math, C::Math, "upright", SlotKind::Function}, {T::Math, C::Math, "bold", SlotKind::Function},
    {T::Math, C::Math, "italic", SlotKind::Function}, {T::Math, C::Math, "serif", SlotKind::Function},
    {T::Math, C::Math, "sans", SlotKind::Function}, {T::Math, C::Math, "cal", SlotKind::Function},
    {T::Math, C::Math, "frak", SlotKind::Function}, {T::Math, C::Math, "mono", SlotKind::Function},
    {T::Math, C::Math, "bb", SlotKind::Function}, {T::Math, C::Math, "display", SlotKind::Function},
    {T::Math, C::Math, "inline", SlotKind::Function}, {T::Math, C::Math, "script", SlotKind::Function},
    {T::Math, C::Math, "sscript", SlotKind::Function},
    {T::Math, C::Math, "(operators)", SlotKind::Splice},  // the 44 predefined operators
    {T::Math, C::Math, "thin", SlotKind::Value}, {T::Math, C::Math, "med", SlotKind::Value},
    {T::Math, C::Math, "thick", SlotKind::Value}, {T::Math, C::Math, "quad", SlotKind::Value},
    {T::Math, C::Math, "wide", SlotKind::Value},
    {T::Math, C::Math, "(sym)", SlotKind::Splice},  // the sym table's entries

    // Global scope: foundations.
    {T::Global, C::Foundations, "bool", SlotKind::Type}, {T::Global, C::Foundations, "int", SlotKind::Type},
    {T::Global, C::Foundations, "float", SlotKind::Type}, {T::Global, C::Foundations, "str", SlotKind::Type},
    {T::Global, C::Foundations, "label", SlotKind::Type}, {T::Global, C::Foundations, "bytes", SlotKind::Type},
    {T::Global, C::Foundations, "content", SlotKind::Type}, {T::Global, C::Foundations, "array", SlotKind::Type},
    {T::Global, C::Foundations, "dictionary", SlotKind::Type},
    {T::Global, C::Foundations, "function", SlotKind::Type},
    {T::Global, C::Foundations, "arguments", SlotKind::Type}, {T::Global, C::Foundations, "type", SlotKind::Type},
    {T::Global, C::Foundations, "module", SlotKind::Type}, {T::Global, C::Foundations, "regex", SlotKind::Type},
    {T::Global, C::Foundations, "selector", SlotKind::Type}, {T::Global, C::Foundations, "datetime", SlotKind::Type},
    {T::Global, C::Foundations, "decimal", SlotKind::Type}, {T::Global, C::Foundations, "symbol", SlotKind::Type},
    {T::Global, C::Foundations, "duration", SlotKind::Type}, {T::Global, C::Foundations, "version", SlotKind::Type},
    {T::Global, C::Foundations, "repr", SlotKind::Function}, {T::Global, C::Foundations, "panic", SlotKind::Function},
    {T::Global, C::Foundations, "assert", SlotKind::Function},
    {T::Global, C::Foundations, "eval", SlotKind::Function},
    {T::Global, C::Foundations, "plugin", SlotKind::Function},
    {T::Global, C::Foundations, "target", SlotKind::Function, {}, true},
    {T::Global, C::Foundations, "calc", SlotKind::Value}, {T::Global, C::Foundations, "sys", SlotKind::Value},

    // Model.
    {T::Global, C::Model, "document", SlotKind::Element}, {T::Global, C::Model, "ref", SlotKind::Element},
    {T::Global, C::Model, "link", SlotKind::Element}, {T::Global, C::Model, "outline", SlotKind::Element},
    {T::Global, C::Model, "heading", SlotKind::Element}, {T::Global, C::Model, "figure", SlotKind::Element},
    {T::Global, C::Model, "footnote", SlotKind::Element}, {T::Global, C::Model, "quote", SlotKind::Element},
    {T::Global, C::Model, "cite", SlotKind::Element}, {T::Global, C::Model, "bibliography", SlotKind::Element},
    {T::Global, C::Model, "enum", SlotKind::Element}, {T::Global, C::Model, "list", SlotKind::Element},
    {T::Global, C::Model, "parbreak", SlotKind::Element}, {T::Global, C::Model, "par", SlotKind::Element},
    {T::Global, C::Model, "table", SlotKind::Element}, {T::Global, C::Model, "terms", SlotKind::Element},
    {T::Global, C::Model, "emph", SlotKind::Element}, {T::Global, C::Model, "strong", SlotKind::Element},
    {T::Global, C::Model, "numbering", SlotKind::Function},

    // Text.
    {T::Global, C::Text, "text", SlotKind::Element}, {T::Global, C::Text, "linebreak", SlotKind::Element},
    {T::Global, C::Text, "smartquote", SlotKind::Element}, {T::Global, C::Text, "sub", SlotKind::Element},
    {T::Global, C::Text, "super", SlotKind::Element}, {T::Global, C::Text, "underline", SlotKind::Element},
    {T::Global, C::Text, "overline", SlotKind::Element}, {T::Global, C::Text, "strike", SlotKind::Element},
    {T::Global, C::Text, "highlight", SlotKind::Element}, {T::Global, C::Text, "smallcaps", SlotKind::Element},
    {T::Global, C::Text, "raw", SlotKind::Element},
    {T::Global, C::Text, "lower", SlotKind::Function}, {T::Global, C::Text, "upper", SlotKind::Function},
    {T::Global, C::Text, "lorem", SlotKind::Function},

    // Layout.
    {T::Global, C::Layout, "length", SlotKind::Type}, {T::Global, C::Layout, "angle", SlotKind::Type},
    {T::Global, C::Layout, "ratio", SlotKind::Type}, {T::Global, C::Layout, "relative", SlotKind::Type},
    {T::Global, C::Layout, "fraction", SlotKind::Type}, {T::Global, C::Layout, "direction", SlotKind::Type},
    {T::Global, C::Layout, "alignment", SlotKind::Type},
    {T::Global, C::Layout, "page", SlotKind::Element}, {T::Global, C::Layout, "pagebreak", SlotKind::Element},
    {T::Global, C::Layout, "v", SlotKind::Element}, {T::Global, C::Layout, "h", SlotKind::Element},
    {T::Global, C::Layout, "box", SlotKind::Element}, {T::Global, C::Layout, "block", SlotKind::Element},
    {T::Global, C::Layout, "stack", SlotKind::Element}, {T::Global, C::Layout, "grid", SlotKind::Element},
    {T::Global, C::Layout, "columns", SlotKind::Element}, {T::Global, C::Layout, "colbreak", SlotKind::Element},
    {T::Global, C::Layout, "place", SlotKind::Element}, {T::Global, C::Layout, "align", SlotKind::Element},
    {T::Global, C::Layout, "pad", SlotKind::Element}, {T::Global, C::Layout, "repeat", SlotKind::Element},
    {T::Global, C::Layout, "move", SlotKind::Element}, {T::Global, C::Layout, "scale", SlotKind::Element},
    {T::Global, C::Layout, "rotate", SlotKind::Element}, {T::Global, C::Layout, "skew", SlotKind::Element},
    {T::Global, C::Layout, "hide", SlotKind::Element},
    {T::Global, C::Layout, "measure", SlotKind::Function}, {T::Global, C::Layout, "layout", SlotKind::Function},

    // Visualize.
    {T::Global, C::Visualize, "color", SlotKind::Type}, {T::Global, C::Visualize, "gradient", SlotKind::Type},
    {T::Global, C::Visualize, "tiling", SlotKind::Type}, {T::Global, C::Visualize, "stroke", SlotKind::Type},
    {T::Global, C::Visualize, "image", SlotKind::Element}, {T::Global, C::Visualize, "line", SlotKind::Element},
    {T::Global, C::Visualize, "rect", SlotKind::Element}, {T::Global, C::Visualize, "square", SlotKind::Element},
    {T::Global, C::Visualize, "ellipse", SlotKind::Element}, {T::Global, C::Visualize, "circle", SlotKind::Element},
    {T::Global, C::Visualize, "polygon", SlotKind::Element}, {T::Global, C::Visualize, "curve", SlotKind::Element},
    {T::Global, C::Visualize, "path", SlotKind::Element, "the `path` function is deprecated, use `curve` instead"},
    {T::Global, C::Visualize, "pattern", SlotKind::Type, "the name `pattern` is deprecated, use `tiling` instead"},

    // Introspection.
    {T::Global, C::Introspection, "location", SlotKind::Type},
    {T::Global, C::Introspection, "counter", SlotKind::Type},
    {T::Global, C::Introspection, "state", SlotKind::Type},
    {T::Global, C::Introspection, "metadata", SlotKind::Element},
    {T::Global, C::Introspection, "here", SlotKind::Function},
    {T::Global, C::Introspection, "query", SlotKind::Function},
    {T::Global, C::Introspection, "locate", SlotKind::Function},

    // Data loading.
    {T::Global, C::DataLoading, "read", SlotKind::Function}, {T::Global, C::DataLoading, "csv", SlotKind::Function},
    {T::Global, C::DataLoading, "json", SlotKind::Function}, {T::Global, C::DataLoading, "toml", SlotKind::Function},
    {T::Global, C::DataLoading, "yaml", SlotKind::Function}, {T::Global, C::DataLoading, "cbor", SlotKind::Function},
    {T::Global, C::DataLoading, "xml", SlotKind::Function},

    // Symbols.
    {T::Global, C::Symbols, "emoji", SlotKind::Value}, {T::Global, C::Symbols, "sym", SlotKind::Value},

    // Modules, colours, colour constructors, range, directions and alignments.
    {T::Global, C::None, "math", SlotKind::Value}, {T::Global, C::None, "pdf", SlotKind::Value},
    {T::Global, C::None, "html", SlotKind::Value, {}, true},
    {T::Global, C::None, "black", SlotKind::Value}, {T::Global, C::None, "gray", SlotKind::Value},
    {T::Global, C::None, "silver", SlotKind::Value}, {T::Global, C::None, "white", SlotKind::Value},
    {T::Global, C::None, "navy", SlotKind::Value}, {T::Global, C::None, "blue", SlotKind::Value},
    {T::Global, C::None, "aqua", SlotKind::Value}, {T::Global, C::None, "teal", SlotKind::Value},
    {T::Global, C::None, "eastern", SlotKind::Value}, {T::Global, C::None, "purple", SlotKind::Value},
    {T::Global, C::None, "fuchsia", SlotKind::Value}, {T::Global, C::None, "maroon", SlotKind::Value},
    {T::Global, C::None, "red", SlotKind::Value}, {T::Global, C::None, "orange", SlotKind::Value},
    {T::Global, C::None, "yellow", SlotKind::Value}, {T::Global, C::None, "olive", SlotKind::Value},
    {T::Global, C::None, "green", SlotKind::Value}, {T::Global, C::None, "lime", SlotKind::Value},
    {T::Global, C::None, "luma", SlotKind::Function}, {T::Global, C::None, "oklab", SlotKind::Function},
    {T::Global, C::None, "oklch", SlotKind::Function}, {T::Global, C::None, "rgb", SlotKind::Function},
    {T::Global, C::None, "cmyk", SlotKind::Function}, {T::Global, C::None, "range", SlotKind::Function},
    {T::Global, C::None, "ltr", SlotKind::Value}, {T::Global, C::None, "rtl", SlotKind::Value},
    {T::Global, C::None, "ttb", SlotKind::Value}, {T::Global, C::None, "btt", SlotKind::Value},
    {T::Global, C::None, "start", SlotKind::Value}, {T::Global, C::None, "left", SlotKind::Value},
    {T::Global, C::None, "center", SlotKind::Value}, {T::Global, C::None, "right", SlotKind::Value},
    {T::Global, C::None, "end", SlotKind::Value}, {T::Global, C::None, "top", SlotKind::Value},
    {T::Global, C::None, "horizon", SlotKind::Value}, {T::Global, C::None, "bottom", SlotKind::Value},

    // The calc module (flag 0, category None).
    {T::Calc, C::None, "abs", SlotKind::Function}, {T::Calc, C::None, "pow", SlotKind::Function},
    {T::Calc, C::None, "exp", SlotKind::Function}, {T::Calc, C::None, "sqrt", SlotKind::Function},
    {T::Calc, C::None, "root", SlotKind::Function}, {T::Calc, C::None, "sin", SlotKind::Function},
    {T::Calc, C::None, "cos", SlotKind::Function}, {T::Calc, C::None, "tan", SlotKind::Function},
    {T::Calc, C::None, "asin", SlotKind::Function}, {T::Calc, C::None, "acos", SlotKind::Function},
    {T::Calc, C::None, "atan", SlotKind::Function}, {T::Calc, C::None, "atan2", SlotKind::Function},
    {T::Calc, C::None, "sinh", SlotKind::Function}, {T::Calc, C::None, "cosh", SlotKind::Function},
    {T::Calc, C::None, "tanh", SlotKind::Function}, {T::Calc, C::None, "log", SlotKind::Function},
    {T::Calc, C::None, "ln", SlotKind::Function}, {T::Calc, C::None, "fact", SlotKind::Function},
    {T::Calc, C::None, "perm", SlotKind::Function}, {T::Calc, C::None, "binom", SlotKind::Function},
    {T::Calc, C::None, "gcd", SlotKind::Function}, {T::Calc, C::None, "lcm", SlotKind::Function},
    {T::Calc, C::None, "floor", SlotKind::Function}, {T::Calc, C::None, "ceil", SlotKind::Function},
    {T::Calc, C::None, "trunc", SlotKind::Function}, {T::Calc, C::None, "fract", SlotKind::Function},
    {T::Calc, C::None, "round", SlotKind::Function}, {T::Calc, C::None, "clamp", SlotKind::Function},
    {T::Calc, C::None, "min", SlotKind::Function}, {T::Calc, C::None, "max", SlotKind::Function},
    {T::Calc, C::None, "even", SlotKind::Function}, {T::Calc, C::None, "odd", SlotKind::Function},
    {T::Calc, C::None, "rem", SlotKind::Function}, {T::Calc, C::None, "div-euclid", SlotKind::Function},
    {T::Calc, C::None, "rem-euclid", SlotKind::Function}, {T::Calc, C::None, "quo", SlotKind::Function},
    {T::Calc, C::None, "norm", SlotKind::Function},
    {T::Calc, C::None, "inf", SlotKind::Value}, {T::Calc, C::None, "pi", SlotKind::Value},
    {T::Calc, C::None, "tau", SlotKind::Value}, {T::Calc, C::None, "e", SlotKind::Value},

    // The pdf and html modules.
    {T::Pdf, C::Pdf, "embed", SlotKind::Element},
    {T::Html, C::Html, "elem", SlotKind::Element}, {T::Html, C::Html, "frame", SlotKind::Element},
};

// Binds one slot's definition under the slot's name, with the slot's category and
// deprecation.
void bind_slot(Scope& scope, const LibrarySlot& slot, const LibraryDefinition& def,
               const LibrarySettings& settings) {
  // The category is state of the scope and not an argument to `define`, so it is set before the
  // entry is made and reset at the end; otherwise definitions added later would carry this slot's
  // category.
  scope.category = slot.category;
  // Stays null when nothing was defined or when the slot is a splice, and so guards the
  // deprecation step below.
  ScopeEntry* entry = nullptr;
  // The slot's kind picks the one field of the definition that is read. If that field is empty,
  // for instance in a `Function` slot whose definition has just `value` set, the name is left out
  // of the scope without an error.
  switch (slot.kind) {
    case SlotKind::Type:
      if (def.type) entry = &scope.define(Str(slot.name), ScriptValue(TypeRef{def.type}));
      break;
    case SlotKind::Element:
      if (def.element) entry = &scope.define(Str(slot.name), ScriptValue(element_function(*def.element)));
      break;
    case SlotKind::Function:
      if (def.function) entry = &scope.define(Str(slot.name), ScriptValue(native_function(*def.function)));
      break;
    case SlotKind::Value:
      // The value is made afresh for each build from its settings, which lets `sys` carry that
      // build's inputs.
      if (def.value) entry = &scope.define(Str(slot.name), def.value(settings));
      break;
    case SlotKind::Splice:
      // The definition adds its own names to the scope, and they go in at this point of the table
      // order. The category set above is still in force while it runs.
      if (def.define_into) def.define_into(scope);
      break;
  }
  // The text is attached through the entry that `define` returned, before anything else is added
  // to the scope. For `path` it is the advice to use `curve`; with an empty text the entry stays
  // as `define` made it.
  if (entry && !slot.deprecation.empty()) entry->deprecation = slot.deprecation;
  scope.category = ScopeCategory::None;
}

// The catalogue owner of a slot's record.
std::string_view catalogue_owner(const LibrarySlot& slot) {
  switch (slot.target) {
    case T::Global:
      if (slot.kind == SlotKind::Function) {
        // `range` is bound globally but catalogued as a function of the array type; the five
        // colour constructors below are treated the same way for the color type.
        if (slot.name == "range") return "type:array";
        for (std::string_view c : {"luma", "oklab", "oklch", "rgb", "cmyk"})
          if (slot.name == c) return "type:color";
      }
      return "global";
    // The math scope's `text` shares the catalogue entry of the global `text`, so its owner is
    // "global", while `frac` gives "math".
    case T::Math: return slot.kind == SlotKind::Element && slot.name == "text" ? "global" : "math";
    case T::Calc: return "calc";
    case T::Pdf: return "pdf";
    case T::Html: return "html";
  }
  return "global";
}

// What the registry holds for the slot; a function or element that no library has
// installed yet is bound to its stand-in.
std::optional<LibraryDefinition> find_definition(const LibraryRegistry& registry, const LibrarySlot& slot) {
  if (auto def = registry.find(slot.target, slot.name)) return def;
  // The fallback lets names of functions and elements be bound before the library that implements
  // them is installed. A definition installed later shows up only in scopes built after that.
  if (slot.kind == SlotKind::Function)
    if (auto* rec = placeholder_function(catalogue_owner(slot), slot.name)) return LibraryDefinition{.function = rec};
  if (slot.kind == SlotKind::Element)
    if (auto* rec = placeholder_element(catalogue_owner(slot), slot.name)) return LibraryDefinition{.element = rec};
  return std::nullopt;
}

// Slots marked `html_only`, which are the `target` function and the `html` module, drop out when
// the HTML feature bit is off; other slots pass whatever the settings.
bool slot_enabled(const LibrarySlot& slot, const LibrarySettings& settings) {
  return !slot.html_only || (settings.features & kFeatureHtml);
}

// Binds the slots of one target, in table order, with what the registry holds.
void fill_scope(Scope& scope, LibraryTarget target, const LibrarySettings& settings,
                const LibraryRegistry& registry) {
  // Walks the whole table and keeps the slots of one target, so entries are defined in table
  // order. Names such as `abs`, `round` and `sqrt` stand in it for both Math and Calc and are told
  // apart by the target.
  for (const LibrarySlot& slot : kSlots) {
    if (slot.target != target || !slot_enabled(slot, settings)) continue;
    if (auto def = find_definition(registry, slot)) bind_slot(scope, slot, *def, settings);
  }
}

// Makes a module from one target's slots. `flag` goes into the scope's `duplicate_check` before
// the first definition, so it is in place for all entries, spliced ones included;
// `build_library_scope` passes 0 for calc and 1 for math, pdf and html.
Module build_module(std::string_view name, LibraryTarget target, std::uint8_t flag,
                    const LibrarySettings& settings, const LibraryRegistry& registry) {
  Scope scope;
  scope.duplicate_check = flag;
  fill_scope(scope, target, settings, registry);
  return module_new(name, std::move(scope));
}

// Missing inputs become an empty dictionary, so `sys.inputs` exists in either case. The settings
// keep their own dictionary and can be used for another build.
ScriptValue sys_value(const LibrarySettings& settings) {
  return ScriptValue(define_sys_module(settings.inputs ? *settings.inputs : Dictionary()));
}
// These constants ignore the settings; the parameter is there because `bind_slot` calls each value
// function with them.
ScriptValue inf_value(const LibrarySettings&) { return ScriptValue(std::numeric_limits<double>::infinity()); }
ScriptValue pi_value(const LibrarySettings&) { return ScriptValue(std::numbers::pi); }
ScriptValue tau_value(const LibrarySettings&) { return ScriptValue(2.0 * std::numbers::pi); }
ScriptValue e_value(const LibrarySettings&) { return ScriptValue(std::numbers::e); }

// Foundations' own definitions.
void install_foundation_entries(LibraryRegistry& r) {
  // Stores the record's address, so a record passed in has to live as long as the registry.
  auto type = [&](std::string_view name, const TypeRecord& rec) {
    r.install(T::Global, name, LibraryDefinition{.type = &rec});
  };
  // Shortcut for types that are identified by a value kind; the others, such as regex and
  // selector, bring their own record. Names must be spelled as in `kSlots`, because an entry that
  // matches no slot is not looked up when scopes are built.
  auto kind = [&](std::string_view name, ValueKind k) { type(name, kind_type_record(k)); };
  kind("bool", ValueKind::Bool);
  kind("int", ValueKind::Int);
  kind("float", ValueKind::Float);
  kind("str", ValueKind::Str);
  kind("label", ValueKind::Label);
  kind("bytes", ValueKind::Bytes);
  kind("content", ValueKind::Content);
  kind("array", ValueKind::Array);
  kind("dictionary", ValueKind::Dictionary);
  kind("function", ValueKind::Function);
  kind("arguments", ValueKind::Arguments);
  kind("type", ValueKind::Type);
  kind("module", ValueKind::Module);
  type("regex", regex_type_record());
  type("selector", library_type_record(LibraryType::Selector));
  kind("datetime", ValueKind::Datetime);
  kind("decimal", ValueKind::Decimal);
  kind("symbol", ValueKind::Symbol);
  kind("duration", ValueKind::Duration);
  kind("version", ValueKind::Version);
  kind("length", ValueKind::Length);
  kind("angle", ValueKind::Angle);
  kind("ratio", ValueKind::Ratio);
  kind("relative", ValueKind::Relative);
  kind("fraction", ValueKind::Fraction);
  // Direction and alignment values are dynamic payloads and have no value kind here, so their
  // records come from `library_type_record`, the same ones the payloads report as their type.
  type("direction", library_type_record(LibraryType::Direction));
  type("alignment", library_type_record(LibraryType::Alignment));
  kind("color", ValueKind::Color);
  kind("gradient", ValueKind::Gradient);
  kind("tiling", ValueKind::Tiling);
  // `pattern` is a second name for the tiling type and shares its record; the deprecation text
  // comes from its table slot.
  kind("pattern", ValueKind::Tiling);
  type("stroke", library_type_record(LibraryType::Stroke));
  type("location", library_type_record(LibraryType::Location));
  type("counter", library_type_record(LibraryType::Counter));
  type("state", library_type_record(LibraryType::State));
  r.install(T::Global, "sys", LibraryDefinition{.value = sys_value});
  r.install(T::Calc, "inf", LibraryDefinition{.value = inf_value});
  r.install(T::Calc, "pi", LibraryDefinition{.value = pi_value});
  r.install(T::Calc, "tau", LibraryDefinition{.value = tau_value});
  r.install(T::Calc, "e", LibraryDefinition{.value = e_value});
}

}  // namespace

// The span points at the static table, so it stays valid for the life of the program, and its
// order is the binding order.
std::span<const LibrarySlot> library_slots() { return kSlots; }

// Adds a definition, or replaces the one already held under the same target and name, so the last
// call wins. Scopes already built are not affected. The name is copied into the key, but pointers
// inside `def` are stored as they are, so what they point to must outlive the registry.
void LibraryRegistry::install(LibraryTarget target, std::string_view name, LibraryDefinition def) {
  std::lock_guard lock(mutex_);
  defs_[{std::uint8_t(target), std::string(name)}] = def;
}

// Gives back a copy made under the lock, so a concurrent `install` cannot change what the caller
// holds. The lock is released on return, which means that the value functions and splices that
// `bind_slot` calls afterwards run without it and may use the registry themselves.
std::optional<LibraryDefinition> LibraryRegistry::find(LibraryTarget target, std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto it = defs_.find(std::pair{std::uint8_t(target), std::string(name)});
  if (it == defs_.end()) return std::nullopt;
  return it->second;
}

// Creates the shared registry on the first call. Initialization of a function-local static is
// thread-safe, and the foundation entries go in before any caller gets the reference, so a later
// `install` under the same name overrides them. The registry lives on the heap and is not
// destroyed at exit, so static destructors can still use it.
LibraryRegistry& library_registry() {
  static LibraryRegistry* registry = [] {
    auto* r = new LibraryRegistry();
    // Works on `r` directly: calling `library_registry()` from inside this initializer would
    // re-enter the static's own initialization, which is undefined behaviour.
    install_foundation_entries(*r);
    return r;
  }();
  return *registry;
}

// Needs neither table nor registry, so it can be called on its own. The dictionary is taken by
// value and moved into the `inputs` entry.
Module define_sys_module(Dictionary inputs) {
  Scope scope = library_scope_new();
  scope_define_value(scope, "version", version_value({0, 13, 1}));
  scope_define_value(scope, "inputs", ScriptValue(std::move(inputs)));
  return module_new("sys", std::move(scope));
}

// Assembles the whole library: first the submodules, then the global scope that holds them, last
// the result that carries both. Math, calc and pdf are built for any settings, html just when its
// feature bit is set. Each call starts from new scopes and reads the registry again, so it picks
// up what has been installed so far.
StandardLibrary build_library_scope(const LibrarySettings& settings, const LibraryRegistry& registry) {
  Module math = build_module("math", T::Math, 1, settings, registry);
  Module calc = build_module("calc", T::Calc, 0, settings, registry);
  Module pdf = build_module("pdf", T::Pdf, 1, settings, registry);
  std::optional<Module> html;
  if (settings.features & kFeatureHtml) html = build_module("html", T::Html, 1, settings, registry);

  // The modules made here take their slots in the global scope like any definition.
  Scope global = library_scope_new();
  // Repeats the walk of `fill_scope` instead of calling it, because four slots take the modules
  // made above. They are bound at their own place in the table to keep the order; `calc`, for
  // example, comes right before `sys`.
  for (const LibrarySlot& slot : kSlots) {
    if (slot.target != T::Global || !slot_enabled(slot, settings)) continue;
    std::optional<ScriptValue> made;
    // Matched by name before the registry is asked, so an entry installed as global `calc`,
    // `math`, `pdf` or `html` has no effect. `math` is not moved here because it is needed again
    // for `lib.math`.
    if (slot.name == "calc") made = ScriptValue(calc);
    else if (slot.name == "math") made = ScriptValue(math);
    else if (slot.name == "pdf") made = ScriptValue(pdf);
    else if (slot.name == "html" && html) made = ScriptValue(*html);
    if (made) {
      // The same set and reset of the category as in `bind_slot`: `calc` gets Foundations, `math`
      // gets None. The slot's deprecation text is not read on this path; none of the four slots
      // has one.
      global.category = slot.category;
      global.define(Str(slot.name), std::move(*made));
      global.category = ScopeCategory::None;
    } else if (auto def = find_definition(registry, slot)) {
      bind_slot(global, slot, *def, settings);
    }
  }

  StandardLibrary lib;
  // The global scope has to be complete here, because it is moved into the module; names defined
  // in the local variable afterwards would not reach the library.
  lib.global = module_new("global", std::move(global));
  lib.math = std::move(math);
  // Wraps the finished global module, so it has to follow the assignment of `lib.global`. The
  // entry is kept beside the global scope and not in it.
  lib.std_entry = ScopeEntry::ordinary(ScriptValue(lib.global));
  lib.features = settings.features;
  return lib;
}

}  // namespace setmark
