// The relationship of an embedded file.
#include "library/pdf/embed_relationship.hpp"

#include <gtest/gtest.h>

#include "helpers.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

TEST(EmbedRelationshipCast, Cases) {
  // Pairs each name with its member, so a change in the order of the name table or the enum shows
  // up here.
  const std::pair<std::string_view, EmbedRelationship> names[] = {
      {"source", EmbedRelationship::Source},
      {"data", EmbedRelationship::Data},
      {"alternative", EmbedRelationship::Alternative},
      {"supplement", EmbedRelationship::Supplement},
  };
  for (auto [name, rel] : names) {
    EXPECT_EQ(*cast_embed_relationship(str_value(name)), rel);
    EXPECT_TRUE(embed_relationship_castable(str_value(name)));
  }
  // Near misses: wrong case, an empty string, the integer that equals Source's ordinal, and none,
  // which is accepted by the separate cast for optional values.
  const ScriptValue rejected[] = {str_value("Source"), str_value(""), int_value(0), ScriptValue(NoneValue{})};
  for (const ScriptValue& v : rejected) EXPECT_FALSE(embed_relationship_castable(v)) << show(v);
  // A string that is not a listed name gets no "found" part in its message; a value of another
  // kind does, as the integer case shows.
  EXPECT_EQ(cast_outcome(cast_embed_relationship(str_value("other"))),
            "expected \"source\", \"data\", \"alternative\", or \"supplement\"");
  EXPECT_EQ(cast_outcome(cast_embed_relationship(int_value(1))),
            "expected \"source\", \"data\", \"alternative\", or \"supplement\", found integer");
  EXPECT_EQ(embed_relationship_input().items[0].docs, "The PDF document was created from the source file.");
}

}  // namespace
