/*
 * Holds the static descriptions of the script types: names, titles, docs, keywords and, for some,
 * functions that give the constructor and scope. Fixed kinds are looked up by their ValueKind
 * number and library types by their LibraryType number, so the order of both tables matters.
 * Library types are completed at run time: their const records point at small template functions
 * that read slots filled by set_library_type_parts. value_kind_type_record is the way from a value
 * to its record, covering both fixed kinds and dynamic payloads.
 */
#include "library/foundations/type_record.hpp"

#include <atomic>

#include "library/foundations/args_type.hpp"
#include "library/foundations/length_bindings.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

// The tiling record is the only fixed one with a keyword list that is not empty.
constexpr std::string_view kTilingKeywords[] = {"pattern"};
// Adjacent literals join into one string, so each line of the markup needs its own \n, and a blank
// line needs two. The text is prose only: nothing ties the listed colors and maps to their
// definitions. The 14 map names appear twice, in the table and in the `maps` list of the preview,
// and both places have to change together.
constexpr std::string_view kColorDocs =
    "A color in a specific color space.\n\n"
    "Setmark supports:\n"
    "- sRGB through the [`rgb` function]($color.rgb)\n"
    "- Device CMYK through the [`cmyk` function]($color.cmyk)\n"
    "- D65 Gray through the [`luma` function]($color.luma)\n"
    "- Oklab through the [`oklab` function]($color.oklab)\n"
    "- Oklch through the [`oklch` function]($color.oklch)\n"
    "- Linear RGB through the [`color.linear-rgb` function]($color.linear-rgb)\n"
    "- HSL through the [`color.hsl` function]($color.hsl)\n"
    "- HSV through the [`color.hsv` function]($color.hsv)\n\n"
    "# Example\n"
    "```example\n"
    "#rect(fill: aqua)\n"
    "```\n\n"
    "# Predefined colors\n"
    "Setmark defines the following built-in colors:\n\n"
    "| Color     | Definition |\n"
    "|-----------|:-----------|\n"
    "| `black` | `{luma(0)}` |\n"
    "| `gray` | `{luma(170)}` |\n"
    "| `silver` | `{luma(221)}` |\n"
    "| `white` | `{luma(255)}` |\n"
    "| `navy` | `{rgb(\"#001f3f\")}` |\n"
    "| `blue` | `{rgb(\"#0074d9\")}` |\n"
    "| `aqua` | `{rgb(\"#7fdbff\")}` |\n"
    "| `teal` | `{rgb(\"#39cccc\")}` |\n"
    "| `eastern` | `{rgb(\"#239dad\")}` |\n"
    "| `purple` | `{rgb(\"#b10dc9\")}` |\n"
    "| `fuchsia` | `{rgb(\"#f012be\")}` |\n"
    "| `maroon` | `{rgb(\"#85144b\")}` |\n"
    "| `red` | `{rgb(\"#ff4136\")}` |\n"
    "| `orange` | `{rgb(\"#ff851b\")}` |\n"
    "| `yellow` | `{rgb(\"#ffdc00\")}` |\n"
    "| `olive` | `{rgb(\"#3d9970\")}` |\n"
    "| `green` | `{rgb(\"#2ecc40\")}` |\n"
    "| `lime` | `{rgb(\"#01ff70\")}` |\n"
    "\n"
    "The predefined colors and the most important color constructors are\n"
    "available globally and also in the color type's scope, so you can write\n"
    "either `color.red` or just `red`.\n\n"
    "# Predefined color maps\n"
    "Setmark also includes a number of preset color maps that can be used for\n"
    "[gradients]($gradient.linear). These are simply arrays of colors defined\n"
    "in the module `color.map`.\n\n"
    "```example\n"
    "#circle(fill: gradient.linear(..color.map.crest))\n"
    "```\n\n"
    "| Map        | Details |\n"
    "|------------|:--------|\n"
    "| `turbo` | `{gradient.linear(..color.map.turbo)}` |\n"
    "| `cividis` | `{gradient.linear(..color.map.cividis)}` |\n"
    "| `rainbow` | `{gradient.linear(..color.map.rainbow)}` |\n"
    "| `spectral` | `{gradient.linear(..color.map.spectral)}` |\n"
    "| `viridis` | `{gradient.linear(..color.map.viridis)}` |\n"
    "| `inferno` | `{gradient.linear(..color.map.inferno)}` |\n"
    "| `magma` | `{gradient.linear(..color.map.magma)}` |\n"
    "| `plasma` | `{gradient.linear(..color.map.plasma)}` |\n"
    "| `rocket` | `{gradient.linear(..color.map.rocket)}` |\n"
    "| `mako` | `{gradient.linear(..color.map.mako)}` |\n"
    "| `vlag` | `{gradient.linear(..color.map.vlag)}` |\n"
    "| `icefire` | `{gradient.linear(..color.map.icefire)}` |\n"
    "| `flare` | `{gradient.linear(..color.map.flare)}` |\n"
    "| `crest` | `{gradient.linear(..color.map.crest)}` |\n"
    "\n"
    "Some popular presets are not included because they are not available\n"
    "under a free licence. Others, like the Jet color map, are not included\n"
    "because they are not color blind friendly. Feel free to use or create a\n"
    "package with other presets that are useful to you!\n\n"
    "```preview\n"
    "#set page(width: auto, height: auto)\n"
    "#set block(spacing: 2pt)\n"
    "#let maps = (\n"
    "  \"turbo\", \"cividis\", \"rainbow\", \"spectral\",\n"
    "  \"viridis\", \"inferno\", \"magma\", \"plasma\",\n"
    "  \"rocket\", \"mako\", \"vlag\", \"icefire\",\n"
    "  \"flare\", \"crest\",\n"
    ")\n"
    "#for name in maps {\n"
    "  let map = eval(\"color.map.\" + name)\n"
    "  stack(dir: ltr, spacing: 3pt,\n"
    "    block(width: 15pt, height: 100pt, fill: gradient.linear(..map, angle: 90deg)),\n"
    "    block(width: 300pt, height: 100pt, fill: gradient.linear(..map)),\n"
    "  )\n"
    "}\n"
    "```\n\n"
    "```preview\n"
    "#circle(radius: 30pt, fill: gradient.conic(..color.map.rainbow))\n"
    "```";

