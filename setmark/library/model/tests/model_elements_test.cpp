// The document-model elements: field maps, parameter lists and defaults, construction
// errors, the item and child casts, the unpacking of payloads, the show-time defaults
// and the citation styles.
#include <gtest/gtest.h>

#include "library/model/model_unpack.hpp"
#include "library/model/citation_style.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/layout_values.hpp"
#include "library/model/model_casts.hpp"
#include "library/model/model_defaults.hpp"
#include "library/foundations/length_bindings.hpp"
#include "library/foundations/param_tables.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/model/show_defaults.hpp"
#include "library/foundations/styles.hpp"
#include "content_test_support.hpp"
#include "element_args.hpp"
#include "param_shape.hpp"

namespace setmark {
namespace {

// The element tables and text content (the real text element when its table exists).
void install_test_text() {
  // The element table goes in before the text installer runs, because that installer takes the
  // real text element when its table exists.
  install_element_table();
  testing::install_test_text();
}

using testing::kCallSpan;

// One argument of a test call. An empty name marks it as positional. The name is a view, so it has
// to point at text that outlives the spec, as the string literals in these tests do.
struct Arg {
  std::optional<std::string_view> name;
  ScriptValue value;
};
Arg pos(ScriptValue v) { return {std::nullopt, std::move(v)}; }
Arg named(std::string_view n, ScriptValue v) { return {n, std::move(v)}; }

// Builds the call's arguments in the order of the specs. Elements of an initializer_list are
// const, so each value is copied and a table row can be read again afterwards. The value span and
// the argument span are both the one test call span, so these tests can't tell the two apart.
Arguments make_args(std::initializer_list<Arg> specs) {
  Arguments args{kCallSpan, {}};
  for (const auto& s : specs) {
    Argument a;
    // Left unset for a positional argument. This is how pos and named differ once they reach the
    // element.
    if (s.name) a.name = Str(*s.name);
    a.value = s.value;
    a.value_span = kCallSpan;
    a.span = kCallSpan;
    args.items.push_back(std::move(a));
  }
  return args;
}

// Looks up an element by owner and name, where the owner is "global", "math" or "elem:" and the
// parent element. It installs the tables itself, so a test may call it first. An unknown pair
// throws instead of returning null, which fails the running test with the missing name and lets
// callers dereference the result directly.
const TableElementKind& kind(std::string_view owner, std::string_view name) {
  install_test_text();
  const TableElementKind* k = table_element_kind(owner, name);
  if (!k) throw std::runtime_error("no element " + std::string(owner) + " " + std::string(name));
  return *k;
}

// The repr of the constructed element, or "error: " with the first message and its hints.
std::string construct(std::string_view owner, std::string_view name, std::initializer_list<Arg> specs) {
  install_test_text();
  EngineContext engine;
  Arguments args = make_args(specs);
  // This is the path of a real constructor call: the record parses the arguments, casts them and
  // builds the element. Compare make, used further down, which takes ready field values by name.
  auto r = kind(owner, name).record->construct(engine, args);
  if (!r) {
    // Construction reports a list of errors. The first one alone goes into the string, so a row
    // can't notice further errors behind it.
    std::string out = "error: " + r.error()[0].message.str();
    for (const auto& h : r.error()[0].hints) out += " | hint: " + h.str();
    return out;
  }
  return repr_script_value_text(ScriptValue(*r));
}

// The counterpart of construct for a single cast. A cast fails with one error rather than a list,
// so nothing is indexed here, but the text has the same form and the expected strings of both
// helpers read alike.
std::string show(const CastResult<ScriptValue>& r) {
  if (!r) {
    std::string out = "error: " + r.error().message.str();
    for (const auto& h : r.error().hints) out += " | hint: " + h.str();
    return out;
  }
  return repr_script_value_text(*r);
}

// Installs the text element itself because arguments are evaluated before the function they are
// passed to: in construct(..., {pos(text_value("A"))}) this runs ahead of the install inside
// construct.
ScriptValue text_value(std::string_view s) {
  install_test_text();
  return ScriptValue(content_makers().text(Str(s)));
}

using testing::param_shape;

// The alternatives as the mismatch message lists them (a decimal matches none of them).
std::string expected(const AcceptedInput& a) { return cast_mismatch_error(a, ScriptValue(Decimal())).message.str(); }

// Finds a parameter by its exact name. A misspelled name in a table row throws, so it can't be
// mistaken for a parameter without a default.
const ParameterRecord& param(std::string_view owner, std::string_view name, std::string_view param_name) {
  for (const auto& p : kind(owner, name).record->params.get())
    if (p.name == param_name) return p;
  throw std::runtime_error("no parameter " + std::string(param_name));
}

// --- Field maps --------------------------------------------------------------------------

TEST(ModelElements, FieldIdsAndNames) {
  // Ids count from 0 in field order. For heading that is level 0, depth 1, offset 2, numbering 3,
  // supplement 4, outlined 5, bookmarked 6, hanging-indent 7, body 8.
  const ElementRecord& heading = *kind("global", "heading").record;
  EXPECT_EQ(heading.field_id("hanging-indent"), std::optional<std::uint8_t>(7));
  // Names match whole and with their case: a prefix such as "hanging" or a capitalized "Body"
  // finds nothing. A label is not a field of the element, so it has no id either.
  EXPECT_EQ(heading.field_id("hanging"), std::nullopt);
  EXPECT_EQ(heading.field_id("Body"), std::nullopt);
  EXPECT_EQ(heading.field_id("label"), std::nullopt);
  EXPECT_EQ(heading.field_id("body"), std::optional<std::uint8_t>(8));
  const ElementRecord& list = *kind("global", "list").record;
  // A field need not be a parameter. The parameters of list fill ids 0 to 5, and depth follows
  // them as id 6 although no caller can pass it. Id 7 is past the end and gives no name.
  EXPECT_EQ(list.field_name(6), std::optional<std::string_view>("depth"));
  EXPECT_EQ(list.field_name(7), std::nullopt);
  // The id is a signed int so that -1 can mean "no such field", which the 8-bit ids of the records
  // could not express.
  struct Row {
    std::string_view owner, name, field;
    int id;
  };
  // These ids pin the field order, so inserting a field in the middle of an element shifts the
  // later ones and breaks rows here. In table, gutter is a parameter but not a field, hence -1,
  // while children keeps id 8 right after inset. In figure, counter gets 9 because the nine
  // parameters take 0 to 8.
  const Row rows[] = {
      {"global", "figure", "counter", 9},
      {"elem:figure", "caption", "figure-location", 7},
      {"global", "enum", "parents", 10},
      {"elem:enum", "item", "number", 0},
      {"global", "quote", "depth", 4},
      {"global", "link", "current", 2},
      {"global", "table", "children", 8},
      {"global", "table", "gutter", -1},
      {"elem:table", "cell", "breakable", 9},
      {"elem:table", "hline", "position", 4},
      {"elem:table", "vline", "x", 0},
      {"elem:table", "header", "children", 1},
      {"global", "terms", "within", 6},
      {"global", "strong", "delta", 0},
      {"math", "equation", "script-scale", 11},
      {"global", "par", "body", 6},
      {"elem:par", "line", "numbering-scope", 4},
      {"global", "document", "date", 4},
      {"elem:footnote", "entry", "indent", 4},
      {"global", "bibliography", "region", 5},
      {"global", "parbreak", "body", -1},
  };
  for (const auto& r : rows) {
    auto id = kind(r.owner, r.name).record->field_id(r.field);
    // The sentinel has to be handled before the conversion below: -1 cast to an unsigned 8-bit id
    // would become 255 and be compared as a real field.
    if (r.id < 0) {
      EXPECT_EQ(id, std::nullopt) << r.name << "." << r.field;
    } else {
      EXPECT_EQ(id, std::optional<std::uint8_t>(r.id)) << r.name << "." << r.field;
    }
  }
}

// --- Parameter lists and defaults ---------------------------------------------------------

TEST(ModelElements, ParameterShapes) {
  struct Row {
    std::string_view owner, name, shape;
  };
  // Each shape lists the parameters in order, as the name, a colon and the letters param_shape
  // gives for its flags. The empty shape of parbreak means no parameters at all. Fields that are
  // not parameters, such as the counter of figure or the depth of quote, don't appear.
  const Row rows[] = {
      {"global", "document", "title:ns author:ns description:ns keywords:ns date:ns"},
      {"global", "ref", "target:pr supplement:ns form:ns"},
      {"global", "link", "dest:pr body:pr"},
      {"global", "outline", "title:ns target:ns depth:ns indent:ns"},
      {"elem:outline", "entry", "level:pr element:pr fill:ns"},
      {"global", "figure",
       "body:pr placement:ns scope:ns caption:ns kind:ns supplement:ns numbering:ns gap:ns outlined:ns"},
      {"elem:figure", "caption", "position:ns separator:ns body:pr"},
      {"global", "footnote", "numbering:ns body:pr"},
      {"elem:footnote", "entry", "note:pr separator:ns clearance:ns gap:ns indent:ns"},
      {"global", "quote", "block:ns quotes:ns attribution:ns body:pr"},
      {"global", "cite", "key:pr supplement:ns form:ns style:ns"},
      {"global", "bibliography", "sources:pr title:ns full:ns style:ns"},
      {"global", "enum",
       "tight:ns numbering:ns start:ns full:ns reversed:ns indent:ns body-indent:ns spacing:ns number-align:ns "
       "children:pvr"},
      {"elem:enum", "item", "number:ps body:pr"},
      {"global", "list", "tight:ns marker:ns indent:ns body-indent:ns spacing:ns children:pvr"},
      {"elem:list", "item", "body:pr"},
      {"global", "parbreak", ""},
      {"global", "par",
       "leading:ns spacing:ns justify:ns linebreaks:ns first-line-indent:ns hanging-indent:ns body:pr"},
      {"elem:par", "line", "numbering:ns number-align:ns number-margin:ns number-clearance:ns numbering-scope:ns"},
      {"global", "table",
       "columns:ns rows:ns column-gutter:ns row-gutter:ns fill:ns align:ns stroke:ns inset:ns children:pvr gutter:ns"},
      {"elem:table", "cell",
       "body:pr x:ns y:ns colspan:ns rowspan:ns fill:ns align:ns inset:ns stroke:ns breakable:ns"},
      {"elem:table", "hline", "y:ns start:ns end:ns stroke:ns position:ns"},
      {"elem:table", "header", "repeat:ns children:pvr"},
      {"global", "terms", "tight:ns separator:ns indent:ns hanging-indent:ns spacing:ns children:pvr"},
      {"elem:terms", "item", "term:pr description:pr"},
      {"global", "emph", "body:pr"},
      {"global", "strong", "delta:ns body:pr"},
      {"math", "equation", "block:ns numbering:ns number-align:ns supplement:ns body:pr"},
  };
  // The whole string is compared, so a parameter that is added, dropped, moved or given other
  // flags fails its row. A change to an element's parameters therefore needs a matching change
  // here.
  for (const auto& r : rows) EXPECT_EQ(param_shape(kind(r.owner, r.name).record->params.get()), r.shape) << r.name;
  // The published lists answer from the same records.
  EXPECT_EQ(
      param_shape(*element_params("global", "heading")),
      "level:ns depth:ns offset:ns numbering:ns supplement:ns outlined:ns bookmarked:ns hanging-indent:ns body:pr");
}

// Checks two things per parameter: which inputs it names when a value fits none of them, and the
// value it takes when it is not given.
TEST(ModelElements, InputsAndDefaults) {
  install_test_text();
  struct Row {
    // An empty string in either of the last two members switches that check off for the row.
    std::string_view owner, name, param, expected, default_repr;
  };
  // The dest of link has no default text because the argument is required. The style rows of
  // bibliography and cite leave out the input text, since that list names each builtin style and
  // has its own test below. The default of first-line-indent is already the full dictionary, not
  // the bare length a caller may write.
  const Row rows[] = {
      {"global", "heading", "supplement", "expected content, function, none, or auto, found decimal", "auto"},
      {"global", "heading", "numbering", "expected string, function, or none, found decimal", "none"},
      {"global", "heading", "hanging-indent", "expected length or auto, found decimal", "auto"},
      {"global", "figure", "placement", "expected alignment, auto, or none, found decimal", "none"},
      {"global", "figure", "numbering", "expected string, function, or none, found decimal", "\"1\""},
      {"global", "figure", "gap", "expected length, found decimal", "0.65em"},
      {"elem:figure", "caption", "position", "expected alignment, found decimal", "bottom"},
      {"global", "enum", "numbering", "expected string or function, found decimal", "\"1.\""},
      {"global", "enum", "number-align", "expected alignment, found decimal", "end + top"},
      {"global", "quote", "attribution", "expected content, label, or none, found decimal", "none"},
      {"global", "link", "dest", "expected string, dictionary, location, or label, found decimal", ""},
      {"global", "document", "date", "expected datetime, none, or auto, found decimal", "auto"},
      {"global", "document", "author", "expected string or array, found decimal", "()"},
      {"global", "par", "linebreaks", "expected \"simple\", \"optimized\", or auto, found decimal", "auto"},
      {"global", "par", "first-line-indent", "expected length or dictionary, found decimal",
       "(amount: 0pt, all: false)"},
      {"global", "strong", "delta", "expected integer, found decimal", "300"},
      {"math", "equation", "number-align", "expected alignment, found decimal", "end + horizon"},
      {"global", "bibliography", "style", "", "\"ieee\""},
      {"global", "cite", "style", "", "auto"},
      {"elem:table", "cell", "stroke", "", "(:)"},
      {"global", "outline", "depth", "expected integer or none, found decimal", "none"},
  };
  for (const auto& r : rows) {
    const ParameterRecord& p = param(r.owner, r.name, r.param);
    if (!r.expected.empty()) {
      EXPECT_EQ(expected(p.input), r.expected) << r.name << "." << r.param;
    }
    if (!r.default_repr.empty()) {
      // The check must be fatal: default_value is called on the next line, and a parameter without
      // a default holds null there.
      ASSERT_NE(p.default_value, nullptr) << r.name << "." << r.param;
      EXPECT_EQ(repr_script_value_text(p.default_value()), r.default_repr) << r.name << "." << r.param;
    }
  }
  // Built defaults: a new value on every call.
  struct Built {
    std::string_view owner, name, param, repr;
  };
  const Built built[] = {
      {"global", "terms", "separator", "h(amount: 0% + 0.6em, weak: true)"},
      {"elem:outline", "entry", "fill", "repeat(body: [.], gap: 0.15em)"},
      {"elem:footnote", "entry", "separator", "line(length: 30% + 0pt, stroke: 0.5pt)"},
  };
  // The defaults in this table are content. A default is a function to call, not a stored value,
  // which is what makes the freshness check below possible.
  for (const auto& b : built) {
    auto make = param(b.owner, b.name, b.param).default_value;
    EXPECT_EQ(repr_script_value_text(make()), b.repr) << b.name;
    // Two calls must give two separate blocks, so that nothing done to one default can show up in
    // another element. Both temporaries live until the end of the full expression, so the second
    // block can't reuse the address of the first and the comparison is meaningful.
    EXPECT_NE(make().as<Content>().block.get(), make().as<Content>().block.get());
  }
  // The default marker is an array of three content values, not of strings, hence the brackets in
  // the repr.
  auto markers = param("global", "list", "marker").default_value();
  EXPECT_EQ(repr_script_value_text(markers), "([\u2022], [\u2023], [\u2013])");
}

// --- Construction -------------------------------------------------------------------------

TEST(ModelElements, ConstructionErrors) {
  struct Row {
    std::string_view owner, name;
    // The list is a view of a backing array, not a container. Brace-initializing the local rows
    // extends the life of that array to the life of the rows. A Row that is returned from a
    // function or stored in a vector would be left pointing at a dead array.
    std::initializer_list<Arg> args;
    std::string_view out;
  };
  const Row rows[] = {
      {"global",
       "heading",
       {named("level", ScriptValue(std::int64_t{0})), pos(text_value("A"))},
       "error: number must be positive"},
      {"global",
       "heading",
       {named("depth", ScriptValue(std::int64_t{0})), pos(text_value("A"))},
       "error: number must be positive"},
      {"global",
       "heading",
       {named("offset", ScriptValue(std::int64_t{-1})), pos(text_value("A"))},
       "error: number must be at least zero"},
      {"global",
       "heading",
       {named("level", ScriptValue(std::int64_t{2})), pos(text_value("Intro"))},
       "heading(level: 2, body: [Intro])"},
      {"global", "heading", {}, "error: missing argument: body"},
      {"global", "outline", {named("depth", ScriptValue(std::int64_t{0}))}, "error: number must be positive"},
      {"elem:outline", "entry", {pos(ScriptValue(std::int64_t{0})), pos(text_value("x"))}, "error: number must be positive"},
      {"global", "list", {named("marker", ScriptValue(Array()))}, "error: array must contain at least one marker"},
      {"global", "list", {pos(ScriptValue(std::int64_t{1}))}, "error: expected content, found integer"},
      {"global",
       "list",
       {pos(ScriptValue(Str("a"))), pos(text_value("b"))},
       "list(children: (item(body: [a]), item(body: [b])))"},
      {"global", "list", {}, "list(children: ())"},
      {"global",
       "enum",
       {pos(array_value({ScriptValue(std::int64_t{5}), text_value("x")}))},
       "enum(children: (item(number: 5, body: [x]),))"},
      {"global",
       "enum",
       {pos(array_value({ScriptValue(std::int64_t{5})}))},
       "error: array must contain exactly two entries"},
      {"global", "enum", {pos(array_value({text_value("a"), text_value("x")}))}, "error: expected integer or none, found content"},
      {"global", "enum", {named("start", ScriptValue(std::int64_t{-1}))}, "error: number must be at least zero"},
      {"global", "terms", {pos(ScriptValue(Str("x")))}, "error: expected term item or array"},
      {"global",
       "terms",
       {pos(array_value({text_value("a"), text_value("b")}))},
       "terms(children: (item(term: [a], description: [b]),))"},
      {"global",
       "bibliography",
       {pos(ScriptValue(Bytes(std::string()))), named("style", ScriptValue(Str("chicago")))},
       "error: unknown style: chicago"},
      {"global",
       "bibliography",
       {pos(ScriptValue(Bytes(std::string()))), named("style", ScriptValue(Str("apa")))},
       "bibliography(sources: (bytes(0),), style: \"apa\")"},
      {"global",
       "cite",
       {pos(ScriptValue(Label{pico_str_intern("k")})), named("style", ScriptValue(Str("ieee")))},
       "cite(key: <k>, style: \"ieee\")"},
      {"global",
       "quote",
       {named("attribution", ScriptValue(std::int64_t{1})), pos(text_value("q"))},
       "error: expected content, label, or none, found integer"},
      {"global",
       "figure",
       {pos(text_value("b")), named("caption", ScriptValue(Str("c")))},
       "figure(body: [b], caption: caption(body: [c]))"},
      {"global", "figure", {pos(text_value("b")), named("kind", ScriptValue(Function{}))}, "error: expected element"},
      {"global",
       "figure",
       {pos(text_value("b")), named("placement", alignment_to_value(Alignment::horizontal(HAlign::Left)))},
       "error: expected `top`, `horizon`, or `bottom`, found left"},
      {"elem:figure",
       "caption",
       {named("position", alignment_to_value(Alignment::vertical(VAlign::Horizon))), pos(text_value("c"))},
       "error: expected `top` or `bottom`, found horizon"},
      {"global",
       "heading",
       {named("numbering", ScriptValue(Str("x"))), pos(text_value("A"))},
       "error: invalid numbering pattern"},
      {"global",
       "heading",
       {named("numbering", ScriptValue(Str("1.a"))), pos(text_value("A"))},
       "heading(numbering: \"1.a\", body: [A])"},
      {"global",
       "table",
       {named("columns", ScriptValue(std::int64_t{2})), named("rows", ScriptValue(Fraction{1.0}))},
       "table(columns: (auto, auto), rows: (1fr,), children: ())"},
      {"elem:footnote", "entry", {pos(text_value("n"))}, "entry(note: footnote(body: [n]))"},
      {"elem:table", "header", {pos(text_value("h"))}, "header(children: (cell(body: [h]),))"},
      {"elem:table",
       "cell",
       {pos(text_value("c")), named("colspan", ScriptValue(std::int64_t{0}))},
       "error: number must be positive"},
      {"global", "document", {named("title", text_value("T"))}, "error: can only be used in set rules"},
      {"elem:par", "line", {}, "error: cannot be constructed manually"},
      {"global", "link", {}, "error: missing argument: destination"},
      {"global", "link", {pos(ScriptValue(Str("mailto:a@b.c")))}, "link(dest: \"mailto:a@b.c\", body: [a@b.c])"},
      {"global",
       "link",
       {pos(ScriptValue(Str("https://x.org"))), pos(text_value("X"))},
       "link(dest: \"https://x.org\", body: [X])"},
      {"global", "link", {pos(ScriptValue(Label{pico_str_intern("here")}))}, "error: missing argument: body"},
      {"global",
       "link",
       {pos(ScriptValue(std::int64_t{1}))},
       "error: expected string, dictionary, location, or label, found integer"},
      {"elem:enum", "item", {pos(text_value("b")), pos(ScriptValue(std::int64_t{3}))}, "item(number: 3, body: [b])"},
  };
  // Many rows share an element name, so the name alone doesn't identify a failing row. The
  // expected text in the failure output does.
  for (const auto& r : rows) EXPECT_EQ(construct(r.owner, r.name, r.args), r.out) << r.name;
}

// Set rules give one property per given settable field, in field order; elements that
// refuse construction still take set rules.
TEST(ModelElements, SetRules) {
  struct Row {
    std::string_view owner, name;
    std::initializer_list<Arg> args;
    // Field ids in the order in which the styles must come out, which is not the order of the
    // arguments.
    std::vector<std::uint8_t> fields;
  };
  // For heading, numbering is passed first but has id 3, and offset has id 2, so the result is {2,
  // 3}. In table, inset is 7 and columns is 0, giving {0, 7}. The list item is set without
  // arguments and must give an empty list of styles, not an error. The document and par.line rows
  // are the elements that construct refuses above.
  const Row rows[] = {
      {"global",
       "heading",
       {named("numbering", ScriptValue(Str("1."))), named("offset", ScriptValue(std::int64_t{1}))},
       {2, 3}},
      {"global", "document", {named("title", text_value("T")), named("author", ScriptValue(Str("A")))}, {0, 1}},
      {"elem:par", "line", {named("numbering", ScriptValue(Str("1")))}, {0}},
      {"global", "quote", {named("block", ScriptValue(true))}, {0}},
      {"elem:list", "item", {}, {}},
      {"global", "table", {named("inset", pt_value(2)), named("columns", ScriptValue(std::int64_t{3}))}, {0, 7}},
  };
  for (const auto& r : rows) {
    EngineContext engine;
    Arguments args = make_args(r.args);
    const ElementRecord& rec = *kind(r.owner, r.name).record;
    auto styles = rec.set(engine, args);
    // Fatal, because the result is dereferenced right after. It also ends the loop, so the rows
    // behind a refused one don't run.
    ASSERT_TRUE(styles) << r.name;
    std::vector<std::uint8_t> got;
    // Reads the property of each entry directly, so this expects a set rule to yield property
    // entries and no other kind.
    for (const StyleEntry& e : styles_entries(*styles)) got.push_back(e.property()->field);
    EXPECT_EQ(got, r.fields) << r.name;
  }
  EngineContext engine;
  // A set rule applies the same range checks as construction: depth 0 is refused here with the
  // message that the heading row of the construction test expects.
  Arguments bad = make_args({named("depth", ScriptValue(std::int64_t{0}))});
  auto refused = kind("global", "heading").record->set(engine, bad);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error()[0].message.str(), "number must be positive");
}

// Casts a value to the form a field stores. A value that already has this form must come back as
// the same block, while shorthand is wrapped or expanded.
TEST(ModelElements, ItemCastsKeepTheItem) {
  install_test_text();
  Content item = kind("elem:list", "item").make({{"body", text_value("x")}});
  // The label is what a rebuilt item would be at risk of losing. Comparing block addresses below
  // covers it, since the same block carries the same label.
  content_set_label(item, Label{pico_str_intern("keep")});
  auto kept = cast_list_item(ScriptValue(item));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->as<Content>().block.get(), item.block.get());
  // none is accepted as an item with an empty body, whereas an integer is no content at all and
  // fails in the footnote cast below.
  EXPECT_EQ(show(cast_list_item(ScriptValue::none())), "item(body: [])");
  EXPECT_EQ(show(cast_footnote(ScriptValue(std::int64_t{1}))), "error: expected content, found integer");
  // A single string is stored as an array of one, so later readers of the field deal with one
  // shape. The trailing comma in the repr marks that array.
  EXPECT_EQ(show(cast_str_list_field(ScriptValue(Str("a")))), "(\"a\",)");
  struct Indent {
    ScriptValue value;
    std::string_view out;
  };
  // Builds a dictionary from literal pairs. The keys are copied into Str, so the views need to
  // live no longer than the call.
  auto dict = [](std::initializer_list<std::pair<std::string_view, ScriptValue>> entries) {
    Dictionary d;
    for (const auto& [key, value] : entries) d.insert(Str(key), value);
    return ScriptValue(std::move(d));
  };
  // A bare length of 2pt expands to a dictionary with all set to false. In a dictionary, amount is
  // mandatory, and a key other than the two known ones is refused even when amount is fine. An
  // integer amount fails in the length cast, whose error comes through with its hint. A boolean is
  // neither a length nor a dictionary, so the message names both.
  const Indent indents[] = {
      {pt_value(2), "(amount: 2pt, all: false)"},
      {dict({{"amount", em_value(1)}, {"all", ScriptValue(true)}}), "(amount: 1em, all: true)"},
      {dict({{"all", ScriptValue(true)}}), "error: dictionary does not contain key \"amount\""},
      {dict({{"amount", ScriptValue(std::int64_t{1})}}),
       "error: expected length, found integer | hint: a length needs a unit - did you mean 1pt?"},
      {dict({{"amount", pt_value(1)}, {"x", ScriptValue(true)}}),
       "error: unexpected key \"x\", valid keys are \"amount\" and \"all\""},
      {ScriptValue(true), "error: expected length or dictionary, found boolean"},
  };
  for (const auto& i : indents) EXPECT_EQ(show(cast_first_line_indent_field(i.value)), i.out);
  // One bad element fails the whole list. The error names the element's type, not the array's.
  EXPECT_EQ(show(cast_str_list_field(array_value({ScriptValue(Str("a")), ScriptValue(std::int64_t{1})}))),
            "error: expected string, found integer");
  // Bibliography sources follow the same rule as the string list: a single source is wrapped in an
  // array. The repr of bytes gives their size, here 1.
  EXPECT_EQ(show(cast_bibliography_sources_field(ScriptValue(Bytes(std::string("x"))))), "(bytes(1),)");
  EXPECT_EQ(show(cast_terms_item(ScriptValue(std::int64_t{1}))),
            "error: expected array or content, found integer");
}

