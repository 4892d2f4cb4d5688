// The element `math.root` (a general root), its record and the getter that math layout
// uses.
#pragma once
#include <optional>
#include <span>
#include <string>

#include "library/foundations/element.hpp"
#include "library/foundations/styles.hpp"

namespace setmark {

struct RootElem {
  std::optional<std::optional<Content>> index;
  Content radicand;

  static const ElementRecord& record();
  static std::span<const ElementField<RootElem>> field_table();
  static std::string repr_payload(const RootElem& p);
};

// The own index, else the innermost set one, else none.
std::optional<Content> root_index(const RootElem& e, const StyleCascade& chain);

// Sets the index of a root under construction, replacing any index it had.
RootElem record_with_optional_part(RootElem root, std::optional<Content> index);

// Binds `root` in the math module.
void install_element_root();

}  // namespace setmark
