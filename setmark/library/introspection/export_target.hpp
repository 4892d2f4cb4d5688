// The export target (paged or html) as the target element's style field, and the
// contextual function `target` that reads it.
#pragma once
#include "library/foundations/cascade.hpp"
#include "library/foundations/function_record.hpp"

namespace setmark {

enum class ExportTarget : std::uint8_t { Paged = 0, Html = 1 };

// The target a style chain sets; paged when nothing sets it.
ExportTarget export_target_in(const StyleCascade& chain);

Result<ScriptValue> native_target(EngineContext& engine, const CallContext& context, Arguments& args);

// Binds `target`. Called once at start.
void install_export_target();

}  // namespace setmark
