/*
 * Provides the `label` constructor: a static record pairs its one-parameter description with a
 * routine that takes the name, refuses extra arguments and returns a label around the interned
 * name.
 */
#include "library/foundations/label.hpp"

#include "library/foundations/arg_instances.hpp"

namespace setmark {

namespace {

ParameterList params_label_construct() {
  ParameterRecord p;
  p.input = AcceptedInput::of_kind(ValueKind::Str);
  p.name = "name";
  p.docs = "The name of the label.";
  p.positional = p.required = true;
  return {p};
}

const NativeFunctionRecord kLabel{.call = &native_label_construct, .name = "label",
                                  .title = "Construct", .docs = "Creates a label from a string.",
                                  .params = &params_label_construct};

}  // namespace

Result<ScriptValue> native_label_construct(EngineContext&, const CallContext&, Arguments& args) {
  auto name = require_positional_str(args, "name");
  if (!name) return std::unexpected(std::move(name.error()));
  // Checked before the label is built, so a call with extra arguments fails without interning the
  // name.
  if (auto left = reject_leftover_arguments(take_remaining_arguments(args)); !left)
    return std::unexpected(std::move(left.error()));
  return ScriptValue(Label{pico_str_intern(name->view())});
}

const NativeFunctionRecord& label_constructor_record() { return kLabel; }

}  // namespace setmark
