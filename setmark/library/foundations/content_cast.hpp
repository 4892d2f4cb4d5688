// Casts of values into content, and kind tests of content.
#pragma once
#include "library/foundations/casts.hpp"
#include "library/foundations/content.hpp"

namespace setmark {

// none: the shared empty content; str: text; symbol: a symbol element; content as is.
CastResult<Content> value_into_content(ScriptValue value);

// Makers of the text and symbol elements, supplied by the libraries that define them.
struct ContentMakers {
  Content (*text)(Str text) = nullptr;
  Content (*symbol)(char32_t c) = nullptr;
};
ContentMakers& content_makers();

// The angle of an angle value.
CastResult<Angle> value_into_angle(const ScriptValue& value);

}  // namespace setmark
