// Field-name maps of elements: a field's index is its place in the element's field
// order (0 to N-1; 255 is the label, which these maps never answer). Matching is
// exact: same length, same bytes.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace setmark {

std::optional<std::uint8_t> field_table_id(std::span<const std::string_view> names, std::string_view name);
std::optional<std::string_view> field_table_name(std::span<const std::string_view> names, std::uint8_t id);

// The two routines of an ElementRecord over one static table of names.
template <const auto& Names>
std::optional<std::uint8_t> field_id_of(std::string_view name) {
  return field_table_id(Names, name);
}
template <const auto& Names>
std::optional<std::string_view> field_name_of(std::uint8_t id) {
  return field_table_name(Names, id);
}

// The field orders of the elements whose maps are fixed here (internal fields included).
inline constexpr std::string_view kHeadingFields[] = {"level",    "depth",      "offset",     "numbering",
                                                      "supplement", "outlined", "bookmarked", "hanging-indent",
                                                      "body"};
inline constexpr std::string_view kOutlineFields[] = {"title", "target", "depth", "indent"};
inline constexpr std::string_view kOutlineEntryFields[] = {"level", "element", "fill", "parent"};
inline constexpr std::string_view kPrefixInfoFields[] = {"key", "level", "inset"};
inline constexpr std::string_view kRefFields[] = {"target", "supplement", "form", "citation", "element"};
inline constexpr std::string_view kCiteFields[] = {"key", "supplement", "form", "style", "lang", "region"};
inline constexpr std::string_view kBibliographyFields[] = {"sources", "title", "full", "style", "lang", "region"};
inline constexpr std::string_view kListFields[] = {"tight",   "marker",   "indent", "body-indent",
                                                   "spacing", "children", "depth"};
inline constexpr std::string_view kTermsFields[] = {"tight",   "separator", "indent", "hanging-indent",
                                                    "spacing", "children",  "within"};
inline constexpr std::string_view kTermItemFields[] = {"term", "description"};
inline constexpr std::string_view kCiteGroupFields[] = {"children"};
inline constexpr std::string_view kCounterDisplayFields[] = {"counter", "numbering", "both"};
inline constexpr std::string_view kUpdateFields[] = {"key", "update"};  // state-update, counter-update
inline constexpr std::string_view kMathClassFields[] = {"class", "body"};
inline constexpr std::string_view kLrFields[] = {"size", "body"};
inline constexpr std::string_view kBodyFields[] = {"body"};  // mid, item of list
inline constexpr std::string_view kSubSuperFields[] = {"typographic", "baseline", "size", "body"};
inline constexpr std::string_view kScaleFields[] = {"x", "y", "origin", "reflow", "body"};
inline constexpr std::string_view kSkewFields[] = {"ax", "ay", "origin", "reflow", "body"};
inline constexpr std::string_view kRotateFields[] = {"angle", "origin", "reflow", "body"};

// The field order of a catalogued element (owner and name as in the catalogue), or an
// empty list when it is not fixed here.
std::span<const std::string_view> element_fields(std::string_view owner, std::string_view name);

}  // namespace setmark
