// The element `pdf.embed` (a file embedded into the output PDF), its record and the
// getters that the PDF writer uses.
#pragma once
#include <optional>
#include <span>
#include <string>

#include "library/foundations/element.hpp"
#include "library/pdf/embed_relationship.hpp"
#include "library/foundations/styles.hpp"

namespace setmark {

// The path as written (`source`) and as resolved within the project (`derived`).
struct DerivedPath {
  Str source;
  Str derived;
  friend bool operator==(const DerivedPath&, const DerivedPath&) = default;
};

// "source", "data", "alternative" or "supplement".
std::string_view embed_relationship_name(EmbedRelationship r);
inline ScriptValue field_value(EmbedRelationship r) { return ScriptValue(Str(embed_relationship_name(r))); }

template <>
struct PropertyValueTraits<EmbedRelationship> {
  static void debug(EmbedRelationship v, std::string& out);
  static void hash(EmbedRelationship v, Hasher128& h) { h.write_u64(std::uint64_t(v)); }
};

// Settable fields: unset (outer empty), none (inner empty) or a value.
struct EmbedElem {
  DerivedPath path;
  Bytes data;
  std::optional<std::optional<EmbedRelationship>> relationship;
  std::optional<std::optional<Str>> mime_type;
  std::optional<std::optional<Str>> description;

  static const ElementRecord& record();
  static std::span<const ElementField<EmbedElem>> field_table();
  static std::string repr_payload(const EmbedElem& p);
  static bool equal_payload(const EmbedElem& a, const EmbedElem& b);
};

// The own value, else the innermost set value, else none.
std::optional<Str> embed_description(const EmbedElem& e, const StyleCascade& chain);
std::optional<Str> embed_mime_type(const EmbedElem& e, const StyleCascade& chain);
std::optional<EmbedRelationship> embed_relationship(const EmbedElem& e, const StyleCascade& chain);

// Both absent: equal; one absent: unequal; else both components compared as numbers.
bool eq_optional_scalar_pair(const std::optional<std::pair<double, double>>& a,
                             const std::optional<std::pair<double, double>>& b);

// Binds `embed` in the pdf module.
void install_element_embed();

}  // namespace setmark