// Two casts with different scope. cast_table_entry serves the direct children of a table and lets
// a header through. cast_table_item serves what sits inside a header or footer, where another
// header is refused. Plain values become cells.
TEST(ModelElements, TableChildren) {
  install_test_text();
  EXPECT_EQ(show(cast_table_entry(ScriptValue(Str("a")))), "cell(body: [a])");
  Content header = kind("elem:table", "header").make({{"children", ScriptValue(Array())}});
  EXPECT_EQ(show(cast_table_entry(ScriptValue(header))), "header(children: ())");
  EXPECT_EQ(show(cast_table_item(ScriptValue(header))),
            "error: cannot place a table header within another header or footer");
  // The grid cell is looked up without the throwing helper because its table may not be installed.
  // In that case this check is skipped and the test still passes.
  if (const TableElementKind* grid_cell = table_element_kind("elem:grid", "cell")) {
    Content c = grid_cell->make({{"body", text_value("g")}});
    EXPECT_EQ(show(cast_table_item(ScriptValue(c))),
              "error: cannot use `grid.cell` as a table cell | hint: use `table.cell` instead");
  }
}

// --- Unpacking ----------------------------------------------------------------------------

TEST(ModelElements, CaptionAndCiteCasts) {
  // Both casts start from content but end differently: the caption cast wraps whatever content it
  // gets, while the citation cast accepts nothing but a citation.
  install_test_text();
  auto caption = cast_caption(ScriptValue(Str("a")));
  ASSERT_TRUE(caption);
  EXPECT_EQ(content_repr(*caption), "caption(body: [a])");
  // Casting a finished caption again must not nest it in a second one, so the same block comes
  // back.
  auto same = cast_caption(ScriptValue(*caption));
  ASSERT_TRUE(same);
  EXPECT_EQ(same->block.get(), caption->block.get());
  // A string can become text content, so it gets past the first step and fails for not being a
  // citation. The integer below can't become content, so it fails earlier and with the other
  // message.
  auto cite = cast_cite(ScriptValue(Str("a")));
  ASSERT_FALSE(cite);
  EXPECT_EQ(cite.error().message.str(), "expected citation");
  auto wrong = cast_cite(ScriptValue(std::int64_t{1}));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message.str(), "expected content, found integer");
}

