// The language type `label` and its constructor.
#pragma once
#include "library/foundations/function_record.hpp"

namespace setmark {

const NativeFunctionRecord& label_constructor_record();
Result<ScriptValue> native_label_construct(EngineContext& engine, const CallContext& context,
                                           Arguments& args);

}  // namespace setmark
