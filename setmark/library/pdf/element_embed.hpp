// The elements `pdf.embed` (a file embedded into the output PDF) and `math.root` (a
// general root), their records and the getters that the PDF writer and math layout use.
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

struct RootElem {
  std::optional<std::optional<Content>> index;
  Content radicand;

  static const ElementRecord& record();
  static std::span<const ElementField<RootElem>> field_table();
  static std::string repr_payload(const RootElem& p);
};

// The own value, else the innermost set value, else none.
std::optional<Str> embed_description(const EmbedElem& e, const StyleCascade& chain);
std::optional<Str> embed_mime_type(const EmbedElem& e, const StyleCascade& chain);
std::optional<EmbedRelationship> embed_relationship(const EmbedElem& e, const StyleCascade& chain);
std::optional<Content> root_index(const RootElem& e, const StyleCascade& chain);

// Sets the index of a root under construction, replacing any index it had.
RootElem record_with_optional_part(RootElem root, std::optional<Content> index);

// Both absent: equal; one absent: unequal; else both components compared as numbers.
bool eq_optional_scalar_pair(const std::optional<std::pair<double, double>>& a,
                             const std::optional<std::pair<double, double>>& b);

// Binds `embed` in the pdf module and `root` in the math module.
void install_element_embed_root();

}  // namespace setmark
