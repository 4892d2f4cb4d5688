// The html module's elements: tag and attribute name checks, the element casts, and
// resolved tables as HTML table markup.
#include <gtest/gtest.h>

#include "table_kind_support.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/html/html_names.hpp"
#include "library/html/html_table.hpp"

namespace setmark {
namespace {

// A shorthand for the support lookup, so the tests can name an element kind by its owner and its
// name.
const TableElementKind& kind(std::string_view owner, std::string_view name) {
  return testing::table_kind(owner, name);
}
Content text(std::string_view s) { return testing::table_text(s); }

// Folds both outcomes of a cast into one string, so that a single table of cases covers successes
// and failures. A success is the value's repr, which is why the expected tag below carries its own
// quotes.
std::string show(const CastResult<ScriptValue>& r) {
  return r ? repr_script_value_text(*r) : "error: " + r.error().message.str();
}

// Each bad dictionary holds a single fault, a wrong value type or a bad name, so the expected
// message does not depend on which check the cast runs first.
TEST(HtmlElements, FieldCasts) {
  Dictionary bad_value;
  bad_value.insert(Str("id"), ScriptValue(std::int64_t(3)));
  Dictionary bad_name;
  bad_name.insert(Str("a b"), ScriptValue(Str("1")));
  struct Case {
    std::string got, want;
  } cases[] = {
      {show(cast_html_tag_field(ScriptValue(Str("h1")))), "\"h1\""},
      {show(cast_html_tag_field(ScriptValue(Str("my-tag")))), "error: the character \"-\" is not valid in a tag name"},
      {show(cast_html_tag_field(ScriptValue(std::int64_t(1)))), "error: expected string, found integer"},
      {show(cast_html_attrs_field(ScriptValue(Str("x")))), "error: expected dictionary, found string"},
      {show(cast_html_attrs_field(ScriptValue(bad_value))), "error: expected string, found integer"},
      {show(cast_html_attrs_field(ScriptValue(bad_name))),
       "error: the character \" \" is not valid in an attribute name"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// The repr of `html.elem` built from the arguments, or "error: " and the first message.
std::string construct(std::vector<Argument> items) {
  Arguments args{Span::detached(), {}};
  for (auto& a : items) args.items.push_back(std::move(a));
  EngineContext engine;
  // The constructor takes the arguments it uses out of `args`, so what is still there afterwards
  // is what it did not accept. With the string "p" and the integer 1, the tag is consumed and one
  // item is left.
  auto r = kind("html", "elem").record->construct(engine, args);
  if (!r) return "error: " + r.error()[0].message.str();
  std::string out = repr_script_value_text(ScriptValue(*r));
  if (!args.items.empty()) out += " left: " + std::to_string(args.items.size());
  return out;
}
// An argument without a name is positional. The cases compare message text alone, so the spans can
// stay at their defaults.
Argument pos(ScriptValue v) { return Argument{std::nullopt, std::move(v), {}, {}}; }
Argument named(std::string_view n, ScriptValue v) { return Argument{Str(n), std::move(v), {}, {}}; }

// A missing tag and an empty tag fail with different messages, so both have a case. The body is
// positional and may follow the named `attrs`.
TEST(HtmlElements, Construction) {
  Dictionary empty_key;
  empty_key.insert(Str(""), ScriptValue(Str("x")));
  Dictionary data;
  data.insert(Str("data-x"), ScriptValue(Str("1")));
  struct Case {
    std::string got, want;
  } cases[] = {
      {construct({pos(ScriptValue(Str("my-tag")))}), "error: the character \"-\" is not valid in a tag name"},
      {construct({pos(ScriptValue(Str("")))}), "error: tag name must not be empty"},
      {construct({}), "error: missing argument: tag"},
      {construct({pos(ScriptValue(Str("div"))), named("attrs", ScriptValue(empty_key))}),
       "error: attribute name must not be empty"},
      {construct({pos(ScriptValue(Str("div"))), named("attrs", ScriptValue(data)), pos(ScriptValue(text("b")))}),
       "elem(tag: \"div\", attrs: (data-x: \"1\"), body: [b])"},
      // An int is no body: it stays for the caller to refuse.
      {construct({pos(ScriptValue(Str("p"))), pos(ScriptValue(std::int64_t(1)))}), "elem(tag: \"p\") left: 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// "class" sorts before "href", so the expected text is met only if attributes keep the order they
// were added in. The first addition also has to create the dictionary, since the field reads as
// null until then.
TEST(HtmlElements, AttributesAppendInOrder) {
  const TableElementKind& elem = kind("html", "elem");
  Content e = html_elem_new("a", {}, std::nullopt);
  EXPECT_EQ(elem.get(e, "attrs"), nullptr);
  e = html_elem_with_attr(std::move(e), "href", Str("#x"));
  e = html_elem_with_attr(std::move(e), "class", Str("c"));
  EXPECT_EQ(repr_script_value_text(*elem.get(e, "attrs")), "(href: \"#x\", class: \"c\")");
  // An empty attribute list differs from none at all.
  std::pair<Str, Str> none[] = {{Str("x"), Str("y")}};
  // The span takes zero of the array's one pair, so no attribute is passed. The array still needs
  // an element because C++ has no zero-length arrays.
  Content a = html_elem_new("p", std::span(none, 0), std::nullopt);
  TableElementPayload p;
  // Fields are set by id here: 0 is the tag and 1 the attributes. This stores an empty dictionary
  // outright, without going through `html_elem_new`.
  p.set(0, ScriptValue(Str("p")));
  p.set(1, ScriptValue(Dictionary{}));
  Content b = elem.make(std::move(p));
  EXPECT_FALSE(content_equal(a, b));
}

// The markup as nested tags: "tag[attr=v](children)", text as itself.
std::string markup(const Content& c) {
  // Recurses through element bodies and sequences. Anything else falls through to its plain text,
  // so a cell left unconverted would show up without its `td` or `th`.
  const TableElementKind& elem = kind("html", "elem");
  if (elem.is(c)) {
    std::string out(elem.get(c, "tag")->as<Str>().view());
    if (const ScriptValue* attrs = elem.get(c, "attrs"))
      for (const auto& e : attrs->as<Dictionary>()) out += "[" + e.key.str() + "=" + e.value.as<Str>().str() + "]";
    out += "(";
    // An element without a content body still prints its parentheses, so an empty one reads
    // "tag()".
    if (const ScriptValue* body = elem.get(c, "body"); body && body->is<Content>()) out += markup(body->as<Content>());
    return out + ")";
  }
  if (const std::vector<Content>* children = content_sequence_children(c)) {
    std::string out;
    for (const Content& child : *children) out += markup(child);
    return out;
  }
  return content_plain_text(c).str();
}

// Without a header or footer the rows sit directly in the table; with either, the remaining rows
// are wrapped in `tbody`. Five tracks with gutters hold (5 + 1) / 2 = 3 columns, so six cells make
// two rows. Three cells in two columns leave a short last row, and a line entry yields no cell.
TEST(HtmlElements, TablesAsMarkup) {
  const TableElementKind& cell = kind("elem:table", "cell");
  auto cells = [&](std::initializer_list<std::string_view> texts) {
    std::vector<Content> out;
    for (auto t : texts) out.push_back(cell.make({{"body", ScriptValue(text(t))}}));
    return out;
  };
  struct Case {
    HtmlTableGrid grid;
    std::string want;
  } cases[] = {
      {{cells({"a", "b", "c", "d"}), 2, false, std::nullopt, std::nullopt}, "table(tr(td(a)td(b))tr(td(c)td(d)))"},
      {{cells({"h", "i", "j", "a", "b", "c"}), 3, false, 1, std::nullopt},
       "table(thead(tr(th(h)th(i)th(j)))tbody(tr(td(a)td(b)td(c))))"},
      {{cells({"a", "b", "f", "g"}), 2, false, std::nullopt, 1}, "table(tbody(tr(td(a)td(b)))tfoot(tr(td(f)td(g))))"},
      {{cells({"a", "b", "c", "d", "e", "f"}), 5, true, std::nullopt, std::nullopt},
       "table(tr(td(a)td(b)td(c))tr(td(d)td(e)td(f)))"},
      {{cells({"a", "b", "c"}), 2, false, std::nullopt, std::nullopt}, "table(tr(td(a)td(b))tr(td(c)))"},
      {{{cell.make({{"body", ScriptValue(text("w"))}, {"colspan", ScriptValue(std::int64_t(2))}}),
         kind("elem:table", "hline").make({})},
        2, false, std::nullopt, std::nullopt},
       "table(tr(td[colspan=2](w)))"},
  };
  // The loop variable is not const because each case's grid is moved into the call.
  for (auto& c : cases) {
    auto r = html_table_from_grid(std::move(c.grid), StyleCascade{}, Span::detached());
    // A failed result has no value to dereference below, so the test has to stop here, not merely
    // record the failure.
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(markup(*r), c.want);
  }
  auto zero = html_table_from_grid({cells({"a"}), 0, false, std::nullopt, std::nullopt}, StyleCascade{},
                                   Span::detached());
  ASSERT_FALSE(zero.has_value());
  EXPECT_EQ(zero.error()[0].message.str(), "cannot write a table without columns as HTML");
}

}  // namespace
}  // namespace setmark
