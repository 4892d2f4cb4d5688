// The language type "arguments": its constructor and its methods at, pos and named.
#pragma once
#include "library/foundations/function_record.hpp"

namespace setmark {

// The constructor: the whole call list becomes a value of type arguments.
const NativeFunctionRecord& arguments_construct_record();
const NativeFunctionRecord& arguments_at_record();
const NativeFunctionRecord& arguments_pos_record();
const NativeFunctionRecord& arguments_named_record();

// The call routines.
Result<ScriptValue> arguments_construct(EngineContext& engine, const CallContext& context, Arguments& args);
Result<ScriptValue> arguments_at_native(EngineContext& engine, const CallContext& context, Arguments& args);
Result<ScriptValue> arguments_pos_native(EngineContext& engine, const CallContext& context, Arguments& args);
Result<ScriptValue> arguments_named_native(EngineContext& engine, const CallContext& context, Arguments& args);

// The type's scope (at, pos, named), built once.
const Scope* arguments_type_scope();
const NativeFunctionRecord* arguments_type_constructor();

}  // namespace setmark
