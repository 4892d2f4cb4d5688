// The table-described element kinds as library tests use them, with the element table
// bound and text content available.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

#include "content_test_support.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/element_table.hpp"

namespace setmark::testing {

inline const TableElementKind& table_kind(std::string_view owner, std::string_view name) {
  install_element_table();
  install_test_text();
  const TableElementKind* k = table_element_kind(owner, name);
  if (!k) throw std::runtime_error("no element " + std::string(owner) + " " + std::string(name));
  return *k;
}

// Text content of the real text element.
inline Content table_text(std::string_view s) {
  table_kind("global", "text");
  return content_makers().text(Str(s));
}

}  // namespace setmark::testing
