#include "library/foundations/capability.hpp"

#include <gtest/gtest.h>

#include "library/foundations/element_table.hpp"

namespace setmark {
namespace {

// A kind's answer for a capability follows the registrations made after it was first asked.
TEST(Capability, AKindSeesTablesRegisteredAfterItWasAsked) {
  const u128 id = (u128(0x7e57ca9ab1e00001ULL) << 64) | 0x5eedULL;
  const ElementRecord* heading = table_element_record("global", "heading");
  ASSERT_TRUE(heading && heading->capability);
  EXPECT_EQ(heading->capability(id), nullptr);
  EXPECT_EQ(heading->capability(id), nullptr);
  static const int first = 1, second = 2;
  register_capability("global", "heading", id, &first);
  EXPECT_EQ(heading->capability(id), &first);
  register_capability("global", "heading", id, &second);
  EXPECT_EQ(heading->capability(id), &second);
  // Other kinds and the marker capabilities answer as before.
  const ElementRecord* quote = table_element_record("global", "quote");
  ASSERT_TRUE(quote && quote->capability);
  EXPECT_EQ(quote->capability(id), nullptr);
  EXPECT_NE(heading->capability(kLocatableCapability), nullptr);
  EXPECT_EQ(table_element_record("global", "parbreak")->capability(kLocatableCapability), nullptr);
}

}  // namespace
}  // namespace setmark
