// The routine capabilities of showing an element: the show routine (the content that
// takes the element's place), the styles applied around it, the counter change it makes
// when counted and what references read of it. Libraries register the tables of their
// elements with `register_capability`.
#pragma once
#include <cstdint>
#include <optional>

#include "library/foundations/capability.hpp"
#include "library/foundations/cascade.hpp"
#include "utils/timing.hpp"

namespace setmark {

inline constexpr u128 kShowRoutineCapability = (u128(0x73686f77726f7574ull) << 64) | 0x0b;
inline constexpr u128 kShowStylesCapability = (u128(0x73686f777374796cull) << 64) | 0x0c;
inline constexpr u128 kPrepareCapability = (u128(0x7072657061726521ull) << 64) | 0x0d;

struct ShowRoutineCapability {
  Result<Content> (*show)(const Content& element, EngineContext& engine, const StyleCascade& styles);
};
struct ShowStylesCapability {
  Styles (*styles)(const Content& element, const StyleCascade& styles);
};
// Stores what the element's other routines read (a heading's level and supplement) on the
// uniquely held, located element before it is shown.
struct PrepareCapability {
  Result<void> (*prepare)(Content& element, EngineContext& engine, const StyleCascade& styles);
};
// The change of a counted element (a `{step: level}` dictionary, an array of numbers or a
// function), or nothing when it leaves the counter alone.
struct CountCapability {
  std::optional<ScriptValue> (*change)(const Content& element);
};
// What a reference to the element reads: supplement, counter (a counter value) and
// numbering (none when unnumbered).
struct ReferenceCapability {
  Content (*supplement)(const Content& element);
  ScriptValue (*counter)(const Content& element);
  ScriptValue (*numbering)(const Content& element);
};
// What an outline reads of a listed element: whether it is listed, its level, the prefix
// made of its displayed numbers, and its body.
struct OutlineCapability {
  bool (*outlined)(const Content& element);
  std::uint64_t (*level)(const Content& element);
  Content (*prefix)(const Content& element, Content numbers);
  Content (*body)(const Content& element);
};

// The name of a timing scope as a template argument.
template <std::size_t N>
struct TimingName {
  char text[N];
  constexpr TimingName(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// A show routine that runs inside the timing scope `Name`, tagged with the element's span.
template <TimingName Name, auto Show>
Result<Content> timed_show(const Content& element, EngineContext& engine, const StyleCascade& styles) {
  TimedScope timing(Name.view(), element.span);
  return Show(element, engine, styles);
}

// The element's show routine, or null.
inline const ShowRoutineCapability* show_routine_of(const Content& c) {
  return content_capability_as<ShowRoutineCapability>(c, kShowRoutineCapability);
}

}  // namespace setmark
