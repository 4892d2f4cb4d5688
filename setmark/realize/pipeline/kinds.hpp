// The element kinds realization tells apart, found once by their records.
#pragma once
#include <cstdint>

#include "library/foundations/capability_show.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/element_table.hpp"

namespace setmark {

enum class RealizeKind : std::uint8_t {
  Other, Sequence, Styled, Tag, Text, Space, Linebreak, Parbreak, Smartquote, Symbol, H, V, Par,
  Inline, Box, ListItem, EnumItem, TermItem, List, Enum, Terms, Cite, CiteGroup, Equation, Context,
  Align, Page, Document, HtmlElem, Count,
};

RealizeKind realize_kind_of_record(const ElementRecord* record);
inline RealizeKind realize_kind(const Content& c) { return realize_kind_of_record(c.ops->element_data()); }
// The capabilities realization asks of every element it meets, looked up once per kind on
// each thread (again after a capability is registered).
struct RealizeCapabilities {
  const SynthesizeCapability* synthesize = nullptr;
  const PrepareCapability* prepare = nullptr;
  const ShowRoutineCapability* show = nullptr;
  const ShowStylesCapability* show_styles = nullptr;
  bool locatable = false;
  bool math = false;
};
RealizeCapabilities realize_capabilities(const Content& c);

// The table kind of one of the realized kinds (not Other, Sequence or Styled).
const TableElementKind& realize_table_kind(RealizeKind kind);

}  // namespace setmark
