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

namespace setmark {
namespace {

const Span kCall = Span::from_number(1, 500);
const Span kValue = Span::from_number(1, 501);

Argument named(std::string_view n, ScriptValue v) { return Argument{Str(n), std::move(v), kValue, kValue}; }
Argument pos(ScriptValue v) { return Argument{std::nullopt, std::move(v), kValue, kValue}; }
Arguments args_of(std::initializer_list<Argument> items) {
  Arguments a{kCall, {}};
  for (const auto& i : items) a.items.push_back(i);
  return a;
}

const TableElementKind& kind(std::string_view owner, std::string_view name) {
  install_element_table();
  const TableElementKind* k = table_element_kind(owner, name);
  if (!k) throw std::runtime_error("no row for " + std::string(name));
  return *k;
}
const TableElementKind& text_kind() { return kind("global", "text"); }
ScriptValue text(std::string_view s) { return ScriptValue(text_kind().make({{"text", ScriptValue(Str(s))}})); }
ScriptValue red() { return ScriptValue(Color{3, {1.0f, 0.254902f, 0.211765f, 1.0f}}); }

std::string message_of(const DiagnosticList& d) {
  std::string out = "error: " + d[0].message.str();
  for (const auto& h : d[0].hints) out += " (hint: " + h.str() + ")";
  return out;
}

// The repr of the constructed element, or the first error with its hints.
std::string construct(std::string_view name, std::initializer_list<Argument> items, std::string_view owner = "global") {
  EngineContext engine;
  Arguments args = args_of(items);
  auto c = kind(owner, name).record->construct(engine, args);
  if (!c) return message_of(c.error());
  return repr_script_value_text(ScriptValue(*c));
}

TEST(ElementTable, FieldIdsAndNames) {
  struct Case {
    std::string_view owner, name, field;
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
    const ElementRecord& r = *kind(c.owner, c.name).record;
    EXPECT_EQ(r.field_id(c.field), c.id) << c.name << "." << c.field;
    if (c.id) {
      EXPECT_EQ(r.field_name(*c.id), c.field);
    }
  }
  EXPECT_EQ(kind("global", "text").record->field_name(39), std::nullopt);
  EXPECT_EQ(kind("global", "smallcaps").record->field_name(2), std::nullopt);
  EXPECT_EQ(kind("elem:raw", "line").record->name, "line");
  EXPECT_EQ(kind("elem:raw", "line").record->title, "Raw Text / Code Line");
}

TEST(ElementTable, Construct) {
  struct Case {
    std::string_view name;
    std::initializer_list<Argument> args;
    std::string_view want;
  };
  const Case cases[] = {
      {"sub", {pos(text("x"))}, "sub(body: [x])"},
      {"sub", {named("size", em_value(1)), pos(text("x"))}, "sub(size: 1em, body: [x])"},
      {"sub", {}, "error: missing argument: body"},
      {"sub", {named("body", text("x"))},
       "error: the argument `body` is positional (hint: try removing `body:`)"},
      {"smartquote", {named("double", ScriptValue(std::int64_t(1)))}, "error: expected boolean, found integer"},
      {"smartquote", {named("double", ScriptValue(false))}, "smartquote(double: false)"},
      {"highlight", {named("extent", pt_value(2)), named("extent", pt_value(4)), pos(text("x"))},
       "highlight(extent: 4pt, body: [x])"},
      {"raw", {pos(ScriptValue(Str("a"))), named("tab-size", ScriptValue(std::int64_t(-1)))},
       "error: number must be at least zero"},
      {"raw", {pos(ScriptValue(Str("a"))), named("block", ScriptValue(true))}, "raw(text: \"a\", block: true)"},
      {"raw", {}, "error: missing argument: text"},
      {"linebreak", {}, "linebreak()"},
      {"text", {named("number-type", ScriptValue(Str("bold"))), pos(text("x"))},
       "error: expected \"lining\", \"old-style\", or auto"},
      {"text", {pos(red())}, "error: missing argument: body"},
      {"text", {named("weight", ScriptValue(true)), pos(text("x"))},
       "error: expected integer, \"thin\", \"extralight\", \"light\", \"regular\", \"medium\", \"semibold\", "
       "\"bold\", \"extrabold\", or \"black\", found boolean"},
      {"text", {pos(red()), pos(text("x"))}, "styled(child: [x], ..)"},
  };
  for (const Case& c : cases) EXPECT_EQ(construct(c.name, c.args), c.want) << c.name;
  EXPECT_EQ(construct("line", {pos(ScriptValue(std::int64_t(1))), pos(ScriptValue(std::int64_t(2))),
                               pos(ScriptValue(Str("a"))), pos(text("a"))},
                      "elem:raw"),
            "line(number: 1, count: 2, text: \"a\", body: [a])");
}

TEST(ElementTable, ConstructLeavesUnknownArguments) {
  EngineContext engine;
  Arguments args = args_of({named("evade", ScriptValue(true)), pos(text("x"))});
  auto c = kind("global", "strike").record->construct(engine, args);
  ASSERT_TRUE(c);
  ASSERT_EQ(args.items.size(), 1u);
  EXPECT_EQ(args.items[0].name->view(), "evade");
}

// The set rule: one property per given field, positional size and fill for text.
TEST(ElementTable, SetRule) {
  struct Case {
    std::string_view name;
    std::initializer_list<Argument> args;
    std::vector<std::uint8_t> fields;
    std::size_t left;
  };
  const Case cases[] = {
      {"text", {pos(pt_value(18))}, {5}, 0},
      {"text", {pos(pt_value(18)), named("size", pt_value(10))}, {5}, 1},
      {"text", {pos(red()), named("lang", ScriptValue(Str("de")))}, {6, 15}, 0},
      {"sub", {named("size", em_value(1)), named("typographic", ScriptValue(false))}, {0, 2}, 0},
      {"sub", {pos(text("x"))}, {}, 1},
  };
  for (const Case& c : cases) {
    EngineContext engine;
    Arguments args = args_of(c.args);
    const ElementRecord& rec = *kind("global", c.name).record;
    auto styles = rec.set(engine, args);
    ASSERT_TRUE(styles) << c.name;
    std::vector<std::uint8_t> got;
    for (const StyleEntry& e : styles_entries(*styles)) {
      ASSERT_TRUE(e.property());
      EXPECT_EQ(e.property()->element, &rec);
      got.push_back(e.property()->field);
    }
    EXPECT_EQ(got, c.fields) << c.name;
    EXPECT_EQ(args.items.size(), c.left) << c.name;
  }
  // The size given by name wins over the positional length, which stays behind.
  EngineContext engine;
  Arguments args = args_of({pos(pt_value(18)), named("size", pt_value(10))});
  auto styles = text_kind().record->set(engine, args);
  StyleCascade chain = style_cascade_root(*styles);
  EXPECT_EQ(repr_script_value_text(*text_kind().record->field_from_styles(5, chain)), "10pt");
}

TEST(ElementTable, FieldsWithAndWithoutStyles) {
  const TableElementKind& sub = kind("global", "sub");
  Content c = sub.make({{"body", text("x")}});
  const ElementOps& ops = *c.ops;
  const void* p = content_payload(c);
  EXPECT_EQ(ops.field(p, 2).error(), FieldLookupFailure::NotYetKnown);
  EXPECT_EQ(ops.field(p, 9).error(), FieldLookupFailure::InternalFailure);
  EXPECT_FALSE(ops.has_field(p, 2));
  EXPECT_TRUE(ops.has_field(p, 3));
  StyleCascade empty{};
  EXPECT_EQ(repr_script_value_text(*ops.field_in_cascade(p, 1, empty)), "0.2em");
  EXPECT_EQ(repr_script_value_text(*kind("global", "super").record->field_from_styles(1, empty)), "-0.5em");
  EXPECT_EQ(sub.record->field_from_styles(3, empty).error(), FieldLookupFailure::NoSuchField);

  EngineContext engine;
  Arguments args = args_of({named("size", em_value(1))});
  auto styles = sub.record->set(engine, args);
  StyleCascade chain = style_cascade_root(*styles);
  EXPECT_EQ(repr_script_value_text(*ops.field_in_cascade(p, 2, chain)), "1em");
  // Materialized, every settable field is listed (over 50 bytes: one part per line).
  Content filled = c;
  content_fill_from_cascade(filled, chain);
  EXPECT_EQ(repr_script_value_text(ScriptValue(filled)),
            "sub(\n  typographic: true,\n  baseline: 0.2em,\n  size: 1em,\n  body: [x],\n)");
  EXPECT_EQ(repr_script_value_text(ScriptValue(c)), "sub(body: [x])");

  // Text holds only its text; its settings come from styles alone.
  Content t = text_kind().make({{"text", ScriptValue(Str("ab"))}});
  const void* tp = content_payload(t);
  EXPECT_EQ(t.ops->field(tp, 5).error(), FieldLookupFailure::NoSuchField);
  EXPECT_EQ(t.ops->field(tp, 33).error(), FieldLookupFailure::NoSuchField);
  EXPECT_EQ(t.ops->fields(tp).size(), 1u);
  EXPECT_EQ(repr_script_value_text(*text_kind().record->field_from_styles(5, empty)), "11pt");
  EXPECT_EQ(text_kind().record->field_from_styles(32, empty).error(), FieldLookupFailure::NoSuchField);
  EXPECT_EQ(text_kind().record->field_from_styles(39, empty).error(), FieldLookupFailure::InternalFailure);
  EXPECT_EQ(repr_script_value_text(ScriptValue(t)), "[ab]");
  EXPECT_EQ(text_kind().get(t, "text")->as<Str>().view(), "ab");
  EXPECT_EQ(table_element_kind_of(t), &text_kind());
}

// Folded fields combine every level of the chain; others take the innermost value.
TEST(ElementTable, FoldedFields) {
  EngineContext engine;
  const ElementRecord& rec = *text_kind().record;
  Arguments outer_args = args_of({named("size", pt_value(20)), named("lang", ScriptValue(Str("de")))});
  Arguments inner_args = args_of({named("size", em_value(2)), named("lang", ScriptValue(Str("fr")))});
  Styles outer = *rec.set(engine, outer_args);
  Styles inner = *rec.set(engine, inner_args);
  StyleCascade root = style_cascade_root(outer);
  StyleCascade chain = style_cascade_extend(root, inner);
  EXPECT_EQ(repr_script_value_text(*rec.field_from_styles(5, chain)), "40pt");
  EXPECT_EQ(repr_script_value_text(*rec.field_from_styles(15, chain)), "\"fr\"");
  // An internal list field concatenates, the outer items first.
  Styles a = styles_push_property({}, make_property<ScriptValue>(rec, 36, array_value({ScriptValue(std::int64_t(1))})));
  Styles b = styles_push_property({}, make_property<ScriptValue>(rec, 36, array_value({ScriptValue(std::int64_t(2))})));
  StyleCascade ra = style_cascade_root(a);
  StyleCascade deco = style_cascade_extend(ra, b);
  EXPECT_EQ(repr_script_value_text(text_kind().in_chain(36, deco)), "(1, 2)");
  EXPECT_EQ(rec.field_from_styles(36, deco).error(), FieldLookupFailure::NoSuchField);
  // Raw syntaxes: the element's own sources first, then those of the set rules outward.
  const TableElementKind& raw = kind("global", "raw");
  Arguments syn = args_of({named("syntaxes", ScriptValue(Bytes(std::string("name: A\nscope: source.a\ncontexts:\n  main: []\n"))))});
  Styles outer_syn = *raw.record->set(engine, syn);
  StyleCascade syn_chain = style_cascade_root(outer_syn);
  Content own = raw.make({{"text", ScriptValue(Str("x"))}, {"syntaxes", ScriptValue(Str("b.yaml"))}});
  EXPECT_EQ(repr_script_value_text(*own.ops->field_in_cascade(content_payload(own), 4, syn_chain)),
            "(\"b.yaml\", bytes(45))");
}

TEST(ElementTable, EqualityAndHash) {
  const TableElementKind& sub = kind("global", "sub");
  const TableElementKind& sup = kind("global", "super");
  Content a = sub.make({{"body", text("x")}});
  Content b = sub.make({{"body", text("x")}});
  Content sized = sub.make({{"size", em_value(1)}, {"body", text("x")}});
  Content other = sub.make({{"body", text("y")}});
  Content up = sup.make({{"body", text("x")}});
  EXPECT_TRUE(content_equal(a, b));
  EXPECT_EQ(content_payload_hash(a), content_payload_hash(b));
  EXPECT_FALSE(content_equal(a, sized));  // unset equals only unset
  EXPECT_FALSE(content_equal(a, other));
  EXPECT_FALSE(content_equal(a, up));  // same fields, other kind
  EXPECT_NE(content_payload_hash(a), content_payload_hash(up));
  const TableElementKind& under = kind("global", "underline");
  const TableElementKind& over = kind("global", "overline");
  EXPECT_FALSE(content_equal(under.make({{"body", text("x")}}), over.make({{"body", text("x")}})));
  Content q1 = kind("global", "smartquote").make({});
  Content q2 = kind("global", "smartquote").make({{"double", ScriptValue(true)}});
  EXPECT_FALSE(content_equal(q1, q2));
}

TEST(ElementTable, Params) {
  const ParameterList& text = text_kind().record->params.get();
  ASSERT_EQ(text.size(), 34u);
  EXPECT_EQ(text[0].name, "font");
  EXPECT_TRUE(text[5].settable && text[5].named && !text[5].positional);
  EXPECT_EQ(text[32].name, "body");
  EXPECT_TRUE(text[32].positional && text[32].required && !text[32].settable);
  EXPECT_EQ(text[33].name, "text");
  const ParameterList& strike = kind("global", "strike").record->params.get();
  std::string names;
  for (const auto& p : strike) names += std::string(p.name) + (p.positional ? ":p " : ":n ");
  EXPECT_EQ(names, "stroke:n offset:n extent:n background:n body:p ");
  EXPECT_EQ(repr_script_value_text(kind("global", "highlight").record->params.get()[3].default_value()), "\"descender\"");
  // The raw element's scope holds its line element.
  const Scope& raw_scope = kind("global", "raw").record->scope.get();
  EXPECT_NE(raw_scope.get("line"), nullptr);
}

TEST(ElementTable, DefaultCast) {
  struct Case {
    AcceptedInput input;
    ScriptValue value;
    std::string_view want;
  };
  const Case cases[] = {
      {AcceptedInput::of_kind(ValueKind::Float), ScriptValue(std::int64_t(2)), "2.0"},
      {AcceptedInput::of_kind(ValueKind::Relative), pt_value(3), "3pt"},
      {AcceptedInput::of_kind(ValueKind::Relative), ScriptValue(Ratio{Scalar{0.5}}), "50%"},
      {accepted_union({AcceptedInput::of_kind(ValueKind::None), AcceptedInput::of_kind(ValueKind::Content)}),
       ScriptValue::none(), "none"},
      {AcceptedInput::of_kind(ValueKind::Bool), ScriptValue(Str("x")), "error: expected boolean, found string"},
      {accepted_union({AcceptedInput::of_kind(ValueKind::Length), AcceptedInput::of_kind(ValueKind::Auto)}),
       ScriptValue(true), "error: expected length or auto, found boolean"},
  };
  for (const Case& c : cases) {
    auto r = cast_to_accepted_input(c.input, c.value);
    EXPECT_EQ(r ? repr_script_value_text(*r) : "error: " + r.error().message.str(), c.want);
  }
}

}  // namespace
}  // namespace setmark
