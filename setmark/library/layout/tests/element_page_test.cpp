// The page break element, the shared page breaks, page fields read from style chains
// and page ranges.
#include "library/layout/element_page.hpp"

#include <gtest/gtest.h>

#include "library/foundations/cascade.hpp"
#include "library/foundations/context.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/smart_property.hpp"
#include "element_args.hpp"

namespace setmark {
namespace {

using testing::args_of;
using testing::named_arg;

// Checks page breaks from argument list to printed form, then field lookup, page fields read from
// style chains, and page ranges. `construct` builds an element from arguments and returns its repr
// text, or "error: " plus the first message on failure, so one table can hold both good and bad
// input. Fields are addressed by index. A value held by the element's payload comes first, then a
// set rule's value from the cascade, then the default.
std::string construct(std::initializer_list<Argument> items) {
  EngineContext engine;
  Arguments args = args_of(items);
  auto c = PagebreakElem::record().construct(engine, args);
  if (!c) return "error: " + c.error()[0].message.str();
  return repr_script_value_text(ScriptValue(*c));
}

TEST(Pagebreak, ConstructAndRepr) {
  // `args` is a view of a braced list. Its backing array lives as long as `cases` only because
  // each row is brace-initialised in place; a list assigned later would dangle.
  struct Case {
    std::initializer_list<Argument> args;
    std::string_view want;
  };
  // Arguments that were passed are printed even when they equal the default: no arguments give
  // "pagebreak()", while weak: false and to: none both appear.
  const Case cases[] = {
      {{}, "pagebreak()"},
      {{named_arg("weak", ScriptValue(true))}, "pagebreak(weak: true)"},
      {{named_arg("to", ScriptValue("odd"))}, "pagebreak(to: \"odd\")"},
      {{named_arg("weak", ScriptValue(false)), named_arg("to", ScriptValue::none())},
       "pagebreak(weak: false, to: none)"},
      {{named_arg("to", ScriptValue("left"))}, "error: expected \"even\", \"odd\", or none"},
      {{named_arg("weak", ScriptValue(std::int64_t(1)))}, "error: expected boolean, found integer"},
  };
  for (const Case& c : cases) EXPECT_EQ(construct(c.args), c.want);
  EXPECT_EQ(repr_script_value_text(ScriptValue(shared_weak_pagebreak())), "pagebreak(weak: true)");
  EXPECT_EQ(repr_script_value_text(ScriptValue(shared_boundary_pagebreak())), "pagebreak(weak: true)");
  // Shared: every call hands out the same block.
  EXPECT_EQ(shared_weak_pagebreak().block.get(), shared_weak_pagebreak().block.get());
}

TEST(Pagebreak, FieldsAndCascade) {
  Content plain = content_from_element(PagebreakElem{});
  const ElementOps& ops = *plain.ops;
  const void* p = content_payload(plain);
  // Without a cascade, an unset field is NotYetKnown rather than its default. Indices 2 and 3 both
  // fail, but with different errors, so callers can tell them apart.
  EXPECT_EQ(ops.field(p, 1).error(), FieldLookupFailure::NotYetKnown);
  EXPECT_EQ(ops.field(p, 2).error(), FieldLookupFailure::NoSuchField);
  EXPECT_EQ(ops.field(p, 3).error(), FieldLookupFailure::InternalFailure);
  StyleCascade empty{};
  EXPECT_TRUE(ops.field_in_cascade(p, 1, empty)->is<NoneValue>());
  EXPECT_EQ(ops.field_in_cascade(p, 0, empty)->as<bool>(), false);
  // A set rule's value fills what the payload leaves unset.
  EngineContext engine;
  Arguments args = args_of({named_arg("to", ScriptValue("even"))});
  auto styles = PagebreakElem::record().set(engine, args);
  ASSERT_TRUE(styles);
  StyleCascade chain = style_cascade_root(*styles);
  EXPECT_EQ(ops.field_in_cascade(p, 1, chain)->as<Str>().view(), "even");
  // The boundary break prints like the weak one, and its field 2 is not reported as present, so
  // the listing holds a single field.
  const void* boundary = content_payload(shared_boundary_pagebreak());
  EXPECT_FALSE(ops.has_field(boundary, 2));
  EXPECT_EQ(ops.fields(boundary).size(), 1u);
}

TEST(PageFields, DefaultsAndSetValues) {
  StyleCascade empty{};
  // Absolute lengths are stored at 127 units to the point, so 75600 is about 595.28pt and 106920
  // about 841.89pt, the A4 width and height.
  EXPECT_EQ(page_field_from_styles(0, empty)->as<Length>().abs.v, 75600.0);
  EXPECT_EQ(page_field_from_styles(1, empty)->as<Length>().abs.v, 106920.0);
  EXPECT_EQ(page_field_from_styles(2, empty)->as<bool>(), false);
  EXPECT_EQ(page_field_from_styles(5, empty)->as<std::int64_t>(), 1);
  EXPECT_EQ(page_field_from_styles(11, empty)->as<Relative>().rel.v.v, 0.3);
  EXPECT_TRUE(page_field_from_styles(14, empty)->is<NoneValue>());
  EXPECT_EQ(page_field_from_styles(16, empty).error(), FieldLookupFailure::InternalFailure);
  Styles s = styles_push_property(Styles{}, make_property(page_element_record(), 5, std::int64_t(2)));
  s = styles_push_property(std::move(s), make_property(page_element_record(), 0, AutoOrValue<Length>::automatic()));
  StyleCascade chain = style_cascade_root(s);
  EXPECT_EQ(page_columns_in_styles(chain), 2);
  // Field 0 has a length as its default, but an automatic value set in the chain must come back as
  // auto and not be replaced by that default.
  EXPECT_TRUE(page_field_from_styles(0, chain)->is<AutoValue>());
}

TEST(PageRanges, Contain) {
  // A missing bound leaves that side open and a given bound is inclusive: from 2 accepts 2 and
  // rejects 1, up to 3 accepts 3 and rejects 4.
  const PageRange all[] = {{std::nullopt, std::nullopt}};
  const PageRange from2[] = {{2, std::nullopt}};
  const PageRange to3[] = {{std::nullopt, 3}};
  EXPECT_TRUE(page_ranges_contain(all, 1));
  EXPECT_TRUE(page_ranges_contain(all, 1000));
  EXPECT_TRUE(page_ranges_contain(from2, 2));
  EXPECT_FALSE(page_ranges_contain(from2, 1));
  EXPECT_TRUE(page_ranges_contain(to3, 3));
  EXPECT_FALSE(page_ranges_contain(to3, 4));
  EXPECT_FALSE(page_ranges_contain({}, 1));
  EXPECT_TRUE(page_ranges_contain_index(to3, 0));
  EXPECT_FALSE(page_ranges_contain_index(from2, 0));
}

}  // namespace
}  // namespace setmark
