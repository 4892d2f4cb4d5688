// The methods of the types length (pt, mm, cm, inches, to-absolute) and angle (rad, deg).
#pragma once
#include "library/foundations/casts.hpp"
#include "library/foundations/function_record.hpp"

namespace setmark {

// The absolute part of a length, or, when its em part is not zero, "cannot convert a
// length with non-zero em units (`REPR`) to UNIT" with the hint to use to-absolute.
CastResult<double> length_require_absolute(const Length& length, std::string_view unit);

Result<ScriptValue> length_pt_native(EngineContext& engine, const CallContext& context, Arguments& args);
Result<ScriptValue> length_mm_native(EngineContext& engine, const CallContext& context, Arguments& args);
Result<ScriptValue> length_cm_native(EngineContext& engine, const CallContext& context, Arguments& args);
Result<ScriptValue> length_inches_native(EngineContext& engine, const CallContext& context, Arguments& args);
Result<ScriptValue> length_to_absolute_native(EngineContext& engine, const CallContext& context,
                                              Arguments& args);

// The font size of a style chain as an absolute length (1/127 pt units); installed by
// the text library, which resolves the text element's size.
using TextSizeResolver = double (*)(const StyleCascade* styles);
void set_text_size_resolver(TextSizeResolver resolver);
// The installed resolver, or null before the text library installs it.
TextSizeResolver text_size_resolver();

// The type's scope: pt, mm, cm, inches, to-absolute.
const Scope* length_type_scope();
// Binds the angle type's scope: rad, then deg.
void install_angle_bindings();

}  // namespace setmark