// Here the source lines do not follow the lines of the text: pieces run on, and the space at the
// end of a piece keeps two words apart. A line ends only where \n is written.
constexpr std::string_view kArgumentsDocs =
    "Captured arguments to a function.\n\n# Argument Sinks\nA closure parameter written with two "
    "leading dots collects all excess arguments into a value of this type, whose methods give the "
    "positional and the named arguments: `let f(..args) = args.pos().join(\", \")`.\n\n"
    "# Spreading\nArguments, arrays and dictionaries are spread into a call with the same two dots: "
    "`calc.min(..nums)`, `text(..settings)[Hi]`.";

// The position of an entry is its ValueKind number, so entries must follow the order of that enum,
// from none at 0 to module at 28; a swapped pair would give two kinds each other's names and docs.
// The constructor comes before the scope, the reverse of KindTypeParts. An initialiser given here
// wins over a registered one: `arguments` sets both, so registering parts for it changes nothing,
// while `length` sets only its scope and still takes a registered constructor. The long name is
// the one used in the missing-constructor message.
const TypeRecord kRecords[29] = {
    {"none", "none", "None", "A value that indicates the absence of any other value.", {}},
    {"auto", "auto", "Auto", "A value that indicates a smart default.", {}},
    {"bool", "boolean", "Boolean", "A type with two states.", {}},
    {"int", "integer", "Integer", "A whole number.", {}},
    {"float", "float", "Float", "A floating-point number.", {}},
    {"length", "length", "Length", "A size or distance, possibly expressed with contextual units.", {}, nullptr, length_type_scope},
    {"angle", "angle", "Angle", "An angle describing a rotation.", {}},
    {"ratio", "ratio", "Ratio", "A ratio of a whole.", {}},
    {"relative", "relative length", "Relative Length", "A length in relation to some known length.", {}},
    {"fraction", "fraction", "Fraction", "Defines how the remaining space in a layout is distributed.", {}},
    {"color", "color", "Color", kColorDocs, {}},
    {"gradient", "gradient", "Gradient", "A color gradient.", {}},
    {"tiling", "tiling", "Tiling", "A repeating tiling fill.", kTilingKeywords},
    {"symbol", "symbol", "Symbol", "A Unicode symbol.", {}},
    {"version", "version", "Version", "A version with an arbitrary number of components.", {}},
    {"str", "string", "String",
     "A sequence of Unicode codepoints.\n\n"
     "A `for` loop over a string visits its grapheme clusters, the units a\n"
     "reader sees as one character (a letter with its accents, a flag made of\n"
     "several code points). Strings join with `+`, with `join` and by\n"
     "multiplying them with an integer.\n\n"
     "Many methods take a pattern: either a string or a regular expression.\n\n"
     "Lengths and indices count UTF-8 bytes. Indices start at zero, and a\n"
     "negative index counts from the end of the string.\n\n"
     "Other values become strings through this type's constructor.\n\n"
     "# Escapes\n"
     "Inside the double quotes of a string these escapes stand for characters:\n"
     "`[\\\\]` a backslash, `[\\\"]` a double quote, `[\\n]` a line feed, `[\\r]` a\n"
     "carriage return, `[\\t]` a tab and `[\\u{1f600}]` the code point written in\n"
     "hexadecimal.\n\n"
     "```example\n"
     "#\"Setmark\".len() \\\n"
     "#\"one two\".split() \\\n"
     "#\"a;b,c\".split(regex(\"[;,]\")) \\\n"
     "#\"tab:\\tend\"\n"
     "```",
     {}},
    {"bytes", "bytes", "Bytes", "A sequence of bytes.", {}},
    {"label", "label", "Label", "A label for an element.", {}},
    {"datetime", "datetime", "Datetime", "Represents a date, a time, or a combination of both.", {}},
    {"decimal", "decimal", "Decimal", "A fixed-point decimal number type.", {}},
    {"duration", "duration", "Duration", "Represents a positive or negative span of time.", {}},
    {"content", "content", "Content", "A piece of document content.", {}},
    {"styles", "styles", "Styles", "A list of style properties.", {}},
    {"array", "array", "Array", "A sequence of values.", {}},
    {"dictionary", "dictionary", "Dictionary", "A map from string keys to values.", {}},
    {"function", "function", "Function", "A mapping from argument values to a return value.", {}},
    {"arguments", "arguments", "Arguments", kArgumentsDocs, {}, arguments_type_constructor, arguments_type_scope},
    {"type", "type", "Type", "Describes a kind of value.", {}},
    {"module", "module", "Module", "An module of definitions.", {}},
};

