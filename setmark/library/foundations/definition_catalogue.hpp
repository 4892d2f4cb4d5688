// The catalogue of the library's records: every native function, element and type by
// name, title and the scope that binds it, in binding order. The libraries that define
// the records take their names, titles and scope orders from here, so the published
// signature of the library is one table.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace setmark {

// Owners: "global", "calc", "math", "pdf", "html", "type:NAME" (a type's scope),
// "func:NAME" (a function's scope), "elem:NAME" (an element's scope; "elem:outline.entry"
// for the outline's entry), "ctor" (constructors of types, bound nowhere), "symbol"
// (the functions that symbols hand out, bound nowhere), "none" (elements bound nowhere).
struct CatalogueEntry {
  std::string_view owner;
  std::string_view name;
  std::string_view title;  // empty: the name's words capitalised
};

inline constexpr std::size_t kFunctionCatalogueSize = 306;
inline constexpr std::size_t kElementCatalogueSize = 129;
std::span<const CatalogueEntry> function_catalogue();
std::span<const CatalogueEntry> element_catalogue();

struct TypeCatalogueEntry {
  std::string_view name;
  std::string_view long_name;
  std::string_view title;
  std::string_view bound_in;  // "global" or "" (none, auto, styles)
  bool has_constructor;
};
std::span<const TypeCatalogueEntry> type_catalogue();  // 37 records

// "to-unicode" gives "To Unicode", "is-nan" gives "Is Nan".
std::string derived_title(std::string_view name);
// The title of a catalogued record: its own or the derived one.
std::string catalogue_title(const CatalogueEntry& e);
std::optional<CatalogueEntry> find_function(std::string_view owner, std::string_view name);
std::optional<CatalogueEntry> find_element(std::string_view owner, std::string_view name);

}  // namespace setmark
