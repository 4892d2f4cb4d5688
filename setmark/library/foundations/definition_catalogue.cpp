#include "library/foundations/definition_catalogue.hpp"

#include <cctype>

namespace setmark {

namespace {

// Each row gives owner, name and title. The owner is part of the key, because names repeat: "abs"
// stands under both "calc" and "math", and "len" under several types. Prefixes tell what holds the
// function, as in "type:str" or "func:csv", and a dot reaches a nested element, as in
// "elem:outline.entry". An empty title means that the one derived from the name will do:
// "starts-with" gives "Starts With". It is written out where derivation would go wrong, since
// "csv" would give "Csv" and "bit-not" would give "Bit Not". A new row also needs
// kFunctionCatalogueSize raised.
constexpr CatalogueEntry kFunctions[] = {
    // Global scope, in binding order.
    {"global", "repr", "Representation"}, {"global", "panic", ""}, {"global", "assert", ""},
    {"global", "eval", "Evaluate"}, {"global", "plugin", ""}, {"global", "target", ""},
    {"global", "numbering", ""}, {"global", "lower", "Lowercase"}, {"global", "upper", "Uppercase"},
    {"global", "lorem", ""}, {"global", "measure", ""}, {"global", "layout", ""},
    {"global", "here", ""}, {"global", "query", ""}, {"global", "locate", ""},
    {"global", "read", ""}, {"global", "csv", "CSV"}, {"global", "json", "JSON"},
    {"global", "toml", "TOML"}, {"global", "yaml", "YAML"}, {"global", "cbor", "CBOR"},
    {"global", "xml", "XML"},
    // The calc module.
    {"calc", "abs", "Absolute"}, {"calc", "pow", "Power"}, {"calc", "exp", "Exponential"},
    {"calc", "sqrt", "Square Root"}, {"calc", "root", ""}, {"calc", "sin", "Sine"},
    {"calc", "cos", "Cosine"}, {"calc", "tan", "Tangent"}, {"calc", "asin", "Arcsine"},
    {"calc", "acos", "Arccosine"}, {"calc", "atan", "Arctangent"},
    {"calc", "atan2", "Four-quadrant Arctangent"}, {"calc", "sinh", "Hyperbolic Sine"},
    {"calc", "cosh", "Hyperbolic Cosine"}, {"calc", "tanh", "Hyperbolic Tangent"},
    {"calc", "log", "Logarithm"}, {"calc", "ln", "Natural Logarithm"}, {"calc", "fact", "Factorial"},
    {"calc", "perm", "Permutation"}, {"calc", "binom", "Binomial"},
    {"calc", "gcd", "Greatest Common Divisor"}, {"calc", "lcm", "Least Common Multiple"},
    {"calc", "floor", ""}, {"calc", "ceil", ""}, {"calc", "trunc", "Truncate"},
    {"calc", "fract", "Fractional"}, {"calc", "round", ""}, {"calc", "clamp", ""},
    {"calc", "min", "Minimum"}, {"calc", "max", "Maximum"}, {"calc", "even", ""}, {"calc", "odd", ""},
    {"calc", "rem", "Remainder"}, {"calc", "div-euclid", "Euclidean Division"},
    {"calc", "rem-euclid", "Euclidean Remainder"}, {"calc", "quo", "Quotient"},
    {"calc", "norm", "\xF0\x9D\x91\x9D-Norm"},
    // The math module.
    {"math", "abs", ""}, {"math", "norm", ""}, {"math", "round", ""}, {"math", "sqrt", "Square Root"},
    {"math", "upright", ""}, {"math", "bold", ""}, {"math", "italic", ""}, {"math", "serif", ""},
    {"math", "sans", "Sans Serif"}, {"math", "cal", "Calligraphic"}, {"math", "frak", "Fraktur"},
    {"math", "mono", "Monospace"}, {"math", "bb", "Blackboard Bold"}, {"math", "display", "Display Size"},
    {"math", "inline", "Inline Size"}, {"math", "script", "Script Size"},
    {"math", "sscript", "Script-Script Size"},
    // Scopes of types.
    {"type:int", "signum", ""}, {"type:int", "bit-not", "Bitwise NOT"}, {"type:int", "bit-and", "Bitwise AND"},
    {"type:int", "bit-or", "Bitwise OR"}, {"type:int", "bit-xor", "Bitwise XOR"},
    {"type:int", "bit-lshift", "Bitwise Left Shift"}, {"type:int", "bit-rshift", "Bitwise Right Shift"},
    {"type:int", "from-bytes", ""}, {"type:int", "to-bytes", ""},
    {"type:float", "is-nan", ""}, {"type:float", "is-infinite", ""}, {"type:float", "signum", ""},
    {"type:float", "from-bytes", ""}, {"type:float", "to-bytes", ""},
    {"type:str", "len", "Length"}, {"type:str", "first", ""}, {"type:str", "last", ""}, {"type:str", "at", ""},
    {"type:str", "slice", ""}, {"type:str", "clusters", ""}, {"type:str", "codepoints", ""},
    {"type:str", "to-unicode", ""}, {"type:str", "from-unicode", ""}, {"type:str", "contains", ""},
    {"type:str", "starts-with", ""}, {"type:str", "ends-with", ""}, {"type:str", "find", ""},
    {"type:str", "position", ""}, {"type:str", "match", ""}, {"type:str", "matches", ""},
    {"type:str", "replace", ""}, {"type:str", "trim", ""}, {"type:str", "split", ""},
    {"type:str", "rev", "Reverse"},
    {"type:bytes", "len", "Length"}, {"type:bytes", "at", ""}, {"type:bytes", "slice", ""},
    {"type:content", "func", ""}, {"type:content", "has", ""}, {"type:content", "at", ""},
    {"type:content", "fields", ""}, {"type:content", "location", ""},
    {"type:array", "len", "Length"}, {"type:array", "first", ""}, {"type:array", "last", ""},
    {"type:array", "at", ""}, {"type:array", "push", ""}, {"type:array", "pop", ""},
    {"type:array", "insert", ""}, {"type:array", "remove", ""}, {"type:array", "slice", ""},
    {"type:array", "contains", ""}, {"type:array", "find", ""}, {"type:array", "position", ""},
    {"type:array", "range", ""}, {"type:array", "filter", ""}, {"type:array", "map", ""},
    {"type:array", "enumerate", ""}, {"type:array", "zip", ""}, {"type:array", "fold", ""},
    {"type:array", "sum", ""}, {"type:array", "product", ""}, {"type:array", "any", ""},
    {"type:array", "all", ""}, {"type:array", "flatten", ""}, {"type:array", "rev", "Reverse"},
    {"type:array", "split", ""}, {"type:array", "join", ""}, {"type:array", "intersperse", ""},
    {"type:array", "chunks", ""}, {"type:array", "windows", ""}, {"type:array", "sorted", ""},
    {"type:array", "dedup", "Deduplicate"}, {"type:array", "to-dict", ""}, {"type:array", "reduce", ""},
    {"type:dictionary", "len", "Length"}, {"type:dictionary", "at", ""}, {"type:dictionary", "insert", ""},
    {"type:dictionary", "remove", ""}, {"type:dictionary", "keys", ""}, {"type:dictionary", "values", ""},
    {"type:dictionary", "pairs", ""},
    {"type:function", "with", ""}, {"type:function", "where", ""},
    {"type:arguments", "at", ""}, {"type:arguments", "pos", "Positional"}, {"type:arguments", "named", ""},
    {"type:selector", "or", ""}, {"type:selector", "and", ""}, {"type:selector", "before", ""},
    {"type:selector", "after", ""},
    {"type:datetime", "today", ""}, {"type:datetime", "display", ""}, {"type:datetime", "year", ""},
    {"type:datetime", "month", ""}, {"type:datetime", "weekday", ""}, {"type:datetime", "day", ""},
    {"type:datetime", "hour", ""}, {"type:datetime", "minute", ""}, {"type:datetime", "second", ""},
    {"type:datetime", "ordinal", ""},
    {"type:duration", "seconds", ""}, {"type:duration", "minutes", ""}, {"type:duration", "hours", ""},
    {"type:duration", "days", ""}, {"type:duration", "weeks", ""},
    {"type:version", "at", ""},
    {"type:length", "cm", "Centimeters"}, {"type:length", "mm", "Millimeters"}, {"type:length", "pt", "Points"},
    {"type:length", "inches", ""}, {"type:length", "to-absolute", ""},
    {"type:angle", "rad", "Radians"}, {"type:angle", "deg", "Degrees"},
    {"type:direction", "axis", ""}, {"type:direction", "start", ""}, {"type:direction", "end", ""},
    {"type:direction", "inv", "Inverse"},
    {"type:alignment", "axis", ""}, {"type:alignment", "inv", "Inverse"},
    {"type:color", "luma", ""}, {"type:color", "oklab", ""}, {"type:color", "oklch", ""},
    {"type:color", "linear-rgb", "Linear RGB"}, {"type:color", "rgb", "RGB"}, {"type:color", "cmyk", "CMYK"},
    {"type:color", "hsl", "HSL"}, {"type:color", "hsv", "HSV"}, {"type:color", "components", ""},
    {"type:color", "space", ""}, {"type:color", "to-hex", ""}, {"type:color", "lighten", ""},
    {"type:color", "darken", ""}, {"type:color", "saturate", ""}, {"type:color", "desaturate", ""},
    {"type:color", "negate", ""}, {"type:color", "rotate", ""}, {"type:color", "mix", ""},
    {"type:color", "transparentize", ""}, {"type:color", "opacify", ""},
    {"type:gradient", "linear", "Linear Gradient"}, {"type:gradient", "radial", ""},
    {"type:gradient", "conic", ""}, {"type:gradient", "sharp", ""}, {"type:gradient", "repeat", ""},
    {"type:gradient", "kind", ""}, {"type:gradient", "stops", ""}, {"type:gradient", "space", ""},
    {"type:gradient", "relative", ""}, {"type:gradient", "angle", ""}, {"type:gradient", "center", ""},
    {"type:gradient", "radius", ""}, {"type:gradient", "focal-center", ""},
    {"type:gradient", "focal-radius", ""}, {"type:gradient", "sample", ""}, {"type:gradient", "samples", ""},
    {"type:location", "page", ""}, {"type:location", "position", ""}, {"type:location", "page-numbering", ""},
    {"type:counter", "get", ""}, {"type:counter", "display", ""}, {"type:counter", "at", ""},
    {"type:counter", "final", ""}, {"type:counter", "step", ""}, {"type:counter", "update", ""},
    {"type:state", "get", ""}, {"type:state", "at", ""}, {"type:state", "final", ""}, {"type:state", "update", ""},
    // Scopes of functions.
    {"func:assert", "eq", "Assert Equal"}, {"func:assert", "ne", "Assert Not Equal"},
    {"func:csv", "decode", "Decode CSV"}, {"func:json", "decode", "Decode JSON"},
    {"func:json", "encode", "Encode JSON"}, {"func:toml", "decode", "Decode TOML"},
    {"func:toml", "encode", "Encode TOML"}, {"func:yaml", "decode", "Decode YAML"},
    {"func:yaml", "encode", "Encode YAML"}, {"func:cbor", "decode", "Decode CBOR"},
    {"func:cbor", "encode", "Encode CBOR"}, {"func:xml", "decode", "Decode XML"},
    {"func:plugin", "transition", ""},
    // Scopes of elements.
    {"elem:image", "decode", "Decode Image"}, {"elem:polygon", "regular", "Regular Polygon"},
    {"elem:outline.entry", "inner", ""}, {"elem:outline.entry", "prefix", ""},
    {"elem:outline.entry", "indented", ""}, {"elem:outline.entry", "body", ""}, {"elem:outline.entry", "page", ""},
    // Constructors of types, bound in no scope.
    {"ctor", "label", "Construct"}, {"ctor", "version", "Construct"}, {"ctor", "selector", "Construct"},
    {"ctor", "regex", "Construct"}, {"ctor", "str", "Construct"}, {"ctor", "datetime", "Construct"},
    {"ctor", "duration", "Construct"}, {"ctor", "decimal", "Construct"}, {"ctor", "float", "Construct"},
    {"ctor", "bytes", "Construct"}, {"ctor", "int", "Construct"}, {"ctor", "symbol", "Construct"},
    {"ctor", "array", "Construct"}, {"ctor", "dictionary", "Construct"}, {"ctor", "state", "Construct"},
    {"ctor", "counter", "Construct"}, {"ctor", "arguments", "Construct"}, {"ctor", "tiling", "Construct"},
    {"ctor", "type", "Construct"}, {"ctor", "stroke", "Construct"},
    // The functions that symbol values hand out, bound in no scope.
    {"symbol", "acute", ""}, {"symbol", "acute-double", ""}, {"symbol", "arrow", ""}, {"symbol", "arrow-l", ""},
    {"symbol", "arrow-l-r", ""}, {"symbol", "breve", ""}, {"symbol", "caron", ""}, {"symbol", "circle", ""},
    {"symbol", "dash", ""}, {"symbol", "dot", ""}, {"symbol", "dot-double", ""}, {"symbol", "dot-quad", ""},
    {"symbol", "dot-triple", ""}, {"symbol", "grave", ""}, {"symbol", "harpoon", ""},
    {"symbol", "harpoon-lt", ""}, {"symbol", "hat", ""}, {"symbol", "macron", ""}, {"symbol", "tilde", ""},
    {"symbol", "floor", ""}, {"symbol", "ceil", ""},
};

constexpr CatalogueEntry kElements[] = {
    {"global", "document", "Document"}, {"global", "ref", "Reference"}, {"global", "link", "Link"},
    {"global", "outline", "Outline"}, {"global", "heading", "Heading"}, {"global", "figure", "Figure"},
    {"global", "footnote", "Footnote"}, {"global", "quote", "Quote"}, {"global", "cite", "Cite"},
    {"global", "bibliography", "Bibliography"}, {"global", "enum", "Numbered List"},
    {"global", "list", "Bullet List"}, {"global", "parbreak", "Paragraph Break"}, {"global", "par", "Paragraph"},
    {"global", "table", "Table"}, {"global", "terms", "Term List"}, {"global", "emph", "Emphasis"},
    {"global", "strong", "Strong Emphasis"},
    {"global", "text", "Text"}, {"global", "linebreak", "Line Break"}, {"global", "smartquote", "Smartquote"},
    {"global", "sub", "Subscript"}, {"global", "super", "Superscript"}, {"global", "underline", "Underline"},
    {"global", "overline", "Overline"}, {"global", "strike", "Strikethrough"},
    {"global", "highlight", "Highlight"}, {"global", "smallcaps", "Small Capitals"},
    {"global", "raw", "Raw Text / Code"},
    {"global", "page", "Page"}, {"global", "pagebreak", "Page Break"}, {"global", "v", "Spacing (V)"},
    {"global", "h", "Spacing (H)"}, {"global", "box", "Box"}, {"global", "block", "Block"},
    {"global", "stack", "Stack"}, {"global", "grid", "Grid"}, {"global", "columns", "Columns"},
    {"global", "colbreak", "Column Break"}, {"global", "place", "Place"}, {"global", "align", "Align"},
    {"global", "pad", "Padding"}, {"global", "repeat", "Repeat"}, {"global", "move", "Move"},
    {"global", "scale", "Scale"}, {"global", "rotate", "Rotate"}, {"global", "skew", "Skew"},
    {"global", "hide", "Hide"},
    {"global", "image", "Image"}, {"global", "line", "Line"}, {"global", "rect", "Rectangle"},
    {"global", "square", "Square"}, {"global", "ellipse", "Ellipse"}, {"global", "circle", "Circle"},
    {"global", "polygon", "Polygon"}, {"global", "curve", "Curve"}, {"global", "path", "Path"},
    {"global", "metadata", "Metadata"},
    // The math module (its "text" is the global text record).
    {"math", "equation", "Equation"}, {"math", "lr", "Left/Right"}, {"math", "mid", "Mid"},
    {"math", "attach", "Attach"}, {"math", "stretch", "Stretch"}, {"math", "scripts", "Scripts"},
    {"math", "limits", "Limits"}, {"math", "accent", "Accent"}, {"math", "underline", "Underline"},
    {"math", "overline", "Overline"}, {"math", "underbrace", "Underbrace"}, {"math", "overbrace", "Overbrace"},
    {"math", "underbracket", "Underbracket"}, {"math", "overbracket", "Overbracket"},
    {"math", "underparen", "Underparen"}, {"math", "overparen", "Overparen"},
    {"math", "undershell", "Undershell"}, {"math", "overshell", "Overshell"}, {"math", "cancel", "Cancel"},
    {"math", "frac", "Fraction"}, {"math", "binom", "Binomial"}, {"math", "vec", "Vector"},
    {"math", "mat", "Matrix"}, {"math", "cases", "Cases"}, {"math", "root", "Root"}, {"math", "class", "Class"},
    {"math", "op", "Text Operator"}, {"math", "primes", "Primes"},
    {"pdf", "embed", "Embed"},
    {"html", "elem", "Elem"}, {"html", "frame", "Frame"},
    // Nested definitions.
    {"elem:grid", "cell", "Grid Cell"}, {"elem:grid", "hline", "Grid Horizontal Line"},
    {"elem:grid", "vline", "Grid Vertical Line"}, {"elem:grid", "header", "Grid Header"},
    {"elem:grid", "footer", "Grid Footer"},
    {"elem:table", "cell", "Table Cell"}, {"elem:table", "hline", "Table Horizontal Line"},
    {"elem:table", "vline", "Table Vertical Line"}, {"elem:table", "header", "Table Header"},
    {"elem:table", "footer", "Table Footer"},
    {"elem:curve", "move", "Curve Move"}, {"elem:curve", "line", "Curve Line"},
    {"elem:curve", "quad", "Curve Quadratic Segment"}, {"elem:curve", "cubic", "Curve Cubic Segment"},
    {"elem:curve", "close", "Curve Close"},
    {"elem:par", "line", "Paragraph Line"}, {"elem:raw", "line", "Raw Text / Code Line"},
    {"elem:figure", "caption", "Caption"}, {"elem:footnote", "entry", "Footnote Entry"},
    {"elem:enum", "item", "Numbered List Item"}, {"elem:list", "item", "Bullet List Item"},
    {"elem:terms", "item", "Term List Item"}, {"elem:outline", "entry", "Outline Entry"},
    {"elem:place", "flush", "Flush"},
    // Made only by the engine, bound nowhere.
    {"none", "tag", "Tag"}, {"none", "target", "Target"}, {"none", "space", "Space"},
    {"none", "par-line-marker", "Par Line Marker"}, {"none", "layout", "Layout"}, {"none", "styled", "Styled"},
    {"none", "sequence", "Sequence"}, {"none", "symbol", "Symbol"}, {"none", "state-update", "State Update"},
    {"none", "counter-update", "Counter Update"}, {"none", "counter-display", "Counter Display"},
    {"none", "align-point", "Alignment Point"}, {"none", "cite-group", "Cite Group"},
    {"none", "prefix-info", "Prefix Info"}, {"none", "context", "Context"}, {"none", "inline", "Inline"},
};

// The first column is the short name that scripts use and that "type:" owners in kFunctions
// repeat, so the methods of "int" stand under "type:int", not "type:integer". The second is the
// long name; the two differ for bool, int, str and relative. The fourth is "global" except for
// none, auto and styles, where it is empty. The flag at the end is true for exactly those types
// that have a "ctor" row in kFunctions: decimal has one, while color has only functions in its
// scope. Adding or removing a constructor therefore means changing both tables.
constexpr TypeCatalogueEntry kTypes[] = {
    {"bool", "boolean", "Boolean", "global", false},
    {"int", "integer", "Integer", "global", true},
    {"float", "float", "Float", "global", true},
    {"str", "string", "String", "global", true},
    {"label", "label", "Label", "global", true},
    {"bytes", "bytes", "Bytes", "global", true},
    {"content", "content", "Content", "global", false},
    {"array", "array", "Array", "global", true},
    {"dictionary", "dictionary", "Dictionary", "global", true},
    {"function", "function", "Function", "global", false},
    {"arguments", "arguments", "Arguments", "global", true},
    {"type", "type", "Type", "global", true},
    {"module", "module", "Module", "global", false},
    {"regex", "regex", "Regex", "global", true},
    {"selector", "selector", "Selector", "global", true},
    {"datetime", "datetime", "Datetime", "global", true},
    {"decimal", "decimal", "Decimal", "global", true},
    {"symbol", "symbol", "Symbol", "global", true},
    {"duration", "duration", "Duration", "global", true},
    {"version", "version", "Version", "global", true},
    {"length", "length", "Length", "global", false},
    {"angle", "angle", "Angle", "global", false},
    {"ratio", "ratio", "Ratio", "global", false},
    {"relative", "relative length", "Relative Length", "global", false},
    {"fraction", "fraction", "Fraction", "global", false},
    {"direction", "direction", "Direction", "global", false},
    {"alignment", "alignment", "Alignment", "global", false},
    {"color", "color", "Color", "global", false},
    {"gradient", "gradient", "Gradient", "global", false},
    {"tiling", "tiling", "Tiling", "global", true},
    {"stroke", "stroke", "Stroke", "global", true},
    {"location", "location", "Location", "global", false},
    {"counter", "counter", "Counter", "global", true},
    {"state", "state", "State", "global", true},
    {"none", "none", "None", "", false},
    {"auto", "auto", "Auto", "", false},
    {"styles", "styles", "Styles", "", false},
};

static_assert(std::size(kFunctions) == kFunctionCatalogueSize);
// The same guard for elements, whose record array and address range check are sized by this
// constant as well.
static_assert(std::size(kElements) == kElementCatalogueSize);

// Shared search behind find_function and find_element. Both parts must match exactly, including
// case and hyphens, and no owner falls back to another: "floor" under "math" is not found,
// although "calc" and "symbol" both have it. The entry is returned by value, and its text lives in
// string literals, so the result can be kept freely.
std::optional<CatalogueEntry> find_in(std::span<const CatalogueEntry> table, std::string_view owner,
                                      std::string_view name) {
  // A linear scan, so the cost grows with the table; the first match wins, and a second row with
  // the same owner and name would never be reached.
  for (const auto& e : table)
    if (e.owner == owner && e.name == name) return e;
  // An unknown pair is an ordinary outcome, left for the caller to handle, not an error.
  return std::nullopt;
}

}  // namespace

std::span<const CatalogueEntry> function_catalogue() { return kFunctions; }
// Indices here are separate from those of the function table, so a row number means nothing
// without knowing which of the two it belongs to.
std::span<const CatalogueEntry> element_catalogue() { return kElements; }
// Types are handed out only as a whole list; there is no lookup by name here, so a caller that
// wants one type has to search the span itself.
std::span<const TypeCatalogueEntry> type_catalogue() { return kTypes; }

// Builds a title from a hyphenated name by turning each hyphen into a space and raising the first
// letter of each word: "to-absolute" becomes "To Absolute" and "arrow-l-r" becomes "Arrow L R".
// The remaining letters are copied unchanged, so acronyms are not recognised. An empty name gives
// an empty title.
std::string derived_title(std::string_view name) {
  std::string out;
  // True while the next character begins a word; it starts out true so that the very first letter
  // is raised too.
  bool start = true;
  for (char c : name) {
    if (c == '-') {
      // Each hyphen gives its own space, with no merging or trimming: "a--b" would become "A  B"
      // with two spaces.
      out += ' ';
      // Set again after every hyphen, so the following letter is raised; without this only the
      // first word would get a capital.
      start = true;
      continue;
    }
    // The cast is needed because toupper is defined only for EOF and values that fit an unsigned
    // char, and a plain char above 127 may be negative. A digit at the start of a word passes
    // through unchanged.
    out += start ? char(std::toupper(static_cast<unsigned char>(c))) : c;
    // Cleared after any character other than a hyphen, even one without an upper case, so a word
    // such as "2d" would stay "2d".
    start = false;
  }
  return out;
}

// The title to show for a row: "Absolute" for "abs" under "calc", where it is written out, but
// "Abs" for "abs" under "math", where the field is empty. The result is a new string, so a caller
// that needs a lasting view must store it, as function_titles does.
std::string catalogue_title(const CatalogueEntry& e) {
  return e.title.empty() ? derived_title(e.name) : std::string(e.title);
}

// Constructors are found under the owner "ctor", not under the scope of their type: "decimal" with
// "ctor" gives a row, while "decimal" with "global" gives nothing. The returned title may be
// empty, so pass the entry to catalogue_title before showing it.
std::optional<CatalogueEntry> find_function(std::string_view owner, std::string_view name) {
  return find_in(kFunctions, owner, name);
}
// Searches elements only, which matters for names that both tables use: "binom" is an element
// under "math" but a function under "calc". Nested elements need their parent as owner, so "item"
// is found under "elem:list" and not under "global", and "text" under "math" gives nothing because
// its only row is the global one.
std::optional<CatalogueEntry> find_element(std::string_view owner, std::string_view name) {
  return find_in(kElements, owner, name);
}

}  // namespace setmark
