// The members of the scopes of list, outline, outline entry and length, in their order,
// and what they are bound to.
#include <gtest/gtest.h>

#include "eval/tests/helpers.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/type_desc.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark {
namespace {

std::string names(const Scope& s) {
  std::string out;
  for (const auto& slot : s.slots()) out += (out.empty() ? "" : " ") + std::string(slot.name.view());
  return out;
}

TEST(ModelScopes, MembersInOrder) {
  ASSERT_EQ(test::eval_code("1"), "1");  // installs the library
  EXPECT_EQ(names(table_element_record("global", "list")->scope.get()), "item");
  EXPECT_EQ(names(table_element_record("global", "outline")->scope.get()), "entry");
  EXPECT_EQ(names(table_element_record("elem:outline", "entry")->scope.get()), "inner prefix indented body page");
  EXPECT_EQ(names(*kind_type_record(ValueKind::Length).scope()), "cm mm pt inches to-absolute");
  // The members are the element's own function, not copies.
  EXPECT_EQ(test::eval_code("outline.entry == outline.entry"), "true");
  EXPECT_EQ(test::eval_code("list.item == list.item"), "true");
}

}  // namespace
}  // namespace setmark
