// Joining content in place, the join-assign form, and comparing lists of content.
#include <gtest/gtest.h>

#include <vector>

#include "content_test_support.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/repr_value.hpp"
#include "test_values.hpp"

namespace setmark {
namespace {

using testing::text;

// Content that is not a sequence counts as 0, so a result that collapsed to a plain element fails
// the size checks instead of crashing them.
std::size_t child_count(const Content& c) {
  const auto* children = content_sequence_children(c);
  return children ? children->size() : 0;
}

TEST(ContentJoin, SoleHolderExtendsInPlace) {
  Content ab = content_join(text("a"), text("b"));
  ASSERT_EQ(child_count(ab), 2u);
  // The block address is the evidence here: it stays the same only if the join reuses the block.
  const ContentBlock* block = content_block(ab);
  // The move matters. Passing ab by copy would leave two holders of the block, and the join would
  // then have to copy it.
  Content abc = content_join(std::move(ab), text("c"));
  EXPECT_EQ(content_block(abc), block);  // no copy
  EXPECT_EQ(content_repr(abc), "sequence([a], [b], [c])");
}

TEST(ContentJoin, SharedSequenceIsCopiedFirst) {
  Content ab = content_join(text("a"), text("b"));
  // This second holder is what forces the copy below, even though ab itself is moved in.
  Content other = ab;
  Content joined = content_join(std::move(ab), text("c"));
  EXPECT_NE(content_block(joined), content_block(other));
  EXPECT_EQ(content_repr(other), "sequence([a], [b])");
  EXPECT_EQ(content_repr(joined), "sequence([a], [b], [c])");
}

TEST(ContentJoin, KeepsTheSequenceSideHeaderAndNestedSequences) {
  Content seq = content_join(text("b"), text("c"));
  // The label sits on the right operand. Since the left one is a plain text, it is inserted at the
  // front of that sequence, and the label must survive.
  content_set_label(seq, label_of("kept"));
  Content front = content_join(text("a"), std::move(seq));
  EXPECT_EQ(child_count(front), 3u);
  ASSERT_TRUE(content_label(front));
  EXPECT_EQ(content_label(front)->name, pico_str_intern("kept"));

  // Only the top level of the right side is spliced.
  Content inner = content_join(text("x"), text("y"));
  // This sequence has two children, [r] and the nested [x][y] pair. Two from the left plus these
  // two make 4, where full flattening would give 5.
  Content right = sequence_from_contents({text("r"), inner});
  Content left = content_join(text("l1"), text("l2"));
  Content all = content_join(std::move(left), std::move(right));
  EXPECT_EQ(child_count(all), 4u);
  EXPECT_EQ(content_repr(all), "sequence([l1], [l2], [r], sequence([x], [y]))");
}

TEST(ContentJoin, AssignAppendsInPlaceOrCopiesAShared) {
  Content target = content_join(text("a"), text("b"));
  const ContentBlock* block = content_block(target);
  content_join_assign(target, text("c"));
  EXPECT_EQ(content_block(target), block);
  EXPECT_EQ(child_count(target), 3u);

  // A second holder turns the next append into a copy, so held must still show three children
  // afterwards.
  Content held = target;
  content_join_assign(target, text("d"));
  EXPECT_EQ(content_repr(held), "sequence([a], [b], [c])");
  EXPECT_EQ(content_repr(target), "sequence([a], [b], [c], [d])");

  // Many pieces into one variable stay one flat sequence.
  Content doc = empty_content();
  // The count of 50 also shows that the empty content at the start adds no child of its own.
  for (int i = 0; i < 50; ++i) content_join_assign(doc, text("w"));
  EXPECT_EQ(child_count(doc), 50u);
}

// Lists match when they have the same length and equal content at each position. The lists below
// differ from x in one respect each: a label, the length, a text, and the kind of the second item.
TEST(ContentJoin, ListEqualityIgnoresLabels) {
  Content a = text("a");
  Content labelled = text("a");
  content_set_label(labelled, label_of("l"));
  std::vector<Content> x{a, text("b")};
  std::vector<Content> y{labelled, text("b")};
  std::vector<Content> shorter{a};
  std::vector<Content> other{a, text("c")};
  std::vector<Content> kinds{a, content_join(text("b"), text("b"))};
  EXPECT_TRUE(content_list_equal(x, y));
  EXPECT_FALSE(content_list_equal(x, shorter));
  EXPECT_FALSE(content_list_equal(x, other));
  EXPECT_FALSE(content_list_equal(x, kinds));
  EXPECT_TRUE(content_list_equal(std::vector<Content>{}, std::vector<Content>{}));
}

}  // namespace
}  // namespace setmark
