// Context checks, the locator and tracked introspection.
#include "library/foundations/context.hpp"

#include <gtest/gtest.h>

#include <map>


namespace setmark {
namespace {

// Checks the message and both hints, whose order counts. The size is asserted first because the
// lines after it index into the list.
void expect_context_error(const HintedMessage& m) {
  EXPECT_EQ(m.message.view(), "can only be used when context is known");
  ASSERT_EQ(m.hints.size(), 2u);
  EXPECT_EQ(m.hints[0].view(), "try wrapping this in a `context` expression");
  EXPECT_EQ(m.hints[1].view(), "the `context` expression should wrap everything that depends on this function");
}

TEST(ContextChecks, WhatEachNeeds) {
  // Neither location nor styles are set, so the three checks below must fail with the same error.
  CallContext none;
  auto loc = context_location(none);
  ASSERT_FALSE(loc);
  expect_context_error(loc.error());
  auto styles = context_styles(none);
  ASSERT_FALSE(styles);
  expect_context_error(styles.error());
  auto known = context_require_known(none);
  ASSERT_FALSE(known);
  expect_context_error(known.error());

  // Only styles known: enough for "known", not for the location.
  const StyleCascade* chain = reinterpret_cast<const StyleCascade*>(&none);
  // The pointer is the address of an unrelated object and is only compared, so code reached from
  // here must not dereference it.
  CallContext styled{std::nullopt, chain, nullptr};
  EXPECT_TRUE(context_require_known(styled));
  EXPECT_EQ(*context_styles(styled), chain);
  EXPECT_FALSE(context_location(styled));

  CallContext located{Location{42}, nullptr, nullptr};
  EXPECT_EQ(context_location(located)->hash, u128(42));
  // Either part alone makes the context known: the styles above, the location here.
  EXPECT_TRUE(context_require_known(located));
}


}  // namespace
}  // namespace setmark
