// The relationship of an embedded file.
#include "library/pdf/embed_relationship.hpp"

#include <gtest/gtest.h>

#include "helpers.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

template <class T>
std::string error_of(const CastResult<T>& r) {
  return r ? "ok" : r.error().message.str();
}

ScriptValue s(std::string_view t) { return ScriptValue(Str(t)); }
ScriptValue i(std::int64_t n) { return ScriptValue(n); }

TEST(EmbedRelationshipCast, Cases) {
  const std::pair<std::string_view, EmbedRelationship> names[] = {
      {"source", EmbedRelationship::Source},
      {"data", EmbedRelationship::Data},
      {"alternative", EmbedRelationship::Alternative},
      {"supplement", EmbedRelationship::Supplement},
  };
  for (auto [name, rel] : names) {
    EXPECT_EQ(*cast_embed_relationship(s(name)), rel);
    EXPECT_TRUE(embed_relationship_castable(s(name)));
  }
  const ScriptValue rejected[] = {s("Source"), s(""), i(0), ScriptValue(NoneValue{})};
  for (const ScriptValue& v : rejected) EXPECT_FALSE(embed_relationship_castable(v)) << show(v);
  EXPECT_EQ(error_of(cast_embed_relationship(s("other"))),
            "expected \"source\", \"data\", \"alternative\", or \"supplement\"");
  EXPECT_EQ(error_of(cast_embed_relationship(i(1))),
            "expected \"source\", \"data\", \"alternative\", or \"supplement\", found integer");
  EXPECT_EQ(embed_relationship_input().items[0].docs, "The PDF document was created from the source file.");
}

}  // namespace