// One slot pair per library type. The pointers are atomic because they may be read on one thread
// while another registers them.
struct LibraryTypeParts {
  std::atomic<const Scope* (*)()> scope{nullptr};
  std::atomic<const NativeFunctionRecord* (*)()> constructor{nullptr};
};
// Constant-initialised, so the slots are already null before any start-up code runs, and a
// registration made during static initialisation is not overwritten later.
LibraryTypeParts g_library_parts[kLibraryTypeCount];

// A record needs a plain function pointer, which cannot carry the type along, so the type is a
// template argument and each instance reads its own slot.
template <LibraryType T>
const Scope* library_scope_of() {
  auto f = g_library_parts[std::size_t(T)].scope.load(std::memory_order_acquire);
  // Null before registration; type_scope then answers with the empty scope.
  return f ? f() : nullptr;
}
template <LibraryType T>
const NativeFunctionRecord* library_constructor_of() {
  // The slot is read on every call, so a constructor registered later is picked up without
  // touching the const record. Until then the result is null and type_constructor reports that the
  // type has no constructor.
  auto f = g_library_parts[std::size_t(T)].constructor.load(std::memory_order_acquire);
  return f ? f() : nullptr;
}

// The defaults named here (black, 1pt, butt caps, miter joins, a miter limit of 4.0) are only
// text. If the real defaults change, this string has to be edited as well, including the list of
// simple strokes, which repeats black and 1pt.
constexpr std::string_view kStrokeDocs =
    "Defines how to draw a line.\n\n"
    "A stroke has a _paint_ (a solid color or gradient), a _thickness,_ a line\n"
    "_cap,_ a line _join,_ a _miter limit,_ and a _dash_ pattern. All of these\n"
    "values are optional and have sensible defaults: a black stroke of `{1pt}`\n"
    "with butt caps, miter joins, a miter limit of `{4.0}` and no dashes.\n\n"
    "# Example\n"
    "```example\n"
    "#set line(length: 100%)\n"
    "#stack(\n"
    "  spacing: 1em,\n"
    "  line(stroke: 2pt + red),\n"
    "  line(stroke: (paint: blue, thickness: 4pt, cap: \"round\")),\n"
    "  line(stroke: (paint: blue, thickness: 1pt, dash: \"dashed\")),\n"
    "  line(stroke: 2pt + gradient.linear(..color.map.rainbow)),\n"
    ")\n"
    "```\n\n"
    "# Simple strokes\n"
    "You can create a simple solid stroke from a color, a thickness, or a\n"
    "combination of the two. Specifically, wherever a stroke is expected you\n"
    "can pass any of the following values:\n\n"
    "- A length specifying the stroke's thickness. The color is inherited,\n"
    "  defaulting to black.\n"
    "- A color to use for the stroke. The thickness is inherited, defaulting\n"
    "  to `{1pt}`.\n"
    "- A stroke combined from color and thickness using the `+` operator as\n"
    "  in `{2pt + red}`.\n\n"
    "For full control, you can also provide a [dictionary] or a `{stroke}`\n"
    "object to any function that expects a stroke. The dictionary's keys may\n"
    "include any of the parameters for the constructor function, shown below.\n\n"
    "# Fields\n"
    "On a stroke object, you can access any of the fields listed in the\n"
    "constructor function. For example, `{(2pt + blue).thickness}` is\n"
    "`{2pt}`. Meanwhile, `{stroke(red).cap}` is `{auto}` because it's\n"
    "unspecified. Fields set to `{auto}` are inherited.";