// A failed kind test returns the content as its error value. A caller can therefore try one kind
// after another on the same handle, as this test does with cell, enum item and list item.
TEST(ModelElements, KindTestsAndUnpacking) {
  install_test_text();
  Content item = kind("elem:list", "item").make({{"body", text_value("x")}});
  content_set_label(item, Label{pico_str_intern("l")});
  // The wrong kind hands back the same handle, which can be tried again.
  auto not_cell = content_try_into_table_cell(item);
  ASSERT_FALSE(not_cell);
  EXPECT_EQ(not_cell.error().block.get(), item.block.get());
  // Passes on the handle from the failed cell test, not the original item, to prove that it is
  // still usable after the first attempt.
  auto not_enum = content_unpack_enum_item(not_cell.error());
  ASSERT_FALSE(not_enum);
  auto fields = content_unpack_list_item(not_enum.error());
  ASSERT_TRUE(fields);
  // Fatal because the first entry is read next. The size also shows that unpacking yields the
  // element's fields alone: the item has a body and a label, and the label is not counted.
  ASSERT_EQ(fields->fields.size(), 1u);
  EXPECT_EQ(repr_script_value_text(fields->fields[0].second), "[x]");
  Content cell = kind("elem:table", "cell").make({{"body", text_value("c")}});
  // On a match, try_into hands back the same block and copies nothing. Unpacking, used above,
  // gives the fields instead of a handle.
  auto is_cell = content_try_into_table_cell(cell);
  ASSERT_TRUE(is_cell);
  EXPECT_EQ(is_cell->block.get(), cell.block.get());
}

