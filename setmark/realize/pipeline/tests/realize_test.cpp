// Realization of evaluated markup: grouping into paragraphs and lists, show rules, the
// checks of page and document set rules, text runs and regular-expression show rules.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"
#include "library/foundations/capability_show.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/element_table.hpp"
#include "library/html/html_names.hpp"
#include "library/introspection/introspector.hpp"
#include "library/introspection/tracked.hpp"
#include "library/layout/layout_callback.hpp"
#include "library/layout/tag_element.hpp"
#include "realize/compile.hpp"
#include "realize/pipeline/realize.hpp"
#include "realize/pipeline/tests/realize_engine.hpp"
#include "realize/routines.hpp"
#include "realize/sink.hpp"

namespace setmark::test {
namespace {

std::string field_text(const Content& c, std::string_view name) {
  const TableElementKind* k = table_element_kind_of(c);
  const ScriptValue* v = k ? k->get(c, name) : nullptr;
  if (!v) return "";
  if (const Content* body = v->get_if<Content>()) return std::string(content_plain_text(*body));
  if (const Array* a = v->get_if<Array>()) {
    std::string out;
    for (const ScriptValue& item : *a)
      if (const Content* c2 = item.get_if<Content>()) out += (out.empty() ? "" : "|") + std::string(content_plain_text(*c2));
    return out;
  }
  return "";
}

// A short text form of one realized piece.
std::string describe(const Content& c) {
  std::string name(content_element_data(c).name);
  if (const Tag* t = tag_element_tag(c)) return t->kind == Tag::Kind::Start ? "<" + std::string(content_element_data(t->element).name) : ">";
  if (name == "text") return "'" + std::string(content_plain_text(c)) + "'";
  if (name == "block") {
    const ScriptValue* body = table_element_kind_of(c)->get(c, "body");
    if (const LayoutCallback* cb = body ? layout_callback_of(*body) : nullptr) return "block(" + describe(cb->element()) + ")";
    return "block";
  }
  if (name == "inline") {
    const ScriptValue* body = table_element_kind_of(c)->get(c, "body");
    if (const LayoutCallback* cb = body ? layout_callback_of(*body) : nullptr) return "inline(" + describe(cb->element()) + ")";
    return "inline";
  }
  if (name == "par") return "par(" + field_text(c, "body") + ")";
  if (name == "list" || name == "enum") {
    const ScriptValue* tight = table_element_kind_of(c)->get(c, "tight");
    bool t = tight && tight->is<bool>() && tight->as<bool>();
    return name + (t ? "(tight " : "(wide ") + field_text(c, "children") + ")";
  }
  return name;
}

Result<LayoutFragment> no_fragment(const Content& e, EngineContext&, Locator, const StyleCascade&, const RegionSequence&) {
  return fail(e.span, "not laid out in these tests");
}

Result<Frame> no_frame(const Content& e, EngineContext&, Locator, const StyleCascade&, const LayoutRegion&) {
  return fail(e.span, "not laid out in these tests");
}

// The engine's table with stand-ins for the routines of lists, rectangles and equations.
const EngineRoutines& test_routines() {
  static const EngineRoutines r = [] {
    EngineRoutines t = engine_routines();
    t.layout_list = t.layout_enum = t.layout_equation_block = &no_fragment;
    t.layout_equation_inline = nullptr;  // the show rule without its routine
    t.layout_rect = &no_frame;
    return t;
  }();
  return r;
}

struct Realized {
  std::string text;     // the pieces, or "error: MESSAGE (hint: …)"
  FragmentForm form = FragmentForm::Block;
  std::string delayed;  // delayed errors of show rules
};

Realized realize_content(MemoryEnv& env, const Content& content, RealizeTarget::Kind kind);

Realized realize_markup(const char* markup, RealizeTarget::Kind kind) {
  MemoryEnv env;
  env.add("/main.smk", markup);
  env.set_main("/main.smk");
  CompileSettings settings;
  settings.layout = false;
  CompileResult evaluated = compile(env, settings);
  if (!evaluated.content) {
    Realized out;
    out.text = "evaluation failed: " + describe_all(env, evaluated.errors, false);
    return out;
  }
  return realize_content(env, *evaluated.content, kind);
}

Realized realize_content(MemoryEnv& env, const Content& content, RealizeTarget::Kind kind) {
  Realized out;
  RealizeEngine fixture(env, test_routines());
  EngineContext& engine = fixture.engine;
  DiagnosticSink& sink = fixture.sink;
  Styles list;
  StyleCascade styles = style_cascade_root(list);
  RealizeTarget target{kind, &out.form};
  Locator locator;
  RealizeArenas arenas;
  auto pairs = setmark::realize(target, engine, locator, arenas, content, styles);
  if (!pairs) {
    out.text = describe_all(env, pairs.error(), false);
  } else {
    for (const RealizedPair& p : *pairs) out.text += (out.text.empty() ? "" : " ") + describe(*p.content);
  }
  DiagnosticList delayed;
  for (auto& d : sink.delayed) delayed.push_back(d);
  out.delayed = describe_all(env, delayed, false);
  EXPECT_EQ(engine.route.len, 0u) << "the route is restored";
  return out;
}

struct Case {
  const char* markup;
  RealizeTarget::Kind target;
  const char* expected;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.markup; }

class RealizeCases : public ::testing::TestWithParam<Case> {};

TEST_P(RealizeCases, GiveTheirPieces) {
  Realized r = realize_markup(GetParam().markup, GetParam().target);
  EXPECT_EQ(r.text, GetParam().expected);
  EXPECT_EQ(r.delayed, "");
}

constexpr auto Doc = RealizeTarget::Document;
constexpr auto Frag = RealizeTarget::Fragment;
constexpr auto Par = RealizeTarget::Paragraph;
constexpr auto HtmlDoc = RealizeTarget::HtmlDocument;
constexpr auto HtmlFrag = RealizeTarget::HtmlFragment;

INSTANTIATE_TEST_SUITE_P(
    Pipeline, RealizeCases,
    ::testing::Values(
        Case{"", Doc, ""},
        // Paragraph breaks separate paragraphs and are dropped; edge spaces leave the body.
        Case{"Hello  world\n\nSecond ", Doc, "par(Hello world) par(Second)"},
        Case{" one #\"two\"  ", Par, "'one' space 'two'"},
        // Items separated by spaces form a tight list, by paragraph breaks a wide one; a
        // bullet item after a numbered item closes the numbered list. A tight list has its
        // leading-sized weak spacing in front.
        Case{"- a\n- b\n- c", Doc, "v block(list(tight a|b|c))"},
        Case{"- a\n\n- b\n\n", Doc, "block(list(wide a|b))"},
        Case{"+ a\n- b", Doc, "v block(enum(tight a)) v block(list(tight b))"},
        // A symbol outside math arrives as text.
        Case{"#sym.arrow.r", Par, "'\u2192'"},
        // Elements with a layout routine become blocks around a callback; an inline equation
        // an inline element, also a math element met outside an equation.
        Case{"#rect()", Doc, "block(rect)"},
        Case{"$ x $", Doc, "<equation block(equation) >"},
        // A page set rule in a document puts page breaks around its content; inside a
        // container it is refused, like a document set rule.
        Case{"#set page(width: 100pt)\nHello", Doc, "pagebreak par(Hello) pagebreak"},
        Case{"#set page(width: 100pt)\nHello", Frag, "error: page configuration is not allowed inside of containers"},
        Case{"#set document(title: [T])\nHello", Frag, "error: document set rules are not allowed inside of containers"},
        // Function rules apply innermost first, then the outer one, then the built-in show.
        Case{"#show heading: it => [A] + it\n#show heading: it => [B] + it\n= Title", Doc, "<heading par(BA) block >"},
        // A rule whose output holds a fresh element it matches again ends at the depth limit.
        Case{"#show heading: it => heading(it.body)\n= Title", Doc,
             "error: maximum show rule depth exceeded (hint: check whether the show rule matches its own output)"},
        // A paragraph rule whose output is text again makes a paragraph again: the closings of
        // groups before an element that closes them are counted and end at the limit.
        Case{"#show par: it => [P]\nHello #v(1em)", Doc, "error: maximum grouping depth exceeded"},
        Case{"#show par: it => [P]\nHello #v(1em)", Frag, "error: maximum grouping depth exceeded"},
        Case{"#show par: it => [P]\nHello", Doc, "error: maximum grouping depth exceeded"},
        // A regular-expression rule matches across text elements under the same styles, and
        // not across a style change.
        Case{"#show \"ab\": [X]\nza#\"b\"c", Doc, "par(zXc)"},
        Case{"#show \"ab\": [X]\nza#text(fill: red)[b]c", Doc, "par(zabc)"},
        // A rule that only a later piece of the run is under still finds its match there.
        Case{"za#text(fill: red)[#show \"b\": [X];b]c", Doc, "par(zaXc)"},
        Case{"#show \"o\": [0]\nfoo", Par, "'f' '0' '0'"},
        Case{"#show \"o\": it => it + it\nno", Par, "'n' 'o' 'o'"},
        // A paragraph ends before block spacing; attaching spacing stays only right after a
        // paragraph, and goes at the start or after a paragraph break.
        Case{"Hello #v(1em)", Doc, "par(Hello) v"},
        Case{"#v(1em) Hello", Doc, "v par(Hello)"},
        Case{"- a\n- b\n\nHello", Doc, "v block(list(tight a|b)) par(Hello)"},
        // A paragraph break after the last item leaves the list tight.
        Case{"- a\n- b\n\n", Doc, "v block(list(tight a|b))"},
        // A set rule on the paragraph in the middle of its text closes it on both sides.
        Case{"a #[#set par(justify: true); b] c", Doc, "par(a) par(b) par(c)"},
        // A labelled text gets a location and tags; the same text without a label does not.
        Case{"#[a] <l>", Par, "<text 'a' >"},
        // An equation inside math melts into the formula.
        Case{"$ a #math.equation($b$) $", Doc, "<equation block(equation) >"},
        // Text spaces: two in a row are one, those around a line break go; a pattern with a
        // space matches across two spaces in a row.
        Case{"a  b \\ c", Par, "'a' space 'b' linebreak 'c'"},
        Case{"#show \"a b\": [X]\nz a  b", Par, "'z ' 'X'"},
        // Tags between list items come after the built list; inside a paragraph they stay in
        // its body. An item under styles of its own stays in the list of its siblings.
        Case{"- a\n#metadata(1) <m>\n- b", Doc, "v block(list(tight a|b)) <metadata >"},
        Case{"a #metadata(1) <m> b", Doc, "par(a b)"},
        Case{"- a\n#text(red)[- b]\n- c", Doc, "v block(list(tight a|b|c))"},
        // Field filters see the fields a figure settles on its first visit: its kind from
        // its body, its supplement from the kind; a heading its level.
        Case{"#show figure.where(kind: table): [T]\n#figure(table[a])", Doc, "<figure par(T) >"},
        Case{"#show figure.where(supplement: [Table]): [S]\n#figure(table[a])", Doc, "<figure par(S) >"},
        Case{"#show figure.where(kind: image): [I]\n#figure(table[a])", Doc, "<figure block >"},
        Case{"#show heading.where(level: 2): [X]\n== H", Doc, "<heading par(X) >"}));

// "a ELEM c" with an HTML element of the tag around "b".
Content around_html(std::string_view tag) {
  Content space = table_element_kind("none", "space")->make({});
  return sequence_from_contents({content_makers().text(Str("a")), space,
                                 html_elem_new(tag, {}, content_makers().text(Str("b"))), space,
                                 content_makers().text(Str("c"))});
}

// For the HTML targets a paragraph takes HTML elements that are inline by default and is
// broken by the others; for the paged targets every HTML element breaks it.
TEST(Realize, HtmlElementsInlineByDefaultJoinParagraphs) {
  struct HtmlCase {
    const char* tag;
    RealizeTarget::Kind target;
    const char* expected;
  };
  const HtmlCase cases[] = {
      {"span", HtmlDoc, "par(a b c)"},
      // A fragment of inline content only is reported inline, without a paragraph.
      {"em", HtmlFrag, "'a' space elem space 'c'"},
      {"div", HtmlDoc, "par(a) elem par(c)"},
      {"p", HtmlFrag, "par(a) elem par(c)"},
      {"span", Doc, "par(a) elem par(c)"},
  };
  for (const HtmlCase& c : cases) {
    MemoryEnv env;
    env.add("/main.smk", "");
    env.set_main("/main.smk");
    Realized r = realize_content(env, around_html(c.tag), c.target);
    EXPECT_EQ(r.text, c.expected) << c.tag;
    if (c.target == HtmlFrag) {
      EXPECT_EQ(r.form, std::string_view(c.tag) == "em" ? FragmentForm::Inline : FragmentForm::Block) << c.tag;
    }
  }
}

TEST(Realize, InlineContentOfAFragmentIsReportedInline) {
  Realized inline_only = realize_markup("Hello #h(1pt) there", Frag);
  EXPECT_EQ(inline_only.form, FragmentForm::Inline);
  Realized with_break = realize_markup("Hello\n\nthere", Frag);
  EXPECT_EQ(with_break.form, FragmentForm::Block);
  EXPECT_EQ(with_break.text, "par(Hello) par(there)");
  // A paragraph setting after inline text only marks the paragraph interrupted: with
  // nothing after it the fragment stays inline. Text under the setting ends its text run,
  // which closes the interrupted paragraph, so then the paragraphs are built.
  Realized interrupted = realize_markup("a #[#set par(justify: true)]", Frag);
  EXPECT_EQ(interrupted.form, FragmentForm::Inline);
  EXPECT_EQ(interrupted.text, "'a'");
  Realized split = realize_markup("a #[#set par(justify: true); b] c", Frag);
  EXPECT_EQ(split.form, FragmentForm::Block);
  EXPECT_EQ(split.text, "par(a) par(b) par(c)");
  // Attaching spacing at the start of a fragment goes.
  Realized leading = realize_markup("#v(1em)\n\nHello", Frag);
  EXPECT_EQ(leading.form, FragmentForm::Block);
}

// Without the inline equation routine, an inline equation (also a math element met outside
// an equation) fails its show, delayed, and vanishes.
TEST(Realize, AnInlineEquationNeedsItsLayoutRoutine) {
  for (const char* markup : {"a $x$", "a #math.frac[1][2]"}) {
    Realized r = realize_markup(markup, Par);
    EXPECT_EQ(r.text, "'a' <equation >") << markup;
    EXPECT_NE(r.delayed.find("inline equation layout is not available yet"), std::string::npos) << r.delayed;
  }
}

TEST(Realize, AFailingShowRuleIsDelayedAndItsElementVanishes) {
  Realized r = realize_markup("#show heading: it => panic(\"no\")\n= Title\n\nafter", Doc);
  EXPECT_EQ(r.text, "<heading > par(after)") << "the tags stay where the heading was";
  EXPECT_NE(r.delayed.find("no"), std::string::npos) << r.delayed;
}

Result<Content> shows_nothing(const Content&, EngineContext&, const StyleCascade&) { return empty_content(); }

// The capabilities kept per kind are asked again once one is registered: a show routine given
// to text after text was realized applies from then on, and its removal too.
TEST(Realize, ACapabilityRegisteredLaterIsSeen) {
  EXPECT_EQ(realize_markup("a", Par).text, "'a'");
  static const ShowRoutineCapability hide{&shows_nothing};
  register_capability("global", "text", kShowRoutineCapability, &hide);
  EXPECT_EQ(realize_markup("a", Par).text, "");
  register_capability("global", "text", kShowRoutineCapability, nullptr);
  EXPECT_EQ(realize_markup("a", Par).text, "'a'");
}

}  // namespace
}  // namespace setmark::test
