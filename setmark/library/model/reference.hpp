// The reference element's operations beside its show routine (reference_show.hpp): the
// resolution of a supplement setting (shared with headings and figures), the fields a
// reference is read by, and the citation a reference stands for.
#pragma once
#include <optional>

#include "library/foundations/cascade.hpp"
#include "library/foundations/content.hpp"
#include "library/foundations/context.hpp"

namespace setmark {

// Content as is; a function is called with the target and its result displayed.
Result<Content> supplement_resolve(const ScriptValue& setting, EngineContext& engine, const StyleCascade& chain,
                                   const Content& target);
// The same with an optional target; without one the function receives none.
Result<Content> supplement_resolve_optional(const ScriptValue& setting, EngineContext& engine,
                                            const StyleCascade& chain, const std::optional<Content>& target);

// The reference's `supplement` (own, else the chain's, else auto).
ScriptValue ref_supplement(const Content& ref, const StyleCascade& chain);
// The referenced label.
std::optional<Label> ref_target(const Content& ref);

// A `cite` of the reference's target: its supplement when that is content, the text
// language and region of the chain, and the reference's location.
Content ref_to_cite(const Content& ref, const StyleCascade& chain);

}  // namespace setmark