// --- Show-time defaults ------------------------------------------------------------------

TEST(ModelElements, LocalizedTitles) {
  install_test_text();
  // An empty cascade has no language set, so the titles come out in English.
  StyleCascade chain;
  const Span span = Span::from_number(3, 9);
  // none means no title and gives no content. It must stay distinct from auto, which asks for the
  // localized one.
  EXPECT_FALSE(localized_title_bibliography(ScriptValue::none(), chain, span));
  auto english = localized_title_outline(ScriptValue::auto_(), chain, span);
  ASSERT_TRUE(english);
  EXPECT_EQ(content_repr(*english), "[Contents]");
  // A generated title has no place of its own in the source, so it takes the span passed in.
  EXPECT_EQ(english->span, span);
  Content own = text_value("Mine").as<Content>();
  // A title given by the user is returned as the same block, without translation or a new span.
  EXPECT_EQ(localized_title_bibliography(ScriptValue(own), chain, span)->block.get(), own.block.get());
  // Under a set rule on the text language.
  EngineContext engine;
  Arguments args = make_args({named("lang", ScriptValue(Str("de")))});
  auto german = kind("global", "text").record->set(engine, args);
  ASSERT_TRUE(german);
  // german is declared before the cascade made from it and so outlives it. The two checks below
  // use the same auto value and span as the English case, so the language is what changes the
  // text.
  StyleCascade de = style_cascade_root(*german);
  EXPECT_EQ(content_repr(*localized_title_bibliography(ScriptValue::auto_(), de, span)), "[Bibliographie]");
  EXPECT_EQ(content_repr(*localized_title_outline(ScriptValue::auto_(), de, span)), "[Inhaltsverzeichnis]");
}

