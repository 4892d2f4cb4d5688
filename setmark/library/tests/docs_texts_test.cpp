// The documentation texts of the library's records, reached from the standard library's
// scopes as a reader of the docs reaches them: element and function records, their
// parameters, and the documented values that a parameter accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundations/function.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/module.hpp"
#include "library/foundations/regex.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/type_desc.hpp"
#include "library/foundations/type_record.hpp"
#include "library/library.hpp"

namespace setmark {
namespace {

// The library is built on the first call and then kept in a static until the process ends. The
// helpers below hand out pointers and views into its scopes and records without copying them, so
// it has to outlive each test; a library built per lookup would leave those pointers dangling.
const StandardLibrary& library() {
  static const StandardLibrary lib = standard_library_new();
  return lib;
}

// The scope that a value's dotted members are looked up in, or null.
const Scope* members_of(const ScriptValue& v) {
  // Types, modules and functions are the three kinds that lead on to further members. Any other
  // value falls through to the null at the end, which lookup reports when the path still has a
  // part to resolve.
  if (auto t = v.get_if<TypeRef>()) return &type_scope(*t->record);
  if (auto m = v.get_if<Module>()) return &module_scope(*m);
  if (auto f = v.get_if<Function>()) {
    // A function has no scope of its own here; its members hang on the record behind it. The
    // element record is asked first, then the native one, and a function with neither counts as
    // having no members.
    if (const ElementRecord* e = f->element()) return &e->scope.get();
    if (const NativeFunctionRecord* n = f->native()) return &n->scope.get();
  }
  return nullptr;
}

// The value of a dotted path ("str.slice", "pdf.embed") from the global scope.
ScriptValue lookup(std::string_view path) {
  // The search starts in the global scope and goes one scope deeper for each dot. For "pdf.embed"
  // the first round finds "pdf" there, cuts the path to "embed" and moves to the members of that
  // value; the second round finds "embed" and returns it.
  const Scope* scope = &library().global_scope();
  ScriptValue value;
  while (true) {
    // Without a further dot, find gives npos, and substr(0, npos) is the whole rest of the path,
    // so the last part needs no case of its own.
    std::size_t dot = path.find('.');
    std::string_view name = path.substr(0, dot);
    // The null check waits until another name has to be looked up, because a path may well end at
    // a value without members. The message therefore names the part that could not be searched
    // for, not the value before it.
    if (!scope) throw std::runtime_error("no members before " + std::string(name));
    const ScopeEntry* e = scope->get(name);
    if (!e) throw std::runtime_error("no definition " + std::string(name));
    value = e->value;
    // This return has to come before the prefix is removed: npos + 1 wraps to 0, so nothing would
    // be cut off and the same name would be looked up again one scope deeper.
    if (dot == std::string_view::npos) return value;
    path.remove_prefix(dot + 1);
    // The value lives outside the loop, so the one whose scope is now being searched is still held
    // while the next name is looked up in it.
    scope = members_of(value);
  }
}

// A function value's docs and parameters; a type stands for its constructor.
struct Documented {
  // Both fields point into the library's records and own nothing. The parameter list stays null
  // for a type without a constructor, the one case in which documented returns a text alone.
  std::string_view docs;
  const ParameterList* params = nullptr;
};
// For a type with a constructor the result is the constructor's text and not the type's. So "str"
// gives "Converts a value to a string.", while the type's own "A sequence of Unicode codepoints."
// has to be read from its type record, as the tests below do with kind_type_record.
Documented documented(std::string_view path) {
  ScriptValue v = lookup(path);
  if (auto t = v.get_if<TypeRef>()) {
    auto ctor = type_constructor(*t->record);
    // The type's own text is the fallback when nothing can be called. Paths of this sort have no
    // parameters to search, so they do not belong in a call of param_of.
    if (!ctor) return {t->record->docs};
    // From here on a constructor is handled like a function found directly under its path. The
    // type reference was taken from the value being replaced, and its last use is in the lines
    // above.
    v = ScriptValue(std::move(*ctor));
  }
  const Function& f = v.as<Function>();
  if (const ElementRecord* e = f.element()) return {e->docs, &e->params.get()};
  if (const NativeFunctionRecord* n = f.native()) return {n->docs, &n->params.get()};
  // A path that resolves to some other kind of function ends in an exception rather than an empty
  // text, so a mistaken row in a table cannot pass for a record that lacks its docs.
  throw std::runtime_error("not a native or element function: " + std::string(path));
}

// The path has to lead to something with a parameter list. Names are compared exactly, in the
// spelling scripts use, such as "mime-type" with its hyphen. The result points into the record's
// own list, and null means that no parameter has that name.
const ParameterRecord* param_of(std::string_view path, std::string_view name) {
  const ParameterList* list = documented(path).params;
  auto p = std::find_if(list->begin(), list->end(), [&](const ParameterRecord& p) { return p.name == name; });
  return p == list->end() ? nullptr : &*p;
}

// Short texts are compared whole, while longer ones are pinned by their opening, their ending or a
// few phrases from the middle. A path that does not resolve throws out of lookup, which GoogleTest
// reports as a failure of this test, and the rows after it are then not reached.
TEST(DocsTexts, RecordsOfElementsFunctionsAndTypes) {
  struct Case {
    std::string_view path, docs;
  } cases[] = {
      {"math.mid", "Scales delimiters vertically to the nearest surrounding `{lr()}` group."},
      {"state", "Create a new state identified by a key."},
      {"decimal", "Converts a value to a `decimal`."},
      {"pdf.embed", "A file that will be embedded into the output PDF."},
      {"align", "Aligns content horizontally and vertically."},
      {"hide", "Hides content without affecting layout."},
      {"repeat", "Repeats content to the available space."},
  };
  // EXPECT lets the loop go on after a mismatch, so one run shows each row that differs, and the
  // streamed path tells which row it was.
  for (const Case& c : cases) EXPECT_EQ(documented(c.path).docs, c.docs) << c.path;

  // The line breaks in these openings are part of the stored texts. A double break proves that the
  // summary sentence stands as a paragraph of its own, and a single one marks where the text
  // wraps, so rewrapping a text in its record changes the outcome here.
  struct Start {
    std::string_view path, begins;
  } starts[] = {
      {"math.lr", "Scales delimiters.\n\n"},
      {"math.equation", "A mathematical equation.\n\nCan be displayed inline with text or as a separate block."},
      {"content.func", "The content's element function. This function can be used to create the element\n"},
      {"content.at", "Access the specified field on the content. Returns the default value if\n"},
      {"content.location", "The location of the content. This is only available on content returned\n"},
  };
  for (const Start& s : starts) EXPECT_TRUE(documented(s.path).docs.starts_with(s.begins)) << s.path;
  // Together with the row for the same method above, this pins both ends of the text and leaves
  // its middle free.
  EXPECT_TRUE(documented("content.at").docs.ends_with("fails with an error if no default value was\nspecified."));
  // The string type is read through its record because the path "str" would lead to the
  // constructor's text instead.
  EXPECT_TRUE(kind_type_record(ValueKind::Str).docs.starts_with("A sequence of Unicode codepoints.\n\n"));
  // Each phrase may stand anywhere in the text and their order is not checked, so paragraphs can
  // be moved about as long as these topics stay covered.
  for (std::string_view gist : {"grapheme clusters", "UTF-8 bytes", "negative index counts", "`[\\u{1f600}]`",
                                "```example"})
    EXPECT_NE(kind_type_record(ValueKind::Str).docs.find(gist), std::string_view::npos) << gist;
  EXPECT_NE(regex_type_record().docs.find("```example"), std::string_view::npos);
  // As with strings, this is the text of the regex type itself; the constructor's text and its
  // parameter are checked under the path "regex" in the next test.
  EXPECT_TRUE(regex_type_record().docs.starts_with("A regular expression.\n\n"));

  // The state's update method, reached through a state value's type.
  const Scope& state_methods = type_scope(library_type_record(LibraryType::State));
  // The entry is dereferenced on the next line, so a missing method has to end the test here
  // instead of being noted and passed over.
  ASSERT_NE(state_methods.get("update"), nullptr);
  EXPECT_EQ(state_methods.get("update")->value.as<Function>().native()->docs, "Update the value of the state.");
}

// Parameters are found by function path and name. The first table demands the complete text,
// including punctuation and wrapping; the later ones pin the openings of longer texts and phrases
// further in.
TEST(DocsTexts, ParametersWithTheirLineBreaks) {
  // Neighbouring string literals are joined by the compiler without anything between them. Where a
  // row is split over source lines, only a written \n stands for a break in the documentation
  // text, and the space at the end of a piece is needed to keep two words apart.
  struct Case {
    std::string_view path, param, docs;
  } cases[] = {
      {"pdf.embed", "path",
       "The [path]($syntax/#paths) of the file to be embedded.\n\nMust always be specified, but is only read from if "
       "no data is provided\nin the following argument."},
      {"pdf.embed", "data", "Raw file data, optionally.\n\nIf omitted, the data is read from the specified path."},
      {"pdf.embed", "relationship",
       "The relationship of the embedded file to the document.\n\nIgnored if export doesn't target PDF/A-3."},
      {"pdf.embed", "mime-type", "The MIME type of the embedded file."},
      {"pdf.embed", "description", "A description for the embedded file."},
      {"metadata", "value", "The value to embed into the document."},
      {"repeat", "justify", "Whether to increase the gap between instances to completely fill the\navailable space."},
      {"str.slice", "start", "The start byte index (inclusive). If negative, indexes from the\nback."},
      {"str.slice", "end",
       "The end byte index (exclusive). If omitted, the whole slice until\nthe end of the string is extracted. If "
       "negative, indexes from the\nback."},
      {"str.slice", "count",
       "The number of bytes to extract. This is equivalent to passing\n`start + count` as the `end` position. "
       "Mutually exclusive with `end`."},
      {"str.starts-with", "pattern", "The pattern the string might start with."},
      {"str.ends-with", "pattern", "The pattern the string might end with."},
      {"str.contains", "pattern", "The pattern to search for."},
      {"str.trim", "pattern", "The pattern to search for. If `{none}`, trims white spaces."},
      {"str.trim", "at",
       "Can be `{start}` or `{end}` to only trim the start or end of the\nstring. If omitted, both sides are trimmed."},
      {"str.trim", "repeat", "Whether to repeatedly removes matches of the pattern or just once.\nDefaults to `{true}`."},
      {"str.replace", "replacement",
       "The string to replace the matches with or a function that gets a\ndictionary for each match and can return "
       "individual replacement\nstrings."},
      {"version", "components", "The components of the version (array arguments are flattened)"},
      {"version.at", "index",
       "The index at which to retrieve the component. If negative, indexes\nfrom the back of the explicitly given "
       "components."},
      {"counter.display", "both", "If enabled, displays the current and final top-level count together."},
      {"type", "value", "The value whose type's to determine."},
      {"xml", "source", "A [path]($syntax/#paths) to an XML file or raw XML bytes."},
      {"json", "source", "A [path]($syntax/#paths) to a JSON file or raw JSON bytes."},
  };
  for (const Case& c : cases) {
    const ParameterRecord* p = param_of(c.path, c.param);
    // A null here would be dereferenced by the comparison that follows, so the first unknown
    // parameter ends the test, while a text that merely differs is noted and the loop continues.
    ASSERT_NE(p, nullptr) << c.path << " " << c.param;
    EXPECT_EQ(p->docs, c.docs) << c.path << " " << c.param;
  }

  struct Start {
    std::string_view path, param, begins;
  } starts[] = {
      {"place", "clearance",
       "The spacing between the placed element and other elements in a floating\nlayout.\n\nHas no effect if `float` "
       "is `{false}`."},
      {"skew", "origin", "The origin of the skew transformation.\n\nThe origin will stay fixed during the operation."},
      {"stack", "dir", "The direction along which the items are stacked. Possible values are:\n"},
      {"grid", "stroke", "How to [stroke]($stroke) the cells."},
      {"rect", "fill", "How to fill the rectangle.\n\nWhen setting a fill, the default stroke disappears. To create a\n"},
      {"rect", "stroke", "How to stroke the rectangle. This can be:\n"},
      {"line", "start", "The start point of the line.\n\nMust be an array of exactly two relative lengths."},
  };
  for (const Start& s : starts) {
    const ParameterRecord* p = param_of(s.path, s.param);
    ASSERT_NE(p, nullptr) << s.path << " " << s.param;
    // The check itself yields just true or false, so the actual text is streamed into the message;
    // without it a failure would not show how the opening differs.
    EXPECT_TRUE(p->docs.starts_with(s.begins)) << s.path << " " << s.param << ": " << p->docs;
  }
  EXPECT_TRUE(param_of("grid", "children")->docs.ends_with("The cells are populated in row-major order."));

  // Texts that go on after their first sentence, with what that sentence is followed by.
  struct Continued {
    // Each row ties an opening to one phrase that must occur in the same text. Several rows may
    // share a path when more than one phrase matters, as with "panic", "assert.ne" and "color",
    // whose openings are then simply repeated.
    std::string_view path, param, begins, holds;
  } continued[] = {
      {"image", "", "A raster or vector graphic.\n\n", "A `figure` around an image gives it a number and a caption."},
      {"image", "source", "A path to an image file or raw bytes making up an image in one of the\n", "row-major order"},
      {"image", "format", "The image's format.\n\n", "number of channels"},
      {"image", "fit", "How the image should adjust itself to a given area.", "same aspect ratio"},
      {"image", "scaling", "A hint to viewers how they should scale the image.\n\n", "left to the viewer"},
      {"image", "icc", "An ICC profile for the image.\n\n", "profile embedded in the image"},
      {"pad", "", "Adds spacing around content.\n\n", "for all sides at\nonce with a positional argument."},
      {"place", "", "Places content relatively to its parent container.\n\n", "invisible block-level element"},
      {"place", "alignment", "Relative to which position in the parent container to place the content.\n\n",
       "current vertical position"},
      {"place", "scope", "Relative to which containing scope something is placed.\n\n", "only supported when `float`"},
      {"place", "float", "Whether the placed element has floating layout.\n\n", "`place.flush`"},
      {"place", "dx", "The horizontal displacement of the placed content.\n\n", "as with `move`"},
      {"place", "dy", "The vertical displacement of the placed content.\n\n", "as with `move`"},
      {"str", "", "Converts a value to a string.\n\n", "minus sign U+2212"},
      {"str.first", "", "Extracts the first grapheme cluster of the string.\n", "empty string gives an error"},
      {"str.last", "", "Extracts the last grapheme cluster of the string.\n", "empty string gives an error"},
      {"str.at", "", "Extracts the first grapheme cluster after the specified index.\n", "`default`"},
      {"str.slice", "", "Extracts a substring of the string.\n", "out of bounds"},
      {"str.to-unicode", "", "Converts a character into its corresponding code point.\n\n", "```example"},
      {"str.from-unicode", "", "Converts a unicode code point into its corresponding string.\n\n", "```example"},
      {"str.contains", "", "Whether the string contains the specified pattern.\n\n", "The `in` operator"},
      {"str.match", "", "Searches for the specified pattern in the string", "`captures`"},
      {"str.split", "", "Splits a string at matches of a specified pattern", "empty string as the pattern"},
      {"regex", "regex", "The regular expression as a string.\n\n", "must\nbe doubled"},
      {"rect", "", "A rectangle with optional content.\n\n", "#rect(width: 35%, height: 30pt)"},
      {"square", "", "A square with optional content.\n\n", "#square(size: 40pt)"},
      {"circle", "", "A circle with optional content.\n\n", "#circle(radius: 25pt)"},
      {"ellipse", "", "An ellipse with optional content.\n\n", "#ellipse(width: 35%, height: 30pt)"},
      {"rect", "radius", "How much to round the rectangle's corners, relative to the minimum of\n", "`top-left`"},
      {"rect", "inset", "How much to pad the rectangle's content.", "$box.inset"},
      {"rect", "outset", "How much to expand the rectangle's size without affecting the layout.", "$box.outset"},
      {"rect", "body", "The content to place into the rectangle.", "`{45pt}` by `{30pt}`"},
      {"square", "width", "The square's width. This is mutually exclusive with `size` and\n", "relative to the parent"},
      {"square", "height", "The square's height. This is mutually exclusive with `size` and\n", "relative to the parent"},
      {"square", "fill", "How to fill the square.", "$rect.fill"},
      {"square", "stroke", "How to stroke the square.", "$rect.stroke"},
      {"square", "radius", "How much to round the square's corners.", "$rect.radius"},
      {"square", "inset", "How much to pad the square's content.", "$box.inset"},
      {"square", "outset", "How much to expand the square's size without affecting the layout.", "$box.outset"},
      {"square", "body", "The content to place into the square.", "1-1 aspect ratio"},
      {"circle", "width", "The circle's width. This is mutually exclusive with `radius` and\n", "relative to the parent"},
      {"circle", "fill", "How to fill the circle.", "$rect.fill"},
      {"ellipse", "fill", "How to fill the ellipse.", "$rect.fill"},
      {"ellipse", "body", "The content to place into the ellipse.", "`{45pt}` by `{30pt}`"},
      {"line", "stroke", "How to [stroke] the line.\n\n", "```example"},
      {"place.flush", "",
       "Asks the layout algorithm to place pending floating elements before\ncontinuing with the content.\n\nThis is "
       "useful for preventing floating figures from spilling\ninto the next section.\n\n",
       "#place.flush()"},
      {"move", "", "Moves content without affecting layout.\n\n", "```example"},
      {"scale", "", "Scales content without affecting layout.\n\n", "```example"},
      {"rotate", "", "Rotates content without affecting layout.\n\n", "```example"},
      {"skew", "", "Skews content.\n\n", "```example"},
      {"skew", "ax", "The horizontal skewing angle.\n\n", "#skew(ax: 30deg)"},
      {"skew", "ay", "The vertical skewing angle.\n\n", "#skew(ay: 30deg)"},
      {"skew", "origin", "The origin of the skew transformation.\n\nThe origin will stay fixed during the operation.\n\n",
       "origin: bottom + left"},
      {"skew", "reflow", "Whether the skew transformation impacts the layout.\n\n", "bounding box"},
      {"panic", "", "Fails with an error.\n\n", "converting with `repr`"},
      {"panic", "", "Fails with an error.\n\n", "#panic(\"this is wrong\")"},
      {"assert", "", "Ensures that a condition is fulfilled.\n\n", "```setmark"},
      {"assert.eq", "", "Ensures that two values are equal.\n\n", "#assert.eq(10, 10)"},
      {"assert.ne", "", "Ensures that two values are not equal.\n\n", "Does not\nproduce any output"},
      {"assert.ne", "", "Ensures that two values are not equal.\n\n", "#assert.ne(3, 4)"},
      {"stroke", "", "Converts a value to a stroke or constructs a stroke with the given\nparameters.\n\n",
       "converted automatically"},
      {"stroke", "dash", "The dash pattern to use.", "`phase`"},
      {"stroke", "miter-limit", "Number at which protruding sharp bends are rendered with a bevel\n", "protrusion"},
      {"polygon", "", "A closed polygon.\n\n", "closed automatically"},
      {"polygon.regular", "", "A regular polygon, defined by its size and number of vertices.\n\n",
       "#polygon.regular("},
      {"path", "", "A path through a list of points, connected by Bézier curves.\n\n", "```example"},
      {"path", "fill-rule", "The drawing rule used to fill the path.\n\n", "```example"},
      {"path", "closed", "Whether to close this path with one last bezier curve.", "same as the\nstart point"},
      {"curve", "", "A curve consisting of movements, lines, and Bézier segments.\n\n", "```example"},
      {"curve", "fill-rule", "The drawing rule used to fill the curve.\n\n", "```example"},
      {"curve.move", "", "Starts a new curve component.\n\n", "`{(0pt, 0pt)}`"},
      {"curve.line", "relative", "Whether the coordinates are relative to the previous point.\n\n", "```example"},
      {"curve.close", "", "Closes the curve by adding a segment from the last point to the start", "`curve.move`"},
      {"text", "fallback", "Whether to allow last-resort font fallback when the primary font list\n",
       "most similar one"},
      {"text", "lang", "An [ISO 639-1/2/3 language code.]", "Hyphenation"},
      {"text", "region", "An [ISO 3166-1 alpha-2 region code.]", "informed choices"},
      {"text", "costs", "The costs of various choices when laying out text.", "- `orphan`"},
      {"grid", "", "Arranges content in a grid.\n\n", "# Stroke styling precedence"},
      {"grid", "columns", "The column sizes.\n\n", "single column"},
      {"grid", "rows", "The row sizes.\n\n", "last row is\nrepeated"},
      {"grid", "gutter", "The gaps between rows and columns.\n\n", "`column-gutter` and `row-gutter`"},
      {"grid", "fill", "How to fill the cells.\n\n", "```example"},
      {"grid", "align", "How to align the cells' content.\n\n", "$table.align"},
      {"grid", "stroke", "How to [stroke]($stroke) the cells.\n\n", "[`grid.hline`]"},
      {"grid", "inset", "How much to pad the cells' content.\n\n", "$table.inset"},
      {"grid.cell", "", "A cell in the grid.", "show rules"},
      {"grid.cell", "x", "The cell's column (zero-indexed).\n", "An error is raised"},
      {"grid.cell", "y", "The cell's row (zero-indexed).\n", "an error is\nraised"},
      {"table", "", "A table of items.\n\n", "[figure]"},
      {"table.cell", "", "A cell in the table.", "[`grid.cell`]"},
      {"table.hline", "", "A horizontal line in the table.\n\n", "a single\ntable"},
      {"table.vline", "", "A vertical line in the table.", "[`grid.vline`]"},
      {"table.header", "", "A repeatable table header.\n\n", "accessibility metadata"},
      {"table.footer", "", "A repeatable table footer.\n\n", "No other table cells may be placed after the footer."},
      {"h", "", "Inserts horizontal spacing into a paragraph.\n\n", "# Fractional spacing"},
      {"v", "", "Inserts vertical spacing into a flow of blocks.\n\n", "```example"},
      {"columns", "", "Separates a region into multiple equally sized columns.\n\n", "scope: \"parent\""},
      {"colbreak", "", "Forces a column break.\n\n", "#colbreak()"},
      {"math.class", "", "Forced use of a certain math class.\n\n", "[`{scripts}`]($math.scripts)"},
      {"math.op", "", "A text operator in an equation.\n\n", "`limsup`"},
      {"math.accent", "", "Attaches an accent to a base.\n\n", "| Caron | `caron` | `ˇ` |"},
      {"math.stretch", "", "Stretches a glyph.\n\n", "math font"},
      {"math.primes", "", "Grouped primes.\n\n", "apostrophes"},
      {"stack", "", "Arranges content and spacing horizontally or vertically.\n\n", "```example"},
      {"box", "", "An inline-level container that sizes content.\n\n", "```example"},
      {"block", "", "A block-level container.\n\n", "```example"},
      {"quote", "block", "Whether this is a block quote.\n\n", "```example"},
      {"direction.end", "", "The end point of this direction, as an alignment.\n\n", "#ltr.end()"},
      {"figure", "", "A figure with an optional caption.\n\n", "# Caption customization"},
      {"figure.caption", "", "The caption of a figure.", "`kind`, `supplement`, `counter`, and `numbering`"},
      {"par", "", "A logical subdivision of textual content.\n\n", "```example"},
      {"parbreak", "", "A paragraph break.\n\n", "blank line"},
      {"linebreak", "", "Inserts a line break.\n\n", "backslash"},
      {"smartquote", "", "A language-aware quote that reacts to its context.\n\n", "[text language]($text.lang)"},
      {"emph", "", "Emphasizes content by toggling italics.\n\n", "underscores"},
      {"terms.item", "", "A term list item.", "item"},
      {"grid.hline", "", "A horizontal line in the grid.\n\n", "`column-gutter`"},
      {"grid.vline", "", "A vertical line in the grid.\n\n", "`row-gutter`"},
      {"grid.header", "", "A repeatable grid header.\n\n", "repeated across pages"},
      {"grid.footer", "", "A repeatable grid footer.\n\n", "No other grid cells may be placed after the footer."},
      {"align", "alignment", "The alignment along both axes.\n\n", "```example"},
      {"par.line", "numbering", "How to number each line.", "turns the\nnumbers on"},
      {"par.line", "number-align", "The alignment of line numbers associated with each line.\n\n", "`{auto}`"},
      {"par.line", "number-clearance", "The distance between line numbers and text.\n\n", "`{auto}`"},
      {"par.line", "numbering-scope", "Controls when to reset line numbering.\n\n", "restarts"},
      {"pagebreak", "weak", "If `{true}`, the page break is skipped if the current page is already\nempty.", ""},
      {"pagebreak", "to", "If given, ensures that the next page will be an even/odd page", "```example"},
      {"location.page", "", "Returns the page number for this location.\n\n", "`{counter(page).at(loc)}`"},
      {"color", "", "A color in a specific color space.\n\n", "| `eastern` | `{rgb(\"#239dad\")}` |"},
      {"color", "", "A color in a specific color space.\n\n", "`color.map`"},
      {"color", "", "A color in a specific color space.\n\n", "HSV through the [`color.hsv` function]"},
  };
  for (const Continued& c : continued) {
    // An empty parameter name selects the text of the function, element or constructor itself;
    // otherwise the named parameter's text is taken. The parameter must exist, since its record is
    // dereferenced directly in this expression.
    std::string_view docs = c.param.empty() ? documented(c.path).docs : param_of(c.path, c.param)->docs;
    EXPECT_TRUE(docs.starts_with(c.begins)) << c.path << " " << c.param << ": " << docs;
    // The phrase is searched for as raw characters, so one that spans a wrap must carry the break:
    // "must\nbe doubled" is not found once both words stand on the same line. The separate check
    // of the opening still reports its own result when this one fails.
    EXPECT_NE(docs.find(c.holds), std::string_view::npos) << c.path << " " << c.param << ": " << docs;
  }
  // The deprecated decoder keeps its short texts.
  EXPECT_EQ(param_of("image.decode", "format")->docs, "The image's format. Detected automatically by default.");
  // Full equality shows that nothing follows the sentence. The "fit" parameter of "image" opens
  // with the same words, but its row above also wants "same aspect ratio" further on, so the two
  // texts cannot be shared.
  EXPECT_EQ(param_of("image.decode", "fit")->docs, "How the image should adjust itself to a given area.");
  // Element records can also be fetched straight from the element table, by an owner key and a
  // name instead of a dotted path through the scopes.
  EXPECT_EQ(table_element_record("none", "layout")->docs, "Executes a `layout` call.");
  // The model and raw records begin with their subjects.
  struct Subject {
    // The owner is part of the key: "global" and "none" are used as they stand, and an element
    // that belongs to another is found under "elem:" and that element's name, as "entry" is under
    // "elem:footnote".
    std::string_view owner, name, begins;
  } subjects[] = {
      {"global", "footnote", "A footnote.\n\n"},       {"elem:footnote", "entry", "An entry of the footnote listing.\n\n"},
      {"global", "cite", "A citation of a work in the bibliography.\n\n"},
      {"global", "bibliography", "The list of the works a document can cite.\n\n"},
      {"global", "enum", "A numbered list.\n\n"},       {"elem:enum", "item", "An item of a numbered list."},
      {"none", "cite-group", "A run of adjacent citations.\n\n"},
      {"global", "raw", "Verbatim text, optionally syntax-highlighted.\n\n"},
  };
  for (const Subject& s : subjects)
    EXPECT_TRUE(table_element_record(s.owner, s.name)->docs.starts_with(s.begins)) << s.name;
  EXPECT_NE(param_of("text", "font")->docs.find("Defines the Unicode codepoints for which the\n"), std::string_view::npos);
}

// The documented values a parameter accepts, each with its text.
TEST(DocsTexts, AcceptedValuesCarryTheirTexts) {
  // Gathers the literal values from the tree of inputs a parameter accepts, each as its repr, a
  // space and its text. The repr of a string keeps its quotes, which is why the expected lines
  // begin with an escaped quote, as in "\"big\" Big-endian".
  auto values = [](std::string_view path, std::string_view param) {
    std::vector<std::string> out;
    const ParameterRecord* p = param_of(path, param);
    // An unknown parameter gives an empty list, so the comparison at the caller fails with a
    // readable difference instead of a null being dereferenced.
    if (!p) return out;
    // The tree is walked depth first with an explicit stack of pointers into the record, so no
    // input is copied. A node is handled before its items.
    std::vector<const AcceptedInput*> todo{&p->input};
    while (!todo.empty()) {
      const AcceptedInput* in = todo.back();
      todo.pop_back();
      // Inputs of another kind add no line themselves, but their items are still pushed below, so
      // values nested at a deeper level are found too.
      if (in->kind == AcceptedInput::Kind::Value) out.push_back(repr_value(in->value) + " " + std::string(in->docs));
      // The stack hands back the last node pushed, so the items go on in reverse to come off in
      // the order of the record. With items a and b, b is pushed first and a is popped first.
      // Pushing them forwards would turn the lists round, and the comparisons below depend on
      // order.
      for (auto it = in->items.rbegin(); it != in->items.rend(); ++it) todo.push_back(&*it);
    }
    return out;
  };
  // Comparing whole vectors pins the number of values and their order as well as their texts, so a
  // value added to the parameter fails here until it is listed.
  EXPECT_EQ(values("int.from-bytes", "endian"),
            (std::vector<std::string>{
                "\"big\" Big-endian byte order: The highest-value byte is at the beginning of the\nbytes.",
                "\"little\" Little-endian byte order: The lowest-value byte is at the beginning of\nthe bytes.",
            }));
  EXPECT_EQ(values("text", "number-type"),
            (std::vector<std::string>{
                "\"lining\" Numbers that fit well with capital text (the OpenType `lnum`\nfont feature).",
                "\"old-style\" Numbers that fit well into a flow of upper- and lowercase text (the\nOpenType `onum` "
                "font feature).",
            }));
  EXPECT_EQ(values("pdf.embed", "relationship"),
            (std::vector<std::string>{
                "\"source\" The PDF document was created from the source file.",
                "\"data\" The file was used to derive a visual presentation in the PDF.",
                "\"alternative\" An alternative representation of the document.",
                "\"supplement\" Additional resources for the document.",
            }));
  std::vector<std::string> classes = values("math.class", "class");
  // The count has to hold before the list is indexed at 0 and 9. Of the ten classes just the first
  // and the last are compared by text, which also shows that the order of the record is kept.
  ASSERT_EQ(classes.size(), 10u);
  EXPECT_EQ(classes[0], "\"normal\" The default class for non-special things.");
  EXPECT_EQ(classes[9], "\"vary\" An operator that can be both unary or binary like `+`.");
  EXPECT_EQ(param_of("math.class", "body")->docs, "The content to which the class is applied.");
}

// Content's own kinds: the sequence, the styled wrapper, the space and the symbol.
TEST(DocsTexts, ContentKinds) {
  // These records are asked of the payload classes themselves instead of being looked up by path.
  // The parameter is taken by position, and at() throws if the list is empty.
  EXPECT_EQ(SequencePayload::record().params.get().at(0).docs, "The elements.");
  const ParameterList& styled = StyledPayload::record().params.get();
  // The size is asserted first because the two lines after it index the list without a check of
  // their own.
  ASSERT_EQ(styled.size(), 2u);
  EXPECT_EQ(styled[0].docs, "The content.");
  EXPECT_EQ(styled[1].docs, "The styles.");
  EXPECT_EQ(table_element_record("none", "space")->docs, "A text space.");
  EXPECT_EQ(table_element_record("none", "layout")->params.get().at(0).docs,
            "The function to call with the outer container's (or page's) size.");
  EXPECT_EQ(table_element_record("none", "symbol")->docs, "A single character.");
}

// Texts that open with one sentence and go on with a remark: the opening, then a paragraph break
// and more.
TEST(DocsTexts, OpeningsThatGoOn) {
  // The rows hold the opening sentence alone; the loop adds the paragraph break. A break inside an
  // opening, as in the row for "math.overshell", is a wrap within the sentence.
  struct Case {
    std::string_view path, param, opening;
  } cases[] = {
      {"box", "width", "The width of the box."},
      {"block", "height", "The block's height."},
      {"block", "spacing", "The spacing around the block."},
      {"scale", "factor", "The scaling factor for both axes, as a positional argument."},
      {"scale", "x", "The horizontal scaling factor."},
      {"scale", "y", "The vertical scaling factor."},
      {"scale", "reflow", "Whether the scaling impacts the layout."},
      {"rotate", "origin", "The origin of the rotation."},
      {"rotate", "reflow", "Whether the rotation impacts the layout."},
      {"skew", "origin", "The origin of the skew transformation."},
      {"underline", "stroke", "How to [stroke] the line."},
      {"overline", "stroke", "How to [stroke] the line."},
      {"strike", "stroke", "How to [stroke] the line."},
      {"strong", "delta", "The delta to apply on the font weight."},
      {"math.display", "", "Forced display style in math."},
      {"math.inline", "", "Forced inline (text) style in math."},
      {"math.script", "", "Forced script style in math."},
      {"math.sscript", "", "Forced second script style in math."},
      {"math.upright", "", "Upright (non-italic) font style in math."},
      {"math.italic", "", "Italic font style in math."},
      {"math.bold", "", "Bold font style in math."},
      {"math.serif", "", "Serif (roman) font style in math."},
      {"math.sans", "", "Sans-serif font style in math."},
      {"math.cal", "", "Calligraphic font style in math."},
      {"math.frak", "", "Fraktur font style in math."},
      {"math.mono", "", "Monospace font style in math."},
      {"math.bb", "", "Blackboard bold (double-struck) font style in math."},
      {"math.frac", "", "A mathematical fraction."},
      {"math.binom", "", "A binomial expression."},
      {"math.overline", "", "A horizontal line over content."},
      {"math.underline", "", "A horizontal line under content."},
      {"math.overbrace", "", "A horizontal brace over content, with an optional annotation above."},
      {"math.underbrace", "", "A horizontal brace under content, with an optional annotation below."},
      {"math.overparen", "", "A horizontal parenthesis over content, with an optional annotation above."},
      {"math.underparen", "", "A horizontal parenthesis under content, with an optional annotation below."},
      {"math.overshell", "", "A horizontal tortoise shell bracket over content, with an optional\nannotation above."},
      {"math.undershell", "", "A horizontal tortoise shell bracket under content, with an optional\nannotation below."},
      {"math.overbracket", "", "A horizontal bracket over content, with an optional annotation above."},
      {"math.underbracket", "", "A horizontal bracket under content, with an optional annotation below."},
      {"strong", "", "Strongly emphasizes content by increasing the font weight."},
      {"link", "dest", "The destination the link points to."},
      {"link", "body", "The content that should become a link."},
      {"quote", "quotes", "Whether double quotes should be added around this quote."},
      {"math.attach", "t", "The top attachment, smartly positioned at top-right or above the base."},
      {"math.attach", "b", "The bottom attachment, smartly positioned at the bottom-right or below the base."},
      {"smallcaps", "", "Displays text in small capitals."},
      {"smallcaps", "all", "Whether to turn uppercase letters into small capitals as well."},
      {"sub", "typographic", "Whether to prefer the dedicated subscript characters of the font."},
      {"sub", "baseline", "The baseline shift for synthesized subscripts."},
      {"sub", "size", "The font size for synthesized subscripts."},
      {"super", "typographic", "Whether to prefer the dedicated superscript characters of the font."},
      {"super", "baseline", "The baseline shift for synthesized superscripts."},
      {"super", "size", "The font size for synthesized superscripts."},
  };
  // A missing parameter is turned into a placeholder text that matches none of the openings. The
  // row then fails with that placeholder in its message, and the rows after it are still checked.
  auto docs_of = [](std::string_view path, std::string_view param) {
    if (param.empty()) return documented(path).docs;
    const ParameterRecord* p = param_of(path, param);
    return p ? p->docs : std::string_view("(no such parameter)");
  };
  for (const Case& c : cases) {
    std::string begins = std::string(c.opening) + "\n\n";
    std::string_view docs = docs_of(c.path, c.param);
    // The size comparison demands text after the break. "The block's height." has 19 characters
    // and 21 with the break, so the record needs at least 22: the bare sentence fails on the
    // prefix, and a text that stops right after the break fails on the size.
    EXPECT_TRUE(docs.starts_with(begins) && docs.size() > begins.size()) << c.path << " " << c.param << ": " << docs;
  }
  // The fraction tells its slash syntax, strong its delta and its stars.
  EXPECT_NE(documented("math.frac").docs.find("# Syntax"), std::string_view::npos);
  EXPECT_NE(documented("strong").docs.find("`delta`"), std::string_view::npos);
  EXPECT_NE(documented("strong").docs.find("# Syntax"), std::string_view::npos);
  // The link names its four destinations; the attribution says what it may be and when it shows.
  for (std::string_view form : {"mailto:", "[label]", "[location]", "`page`"})
    EXPECT_NE(param_of("link", "dest")->docs.find(form), std::string_view::npos) << form;
  EXPECT_NE(param_of("quote", "attribution")->docs.find("bibliography"), std::string_view::npos);
  // The sticky text runs on in its first sentence.
  EXPECT_EQ(param_of("block", "sticky")->docs,
            "Whether this block must stick to the following one, with no break in\nbetween.");
  // Small capitals name their two features, the show-set rule for a font of their own and
  // headings; `all` names its feature and shows itself.
  std::string_view smallcaps = documented("smallcaps").docs;
  for (std::string_view part : {"`smcp`", "`c2sc`", "#show smallcaps: set text(font:", "# Small-capital headings"})
    EXPECT_NE(smallcaps.find(part), std::string_view::npos) << part;
  // The length pins the whole text without quoting it here. It counts bytes, not characters, so an
  // edit that adds or drops even one byte has to change this number too, whereas a replacement of
  // equal length is noticed only if it touches one of the phrases above.
  EXPECT_EQ(smallcaps.size(), 1044u);
  for (std::string_view part : {"`c2sc`", "```example"})
    EXPECT_NE(param_of("smallcaps", "all")->docs.find(part), std::string_view::npos) << part;
  // The script forms say when the synthesized shift and size apply.
  for (std::string_view name : {"sub", "super"}) {
    EXPECT_NE(param_of(name, "typographic")->docs.find("Unicode"), std::string_view::npos) << name;
    // Both script elements go through the same checks, which makes four combinations of name and
    // field. The message joins the two, so a failure reads like "subsize".
    for (std::string_view field : {"baseline", "size"})
      EXPECT_NE(param_of(name, field)->docs.find("`typographic` is true"), std::string_view::npos) << name << field;
  }
  // Highlight borders and corners point to the rectangle's.
  EXPECT_NE(param_of("highlight", "stroke")->docs.find("$rect.stroke"), std::string_view::npos);
  // The rectangle's documentation is expected as a link target inside the text, so renaming that
  // target in the records also means changing these two lines.
  EXPECT_NE(param_of("highlight", "radius")->docs.find("$rect.radius"), std::string_view::npos);
}

// The type records and the text element go on past their opening: the stroke its parts, its
// simple forms and how its fields read; the location what is locatable; text a paragraph and
// an example.
TEST(DocsTexts, TypeAndTextRecordsGoOn) {
  // The stroke type tells its parts, its simple forms and how its fields read.
  std::string_view stroke = library_type_record(LibraryType::Stroke).docs;
  // This is the text of the stroke type's own record. The path "stroke" is checked in an earlier
  // table and gives the constructor's text, which opens with "Converts a value to a stroke".
  EXPECT_TRUE(stroke.starts_with("Defines how to draw a line.\n\n")) << stroke;
  for (std::string_view part : {"`{2pt + red}`", "# Simple strokes", "`{auto}` because it's\nunspecified"})
    EXPECT_NE(stroke.find(part), std::string_view::npos) << part;
  EXPECT_NE(library_type_record(LibraryType::Location).docs.find("explicit label"), std::string_view::npos);
  // The text element's text: its opening, a paragraph on set rules and calls, and an example.
  std::string_view text = documented("text").docs;
  EXPECT_TRUE(text.starts_with("Customizes the look and layout of text in a variety of ways.\n\n")) << text;
  EXPECT_NE(text.find("```example"), std::string_view::npos);
  // As with small capitals, the byte count guards the complete text, while the two checks above
  // say which parts matter.
  EXPECT_EQ(text.size(), 387u);
  EXPECT_EQ(kind_type_record(ValueKind::Module).docs, "An module of definitions.");
  EXPECT_EQ(param_of("math.root", "index")->docs, "Which root of the radicand to take.");
  EXPECT_EQ(param_of("math.root", "radicand")->docs, "The expression to take the root of.");
  EXPECT_TRUE(table_element_record("none", "target")->docs.starts_with("An element that only hosts the `target` style"));
}

// Every element, function and type the library binds, and every parameter of them but a
// method's receiver, carries a text of its own.
TEST(DocsTexts, NoRecordWithoutItsText) {
  // Paths without a text are collected instead of being reported one at a time, so a single
  // failing run lists all the gaps the walk has found.
  std::vector<std::string> empty;
  // Holds the addresses of type records, constructors, functions, elements and module scopes
  // already visited. The same record can be bound under several names, and scopes can lead back to
  // one another, so without this the walk could repeat work or never end.
  std::vector<const void*> seen;
  // Asking also records the address, so the answer is true just once for each. It may be called
  // only where the visit really follows, or the record would be skipped later. Where several paths
  // lead to one record, the first one reached is the one reported.
  auto first_time = [&](const void* p) {
    if (std::find(seen.begin(), seen.end(), p) != seen.end()) return false;
    seen.push_back(p);
    return true;
  };
  auto check_params = [&](const std::string& path, const ParameterList& params) {
    for (const ParameterRecord& p : params)
      if (p.name != "self" && p.docs.empty()) empty.push_back(path + "(" + std::string(p.name) + ")");
  };
  // The walk over a scope and the visit of a value call each other, so one of them has to be
  // declared before its body exists. The visitor captures this function by reference, and it must
  // be assigned before the first visit takes place.
  std::function<void(const Scope&, const std::string&)> walk;
  auto visit = [&](const ScriptValue& v, const std::string& path) {
    if (auto t = v.get_if<TypeRef>()) {
      // The type is marked before its scope is entered, so a member that refers back to the type
      // stops here instead of recursing.
      if (!first_time(t->record)) return;
      if (t->record->docs.empty()) empty.push_back(path);
      // A constructor is reached through its type and not through a name in a scope, so the loop
      // over slots would miss it. It has a record and an address of its own, and thus needs a text
      // apart from the type's.
      if (auto ctor = type_constructor(*t->record)) {
        const NativeFunctionRecord* n = ctor->native();
        if (n && first_time(n)) {
          if (n->docs.empty()) empty.push_back(path + "()");
          check_params(path + "()", n->params.get());
        }
      }
      walk(type_scope(*t->record), path);
    } else if (auto m = v.get_if<Module>()) {
      // A module is known by the address of its scope. No text is asked of the module itself; it
      // just passes the walk on to its members.
      if (first_time(&module_scope(*m))) walk(module_scope(*m), path);
    } else if (auto f = v.get_if<Function>()) {
      // The condition fails for an element that was visited before, and control then goes on to
      // the native branch, which acts only if the function has a native record as well.
      if (const ElementRecord* e = f->element(); e && first_time(e)) {
        if (e->docs.empty()) empty.push_back(path);
        check_params(path, e->params.get());
        // Elements can hold further definitions, so their scopes are searched like those of types
        // and modules, with the element's path as prefix.
        walk(e->scope.get(), path);
      } else if (const NativeFunctionRecord* n = f->native(); n && first_time(n)) {
        if (n->docs.empty()) empty.push_back(path);
        check_params(path, n->params.get());
        walk(n->scope.get(), path);
      }
    }
  };
  walk = [&](const Scope& scope, const std::string& prefix) {
    // Names at the top level stand alone, and deeper ones are joined with a dot, which gives the
    // same notation that lookup accepts, such as "grid.cell".
    for (const Scope::Slot& slot : scope.slots())
      visit(slot.entry.value, prefix.empty() ? std::string(slot.name.view()) : prefix + "." + std::string(slot.name.view()));
  };
  walk(library().global_scope(), "");
  // Guards the check that follows: a walk that broke off early would find no gaps and seem to
  // succeed. The count covers distinct addresses, module scopes included, so it is not a number of
  // names.
  EXPECT_GT(seen.size(), 400u);
  // Comparing with an empty vector, rather than asking whether the list is empty, makes GoogleTest
  // print the collected paths when the test fails.
  EXPECT_EQ(empty, std::vector<std::string>{});
}

}  // namespace
}  // namespace setmark
