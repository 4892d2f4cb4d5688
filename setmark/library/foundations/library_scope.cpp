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
using K = LibraryEntryKind;
using C = ScopeCategory;

// The library in binding order. A group's category is the one its entries receive.
constexpr LibrarySlot kSlots[] = {
    // Math module (built first), category Math.
    {T::Math, C::Math, "equation", K::Element}, {T::Math, C::Math, "text", K::Element},
    {T::Math, C::Math, "lr", K::Element}, {T::Math, C::Math, "mid", K::Element},
    {T::Math, C::Math, "attach", K::Element}, {T::Math, C::Math, "stretch", K::Element},
    {T::Math, C::Math, "scripts", K::Element}, {T::Math, C::Math, "limits", K::Element},
    {T::Math, C::Math, "accent", K::Element}, {T::Math, C::Math, "underline", K::Element},
    {T::Math, C::Math, "overline", K::Element}, {T::Math, C::Math, "underbrace", K::Element},
    {T::Math, C::Math, "overbrace", K::Element}, {T::Math, C::Math, "underbracket", K::Element},
    {T::Math, C::Math, "overbracket", K::Element}, {T::Math, C::Math, "underparen", K::Element},
    {T::Math, C::Math, "overparen", K::Element}, {T::Math, C::Math, "undershell", K::Element},
    {T::Math, C::Math, "overshell", K::Element}, {T::Math, C::Math, "cancel", K::Element},
    {T::Math, C::Math, "frac", K::Element}, {T::Math, C::Math, "binom", K::Element},
    {T::Math, C::Math, "vec", K::Element}, {T::Math, C::Math, "mat", K::Element},
    {T::Math, C::Math, "cases", K::Element}, {T::Math, C::Math, "root", K::Element},
    {T::Math, C::Math, "class", K::Element}, {T::Math, C::Math, "op", K::Element},
    {T::Math, C::Math, "primes", K::Element},
    {T::Math, C::Math, "abs", K::Function}, {T::Math, C::Math, "norm", K::Function},
    {T::Math, C::Math, "round", K::Function}, {T::Math, C::Math, "sqrt", K::Function},
    {T::Math, C::Math, "upright", K::Function}, {T::Math, C::Math, "bold", K::Function},
    {T::Math, C::Math, "italic", K::Function}, {T::Math, C::Math, "serif", K::Function},
    {T::Math, C::Math, "sans", K::Function}, {T::Math, C::Math, "cal", K::Function},
    {T::Math, C::Math, "frak", K::Function}, {T::Math, C::Math, "mono", K::Function},
    {T::Math, C::Math, "bb", K::Function}, {T::Math, C::Math, "display", K::Function},
    {T::Math, C::Math, "inline", K::Function}, {T::Math, C::Math, "script", K::Function},
    {T::Math, C::Math, "sscript", K::Function},
    {T::Math, C::Math, "(operators)", K::Splice},  // the 44 predefined operators
    {T::Math, C::Math, "thin", K::Value}, {T::Math, C::Math, "med", K::Value},
    {T::Math, C::Math, "thick", K::Value}, {T::Math, C::Math, "quad", K::Value},
    {T::Math, C::Math, "wide", K::Value},
    {T::Math, C::Math, "(sym)", K::Splice},  // the sym table's entries

    // Global scope: foundations.
    {T::Global, C::Foundations, "bool", K::Type}, {T::Global, C::Foundations, "int", K::Type},
    {T::Global, C::Foundations, "float", K::Type}, {T::Global, C::Foundations, "str", K::Type},
    {T::Global, C::Foundations, "label", K::Type}, {T::Global, C::Foundations, "bytes", K::Type},
    {T::Global, C::Foundations, "content", K::Type}, {T::Global, C::Foundations, "array", K::Type},
    {T::Global, C::Foundations, "dictionary", K::Type}, {T::Global, C::Foundations, "function", K::Type},
    {T::Global, C::Foundations, "arguments", K::Type}, {T::Global, C::Foundations, "type", K::Type},
    {T::Global, C::Foundations, "module", K::Type}, {T::Global, C::Foundations, "regex", K::Type},
    {T::Global, C::Foundations, "selector", K::Type}, {T::Global, C::Foundations, "datetime", K::Type},
    {T::Global, C::Foundations, "decimal", K::Type}, {T::Global, C::Foundations, "symbol", K::Type},
    {T::Global, C::Foundations, "duration", K::Type}, {T::Global, C::Foundations, "version", K::Type},
    {T::Global, C::Foundations, "repr", K::Function}, {T::Global, C::Foundations, "panic", K::Function},
    {T::Global, C::Foundations, "assert", K::Function}, {T::Global, C::Foundations, "eval", K::Function},
    {T::Global, C::Foundations, "plugin", K::Function},
    {T::Global, C::Foundations, "target", K::Function, {}, true},
    {T::Global, C::Foundations, "calc", K::Value}, {T::Global, C::Foundations, "sys", K::Value},

    // Model.
    {T::Global, C::Model, "document", K::Element}, {T::Global, C::Model, "ref", K::Element},
    {T::Global, C::Model, "link", K::Element}, {T::Global, C::Model, "outline", K::Element},
    {T::Global, C::Model, "heading", K::Element}, {T::Global, C::Model, "figure", K::Element},
    {T::Global, C::Model, "footnote", K::Element}, {T::Global, C::Model, "quote", K::Element},
    {T::Global, C::Model, "cite", K::Element}, {T::Global, C::Model, "bibliography", K::Element},
    {T::Global, C::Model, "enum", K::Element}, {T::Global, C::Model, "list", K::Element},
    {T::Global, C::Model, "parbreak", K::Element}, {T::Global, C::Model, "par", K::Element},
    {T::Global, C::Model, "table", K::Element}, {T::Global, C::Model, "terms", K::Element},
    {T::Global, C::Model, "emph", K::Element}, {T::Global, C::Model, "strong", K::Element},
    {T::Global, C::Model, "numbering", K::Function},

    // Text.
    {T::Global, C::Text, "text", K::Element}, {T::Global, C::Text, "linebreak", K::Element},
    {T::Global, C::Text, "smartquote", K::Element}, {T::Global, C::Text, "sub", K::Element},
    {T::Global, C::Text, "super", K::Element}, {T::Global, C::Text, "underline", K::Element},
    {T::Global, C::Text, "overline", K::Element}, {T::Global, C::Text, "strike", K::Element},
    {T::Global, C::Text, "highlight", K::Element}, {T::Global, C::Text, "smallcaps", K::Element},
    {T::Global, C::Text, "raw", K::Element},
    {T::Global, C::Text, "lower", K::Function}, {T::Global, C::Text, "upper", K::Function},
    {T::Global, C::Text, "lorem", K::Function},

    // Layout.
    {T::Global, C::Layout, "length", K::Type}, {T::Global, C::Layout, "angle", K::Type},
    {T::Global, C::Layout, "ratio", K::Type}, {T::Global, C::Layout, "relative", K::Type},
    {T::Global, C::Layout, "fraction", K::Type}, {T::Global, C::Layout, "direction", K::Type},
    {T::Global, C::Layout, "alignment", K::Type},
    {T::Global, C::Layout, "page", K::Element}, {T::Global, C::Layout, "pagebreak", K::Element},
    {T::Global, C::Layout, "v", K::Element}, {T::Global, C::Layout, "h", K::Element},
    {T::Global, C::Layout, "box", K::Element}, {T::Global, C::Layout, "block", K::Element},
    {T::Global, C::Layout, "stack", K::Element}, {T::Global, C::Layout, "grid", K::Element},
    {T::Global, C::Layout, "columns", K::Element}, {T::Global, C::Layout, "colbreak", K::Element},
    {T::Global, C::Layout, "place", K::Element}, {T::Global, C::Layout, "align", K::Element},
    {T::Global, C::Layout, "pad", K::Element}, {T::Global, C::Layout, "repeat", K::Element},
    {T::Global, C::Layout, "move", K::Element}, {T::Global, C::Layout, "scale", K::Element},
    {T::Global, C::Layout, "rotate", K::Element}, {T::Global, C::Layout, "skew", K::Element},
    {T::Global, C::Layout, "hide", K::Element},
    {T::Global, C::Layout, "measure", K::Function}, {T::Global, C::Layout, "layout", K::Function},

    // Visualize.
    {T::Global, C::Visualize, "color", K::Type}, {T::Global, C::Visualize, "gradient", K::Type},
    {T::Global, C::Visualize, "tiling", K::Type}, {T::Global, C::Visualize, "stroke", K::Type},
    {T::Global, C::Visualize, "image", K::Element}, {T::Global, C::Visualize, "line", K::Element},
    {T::Global, C::Visualize, "rect", K::Element}, {T::Global, C::Visualize, "square", K::Element},
    {T::Global, C::Visualize, "ellipse", K::Element}, {T::Global, C::Visualize, "circle", K::Element},
    {T::Global, C::Visualize, "polygon", K::Element}, {T::Global, C::Visualize, "curve", K::Element},
    {T::Global, C::Visualize, "path", K::Element, "the `path` function is deprecated, use `curve` instead"},
    {T::Global, C::Visualize, "pattern", K::Type, "the name `pattern` is deprecated, use `tiling` instead"},

    // Introspection.
    {T::Global, C::Introspection, "location", K::Type}, {T::Global, C::Introspection, "counter", K::Type},
    {T::Global, C::Introspection, "state", K::Type}, {T::Global, C::Introspection, "metadata", K::Element},
    {T::Global, C::Introspection, "here", K::Function}, {T::Global, C::Introspection, "query", K::Function},
    {T::Global, C::Introspection, "locate", K::Function},

    // Data loading.
    {T::Global, C::DataLoading, "read", K::Function}, {T::Global, C::DataLoading, "csv", K::Function},
    {T::Global, C::DataLoading, "json", K::Function}, {T::Global, C::DataLoading, "toml", K::Function},
    {T::Global, C::DataLoading, "yaml", K::Function}, {T::Global, C::DataLoading, "cbor", K::Function},
    {T::Global, C::DataLoading, "xml", K::Function},

    // Symbols.
    {T::Global, C::Symbols, "emoji", K::Value}, {T::Global, C::Symbols, "sym", K::Value},

    // Modules, colours, colour constructors, range, directions and alignments.
    {T::Global, C::None, "math", K::Value}, {T::Global, C::None, "pdf", K::Value},
    {T::Global, C::None, "html", K::Value, {}, true},
    {T::Global, C::None, "black", K::Value}, {T::Global, C::None, "gray", K::Value},
    {T::Global, C::None, "silver", K::Value}, {T::Global, C::None, "white", K::Value},
    {T::Global, C::None, "navy", K::Value}, {T::Global, C::None, "blue", K::Value},
    {T::Global, C::None, "aqua", K::Value}, {T::Global, C::None, "teal", K::Value},
    {T::Global, C::None, "eastern", K::Value}, {T::Global, C::None, "purple", K::Value},
    {T::Global, C::None, "fuchsia", K::Value}, {T::Global, C::None, "maroon", K::Value},
    {T::Global, C::None, "red", K::Value}, {T::Global, C::None, "orange", K::Value},
    {T::Global, C::None, "yellow", K::Value}, {T::Global, C::None, "olive", K::Value},
    {T::Global, C::None, "green", K::Value}, {T::Global, C::None, "lime", K::Value},
    {T::Global, C::None, "luma", K::Function}, {T::Global, C::None, "oklab", K::Function},
    {T::Global, C::None, "oklch", K::Function}, {T::Global, C::None, "rgb", K::Function},
    {T::Global, C::None, "cmyk", K::Function}, {T::Global, C::None, "range", K::Function},
    {T::Global, C::None, "ltr", K::Value}, {T::Global, C::None, "rtl", K::Value},
    {T::Global, C::None, "ttb", K::Value}, {T::Global, C::None, "btt", K::Value},
    {T::Global, C::None, "start", K::Value}, {T::Global, C::None, "left", K::Value},
    {T::Global, C::None, "center", K::Value}, {T::Global, C::None, "right", K::Value},
    {T::Global, C::None, "end", K::Value}, {T::Global, C::None, "top", K::Value},
    {T::Global, C::None, "horizon", K::Value}, {T::Global, C::None, "bottom", K::Value},

    // The calc module (flag 0, category None).
    {T::Calc, C::None, "abs", K::Function}, {T::Calc, C::None, "pow", K::Function},
    {T::Calc, C::None, "exp", K::Function}, {T::Calc, C::None, "sqrt", K::Function},
    {T::Calc, C::None, "root", K::Function}, {T::Calc, C::None, "sin", K::Function},
    {T::Calc, C::None, "cos", K::Function}, {T::Calc, C::None, "tan", K::Function},
    {T::Calc, C::None, "asin", K::Function}, {T::Calc, C::None, "acos", K::Function},
    {T::Calc, C::None, "atan", K::Function}, {T::Calc, C::None, "atan2", K::Function},
    {T::Calc, C::None, "sinh", K::Function}, {T::Calc, C::None, "cosh", K::Function},
    {T::Calc, C::None, "tanh", K::Function}, {T::Calc, C::None, "log", K::Function},
    {T::Calc, C::None, "ln", K::Function}, {T::Calc, C::None, "fact", K::Function},
    {T::Calc, C::None, "perm", K::Function}, {T::Calc, C::None, "binom", K::Function},
    {T::Calc, C::None, "gcd", K::Function}, {T::Calc, C::None, "lcm", K::Function},
    {T::Calc, C::None, "floor", K::Function}, {T::Calc, C::None, "ceil", K::Function},
    {T::Calc, C::None, "trunc", K::Function}, {T::Calc, C::None, "fract", K::Function},
    {T::Calc, C::None, "round", K::Function}, {T::Calc, C::None, "clamp", K::Function},
    {T::Calc, C::None, "min", K::Function}, {T::Calc, C::None, "max", K::Function},
    {T::Calc, C::None, "even", K::Function}, {T::Calc, C::None, "odd", K::Function},
    {T::Calc, C::None, "rem", K::Function}, {T::Calc, C::None, "div-euclid", K::Function},
    {T::Calc, C::None, "rem-euclid", K::Function}, {T::Calc, C::None, "quo", K::Function},
    {T::Calc, C::None, "norm", K::Function},
    {T::Calc, C::None, "inf", K::Value}, {T::Calc, C::None, "pi", K::Value},
    {T::Calc, C::None, "tau", K::Value}, {T::Calc, C::None, "e", K::Value},

    // The pdf and html modules.
    {T::Pdf, C::Pdf, "embed", K::Element},
    {T::Html, C::Html, "elem", K::Element}, {T::Html, C::Html, "frame", K::Element},
};