TEST(ModelElements, FigureKindDefault) {
  install_test_text();
  const ElementRecord* table = kind("global", "table").record;
  // An explicit kind is returned unchanged and the body plays no part, which is why an empty
  // Content will do here.
  EXPECT_EQ(repr_script_value_text(figure_kind_or_default(ScriptValue(Str("x")), Content())), "\"x\"");
  // The table is nested inside emph, so finding it takes a search through the body's descendants.
  // Looking at the outermost element would give emph.
  Content t = kind("global", "table").make({{"children", ScriptValue(Array())}});
  Content body = kind("global", "emph").make({{"body", ScriptValue(t)}});
  ScriptValue found = figure_kind_or_default(ScriptValue::auto_(), body);
  ASSERT_TRUE(found.is<Function>());
  // The kind is the element's function, and the element is identified by the address of its
  // record, not by its name.
  EXPECT_EQ(found.as<Function>().element(), table);
  // A body with no element that decides the kind falls back to image. The check depends on the
  // image element being installed and is skipped otherwise.
  if (const TableElementKind* image = table_element_kind("global", "image")) {
    ScriptValue fallback = figure_kind_or_default(ScriptValue::auto_(), text_value("only text").as<Content>());
    ASSERT_TRUE(fallback.is<Function>());
    EXPECT_EQ(fallback.as<Function>().element(), image->record);
  }
}

