// Layout elements built and set in tests through their records' construct and set
// routines; a failure throws with the first message.
#pragma once
#include <stdexcept>
#include <string_view>
#include <vector>

#include "element_args.hpp"
#include "library/foundations/context.hpp"
#include "library/foundations/styles.hpp"
#include "library/layout/element_getters.hpp"
#include "library/layout/length.hpp"

namespace setmark::testing {

inline ScriptValue pt_value(double v) { return ScriptValue(Length{abs_pt(v), Scalar{0.0}}); }
inline ScriptValue percent_value(double v) { return ScriptValue(Ratio{Scalar{v / 100}}); }
// A body that is the string "x".
inline ScriptValue text_body() { return ScriptValue(Str("x")); }

inline Arguments args_from(const std::vector<Argument>& items) {
  Arguments a = args_of({});
  for (const auto& i : items) a.items.push_back(i);
  return a;
}

inline Content construct_global(std::string_view name, const std::vector<Argument>& items) {
  EngineContext engine;
  Arguments args = args_from(items);
  auto c = layout_element_kind("global", name).record->construct(engine, args);
  if (!c) throw std::runtime_error(c.error()[0].message.str());
  return *c;
}

// No arguments: an empty list.
inline Styles set_rule_global(std::string_view name, const std::vector<Argument>& items) {
  if (items.empty()) return Styles{};
  EngineContext engine;
  Arguments args = args_from(items);
  auto s = layout_element_kind("global", name).record->set(engine, args);
  if (!s) throw std::runtime_error(s.error()[0].message.str());
  return *s;
}

}  // namespace setmark::testing