// Binds one slot's definition under the slot's name, with the slot's category and
// deprecation.
void bind_slot(Scope& scope, const LibrarySlot& slot, const LibraryDefinition& def,
               const LibrarySettings& settings) {
  scope.category = slot.category;
  ScopeEntry* entry = nullptr;
  switch (slot.kind) {
    case K::Type:
      if (def.type) entry = &scope.define(Str(slot.name), ScriptValue(TypeRef{def.type}));
      break;
    case K::Element:
      if (def.element) entry = &scope.define(Str(slot.name), ScriptValue(element_function(*def.element)));
      break;
    case K::Function:
      if (def.function) entry = &scope.define(Str(slot.name), ScriptValue(native_function(*def.function)));
      break;
    case K::Value:
      if (def.value) entry = &scope.define(Str(slot.name), def.value(settings));
      break;
    case K::Splice:
      if (def.define_into) def.define_into(scope);
      break;
  }
  if (entry && !slot.deprecation.empty()) entry->deprecation = slot.deprecation;
  scope.category = ScopeCategory::None;
}

// The catalogue owner of a slot's record.
std::string_view catalogue_owner(const LibrarySlot& slot) {
  switch (slot.target) {
    case T::Global:
      if (slot.kind == K::Function) {
        if (slot.name == "range") return "type:array";
        for (std::string_view c : {"luma", "oklab", "oklch", "rgb", "cmyk"})
          if (slot.name == c) return "type:color";
      }
      return "global";
    case T::Math: return slot.kind == K::Element && slot.name == "text" ? "global" : "math";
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
  if (slot.kind == K::Function)
    if (auto* rec = placeholder_function(catalogue_owner(slot), slot.name)) return LibraryDefinition{.function = rec};
  if (slot.kind == K::Element)
    if (auto* rec = placeholder_element(catalogue_owner(slot), slot.name)) return LibraryDefinition{.element = rec};
  return std::nullopt;
}

bool slot_enabled(const LibrarySlot& slot, const LibrarySettings& settings) {
  return !slot.html_only || (settings.features & kFeatureHtml);
}

// Binds the slots of one target, in table order, with what the registry holds.
void fill_scope(Scope& scope, LibraryTarget target, const LibrarySettings& settings,
                const LibraryRegistry& registry) {
  for (const LibrarySlot& slot : kSlots) {
    if (slot.target != target || !slot_enabled(slot, settings)) continue;
    if (auto def = find_definition(registry, slot)) bind_slot(scope, slot, *def, settings);
  }
}

Module build_module(std::string_view name, LibraryTarget target, std::uint8_t flag,
                    const LibrarySettings& settings, const LibraryRegistry& registry) {
  Scope scope;
  scope.duplicate_check = flag;
  fill_scope(scope, target, settings, registry);
  return module_new(name, std::move(scope));
}

ScriptValue sys_value(const LibrarySettings& settings) {
  return ScriptValue(define_sys_module(settings.inputs ? *settings.inputs : Dictionary()));
}
ScriptValue inf_value(const LibrarySettings&) { return ScriptValue(std::numeric_limits<double>::infinity()); }
ScriptValue pi_value(const LibrarySettings&) { return ScriptValue(std::numbers::pi); }
ScriptValue tau_value(const LibrarySettings&) { return ScriptValue(2.0 * std::numbers::pi); }
ScriptValue e_value(const LibrarySettings&) { return ScriptValue(std::numbers::e); }

// Foundations' own definitions.
void install_foundation_entries(LibraryRegistry& r) {
  auto type = [&](std::string_view name, const TypeRecord& rec) {
    r.install(T::Global, name, LibraryDefinition{.type = &rec});
  };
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
  type("direction", library_type_record(LibraryType::Direction));
  type("alignment", library_type_record(LibraryType::Alignment));
  kind("color", ValueKind::Color);
  kind("gradient", ValueKind::Gradient);
  kind("tiling", ValueKind::Tiling);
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

std::span<const LibrarySlot> library_slots() { return kSlots; }

void LibraryRegistry::install(LibraryTarget target, std::string_view name, LibraryDefinition def) {
  std::lock_guard lock(mutex_);
  defs_[{std::uint8_t(target), std::string(name)}] = def;
}

std::optional<LibraryDefinition> LibraryRegistry::find(LibraryTarget target, std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto it = defs_.find(std::pair{std::uint8_t(target), std::string(name)});
  if (it == defs_.end()) return std::nullopt;
  return it->second;
}

LibraryRegistry& library_registry() {
  static LibraryRegistry* registry = [] {
    auto* r = new LibraryRegistry();
    install_foundation_entries(*r);
    return r;
  }();
  return *registry;
}

Module define_sys_module(Dictionary inputs) {
  Scope scope = library_scope_new();
  scope_define_value(scope, "version", version_value({0, 13, 1}));
  scope_define_value(scope, "inputs", ScriptValue(std::move(inputs)));
  return module_new("sys", std::move(scope));
}

StandardLibrary build_library_scope(const LibrarySettings& settings, const LibraryRegistry& registry) {
  Module math = build_module("math", T::Math, 1, settings, registry);
  Module calc = build_module("calc", T::Calc, 0, settings, registry);
  Module pdf = build_module("pdf", T::Pdf, 1, settings, registry);
  std::optional<Module> html;
  if (settings.features & kFeatureHtml) html = build_module("html", T::Html, 1, settings, registry);

  // The modules made here take their slots in the global scope like any definition.
  Scope global = library_scope_new();
  for (const LibrarySlot& slot : kSlots) {
    if (slot.target != T::Global || !slot_enabled(slot, settings)) continue;
    std::optional<ScriptValue> made;
    if (slot.name == "calc") made = ScriptValue(calc);
    else if (slot.name == "math") made = ScriptValue(math);
    else if (slot.name == "pdf") made = ScriptValue(pdf);
    else if (slot.name == "html" && html) made = ScriptValue(*html);
    if (made) {
      global.category = slot.category;
      global.define(Str(slot.name), std::move(*made));
      global.category = ScopeCategory::None;
    } else if (auto def = find_definition(registry, slot)) {
      bind_slot(global, slot, *def, settings);
    }
  }

  StandardLibrary lib;
  lib.global = module_new("global", std::move(global));
  lib.math = std::move(math);
  lib.std_entry = ScopeEntry::ordinary(ScriptValue(lib.global));
  lib.features = settings.features;
  return lib;
}

}  // namespace setmark
