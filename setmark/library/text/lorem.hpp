// `lorem`: blind text of a given number of words, the same text for the same number.
#pragma once
#include <cstdint>
#include <string>

#include "library/foundations/function_record.hpp"
#include "library/foundations/value.hpp"

namespace setmark {

// The generator's text of `words` words (empty for 0).
std::string lorem_words(std::uint64_t words);
// The blind text with every "--" turned into an en dash.
Str lorem_text(std::uint64_t words);
Result<ScriptValue> native_lorem(EngineContext& engine, const CallContext& context, Arguments& args);
const NativeFunctionRecord& lorem_record();

}  // namespace setmark
