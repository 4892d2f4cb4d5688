// The relationship of a file embedded into the PDF to the document.
#pragma once
#include <cstdint>
#include <optional>

#include "library/foundations/arg_instances.hpp"

namespace setmark {

enum class EmbedRelationship : std::uint8_t { Source = 0, Data = 1, Alternative = 2, Supplement = 3 };
CastResult<EmbedRelationship> cast_embed_relationship(const ScriptValue& v);
bool embed_relationship_castable(const ScriptValue& v);
AcceptedInput embed_relationship_input();

// none is absent; an exact name gives its member; else the list with none.
CastResult<std::optional<EmbedRelationship>> cast_embed_relationship_or_none(ScriptValue v);
inline Taken<std::optional<EmbedRelationship>> take_named_embed_relationship_or_none(Arguments& a,
                                                                                     std::string_view n) {
  return take_named<cast_embed_relationship_or_none>(a, n);
}

}  // namespace setmark
