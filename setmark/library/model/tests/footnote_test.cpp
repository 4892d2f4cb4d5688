// What layout reads of footnotes: the counter step and the listing's entry settings.
#include "library/model/footnote.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "element_args.hpp"
#include "library/foundations/capability_show.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/element_table.hpp"
#include "text_size_stubs.hpp"

namespace setmark {
namespace {

using testing::text_10pt;
using testing::text_infinite;

Styles entry_set(std::initializer_list<Argument> items) {
  EngineContext engine;
  Arguments a = testing::args_of(items);
  auto s = table_element_kind("elem:footnote", "entry")->record->set(engine, a);
  if (!s) throw std::runtime_error(s.error()[0].message.str());
  return *s;
}

TEST(Footnote, OnlyContentBodiesStepTheCounter) {
  const TableElementKind* k = table_element_kind("global", "footnote");
  Content remark = k->make({{"body", ScriptValue(content_makers().text(Str("remark")))}});
  Content ref = k->make({{"body", ScriptValue(Label{pico_str_intern("fn")})}});
  EXPECT_TRUE(footnote_count_update(remark));
  EXPECT_FALSE(footnote_count_update(ref));
  ASSERT_TRUE(footnote_referenced_label(ref));
  EXPECT_EQ(footnote_referenced_label(ref)->name, pico_str_intern("fn"));
  EXPECT_FALSE(footnote_count_update(content_makers().text(Str("x"))));
  StyleCascade empty{};
  EXPECT_EQ(footnote_numbering(remark, empty).as<Str>().view(), "1");
}

// The counter reads a footnote's change through its count capability: a step of one for a
// remark, nothing for a reference (which would otherwise step like any counted element).
TEST(Footnote, CountCapabilityStepsOnlyForRemarks) {
  const TableElementKind* k = table_element_kind("global", "footnote");
  Content remark = k->make({{"body", ScriptValue(content_makers().text(Str("remark")))}});
  Content ref = k->make({{"body", ScriptValue(Label{pico_str_intern("fn")})}});
  auto* count = content_capability_as<CountCapability>(remark, kCountCapability);
  ASSERT_TRUE(count);
  auto step = count->change(remark);
  ASSERT_TRUE(step && step->is<Dictionary>());
  const ScriptValue* level = step->as<Dictionary>().get("step");
  ASSERT_TRUE(level && level->is<std::int64_t>());
  EXPECT_EQ(level->as<std::int64_t>(), 1);
  EXPECT_FALSE(count->change(ref));
}

TEST(FootnoteEntry, SettingsResolveAtTheTextSize) {
  StyleCascade empty{};
  // Defaults: clearance 1em, gap 0.5em, indent 1em; the separator is a line.
  EXPECT_NEAR(footnote_entry_clearance(empty, &text_10pt).v, abs_pt(10).v, 1e-9);
  EXPECT_NEAR(footnote_entry_gap(empty, &text_10pt).v, abs_pt(5).v, 1e-9);
  EXPECT_NEAR(footnote_entry_indent(empty, &text_10pt).v, abs_pt(10).v, 1e-9);
  EXPECT_EQ(content_element_data(footnote_entry_separator(empty)).name, "line");

  Styles rule = entry_set({testing::named_arg("gap", ScriptValue(Length{abs_pt(2), Scalar(1.0)})),
                           testing::named_arg("clearance", ScriptValue(Length{abs_pt(3), Scalar(0.0)}))});
  StyleCascade set = style_cascade_root(rule);
  EXPECT_NEAR(footnote_entry_gap(set, &text_10pt).v, abs_pt(12).v, 1e-9);
  EXPECT_NEAR(footnote_entry_clearance(set, &text_infinite).v, abs_pt(3).v, 1e-9);  // no em part
  // An em part at an infinite text size counts as 0; the absolute part stays.
  EXPECT_NEAR(footnote_entry_gap(set, &text_infinite).v, abs_pt(2).v, 1e-9);
}

}  // namespace
}  // namespace setmark
