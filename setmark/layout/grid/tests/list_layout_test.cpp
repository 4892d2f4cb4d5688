// Bullet and numbered lists through the grid layouter: numbers, markers, columns, spacing.
#include "layout/grid/grid.hpp"
#include "layout/grid/tests/grid_test_support.hpp"
#include "library/layout/element_getters.hpp"

namespace setmark::grid_test {
namespace {


// Builds a list element with one item per body. `numbers` pairs with `bodies` by index and may be
// shorter: an item past its end, or with a nullopt entry, gets no number field at all, so the
// layout has to count it.
Content make_list(std::string_view name, std::vector<std::string> bodies,
                  std::vector<std::optional<std::int64_t>> numbers = {}) {
  const TableElementKind& item = layout_element_kind(std::string("elem:") + std::string(name), "item");
  Array children;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    ScriptValue body(show_text(bodies[i]));
    if (i < numbers.size() && numbers[i])
      children.push_back(ScriptValue(item.make({{"number", ScriptValue(*numbers[i])}, {"body", body}})));
    else
      children.push_back(ScriptValue(item.make({{"body", body}})));
  }
  return layout_element_kind("global", name).make({{"children", ScriptValue(std::move(children))}});
}

class ListTest : public GridTest {
 protected:
  // Lays the list out in one 200pt by 500pt region and returns the marker texts in dump order.
  // Markers and bodies alike come out as link items, told apart only by name, so test bodies must
  // start with "body" and no marker may. A failed layout is recorded as a test failure and gives
  // an empty vector.
  std::vector<std::string> markers(const Content& list, bool numbered, const StyleCascade& chain = {}) {
    auto f = (numbered ? layout_enum : layout_list)(list, engine_, Locator{}, chain, regions(200, {500}));
    EXPECT_TRUE(f) << (f ? "" : f.error().front().message.view());
    if (!f) return {};
    std::vector<std::string> out;
    // An entry reads "1.@0pt, 0pt"; cutting at the '@' leaves "1.".
    for (const std::string& l : link_names(pages_dump(f->frames)))
      if (!l.starts_with("body")) out.push_back(l.substr(0, l.find('@')));
    return out;
  }
};

TEST_F(ListTest, EnumNumbers) {
  struct Case {
    const char* what;
    std::initializer_list<std::pair<std::string_view, ScriptValue>> fields;
    // With {nullopt, 10} for three items, the first counts from 1, the second takes 10 and the
    // third, past the end, goes on to 11.
    std::vector<std::optional<std::int64_t>> own;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"from 1", {}, {}, {"1.", "2.", "3."}},
      {"start at 3", {{"start", ScriptValue(std::int64_t{3})}}, {}, {"3.", "4.", "5."}},
      {"reversed from the count", {{"reversed", ScriptValue(true)}}, {}, {"3.", "2.", "1."}},
      {"reversed from 1 stops at 0", {{"reversed", ScriptValue(true)}, {"start", ScriptValue(std::int64_t{1})}}, {}, {"1.", "0.", "0."}},
      {"an own number restarts the count", {}, {std::nullopt, std::int64_t{10}}, {"1.", "10.", "11."}},
  };
  for (const Case& c : cases) {
    // The fields go in as style properties rather than on the element, in a fresh set so that no
    // case sees another's.
    Styles set;
    for (const auto& [field, value] : c.fields) set = styles_push_property(std::move(set), show_property("global", "enum", field, value));
    StyleCascade chain = style_cascade_root(set);
    Content list = make_list("enum", {"body0:12", "body1:12", "body2:12"}, c.own);
    EXPECT_EQ(markers(list, true, chain), c.expected) << c.what;
  }
}

TEST_F(ListTest, EnumGridPlacesNumbersEndAlignedBeforeBodies) {
  Content list = make_list("enum", {"body0:12", "body1:12"});
  auto f = layout_enum(list, engine_, Locator{}, styles_, regions(200, {500}));
  ASSERT_TRUE(f);
  ASSERT_EQ(f->frames.size(), 1u);
  // Columns: indent 0, the numbers (10pt wide), body indent 0.5em of 11pt, the bodies;
  // items apart by the paragraph leading of a tight list.
  std::vector<std::string> got = link_names(frame_dump(f->frames[0]));
  // Two entries per item, number then body, so index 3 is the second body.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], "1.@0pt, 0pt");
  // 0 + 10 + 5.5 = 15.5pt: "1." has no colon, so the test layouter gives it the default width of
  // 10pt.
  EXPECT_EQ(got[1], "body0@15.5pt, 0pt");
  EXPECT_TRUE(got[3].starts_with("body1@15.5pt, ")) << got[3];
  // The first body is 12pt tall, so a second one at exactly 12pt would mean no spacing between the
  // rows.
  EXPECT_NE(got[3], "body1@15.5pt, 12pt");  // leading between the items
}

TEST_F(ListTest, ListMarkerByDepth) {
  Content list = make_list("list", {"body0:12", "body1:12"});
  EXPECT_EQ(markers(list, false), (std::vector<std::string>{"\u2022", "\u2022"}));
}

TEST_F(ListTest, EmptyListGivesAnEmptyGrid) {
  Content list = make_list("list", {});
  auto f = layout_list(list, engine_, Locator{}, styles_, regions(200, {500}));
  ASSERT_TRUE(f);
  // Without items there is still one frame, with nothing in it.
  ASSERT_EQ(f->frames.size(), 1u);
  EXPECT_EQ(frame_entry_count(f->frames[0]), 0u);
}

}  // namespace
}  // namespace setmark::grid_test
