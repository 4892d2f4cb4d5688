// The metadata element, and how selector filters compare fields.
#include "library/introspection/element_metadata.hpp"

#include <gtest/gtest.h>

#include "library/foundations/capability_show.hpp"

#include "content_test_support.hpp"
#include "library/foundations/capability.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/context.hpp"
#include "library/foundations/repr_value.hpp"

namespace setmark {
namespace {

// Runs the element's constructor on positional arguments and returns the repr of the result, or
// the message of the first error. Tests can then compare either outcome as text.
std::string construct(std::initializer_list<ScriptValue> positional) {
  EngineContext engine;
  Arguments args{Span::from_number(1, 500), {}};
  for (const auto& v : positional)
    args.items.push_back(Argument{std::nullopt, v, Span::from_number(1, 501), Span::from_number(1, 501)});
  auto c = MetadataElem::record().construct(engine, args);
  if (!c) return "error: " + c.error()[0].message.str();
  return repr_script_value_text(ScriptValue(*c));
}

TEST(Metadata, ConstructFieldsAndSet) {
  EXPECT_EQ(construct({ScriptValue(std::int64_t(1))}), "metadata(value: 1)");
  // An explicit none counts as a given value; leaving the argument out, as on the next line, is an
  // error.
  EXPECT_EQ(construct({ScriptValue::none()}), "metadata(value: none)");
  EXPECT_EQ(construct({}), "error: missing argument: value");
  Content c = content_from_element(MetadataElem{ScriptValue(std::int64_t(1))});
  Dictionary fields = c.ops->fields(content_payload(c));
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields.begin()->key.view(), "value");
  // Field 1 exists as an internal field: it is absent from the dictionary above, and asking for it
  // by id fails with a reason of its own.
  EXPECT_EQ(c.ops->field(content_payload(c), 1).error(), FieldLookupFailure::InternalFailure);
  EngineContext engine;
  Arguments none{Span::detached(), {}};
  // With no arguments there is nothing to set, so the result succeeds and holds no styles.
  EXPECT_EQ(styles_len(*MetadataElem::record().set(engine, none)), 0u);
}

TEST(Metadata, IsLocatableShowsAsNothingAndNeverReadsStyles) {
  Content c = content_from_element(MetadataElem{ScriptValue(std::int64_t(1))});
  EXPECT_NE(content_capability_as<LocatableCapability>(c, kLocatableCapability), nullptr);
  const ShowRoutineCapability* show = show_routine_of(c);
  ASSERT_NE(show, nullptr);
  EngineContext engine;
  auto shown = show->show(c, engine, StyleCascade{});
  ASSERT_TRUE(shown.has_value());
  // The show routine succeeds with empty content, so the element leaves no visible trace where it
  // stands.
  EXPECT_TRUE(content_equal(*shown, empty_content()));
  // An id the element does not support gives a null pointer and not an error, so callers can probe
  // for capabilities.
  EXPECT_EQ(content_capability(c, u128(7)), nullptr);
  StyleCascade chain{};
  // Field 0 is the value, which can be read from an element but not from styles. The two ids fail
  // for different reasons, so both are checked.
  EXPECT_EQ(MetadataElem::record().field_from_styles(0, chain).error(), FieldLookupFailure::NoSuchField);
  EXPECT_EQ(MetadataElem::record().field_from_styles(1, chain).error(), FieldLookupFailure::InternalFailure);
}

TEST(SelectorFieldTest, Differs) {
  using testing::box;
  using testing::text;
  Content sized = box(text("a"), Length{12 * kUnitsPerPt, 0});
  Content unsized = box(text("a"));
  ScriptValue twelve(Length{12 * kUnitsPerPt, 0});
  // Label: absent differs; present compares.
  EXPECT_TRUE(selector_field_differs(sized, nullptr, kLabelFieldId, ScriptValue(Label{pico_str_intern("x")})));
  Content labelled = content_labelled(sized, Label{pico_str_intern("x")});
  EXPECT_FALSE(selector_field_differs(labelled, nullptr, kLabelFieldId, ScriptValue(Label{pico_str_intern("x")})));
  // Own values; an unset field differs; an internal field has no value.
  EXPECT_FALSE(selector_field_differs(sized, nullptr, 1, twelve));
  // With no chain to fall back on, an unset field differs from whatever it is compared with.
  EXPECT_TRUE(selector_field_differs(unsized, nullptr, 1, twelve));
  EXPECT_TRUE(selector_field_differs(sized, nullptr, 2, ScriptValue(std::int64_t(7))));
  // Through a chain the set value is compared.
  Styles s = styles_push_property(Styles{}, make_property(testing::TestBox::record(), 1, Length{12 * kUnitsPerPt, 0}));
  StyleCascade chain = style_cascade_root(s);
  // The same box differed above; here the chain supplies 12pt for field 1, so it matches.
  EXPECT_FALSE(selector_field_differs(unsized, &chain, 1, twelve));
  // Numbers compare by value.
  Content meta = content_from_element(MetadataElem{ScriptValue(std::int64_t(1))});
  EXPECT_FALSE(selector_field_differs(meta, nullptr, 0, ScriptValue(1.0)));
  Content nothing = content_from_element(MetadataElem{ScriptValue::none()});
  // A field holding none does have a value, and it equals none; it is not treated like an unset
  // field.
  EXPECT_FALSE(selector_field_differs(nothing, nullptr, 0, ScriptValue::none()));
}

}  // namespace
}  // namespace setmark

#include "library/layout/em_length.hpp"

namespace setmark {
namespace {

// Counts the calls of the size callback. It is shared by the whole file, so a test sets it to 0
// before resolving.
int g_size_reads = 0;
Length eleven_pt(const StyleCascade&) {
  // The size is 11pt whatever the cascade holds, which leaves the call count as the sole side
  // effect.
  ++g_size_reads;
  return Length{Scalar{11.0 * kUnitsPerPt}, Scalar{0.0}};
}

TEST(EmLength, ResolvesAgainstTheTextSize) {
  Relative with_em{Ratio{Scalar{0.5}}, Length{Scalar{10.0 * kUnitsPerPt}, Scalar{2.0}}};
  Relative without{Ratio{Scalar{0.5}}, Length{Scalar{10.0 * kUnitsPerPt}, Scalar{0.0}}};
  StyleCascade chain{};
  g_size_reads = 0;
  // Both lengths go through one call, so the count afterwards shows which of them needed the text
  // size.
  auto [x, y] = resolve_em_length({with_em, without}, chain, &eleven_pt);
  EXPECT_EQ(x.rel.v.v, 0.5);
  // 10pt plus 2em at 11pt per em gives 32pt. The em part is then 0, as it has been folded into the
  // absolute part, and the ratio of 0.5 passes through unchanged.
  EXPECT_DOUBLE_EQ(x.abs.abs.v, 32.0 * kUnitsPerPt);
  EXPECT_EQ(x.abs.em.v, 0.0);
  EXPECT_DOUBLE_EQ(y.abs.abs.v, 10.0 * kUnitsPerPt);
  EXPECT_EQ(g_size_reads, 1);  // only for the length with an em part
}

}  // namespace
}  // namespace setmark