TEST(ModelElements, TermsSpacingDefault) {
  StyleCascade chain;
  // A given spacing of 254 raw units comes back untouched, with tight and the text size having no
  // effect.
  EXPECT_EQ(terms_spacing_or_default(Length{254, 0}, true, chain).abs.v, 254);
  // The resolver is global state, so it is saved here and put back at the end. Without that, later
  // tests would run with an infinite text size. The checks in between are EXPECT, which carry on
  // after a failure; an ASSERT would return early and skip the restore.
  auto saved = text_size_resolver();
  set_text_size_resolver([](const StyleCascade*) { return 11 * kUnitsPerPt; });
  // Tight terms get 0.65 of the text size: 0.65 × 11pt = 7.15pt. The loose case below gets 1.2
  // times: 1.2 × 11pt = 13.2pt. The tolerance absorbs rounding in these products.
  EXPECT_NEAR(terms_spacing_or_default(std::nullopt, true, chain).abs.v, 7.15 * kUnitsPerPt, 1e-9);
  EXPECT_NEAR(terms_spacing_or_default(std::nullopt, false, chain).abs.v, 13.2 * kUnitsPerPt, 1e-9);
  // With an infinite text size the default must fall back to zero, so that no infinite length
  // reaches later arithmetic.
  set_text_size_resolver([](const StyleCascade*) { return std::numeric_limits<double>::infinity(); });
  EXPECT_EQ(terms_spacing_or_default(std::nullopt, true, chain).abs.v, 0.0);
  set_text_size_resolver(saved);
}

