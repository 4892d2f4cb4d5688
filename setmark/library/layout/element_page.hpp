// The `pagebreak` element, the two page breaks shared by the process, the page fields
// that layout reads from a style chain, and page ranges.
#pragma once
#include <optional>
#include <span>
#include <string>

#include "library/foundations/element.hpp"
#include "library/layout/em_length.hpp"
#include "library/layout/page_margin.hpp"
#include "library/visualize/paint.hpp"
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

// The `page` element. No content holds a page: a set rule gives the page settings, and a
// call gives its body between two page breaks, styled with them. Fields by id: 0 width,
// 1 height, 2 flipped, 3 margin, 4 binding, 5 columns, 6 fill, 7 numbering,
// 8 supplement, 9 number-align, 10 header, 11 header-ascent, 12 footer,
// 13 footer-descent, 14 background, 15 foreground. Their set values are typed:
// width, height `AutoOrValue<Length>`; flipped bool; margin `Margin`; binding
// `AutoOrValue<PageBinding>`; columns int64; fill `AutoOrValue<std::optional<Paint>>`;
// numbering and number-align the checked value; supplement, header, footer
// `AutoOrValue<std::optional<Content>>`; the ascent and descent `Relative`; background
// and foreground `std::optional<Content>`.
const ElementRecord& page_element_record();
// `paper` (a name, or the first positional paper name) supplies width and height where
// they are not given; the first failing argument ends the rule.
Result<Styles> page_set_rule(EngineContext& engine, Arguments& args);
// The weak page break, a flush, the body and the boundary page break, styled with the
// set rule of the other arguments.
Result<Content> page_construct(EngineContext& engine, Arguments& args);
// The value a page of this chain would use for a field (the margin folded over the
// chain); `InternalFailure` for an id outside 0 to 15.
FieldResult page_field_from_styles(std::uint8_t id, const StyleCascade& chain);
// Auto (none) or the side the pages are bound on.
std::optional<PageBinding> page_binding_in_styles(const StyleCascade& chain);
std::int64_t page_columns_in_styles(const StyleCascade& chain);

// The page settings where a page run starts: the innermost style, else the default.
// Widths, heights, the header ascent and the footer descent come with their em part
// resolved at the chain's text size (em 0 afterwards); auto is nothing.
std::optional<Length> page_width_in_styles(const StyleCascade& chain, TextSizeLookup text_size);
std::optional<Length> page_height_in_styles(const StyleCascade& chain, TextSizeLookup text_size);
bool page_flipped_in_styles(const StyleCascade& chain);
// Every margin setting of the chain folded side by side, innermost winning.
Margin page_margin_in_styles(const StyleCascade& chain);
AutoOrValue<std::optional<Paint>> page_fill_in_styles(const StyleCascade& chain);
// none, a numbering pattern's string or a function.
ScriptValue page_numbering_in_styles(const StyleCascade& chain);
AutoOrValue<std::optional<Content>> page_supplement_in_styles(const StyleCascade& chain);
ScriptValue page_number_align_in_styles(const StyleCascade& chain);
AutoOrValue<std::optional<Content>> page_header_in_styles(const StyleCascade& chain);
AutoOrValue<std::optional<Content>> page_footer_in_styles(const StyleCascade& chain);
std::optional<Content> page_background_in_styles(const StyleCascade& chain);
std::optional<Content> page_foreground_in_styles(const StyleCascade& chain);
Relative page_header_ascent_in_styles(const StyleCascade& chain, TextSizeLookup text_size);
Relative page_footer_descent_in_styles(const StyleCascade& chain, TextSizeLookup text_size);
// The paint behind a laid-out page: nothing for auto and none.
std::optional<Paint> clone_page_fill_paint(const AutoOrValue<std::optional<Paint>>& fill);

enum class PageParity : std::uint8_t { Even = 0, Odd = 1 };
// The element's own value of the field wins over the chain.
bool pagebreak_weak_in_styles(const StyleCascade& chain, std::optional<bool> own);
std::optional<PageParity> pagebreak_to_in_styles(const StyleCascade& chain, const std::optional<std::optional<Str>>& own);
bool pagebreak_boundary_in_styles(const StyleCascade& chain, std::optional<bool> own);

// Both ends included; an absent end is open.
struct PageRange {
  std::optional<std::uint64_t> start;
  std::optional<std::uint64_t> end;
};
bool page_ranges_contain(std::span<const PageRange> ranges, std::uint64_t page);
inline bool page_ranges_contain_index(std::span<const PageRange> ranges, std::uint64_t index) {
  return page_ranges_contain(ranges, index + 1);
}

// Binds `page` and `pagebreak` in the global scope.
void install_element_page();

}  // namespace setmark
