/*
 * Builds the default values of model-element fields that are contents or selectors and so cannot
 * be written as constants. Each function fetches its element kind by owner and name, fills in a
 * few fields and wraps the result. The element tables must be in place before a call, because a
 * missing kind ends in an invariant.
 */
#include "library/model/model_defaults.hpp"

#include "library/foundations/content_cast.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/selector.hpp"
#include "library/visualize/stroke.hpp"
#include "library/model/model_show.hpp"
#include "utils/fatal.hpp"

namespace setmark {

namespace {

// The text maker is a function pointer that may still be unset, hence the check before the call.
Content text(std::string_view s) {
  auto f = content_makers().text;
  invariant(f != nullptr, "text content is not available");
  return f(Str(s));
}

}  // namespace

ScriptValue default_list_marker() {
  Array markers;
  for (std::string_view m : {"\u2022", "\u2023", "\u2013"}) markers.push_back(ScriptValue(text(m)));
  return ScriptValue(std::move(markers));
}

ScriptValue default_terms_separator() {
  // The third argument of `relative_value` is the em part; the footnote separator uses the first,
  // the ratio, where 0.3 means 30%.
  return ScriptValue(
      model_element_kind("global", "h").make({{"amount", relative_value(0, 0, 0.6)}, {"weak", ScriptValue(true)}}));
}

ScriptValue default_outline_entry_fill() {
  return ScriptValue(
      model_element_kind("global", "repeat").make({{"body", ScriptValue(text("."))}, {"gap", em_value(0.15)}}));
}

ScriptValue default_footnote_separator() {
  Stroke stroke;
  stroke.thickness = Length{0.5 * kUnitsPerPt, 0.0};
  return ScriptValue(
      model_element_kind("global", "line")
          .make({{"length", relative_value(0.3, 0, 0)}, {"stroke", stroke_to_value(std::move(stroke))}}));
}

ScriptValue default_outline_target() {
  // The element itself, with no field filter (as `selector(heading)`).
  return selector_into_value(Selector::elem(*model_element_kind("global", "heading").record));
}

}  // namespace setmark
