// Elements described by data: field ids and names, construction and its errors, set
// rules, field reads with and without styles, repr, equality, hashing, parameters and
// the default cast.
#include "library/foundations/element_table.hpp"

#include <gtest/gtest.h>

#include "library/foundations/cascade.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/context.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/styles.hpp"
#include "element_args.hpp"

namespace setmark {
namespace {

// Installs the table before every lookup, so each test can run alone or in any order; installing
// must therefore stay harmless when repeated. An unknown row throws, which fails the test with the
// name in the message instead of dereferencing null.
const TableElementKind& table_kind(std::string_view owner, std::string_view name) {
  install_element_table();
  const TableElementKind* k = table_element_kind(owner, name);
  if (!k) throw std::runtime_error("no row for " + std::string(name));
  return *k;
}
const TableElementKind& text_kind() { return table_kind("global", "text"); }
// Goes through make, which takes fields by name and skips argument parsing, so a fault in
// construct cannot spoil the values the other tests start from.
ScriptValue text_value(std::string_view s) { return ScriptValue(text_kind().make({{"text", ScriptValue(Str(s))}})); }
ScriptValue red() { return ScriptValue(Color{3, {1.0f, 0.254902f, 0.211765f, 1.0f}}); }

// Reads only the first diagnostic, so the list must not be empty. Hints follow in their own order,
// which lets one string compare check both the message and its hints.
std::string message_of(const DiagnosticList& d) {
  std::string out = "error: " + d[0].message.str();
  for (const auto& h : d[0].hints) out += " (hint: " + h.str() + ")";
  return out;
}

// The repr of the constructed element, or the first error with its hints.
std::string construct(std::string_view name, std::initializer_list<Argument> items, std::string_view owner = "global") {
  // Arguments that construct does not take stay in args and are not looked at here, so a row with
  // a misspelled name would still print an element. ConstructLeavesUnknownArguments covers that
  // side.
  EngineContext engine;
  Arguments args = testing::args_of(items);
  auto c = table_kind(owner, name).record->construct(engine, args);
  if (!c) return message_of(c.error());
  return repr_script_value_text(ScriptValue(*c));
}

TEST(ElementTable, FieldIdsAndNames) {
  struct Case {
    std::string_view owner, name, field;
    // An empty id means the lookup must find nothing. Names are case-sensitive: "size" is 5 while
    // "Size" has no id.
    std::optional<std::uint8_t> id;
  };
  const Case cases[] = {
      {"global", "text", "font", 0},       {"global", "text", "size", 5},
      {"global", "text", "features", 31},  {"global", "text", "text", 32},
      {"global", "text", "smallcaps", 38}, {"global", "text", "Size", std::nullopt},
      {"global", "text", "body", std::nullopt},  // a parameter, not a field
      {"global", "sub", "body", 3},        {"global", "strike", "body", 4},
      {"global", "underline", "background", 4}, {"global", "raw", "lines", 7},
      {"elem:raw", "line", "body", 3},     {"none", "symbol", "text", 0},
      {"none", "context", "func", 0},      {"global", "smartquote", "quotes", 3},
  };
  for (const Case& c : cases) {
    const ElementRecord& r = *table_kind(c.owner, c.name).record;
    EXPECT_EQ(r.field_id(c.field), c.id) << c.name << "." << c.field;
    // The reverse lookup runs only where an id is expected, since there is nothing to dereference
    // otherwise.
    if (c.id) {
      EXPECT_EQ(r.field_name(*c.id), c.field);
    }
  }
  // The highest id listed for text is 38, so 39 is the first one past the end and must give no
  // name rather than read beyond the table.
  EXPECT_EQ(table_kind("global", "text").record->field_name(39), std::nullopt);
  EXPECT_EQ(table_kind("global", "smallcaps").record->field_name(2), std::nullopt);
  // The owner is part of the lookup key only; the record keeps the bare name.
  EXPECT_EQ(table_kind("elem:raw", "line").record->name, "line");
  EXPECT_EQ(table_kind("elem:raw", "line").record->title, "Raw Text / Code Line");
}

TEST(ElementTable, Construct) {
  struct Case {
    std::string_view name;
    std::initializer_list<Argument> args;
    std::string_view want;
  };
  // When a name is given twice the last value wins, so extent 2pt then 4pt prints 4pt. For text, a
  // lone color is taken as the fill and leaves the body missing. With both given, the result is a
  // styled wrapper around [x], because the fill becomes a style and not a field of the text.
  const Case cases[] = {
      {"sub", {testing::positional_arg(text_value("x"))}, "sub(body: [x])"},
      {"sub", {testing::named_arg("size", em_value(1)), testing::positional_arg(text_value("x"))}, "sub(size: 1em, body: [x])"},
      {"sub", {}, "error: missing argument: body"},
      {"sub", {testing::named_arg("body", text_value("x"))},
       "error: the argument `body` is positional (hint: try removing `body:`)"},
      {"smartquote", {testing::named_arg("double", ScriptValue(std::int64_t(1)))}, "error: expected boolean, found integer"},
      {"smartquote", {testing::named_arg("double", ScriptValue(false))}, "smartquote(double: false)"},
      {"highlight", {testing::named_arg("extent", pt_value(2)), testing::named_arg("extent", pt_value(4)), testing::positional_arg(text_value("x"))},
       "highlight(extent: 4pt, body: [x])"},
      {"raw", {testing::positional_arg(ScriptValue(Str("a"))), testing::named_arg("tab-size", ScriptValue(std::int64_t(-1)))},
       "error: number must be at least zero"},
      {"raw", {testing::positional_arg(ScriptValue(Str("a"))), testing::named_arg("block", ScriptValue(true))}, "raw(text: \"a\", block: true)"},
      {"raw", {}, "error: missing argument: text"},
      {"linebreak", {}, "linebreak()"},
      {"text", {testing::named_arg("number-type", ScriptValue(Str("bold"))), testing::positional_arg(text_value("x"))},
       "error: expected \"lining\", \"old-style\", or auto"},
      {"text", {testing::positional_arg(red())}, "error: missing argument: body"},
      {"text", {testing::named_arg("weight", ScriptValue(true)), testing::positional_arg(text_value("x"))},
       "error: expected integer, \"thin\", \"extralight\", \"light\", \"regular\", \"medium\", \"semibold\", "
       "\"bold\", \"extrabold\", or \"black\", found boolean"},
      {"text", {testing::positional_arg(red()), testing::positional_arg(text_value("x"))}, "styled(child: [x], ..)"},
  };
  for (const Case& c : cases) EXPECT_EQ(construct(c.name, c.args), c.want) << c.name;
  // The line element takes four positional arguments and assigns them purely by position: number,
  // count, text, body.
  EXPECT_EQ(construct("line", {testing::positional_arg(ScriptValue(std::int64_t(1))), testing::positional_arg(ScriptValue(std::int64_t(2))),
                               testing::positional_arg(ScriptValue(Str("a"))), testing::positional_arg(text_value("a"))},
                      "elem:raw"),
            "line(number: 1, count: 2, text: \"a\", body: [a])");
}

TEST(ElementTable, ConstructLeavesUnknownArguments) {
  EngineContext engine;
  Arguments args = testing::args_of({testing::named_arg("evade", ScriptValue(true)), testing::positional_arg(text_value("x"))});
  auto c = table_kind("global", "strike").record->construct(engine, args);
  ASSERT_TRUE(c);
  // The positional body has been taken out and only the named argument is left. It is neither an
  // error nor dropped, so the caller can still see it.
  ASSERT_EQ(args.items.size(), 1u);
  EXPECT_EQ(args.items[0].name->view(), "evade");
}

// The set rule: one property per given field, positional size and fill for text.
TEST(ElementTable, SetRule) {
  // The member fields holds the ids of the resulting properties in order, and left counts the
  // arguments the set rule did not take.
  struct Case {
    std::string_view name;
    std::initializer_list<Argument> args;
    std::vector<std::uint8_t> fields;
    std::size_t left;
  };
  // A positional 18pt becomes field 5, the size. With size: 10pt beside it, the named value fills
  // field 5 and the length stays, so left is 1. A body cannot be set, so sub with only a body
  // yields no properties and leaves its argument in place.
  const Case cases[] = {
      {"text", {testing::positional_arg(pt_value(18))}, {5}, 0},
      {"text", {testing::positional_arg(pt_value(18)), testing::named_arg("size", pt_value(10))}, {5}, 1},
      {"text", {testing::positional_arg(red()), testing::named_arg("lang", ScriptValue(Str("de")))}, {6, 15}, 0},
      {"sub", {testing::named_arg("size", em_value(1)), testing::named_arg("typographic", ScriptValue(false))}, {0, 2}, 0},
      {"sub", {testing::positional_arg(text_value("x"))}, {}, 1},
  };
  for (const Case& c : cases) {
    EngineContext engine;
    Arguments args = testing::args_of(c.args);
    const ElementRecord& rec = *table_kind("global", c.name).record;
    auto styles = rec.set(engine, args);
    ASSERT_TRUE(styles) << c.name;
    std::vector<std::uint8_t> got;
    for (const StyleEntry& e : styles_entries(*styles)) {
      ASSERT_TRUE(e.property());
      // Compared by address: a property belongs to the one record object of its kind, so a copied
      // record would not match.
      EXPECT_EQ(e.property()->element, &rec);
      got.push_back(e.property()->field);
    }
    EXPECT_EQ(got, c.fields) << c.name;
    EXPECT_EQ(args.items.size(), c.left) << c.name;
  }
  // The size given by name wins over the positional length, which stays behind.
  EngineContext engine;
  Arguments args = testing::args_of({testing::positional_arg(pt_value(18)), testing::named_arg("size", pt_value(10))});
  auto styles = text_kind().record->set(engine, args);
  StyleCascade chain = style_cascade_root(*styles);
  EXPECT_EQ(repr_script_value_text(*text_kind().record->field_from_styles(5, chain)), "10pt");
}

TEST(ElementTable, FieldsWithAndWithoutStyles) {
  const TableElementKind& sub = table_kind("global", "sub");
  Content c = sub.make({{"body", text_value("x")}});
  const ElementOps& ops = *c.ops;
  const void* p = content_payload(c);
  // Two failures are told apart here. Field 2 exists but is unset, and a style may still supply
  // it; sub has fields 0 to 3, so 9 is not a valid id at all.
  EXPECT_EQ(ops.field(p, 2).error(), FieldLookupFailure::NotYetKnown);
  EXPECT_EQ(ops.field(p, 9).error(), FieldLookupFailure::InternalFailure);
  EXPECT_FALSE(ops.has_field(p, 2));
  EXPECT_TRUE(ops.has_field(p, 3));
  StyleCascade empty{};
  // Nothing is set on the element or in the empty cascade, so the default answers. Defaults belong
  // to the kind: field 1 gives 0.2em for sub and -0.5em for super.
  EXPECT_EQ(repr_script_value_text(*ops.field_in_cascade(p, 1, empty)), "0.2em");
  EXPECT_EQ(repr_script_value_text(*table_kind("global", "super").record->field_from_styles(1, empty)), "-0.5em");
  // Field 3 is the required body. It lives only in an element, so asking styles for it fails even
  // though the id is valid.
  EXPECT_EQ(sub.record->field_from_styles(3, empty).error(), FieldLookupFailure::NoSuchField);

  EngineContext engine;
  Arguments args = testing::args_of({testing::named_arg("size", em_value(1))});
  auto styles = sub.record->set(engine, args);
  StyleCascade chain = style_cascade_root(*styles);
  // The same unset field that gave NotYetKnown above now resolves, because the lookup moves on
  // from the element to the chain.
  EXPECT_EQ(repr_script_value_text(*ops.field_in_cascade(p, 2, chain)), "1em");
  // Materialized, every settable field is listed (over 50 bytes: one part per line).
  Content filled = c;
  // Writes into the copy the size from the chain and the defaults for the rest. The parts come to
  // 17 + 15 + 9 + 9 bytes plus three separators of 2, which is 56 and so over the limit.
  content_fill_from_cascade(filled, chain);
  EXPECT_EQ(repr_script_value_text(ScriptValue(filled)),
            "sub(\n  typographic: true,\n  baseline: 0.2em,\n  size: 1em,\n  body: [x],\n)");
  // Filling the copy must not reach the content it was copied from, which still prints its body
  // alone.
  EXPECT_EQ(repr_script_value_text(ScriptValue(c)), "sub(body: [x])");

  // Text holds only its text; its settings come from styles alone.
  Content t = text_kind().make({{"text", ScriptValue(Str("ab"))}});
  const void* tp = content_payload(t);
  // For sub an unset field was NotYetKnown; for text a setting is NoSuchField, since the element
  // has no place to hold it and waiting for styles would not change that.
  EXPECT_EQ(t.ops->field(tp, 5).error(), FieldLookupFailure::NoSuchField);
  EXPECT_EQ(t.ops->field(tp, 33).error(), FieldLookupFailure::NoSuchField);
  EXPECT_EQ(t.ops->fields(tp).size(), 1u);
  EXPECT_EQ(repr_script_value_text(*text_kind().record->field_from_styles(5, empty)), "11pt");
  // Field 32 is the text itself, a valid id that styles cannot supply, while 39 lies past the
  // table and is reported as an internal failure.
  EXPECT_EQ(text_kind().record->field_from_styles(32, empty).error(), FieldLookupFailure::NoSuchField);
  EXPECT_EQ(text_kind().record->field_from_styles(39, empty).error(), FieldLookupFailure::InternalFailure);
  EXPECT_EQ(repr_script_value_text(ScriptValue(t)), "[ab]");
  EXPECT_EQ(text_kind().get(t, "text")->as<Str>().view(), "ab");
  // The address check shows that content leads back to the installed row itself.
  EXPECT_EQ(table_element_kind_of(t), &text_kind());
}

// Folded fields combine every level of the chain; others take the innermost value.
TEST(ElementTable, FoldedFields) {
  EngineContext engine;
  const ElementRecord& rec = *text_kind().record;
  Arguments outer_args = testing::args_of({testing::named_arg("size", pt_value(20)), testing::named_arg("lang", ScriptValue(Str("de")))});
  Arguments inner_args = testing::args_of({testing::named_arg("size", em_value(2)), testing::named_arg("lang", ScriptValue(Str("fr")))});
  Styles outer = *rec.set(engine, outer_args);
  Styles inner = *rec.set(engine, inner_args);
  StyleCascade root = style_cascade_root(outer);
  StyleCascade chain = style_cascade_extend(root, inner);
  // The inner 2em is resolved against the outer 20pt, giving 2 * 20 = 40pt. The language does not
  // fold, so the line below sees only the inner "fr".
  EXPECT_EQ(repr_script_value_text(*rec.field_from_styles(5, chain)), "40pt");
  EXPECT_EQ(repr_script_value_text(*rec.field_from_styles(15, chain)), "\"fr\"");
  // An internal list field concatenates, the outer items first.
  Styles a = styles_push_property({}, make_property<ScriptValue>(rec, 36, array_value({ScriptValue(std::int64_t(1))})));
  // The property is made by hand with its raw field id, and the value is itself an array, so
  // folding joins two one-item lists into (1, 2) instead of nesting them.
  Styles b = styles_push_property({}, make_property<ScriptValue>(rec, 36, array_value({ScriptValue(std::int64_t(2))})));
  StyleCascade ra = style_cascade_root(a);
  StyleCascade deco = style_cascade_extend(ra, b);
  // Internal fields are read through in_chain. The public lookup on the next line refuses the same
  // id with the same chain.
  EXPECT_EQ(repr_script_value_text(text_kind().in_chain(36, deco)), "(1, 2)");
  EXPECT_EQ(rec.field_from_styles(36, deco).error(), FieldLookupFailure::NoSuchField);
  // Raw syntaxes: the sources of the set rules from the outermost in, the element's own last.
  const TableElementKind& raw = table_kind("global", "raw");
  // The source is given as bytes, and its four lines add up to 8 + 16 + 10 + 11 = 45, the length
  // shown in the expected text.
  Arguments syn = testing::args_of({testing::named_arg("syntaxes", ScriptValue(Bytes(std::string("name: A\nscope: source.a\ncontexts:\n  main: []\n"))))});
  Styles outer_syn = *raw.record->set(engine, syn);
  StyleCascade syn_chain = style_cascade_root(outer_syn);
  Content own = raw.make({{"text", ScriptValue(Str("x"))}, {"syntaxes", ScriptValue(Str("b.yaml"))}});
  // The element has syntaxes of its own, yet the styled ones are not replaced: the field folds
  // across both places.
  EXPECT_EQ(repr_script_value_text(*own.ops->field_in_cascade(content_payload(own), 4, syn_chain)),
            "(bytes(45), \"b.yaml\")");
}

TEST(ElementTable, EqualityAndHash) {
  const TableElementKind& sub = table_kind("global", "sub");
  const TableElementKind& sup = table_kind("global", "super");
  Content a = sub.make({{"body", text_value("x")}});
  Content b = sub.make({{"body", text_value("x")}});
  Content sized = sub.make({{"size", em_value(1)}, {"body", text_value("x")}});
  Content other = sub.make({{"body", text_value("y")}});
  Content up = sup.make({{"body", text_value("x")}});
  // The two were built separately, so equality has to come from the values. Equal contents must
  // then also hash alike, or hashed lookups would miss them.
  EXPECT_TRUE(content_equal(a, b));
  EXPECT_EQ(content_payload_hash(a), content_payload_hash(b));
  EXPECT_FALSE(content_equal(a, sized));  // unset equals only unset
  EXPECT_FALSE(content_equal(a, other));
  EXPECT_FALSE(content_equal(a, up));  // same fields, other kind
  // The kind has to enter the hash as well as the fields, since sub and super hold the same body
  // here.
  EXPECT_NE(content_payload_hash(a), content_payload_hash(up));
  const TableElementKind& under = table_kind("global", "underline");
  const TableElementKind& over = table_kind("global", "overline");
  EXPECT_FALSE(content_equal(under.make({{"body", text_value("x")}}), over.make({{"body", text_value("x")}})));
  Content q1 = table_kind("global", "smartquote").make({});
  Content q2 = table_kind("global", "smartquote").make({{"double", ScriptValue(true)}});
  // Giving a value explicitly makes a different element from leaving it out, whatever the field
  // would resolve to.
  EXPECT_FALSE(content_equal(q1, q2));
}

TEST(ElementTable, Params) {
  const ParameterList& text = text_kind().record->params.get();
  // An assertion and not an expectation, because the checks below index up to 33.
  ASSERT_EQ(text.size(), 34u);
  EXPECT_EQ(text[0].name, "font");
  // The parameter is listed as named only, although the set rule also accepts a length by
  // position.
  EXPECT_TRUE(text[5].settable && text[5].named && !text[5].positional);
  // Parameter positions follow field ids only up to 31. Position 32 is the body, which is no
  // field, so the text with field id 32 moves to position 33.
  EXPECT_EQ(text[32].name, "body");
  EXPECT_TRUE(text[32].positional && text[32].required && !text[32].settable);
  EXPECT_EQ(text[33].name, "text");
  const ParameterList& strike = table_kind("global", "strike").record->params.get();
  std::string names;
  // Joining names and flags into one string checks order, count and passing style together: p
  // marks a positional parameter, n one that is not.
  for (const auto& p : strike) names += std::string(p.name) + (p.positional ? ":p " : ":n ");
  EXPECT_EQ(names, "stroke:n offset:n extent:n background:n body:p ");
  EXPECT_EQ(repr_script_value_text(table_kind("global", "highlight").record->params.get()[3].default_value()), "\"descender\"");
  // The raw element's scope holds its line element.
  const Scope& raw_scope = table_kind("global", "raw").record->scope.get();
  EXPECT_NE(raw_scope.get("line"), nullptr);
}

TEST(ElementTable, DefaultCast) {
  struct Case {
    AcceptedInput input;
    ScriptValue value;
    std::string_view want;
  };
  // An integer widens to a float, so 2 becomes 2.0. A length or a ratio becomes relative by
  // gaining a zero for the other half: 3pt turns into 0% + 3pt. A union accepts a value that fits
  // one of its members, and on failure names them all in order.
  const Case cases[] = {
      {AcceptedInput::of_kind(ValueKind::Float), ScriptValue(std::int64_t(2)), "2.0"},
      {AcceptedInput::of_kind(ValueKind::Relative), pt_value(3), "0% + 3pt"},
      {AcceptedInput::of_kind(ValueKind::Relative), ScriptValue(Ratio{Scalar{0.5}}), "50% + 0pt"},
      {accepted_union({AcceptedInput::of_kind(ValueKind::None), AcceptedInput::of_kind(ValueKind::Content)}),
       ScriptValue::none(), "none"},
      {AcceptedInput::of_kind(ValueKind::Bool), ScriptValue(Str("x")), "error: expected boolean, found string"},
      {accepted_union({AcceptedInput::of_kind(ValueKind::Length), AcceptedInput::of_kind(ValueKind::Auto)}),
       ScriptValue(true), "error: expected length or auto, found boolean"},
  };
  for (const Case& c : cases) {
    auto r = cast_to_accepted_input(c.input, c.value);
    // On failure only the message is compared, without hints.
    EXPECT_EQ(r ? repr_script_value_text(*r) : "error: " + r.error().message.str(), c.want);
  }
}

}  // namespace
}  // namespace setmark