// --- Citation styles ---------------------------------------------------------------------

TEST(ModelElements, BuiltinStyles) {
  auto styles = builtin_citation_styles();
  // Fatal because entries up to index 80, the last one, are read below. Adding or removing a
  // builtin style changes this count and the input count in the next test, which is two higher.
  ASSERT_EQ(styles.size(), 81u);
  EXPECT_EQ(styles[0].name, "alphanumeric");
  EXPECT_EQ(styles[0].title, "Alphanumeric");
  EXPECT_EQ(styles[80].title, "Vancouver (superscript)");
  // The default is an index into this table, not a name, so a change to the order of the table has
  // to move it too.
  EXPECT_EQ(styles[kDefaultCitationStyle].name, "institute-of-electrical-and-electronics-engineers");
  EXPECT_EQ(styles[kDefaultCitationStyle].title, "IEEE");
  EXPECT_EQ(styles[2].title, "American Chemical Society");
  // The short alias and the full name resolve to the same entry. The lookup respects case, so
  // "IEEE" finds nothing even though it is that entry's title.
  EXPECT_EQ(find_builtin_citation_style("ieee"),
            find_builtin_citation_style("institute-of-electrical-and-electronics-engineers"));
  EXPECT_EQ(find_builtin_citation_style("IEEE"), std::nullopt);
  struct Row {
    ScriptValue value;
    std::string_view out;
  };
  // A full name is stored under its short alias where one exists, so both spellings of ieee give
  // the same value. A name that is not builtin passes if it has a file extension, as in
  // "chicago.csl". In "styles/.hidden" the dot begins the file name and so starts no extension,
  // which leaves an unknown style. Bytes are taken without a name lookup.
  const Row rows[] = {
      {ScriptValue(Str("ieee")), "\"ieee\""},
      {ScriptValue(Str("institute-of-electrical-and-electronics-engineers")), "\"ieee\""},
      {ScriptValue(Str("american-psychological-association")), "\"apa\""},
      {ScriptValue(Str("nature")), "\"nature\""},
      {ScriptValue(Str("chicago")), "error: unknown style: chicago"},
      {ScriptValue(Str("chicago.csl")), "\"chicago.csl\""},
      {ScriptValue(Str("styles/.hidden")), "error: unknown style: styles/.hidden"},
      {ScriptValue(Bytes(std::string("<style/>"))), "bytes(8)"},
  };
  for (const auto& r : rows) EXPECT_EQ(show(cast_citation_style_field(r.value)), r.out);
  EXPECT_EQ(show(cast_auto_or_citation_style_field(ScriptValue::auto_())), "auto");
}

