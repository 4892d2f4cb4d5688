// Paragraph, paragraph-line, line-break and equation settings as layout reads them:
// own value, set rules, defaults, em parts resolved at the text size.
#include <gtest/gtest.h>

#include <limits>

#include "library/foundations/context.hpp"
#include "library/foundations/element_table.hpp"
#include "library/math/equation_settings.hpp"
#include "library/model/par_settings.hpp"
#include "library/text/linebreak_settings.hpp"
#include "element_args.hpp"
#include "text_size_stubs.hpp"

namespace setmark {
namespace {

using testing::text_10pt;
// Stands in for the text size and ignores the chain, so the expected lengths depend on the
// paragraph settings alone.
Length text_11pt(const StyleCascade&) { return Length{abs_pt(11), Scalar(0.0)}; }
using testing::text_infinite;
Length text_must_not_be_read(const StyleCascade&) {
  // `ADD_FAILURE` records the failure without leaving the function, which still has to return a
  // length.
  ADD_FAILURE() << "the text size was looked up";
  return Length{};
}

// Absolute part first, then the em part: `len(2, 1)` is 2pt + 1em, which is 12pt at a 10pt text
// size.
ScriptValue len(double pt, double em) { return ScriptValue(Length{abs_pt(pt), Scalar(em)}); }
using testing::named_arg;
using testing::positional_arg;

Arguments args(std::vector<Argument> items) {
  Arguments a = testing::args_of({});
  for (auto& i : items) a.items.push_back(std::move(i));
  return a;
}
// Runs the element's own set rule, so names and values go through the same handling as real
// arguments. The element must exist, since the lookup result is dereferenced at once. A refused
// rule is thrown and fails the calling test with its first message.
Styles set_rule(std::string_view owner, std::string_view name, std::vector<Argument> items) {
  EngineContext engine;
  Arguments a = args(std::move(items));
  auto s = table_element_kind(owner, name)->record->set(engine, a);
  if (!s) throw std::runtime_error(s.error()[0].message.str());
  return *s;
}
// Uses the element's construct function rather than filling fields directly. Values given here are
// the element's own; whatever is left out must later come from the chain or the default.
Content construct_element(std::string_view owner, std::string_view name, std::vector<Argument> items) {
  EngineContext engine;
  Arguments a = args(std::move(items));
  auto c = table_element_kind(owner, name)->record->construct(engine, a);
  if (!c) throw std::runtime_error(c.error()[0].message.str());
  return *c;
}

TEST(ParSettings, LengthsResolveAtTheTextSize) {
  StyleCascade empty{};
  // With nothing set the defaults scale with the text: 7.15pt is 0.65em at 11pt, and 12pt is 1.2em
  // at 10pt. The tolerance absorbs floating-point rounding.
  EXPECT_NEAR(par_leading(empty, &text_11pt).v, abs_pt(7.15).v, 1e-9);
  EXPECT_NEAR(par_spacing(empty, &text_10pt).v, abs_pt(12).v, 1e-9);
  // 0pt has no em part: the text size is not read.
  EXPECT_EQ(par_hanging_indent(empty, &text_must_not_be_read).v, 0);

  // The zero indent is now set explicitly. It has to behave like the default above and skip the
  // text size as well.
  Styles rule = set_rule("global", "par", {named_arg("leading", len(2, 1)), named_arg("hanging-indent", len(0, 0))});
  StyleCascade chain = style_cascade_root(rule);
  EXPECT_NEAR(par_leading(chain, &text_10pt).v, abs_pt(12).v, 1e-9);
  EXPECT_EQ(par_hanging_indent(chain, &text_must_not_be_read).v, 0);
  // An em part at an infinite text size contributes nothing.
  EXPECT_NEAR(par_leading(chain, &text_infinite).v, abs_pt(2).v, 1e-9);

  // The paragraph's own value comes first.
  Content own = construct_element("global", "par", {named_arg("leading", len(5, 0)), positional_arg(ScriptValue(Content()))});
  // The chain holds 2pt + 1em, yet the paragraph's 5pt is taken alone and not added to it. The
  // second paragraph sets no leading and falls back to the chain: 2 + 10 = 12pt.
  EXPECT_NEAR(par_leading_length(own, chain, &text_10pt).v, abs_pt(5).v, 1e-9);
  Content plain = construct_element("global", "par", {positional_arg(ScriptValue(Content()))});
  EXPECT_NEAR(par_leading_length(plain, chain, &text_10pt).v, abs_pt(12).v, 1e-9);
}

TEST(ParSettings, LinebreaksJustifyAndIndent) {
  StyleCascade empty{};
  // The result is optional, so this checks that no mode was chosen, not that a particular mode
  // came back.
  EXPECT_FALSE(par_linebreaks(empty));
  EXPECT_FALSE(par_justify(empty));
  FirstLineIndent none = par_first_line_indent(empty);
  EXPECT_TRUE(none.amount.is_zero());
  EXPECT_FALSE(none.all);

  Styles rule = set_rule("global", "par",
                         {named_arg("linebreaks", ScriptValue::auto_()), named_arg("justify", ScriptValue(true)),
                          named_arg("first-line-indent", len(0, 1.5))});
  StyleCascade chain = style_cascade_root(rule);
  // auto stays auto, not a mode.
  EXPECT_FALSE(par_linebreaks(chain));
  EXPECT_TRUE(par_justify(chain));
  // A bare length fills `amount` and leaves `all` false. The length is kept unresolved, so the em
  // part can be read back as 1.5.
  FirstLineIndent indent = par_first_line_indent(chain);
  EXPECT_EQ(indent.amount.em.v, 1.5);
  EXPECT_FALSE(indent.all);

  // The dictionary form sets `all` together with the amount, which a bare length cannot do.
  Dictionary all;
  all.insert(Str("amount"), len(0, 1));
  all.insert(Str("all"), ScriptValue(true));
  Styles optimized = set_rule("global", "par",
                              {named_arg("linebreaks", ScriptValue(Str("optimized"))),
                               named_arg("first-line-indent", ScriptValue(all))});
  // The inner link overrides the line breaks and the indent of the outer one. It says nothing
  // about `justify`, which stays true further out.
  StyleCascade inner = style_cascade_extend(chain, optimized);
  EXPECT_EQ(par_linebreaks(inner), LineBreakMode::Optimized);
  EXPECT_TRUE(par_first_line_indent(inner).all);

  // Sets two of the three values. Its false for `justify` must beat the true in the chain, while
  // the indent is missing here and has to come through from `inner`.
  Content own = construct_element("global", "par", {named_arg("linebreaks", ScriptValue(Str("simple"))), named_arg("justify", ScriptValue(false)),
                                       positional_arg(ScriptValue(Content()))});
  EXPECT_EQ(par_linebreaks_copy(own, inner), LineBreakMode::Simple);
  EXPECT_FALSE(par_justify_copy(own, inner));
  EXPECT_TRUE(par_first_line_indent_copy(own, inner).all);
}

TEST(ParLineSettings, DefaultsAndSetRules) {
  StyleCascade empty{};
  EXPECT_TRUE(par_line_numbering(empty).is<NoneValue>());
  // No alignment and no clearance are given as empty optionals, whereas the margin and the scope
  // have real defaults.
  EXPECT_FALSE(par_line_number_align(empty));
  EXPECT_EQ(par_line_number_margin(empty), HAlign::Start);
  EXPECT_FALSE(par_line_number_clearance(empty));
  EXPECT_EQ(par_line_numbering_scope(empty), LineNumberScope::Document);

  // The alignments are passed as script values and must come back as plain horizontal alignments.
  Styles rule = set_rule("elem:par", "line",
                         {named_arg("numbering", ScriptValue(Str("1"))),
                          named_arg("number-align", alignment_to_value(Alignment::horizontal(HAlign::Right))),
                          named_arg("number-margin", alignment_to_value(Alignment::horizontal(HAlign::End))),
                          named_arg("number-clearance", len(4, 0)), named_arg("numbering-scope", ScriptValue(Str("page")))});
  StyleCascade chain = style_cascade_root(rule);
  EXPECT_FALSE(par_line_numbering(chain).is<NoneValue>());
  EXPECT_EQ(par_line_number_align(chain), HAlign::Right);
  EXPECT_EQ(par_line_number_margin(chain), HAlign::End);
  // Fatal when empty, because the next line dereferences the clearance.
  ASSERT_TRUE(par_line_number_clearance(chain));
  EXPECT_EQ(par_line_number_clearance(chain)->abs.v, abs_pt(4).v);
  EXPECT_EQ(par_line_numbering_scope(chain), LineNumberScope::Page);
}

TEST(LinebreakSettings, OwnThenChainThenFalse) {
  StyleCascade empty{};
  Content unset = construct_element("global", "linebreak", {});
  // An explicit false and an unset value look the same under an empty chain. They part once the
  // chain says true: `unset` then gives true, and `off` stays false.
  Content off = construct_element("global", "linebreak", {named_arg("justify", ScriptValue(false))});
  EXPECT_FALSE(linebreak_justify(unset, empty));
  EXPECT_FALSE(linebreak_justify(off, empty));
  Styles justify = set_rule("global", "linebreak", {named_arg("justify", ScriptValue(true))});
  StyleCascade on = style_cascade_root(justify);
  EXPECT_TRUE(linebreak_justify(unset, on));
  EXPECT_FALSE(linebreak_justify(off, on));
}

TEST(EquationSettings, DefaultsWithoutStyles) {
  StyleCascade empty{};
  // A null element means that there are no own values to look at, so the chain and then the
  // default decide.
  EXPECT_FALSE(equation_block(nullptr, empty));
  EXPECT_TRUE(equation_numbering(nullptr, empty).is<NoneValue>());
  EXPECT_EQ(equation_number_align(nullptr, empty), (Alignment{HAlign::End, VAlign::Horizon}));
  EXPECT_EQ(equation_size_style(empty), MathSize::Text);
  EXPECT_EQ(equation_variant_style(empty), MathVariant::Serif);
  EXPECT_FALSE(equation_cramped(empty));
  EXPECT_FALSE(equation_bold_style(empty));
  EXPECT_FALSE(equation_italic_style(empty));
  EXPECT_FALSE(equation_class_style(empty));
  EXPECT_EQ(equation_script_scale(empty), (ScriptScale{70, 50}));
}

TEST(EquationSettings, PropertiesReadBack) {
  Styles s;
  // The extended list is the return value, so it must be assigned back for the property to be
  // kept.
  s = styles_push_property(s, equation_size_property(MathSize::Display));
  s = styles_push_property(s, equation_variant_property(MathVariant::Frak));
  s = styles_push_property(s, equation_cramped_property(true));
  s = styles_push_property(s, equation_bold_property(true));
  s = styles_push_property(s, equation_italic_property(false));
  s = styles_push_property(s, equation_class_property(std::uint8_t(3)));
  s = styles_push_property(s, equation_script_scale_property({60, 40}));
  StyleCascade chain = style_cascade_root(s);
  EXPECT_EQ(equation_size_style(chain), MathSize::Display);
  EXPECT_EQ(equation_variant_style(chain), MathVariant::Frak);
  EXPECT_TRUE(equation_cramped(chain));
  EXPECT_TRUE(equation_bold_style(chain));
  // Comparing the optional with false holds when a false is stored and fails when it is empty.
  // This tells "italic off" from "italic not set", the state checked in the defaults.
  EXPECT_EQ(equation_italic_style(chain), false);
  EXPECT_EQ(equation_class_style(chain), std::uint8_t(3));
  EXPECT_EQ(equation_script_scale(chain), (ScriptScale{60, 40}));

  // The internal fields stay out of the element's own fields.
  Content eq = construct_element("math", "equation", {positional_arg(ScriptValue(Content()))});
  const TableElementKind* k = table_element_kind("math", "equation");
  // The field is known to the element by name, so the index is found, but the element itself must
  // not report it as present.
  EXPECT_FALSE(eq.ops->has_field(content_payload(eq), *k->field("size")));
  // An empty class is a setting of its own: placed further in, it hides the 3 from the outer link
  // instead of letting it show through.
  Styles none = styles_push_property(Styles{}, equation_class_property(std::nullopt));
  EXPECT_FALSE(equation_class_style(style_cascade_extend(chain, none)));
}

TEST(EquationSettings, OwnValuesFirst) {
  Styles rule = set_rule("math", "equation",
                         {named_arg("block", ScriptValue(true)),
                          named_arg("number-align", alignment_to_value(Alignment::vertical(VAlign::Bottom)))});
  StyleCascade chain = style_cascade_root(rule);
  EXPECT_TRUE(equation_block(nullptr, chain));
  // Alignments are replaced whole, not merged by axis. The rule gives Bottom alone, and the
  // default End is not filled in; likewise the element's Left below does not pick up Bottom.
  EXPECT_EQ(equation_number_align(nullptr, chain), Alignment::vertical(VAlign::Bottom));
  Content eq = construct_element("math", "equation",
                    {named_arg("block", ScriptValue(false)),
                     named_arg("number-align", alignment_to_value(Alignment::horizontal(HAlign::Left))),
                     positional_arg(ScriptValue(Content()))});
  EXPECT_FALSE(equation_block(&eq, chain));
  EXPECT_EQ(equation_number_align(&eq, chain), Alignment::horizontal(HAlign::Left));
}

}  // namespace
}  // namespace setmark
