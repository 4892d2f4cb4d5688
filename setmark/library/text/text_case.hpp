// The natives lower, upper and locate, and the case conversion that inline layout
// shares.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "library/foundations/casts.hpp"
#include "library/foundations/function_record.hpp"

namespace setmark {

// The value of the text element's `case` field.
enum class TextCase : std::uint8_t { Lower = 0, Upper = 1 };

// Full Unicode case mapping (a character may become several; a final capital sigma
// lowers to the final small sigma).
std::string case_convert_str(TextCase c, std::string_view text);

// The text of lower and upper: a string, or content.
using StrOrContent = std::variant<Str, Content>;
// A str or symbol gives text, none or content gives content; else the cast error
// naming string and content.
CastResult<StrOrContent> cast_str_or_content(ScriptValue v);

// A string is converted now; content gets the text element's case property, applied
// by inline layout (through the hook that the text library installs).
Result<ScriptValue> text_case_convert(StrOrContent text, TextCase c, Span span);

// The content form of lower and upper: `content` styled with the case. Installed by
// the text library, which owns the text element and its `case` field.
using ContentCaseStyler = Content (*)(Content content, TextCase c);
void set_content_case_styler(ContentCaseStyler styler);

Result<ScriptValue> lower_native(EngineContext& engine, const CallContext& context, Arguments& args);
Result<ScriptValue> upper_native(EngineContext& engine, const CallContext& context, Arguments& args);
Result<ScriptValue> locate_native(EngineContext& engine, const CallContext& context, Arguments& args);

const NativeFunctionRecord& lower_record();
const NativeFunctionRecord& upper_record();
const NativeFunctionRecord& locate_record();

// How locate resolves its selector: installed by the introspection library. It takes
// the "selector" argument, runs the leftover check and answers a location value.
using LocateRoutine = Result<ScriptValue> (*)(EngineContext& engine, const CallContext& context,
                                               Arguments& args);
void set_locate_routine(LocateRoutine routine);

}  // namespace setmark