TEST(ModelElements, StyleInputListsEveryStyle) {
  const AcceptedInput& inputs = csl_style_accepted_inputs();
  // The same address on both calls means that the long list is built once and shared.
  EXPECT_EQ(&inputs, &csl_style_accepted_inputs());
  // The 83 inputs are string and bytes, followed by the 81 builtin styles. A style at index i of
  // the style table therefore sits at 2 + i here, which the next two checks rely on.
  ASSERT_EQ(inputs.items.size(), 83u);
  EXPECT_EQ(inputs.items[2].docs, "Alphanumeric");
  EXPECT_EQ(inputs.items[2 + kDefaultCitationStyle].docs, "IEEE");
  std::string message = cast_mismatch_error(inputs, ScriptValue(std::int64_t{1})).message.str();
  // The head and the tail of the message are checked instead of its full text. Together they pin
  // the two general kinds first, the style names in table order and the "or" before the last one.
  EXPECT_TRUE(
      message.starts_with("expected string, bytes, \"alphanumeric\", \"american-anthropological-association\","))
      << message;
  EXPECT_TRUE(message.ends_with("\"vancouver\", or \"vancouver-superscript\", found integer")) << message;
  // A failed cast names the kinds alone.
  EXPECT_EQ(show(cast_citation_style_field(ScriptValue(std::int64_t{1}))),
            "error: expected string or bytes, found integer");
}

}  // namespace
}  // namespace setmark
