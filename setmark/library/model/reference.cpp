/*
 * Reads the fields a reference is resolved by, builds the citation that can stand in for it, and
 * turns a supplement setting into content. Element kinds are looked up once and then shared by
 * later calls.
 */
#include "library/model/reference.hpp"

#include "library/foundations/cast.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/element_table.hpp"
#include "library/foundations/function.hpp"
#include "library/layout/element_getters.hpp"
#include "library/text/text_style.hpp"

namespace setmark {

namespace {

// Position of the field in the `ref` element's table. The chain lookup goes by this number, so it
// must follow the table's order.
enum RefField : std::uint8_t { kSupplement = 1 };

const TableElementKind& ref_element_kind() {
  static const TableElementKind& k = layout_element_kind("global", "ref");
  return k;
}
const TableElementKind& cite_element_kind() {
  static const TableElementKind& k = layout_element_kind("global", "cite");
  return k;
}

}  // namespace

Result<Content> supplement_resolve_optional(const ScriptValue& setting, EngineContext& engine,
                                            const StyleCascade& chain, const std::optional<Content>& target) {
  if (const Content* c = setting.get_if<Content>()) return *c;
  const Function* f = setting.get_if<Function>();
  // Whatever is neither content nor a function, auto and none included, resolves to empty content,
  // not to an error.
  if (!f) return empty_content();
  // The function gets one positional argument in either case; a missing target is passed as none.
  ScriptValue arg = target ? ScriptValue(*target) : ScriptValue(NoneValue{});
  Arguments args{f->span, {Argument{std::nullopt, std::move(arg), f->span, f->span}}};
  CallContext context{std::nullopt, &chain, nullptr};
  auto result = call_function(*f, engine, context, std::move(args));
  if (!result) return std::unexpected(std::move(result.error()));
  return display_value(std::move(*result));
}

Result<Content> supplement_resolve(const ScriptValue& setting, EngineContext& engine, const StyleCascade& chain,
                                   const Content& target) {
  return supplement_resolve_optional(setting, engine, chain, target);
}

ScriptValue ref_supplement(const Content& ref, const StyleCascade& chain) {
  return element_field_in_chain(ref_element_kind(), ref, kSupplement, chain);
}

std::optional<Label> ref_target(const Content& ref) {
  const ScriptValue* target = ref_element_kind().get(ref, "target");
  if (target && target->is<Label>()) return target->as<Label>();
  return std::nullopt;
}

Content ref_to_cite(const Content& ref, const StyleCascade& chain) {
  TableElementPayload payload;
  payload.kind = cite_element_kind().index;
  // The fields of `cite` are set by position, so 0, 1, 4 and 5 must match the order of its table.
  if (auto target = ref_target(ref)) payload.set(0, ScriptValue(*target));
  ScriptValue supplement = ref_supplement(ref, chain);
  // A supplement function is not called here: like auto, it becomes none in the citation.
  payload.set(1, supplement.is<Content>() ? std::move(supplement) : ScriptValue(NoneValue{}));
  payload.set(4, text_element_kind().in_chain(*text_element_kind().field("lang"), chain));
  payload.set(5, text_element_kind().in_chain(*text_element_kind().field("region"), chain));
  Content cite = cite_element_kind().make(std::move(payload));
  // Span and location are carried over so that the citation is identified with the place of the
  // reference, not with a place of its own.
  cite.span = ref.span;
  if (auto loc = content_location(ref)) content_set_location(cite, *loc);
  return cite;
}

}  // namespace setmark
