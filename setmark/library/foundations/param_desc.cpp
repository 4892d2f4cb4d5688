/*
 * Supplies common default values through functions without arguments, so that a parameter record
 * can hold a plain function pointer, and widens accepted inputs with auto or none.
 */
#include "library/foundations/param_desc.hpp"

namespace setmark {

ScriptValue default_auto() { return ScriptValue::auto_(); }
ScriptValue default_none() { return ScriptValue::none(); }
ScriptValue default_true() { return ScriptValue(true); }
ScriptValue default_false() { return ScriptValue(false); }
ScriptValue default_int_0() { return ScriptValue(std::int64_t(0)); }
ScriptValue default_int_1() { return ScriptValue(std::int64_t(1)); }
ScriptValue default_pt_0() { return pt_value(0); }
ScriptValue default_ratio_100() { return ratio_value(1.0); }
ScriptValue default_deg_0() { return angle_value(0.0); }
ScriptValue default_relative_0() { return relative_value(0.0, 0.0, 0.0); }
ScriptValue default_em_half() { return em_value(0.5); }

// The inner input goes first in the join, so auto becomes the last alternative; swapping the
// arguments would change the order of the described kinds.
AcceptedInput or_auto(AcceptedInput inner) {
  return join_accepted_inputs(std::move(inner), AcceptedInput::of_kind(ValueKind::Auto));
}
AcceptedInput or_none(AcceptedInput inner) {
  return join_accepted_inputs(std::move(inner), AcceptedInput::of_kind(ValueKind::None));
}

}  // namespace setmark
