// The show rules of lists, numbered lists, strong emphasis, emphasis, quotes and links under the
// HTML export target: the HTML elements they become, from elements built by markup code.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"
#include "library/foundations/capability_show.hpp"
#include "library/model/model_show.hpp"

namespace setmark {
namespace {

struct HtmlCase {
  const char* code;
  const char* shown;  // the repr of what the show rule gives
};
void PrintTo(const HtmlCase& c, std::ostream* os) { *os << c.code; }

class HtmlShow : public ::testing::TestWithParam<HtmlCase> {};

TEST_P(HtmlShow, BecomesTheHtmlElement) {
  test::CodeValues values;
  ScriptValue v = values.value(GetParam().code);
  ASSERT_TRUE(v.is<Content>()) << GetParam().code;
  const ShowRoutineCapability* show = show_routine_of(v.as<Content>());
  ASSERT_NE(show, nullptr) << GetParam().code;
  Styles html_styles = styles_push_property(Styles{}, show_property("none", "target", "target", ScriptValue(Str("html"))));
  StyleCascade html = style_cascade_root(html_styles);
  auto shown = show->show(v.as<Content>(), values.engine, html);
  ASSERT_TRUE(shown.has_value()) << GetParam().code;
  EXPECT_EQ(content_repr(*shown), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HtmlShow,
    ::testing::Values(
        HtmlCase{"list(tight: true, [a], [b])",
                 "elem(\n  tag: \"ul\",\n  body: sequence(\n    elem(tag: \"li\", body: [a]),\n    elem(tag: \"li\", body: [b]),\n  ),\n)"},
        // A wide list's items end with a paragraph break.
        HtmlCase{"list(tight: false, [a])", "elem(\n  tag: \"ul\",\n  body: elem(tag: \"li\", body: sequence([a], parbreak())),\n)"},
        HtmlCase{"list()", "elem(tag: \"ul\", body: [])"},
        HtmlCase{"enum(tight: true, start: 3, reversed: true, [a])",
                 "elem(\n  tag: \"ol\",\n  attrs: (reversed: \"reversed\", start: \"3\"),\n  body: elem(tag: \"li\", body: [a]),\n)"},
        HtmlCase{"enum(tight: true, enum.item(7)[a], [b])",
                 "elem(\n  tag: \"ol\",\n  body: sequence(\n    elem(tag: \"li\", attrs: (value: \"7\"), body: [a]),\n    elem(tag: \"li\", body: [b]),\n  ),\n)"},
        HtmlCase{"strong(delta: 100)[s]", "elem(tag: \"strong\", body: [s])"},
        HtmlCase{"emph(emph[e])", "elem(tag: \"em\", body: emph(body: [e]))"},
        // A block quote attributed to a link to a URL names it as the quotation's source.
        HtmlCase{"quote(block: true, attribution: link(\"https://x.org\")[X])[Q]",
                 "sequence(\n  elem(\n    tag: \"blockquote\",\n    attrs: (cite: \"https://x.org\"),\n    body: [Q],\n  ),\n"
                 "  sequence([\u2014], [ ], link(dest: \"https://x.org\", body: [X])),\n)"},
        HtmlCase{"quote(block: true, attribution: link(<x>)[X])[Q]",
                 "sequence(\n  elem(tag: \"blockquote\", body: [Q]),\n  sequence([\u2014], [ ], link(dest: <x>, body: [X])),\n)"},
        HtmlCase{"quote(block: true, attribution: [X])[Q]",
                 "sequence(\n  elem(tag: \"blockquote\", body: [Q]),\n  sequence([\u2014], [ ], [X]),\n)"},
        HtmlCase{"link(\"https://x.org\")[L]", "elem(\n  tag: \"a\",\n  attrs: (href: \"https://x.org\"),\n  body: [L],\n)"}));

}  // namespace
}  // namespace setmark
