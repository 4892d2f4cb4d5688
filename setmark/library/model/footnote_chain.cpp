/*
 * Follows a footnote's label references, one lookup at a time, until it reaches a footnote whose
 * body is not a label.
 */
#include "library/model/footnote_chain.hpp"

#include <optional>
#include <vector>

#include "library/foundations/element_table.hpp"
#include "library/layout/element_getters.hpp"

namespace setmark {

std::expected<Content, std::string> footnote_declaration(const Content& footnote, const FootnoteLabelLookup& lookup) {
  const TableElementKind& kind = layout_element_kind("global", "footnote");
  std::vector<std::optional<Location>> passed;
  Content current = footnote;
  while (true) {
    const ScriptValue* body = kind.get(current, "body");
    const Label* label = body ? body->get_if<Label>() : nullptr;
    if (!label) return current;
    std::optional<Location> here = content_location(current);
    passed.push_back(here);
    auto found = lookup(*label);
    if (!found) return std::unexpected(std::move(found.error()));
    if (!kind.is(*found)) return std::unexpected(std::string("referenced element should be a footnote"));
    std::optional<Location> there = content_location(*found);
    // This test comes before the search because the current location is already in passed, so a
    // self reference would otherwise be reported as a cycle. With A pointing to B and B back to A,
    // the second lookup finds A in passed and fails.
    if (there == here) return std::unexpected(std::string("footnote cannot reference itself"));
    for (const auto& seen : passed)
      if (seen == there) return std::unexpected(std::string("footnote references form a cycle"));
    current = std::move(*found);
  }
}

}  // namespace setmark
