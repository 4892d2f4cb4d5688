/*
 * Converts script values to relationship members and describes the accepted input. The casts, the
 * castable test and the error text share one name table, so they agree on what is valid.
 */
#include "library/pdf/embed_relationship.hpp"

#include <array>

#include "library/foundations/part_casts.hpp"

namespace setmark {

namespace {

AcceptedInput describe_none() { return AcceptedInput::of_kind(ValueKind::None); }

// An entry's index is its enum value: "alternative" sits at 2, which the cast turns into
// Alternative. Reordering the table would still compile but give wrong members.
constexpr std::array<part_casts::NamedDoc, 4> kRelationships{{
    {"source", "The PDF document was created from the source file."},
    {"data", "The file was used to derive a visual presentation in the PDF."},
    {"alternative", "An alternative representation of the document."},
    {"supplement", "Additional resources for the document."},
}};

}  // namespace

AcceptedInput embed_relationship_input() { return part_casts::names_input(kRelationships); }

CastResult<EmbedRelationship> cast_embed_relationship(const ScriptValue& v) {
  if (auto i = part_casts::name_index(v, kRelationships)) return EmbedRelationship(*i);
  return part_casts::mismatch_of(embed_relationship_input(), v);
}
bool embed_relationship_castable(const ScriptValue& v) { return part_casts::name_index(v, kRelationships).has_value(); }

CastResult<std::optional<EmbedRelationship>> cast_embed_relationship_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<EmbedRelationship>();
  // Testing first lets a bad value fall through to the error below, whose list of accepted input
  // also names none.
  if (embed_relationship_castable(v)) {
    auto r = cast_embed_relationship(v);
    if (!r) return std::unexpected(r.error());
    return std::optional(*r);
  }
  return part_casts::mismatch_of(join_accepted_inputs(embed_relationship_input(), describe_none()), v);
}

}  // namespace setmark
