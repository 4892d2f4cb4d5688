// The `pagebreak` element, the two page breaks shared by the process, the page fields
// that layout reads from a style chain, and page ranges.
#pragma once
#include <optional>
#include <span>
#include <string>

#include "library/foundations/element.hpp"
#include "library/foundations/styles.hpp"

namespace setmark {

// `to` holds "even", "odd" or none (the inner optional) once set.
struct PagebreakElem {
  std::optional<bool> weak;
  std::optional<std::optional<Str>> to;
  std::optional<bool> boundary;  // internal: only the shared boundary break sets it

  static const ElementRecord& record();
  static std::span<const ElementField<PagebreakElem>> field_table();
  static std::string repr_payload(const PagebreakElem& p);
};

// Weak; and weak with the boundary mark. Built once, handed out as new references.
Content shared_weak_pagebreak();
Content shared_boundary_pagebreak();

// The record that page set rules key their properties by. Fields by id: 0 width,
// 1 height, 2 flipped, 3 margin, 4 binding, 5 columns, 6 fill, 7 numbering,
// 8 supplement, 9 number-align, 10 header, 11 header-ascent, 12 footer,
// 13 footer-descent, 14 background, 15 foreground.
const ElementRecord& page_element_record();
// The innermost set value of a page field, else its default (a page is 210 mm × 297 mm);
// `InternalFailure` for an id outside 0 to 15 and for the fields whose value types
// belong to libraries not built yet (margin, binding, fill, numbering, supplement,
// number-align, header, footer).
FieldResult page_field_from_styles(std::uint8_t id, const StyleCascade& chain);
std::int64_t page_columns_in_styles(const StyleCascade& chain);

// Both ends included; an absent end is open.
struct PageRange {
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> end;
};
bool page_ranges_contain(std::span<const PageRange> ranges, std::uint64_t page);
inline bool page_ranges_contain_index(std::span<const PageRange> ranges, std::uint64_t index) {
  return page_ranges_contain(ranges, index + 1);
}

// Binds `pagebreak` in the global scope.
void install_element_page();

}  // namespace setmark
