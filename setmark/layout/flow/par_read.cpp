// The paragraph settings as flow collection reads them.
#include "layout/flow/flow_internal.hpp"
#include "library/layout/element_getters.hpp"
#include "library/model/par_settings.hpp"
#include "library/text/text_style.hpp"

namespace setmark::flow {

const TableElementKind& par_kind() {
  // The lookup runs on the first call only; later calls, from any thread, get the same reference.
  static const TableElementKind& k = layout_element_kind("global", "par");
  return k;
}

// Handed as a callback to the spacing, leading and hanging indent getters below, with the size as
// the first part of the length and zero as the second.
Length text_size_lookup(const StyleCascade& chain) { return Length{text_size(chain), Scalar(0.0)}; }

AbsLength resolve_length_in(const Length& l, const StyleCascade& chain) { return resolve_length(l, chain); }

// A null `par` is allowed and reads the settings from the styles alone. Both branches fill the
// same seven fields, so a setting added to one belongs in the other too.
ParSettings read_par_settings(const Content* par, const StyleCascade& chain) {
  ParSettings s;
  if (par) {
    s.spacing = par_spacing_length(*par, chain, text_size_lookup);
    s.leading = par_leading_length(*par, chain, text_size_lookup);
    s.hanging_indent = par_hanging_indent_length(*par, chain, text_size_lookup);
    s.justify = par_justify_copy(*par, chain);
    auto lb = par_linebreaks_copy(*par, chain);
    // An unset choice is stored as 2, so a set value converting to 2 would read the same as unset.
    s.linebreaks = lb ? std::uint8_t(*lb) : 2;
    auto fli = par_first_line_indent_copy(*par, chain);
    s.first_line_indent = fli.amount;
    s.first_line_indent_all = fli.all;
  } else {
    s.spacing = par_spacing(chain, text_size_lookup);
    s.leading = par_leading(chain, text_size_lookup);
    s.hanging_indent = par_hanging_indent(chain, text_size_lookup);
    s.justify = par_justify(chain);
    auto lb = par_linebreaks(chain);
    // Uses the same 2 for unset as the branch above, so readers need not know which branch ran.
    s.linebreaks = lb ? std::uint8_t(*lb) : 2;
    auto fli = par_first_line_indent(chain);
    s.first_line_indent = fli.amount;
    s.first_line_indent_all = fli.all;
  }
  return s;
}

}  // namespace setmark::flow