// The list of locatable elements is likewise prose and is not derived from the element
// definitions.
constexpr std::string_view kLocationDocs =
    "Identifies an element in the document.\n\n"
    "A location uniquely identifies an element in the document and lets you\n"
    "access its absolute position on the pages. You can retrieve the current\n"
    "location with the [`here`] function and the location of a queried or\n"
    "shown element with the [`location()`]($content.location) method on\n"
    "content.\n\n"
    "# Locatable elements\n"
    "Elements that are automatically assigned a location are called\n"
    "_locatable._ For efficiency reasons, not all elements are locatable:\n"
    "only headings, figures, equations, references, quotes and every element\n"
    "with an explicit label have one.";

using L = LibraryType;
// Indexed by LibraryType, so the order must follow that enum, and the L:: argument in each entry
// must name the entry's own type; otherwise a type would show another one's methods. Direction,
// alignment and location have a null constructor: a constructor registered for them through
// set_library_type_parts is stored but not reached through the record.
const TypeRecord kLibraryRecords[kLibraryTypeCount] = {
    {"selector", "selector", "Selector", "A filter for selecting elements within the document.", {},
     library_constructor_of<L::Selector>, library_scope_of<L::Selector>},
    {"direction", "direction", "Direction", "The four directions into which content can be laid out.", {},
     nullptr, library_scope_of<L::Direction>},
    {"alignment", "alignment", "Alignment", "Where to align something along an axis.", {}, nullptr,
     library_scope_of<L::Alignment>},
    {"stroke", "stroke", "Stroke", kStrokeDocs, {}, library_constructor_of<L::Stroke>,
     library_scope_of<L::Stroke>},
    {"location", "location", "Location", kLocationDocs, {}, nullptr,
     library_scope_of<L::Location>},
    {"counter", "counter", "Counter", "Counts through pages, elements, and more.", {},
     library_constructor_of<L::Counter>, library_scope_of<L::Counter>},
    {"state", "state", "State", "Manages stateful parts of your document.", {}, library_constructor_of<L::State>,
     library_scope_of<L::State>},
};

}  // namespace

// `type` must be below kLibraryTypeCount, since it is used directly as the index. The reference
// stays valid for the whole run, and its address can serve as the identity of the type.
const TypeRecord& library_type_record(LibraryType type) { return kLibraryRecords[std::size_t(type)]; }

// The arguments come scope first, while the records list the constructor first. Either may be
// null, which leaves that part absent, and a later call replaces both slots.
void set_library_type_parts(LibraryType type, const Scope* (*scope)(),
                            const NativeFunctionRecord* (*constructor)()) {
  auto& parts = g_library_parts[std::size_t(type)];
  // Each release store pairs with the acquire load in library_scope_of or library_constructor_of,
  // so whatever was set up before registration is visible to a thread that reads the pointer.
  parts.scope.store(scope, std::memory_order_release);
  parts.constructor.store(constructor, std::memory_order_release);
}

const TypeRecord& kind_type_record(ValueKind kind) {
  auto i = std::size_t(kind);
  // Only the numbers 0 to 28 have an entry. A dynamic value has to go through
  // value_kind_type_record instead, since its type depends on the payload and not on the kind.
  invariant(i < 29, "dynamic values have no fixed type record");
  return kRecords[i];
}

const TypeRecord& value_kind_type_record(const ScriptValue& v) {
  // This test must come before the table lookup, because the dynamic kind would break the
  // invariant in kind_type_record. The payload names its own record, so two dynamic values of the
  // same kind can have different types.
  if (auto d = v.get_if<DynamicValue>()) return d->payload->type();
  return kind_type_record(v.kind());
}

}  // namespace setmark
