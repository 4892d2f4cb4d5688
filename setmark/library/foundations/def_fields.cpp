/*
 * Maps element field names to one-byte ids and back by position in a name list. element_fields
 * picks the list for an owner and a name, and the two table functions search or index it, so both
 * directions agree as long as they are given the same list.
 */
#include "library/foundations/def_fields.hpp"

namespace setmark {

std::optional<std::uint8_t> field_table_id(std::span<const std::string_view> names, std::string_view name) {
  // Stops after index 254, so 255 is never returned as a field's id and a longer list cannot wrap
  // when the index is narrowed to a byte.
  for (std::size_t i = 0; i < names.size() && i < 255; ++i)
    if (names[i].size() == name.size() && names[i] == name) return std::uint8_t(i);
  return std::nullopt;
}

std::optional<std::string_view> field_table_name(std::span<const std::string_view> names, std::uint8_t id) {
  if (id >= names.size()) return std::nullopt;
  return names[id];
}

std::span<const std::string_view> element_fields(std::string_view owner, std::string_view name) {
  struct Row {
    std::string_view owner, name;
    std::span<const std::string_view> fields;
  };
  static const Row kRows[] = {
      {"global", "heading", kHeadingFields},       {"global", "outline", kOutlineFields},
      {"elem:outline", "entry", kOutlineEntryFields}, {"none", "prefix-info", kPrefixInfoFields},
      {"global", "ref", kRefFields},               {"global", "cite", kCiteFields},
      {"global", "bibliography", kBibliographyFields}, {"global", "list", kListFields},
      {"global", "terms", kTermsFields},           {"elem:terms", "item", kTermItemFields},
      {"none", "cite-group", kCiteGroupFields},    {"none", "counter-display", kCounterDisplayFields},
      {"none", "state-update", kUpdateFields},     {"none", "counter-update", kUpdateFields},
      {"math", "class", kMathClassFields},         {"math", "lr", kLrFields},
      {"math", "mid", kBodyFields},                {"elem:list", "item", kBodyFields},
      {"global", "sub", kSubSuperFields},          {"global", "super", kSubSuperFields},
      {"global", "scale", kScaleFields},           {"global", "skew", kSkewFields},
      {"global", "rotate", kRotateFields},
  };
  for (const auto& r : kRows)
    if (r.owner == owner && r.name == name) return r.fields;
  // An unknown pair gives an empty list, with which both lookups find nothing rather than fail.
  return {};
}

}  // namespace setmark
