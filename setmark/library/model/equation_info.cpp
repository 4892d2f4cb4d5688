/*
 * Resolves an equation's supplement once and answers, from the equation's own fields, what
 * counters, references and outlines ask of it. The preparation step writes a content supplement
 * into the equation, and the readers return empty content for any other value. The install
 * function registers these callbacks for the equation kind.
 */
#include "library/model/equation_info.hpp"

#include <mutex>

#include "library/foundations/content_build.hpp"
#include "library/foundations/function.hpp"
#include "library/introspection/counter_state.hpp"
#include "library/model/model_show.hpp"
#include "library/model/reference.hpp"
#include "library/model/show_defaults.hpp"

namespace setmark {

namespace {

const TableElementKind& equation_kind() { return model_element_kind("math", "equation"); }

Content equation_supplement(const Content& equation) {
  ScriptValue s = own_field(equation, "supplement");
  return s.is<Content>() ? s.as<Content>() : empty_content();
}
// The argument is ignored: the counter is keyed by the equation element itself, so all equations
// share one.
ScriptValue equation_counter(const Content&) {
  return counter_into_value(Counter{ScriptValue(element_function(*equation_kind().record))});
}
ScriptValue equation_numbering(const Content& equation) { return own_field(equation, "numbering"); }

// Block must be the boolean true and numbering must not be none. The same test decides both
// stepping and outlining, so an outlined equation is also one that moved the counter.
bool numbered_block(const Content& equation) {
  ScriptValue block = own_field(equation, "block");
  return block.is<bool>() && block.as<bool>() && !own_field(equation, "numbering").is<NoneValue>();
}
std::uint64_t equation_level(const Content&) { return 1; }
Content equation_outline_prefix(const Content& equation, Content numbers) {
  return show_supplemented(equation_supplement(equation), std::move(numbers), equation.span);
}
Content equation_outline_body(const Content&) { return empty_content(); }

std::optional<ScriptValue> equation_counter_step(const Content& equation) {
  if (!numbered_block(equation)) return std::nullopt;
  return show_step_one();
}

// After success the supplement field holds content whatever it held before; none becomes empty
// content. On an error the function returns before the write and leaves the equation as it was.
Result<void> equation_prepare(Content& equation, EngineContext& engine, const StyleCascade& styles) {
  ScriptValue supplement = show_field(equation, "supplement", styles);
  Content resolved = empty_content();
  if (supplement.is<AutoValue>()) {
    resolved = show_text(localized_term_of_chain("equation", styles).view(), equation.span);
  } else if (!supplement.is<NoneValue>()) {
    auto out = supplement_resolve(supplement, engine, styles, equation);
    if (!out) return std::unexpected(std::move(out.error()));
    resolved = std::move(*out);
  }
  content_payload_mut_as<TableElementPayload>(equation).set(*equation_kind().field("supplement"), ScriptValue(std::move(resolved)));
  return {};
}

const PrepareCapability kEquationPrepare{&equation_prepare};
const CountCapability kEquationCount{&equation_counter_step};
const ReferenceCapability kEquationReference{&equation_supplement, &equation_counter, &equation_numbering};
const OutlineCapability kEquationOutline{&numbered_block, &equation_level, &equation_outline_prefix, &equation_outline_body};

}  // namespace

void install_equation_info() {
  static std::once_flag once;
  // Repeated or concurrent calls register once. The registered pointers refer to namespace-scope
  // constants, not to locals.
  std::call_once(once, [] {
    register_capability("math", "equation", kPrepareCapability, &kEquationPrepare);
    register_capability("math", "equation", kCountCapability, &kEquationCount);
    register_capability("math", "equation", kReferenceCapability, &kEquationReference);
    register_capability("math", "equation", kOutlineCapability, &kEquationOutline);
  });
}

}  // namespace setmark
