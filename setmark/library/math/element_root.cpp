/*
 * Defines the math root element: its construct and set functions, parameters and field access are
 * gathered in one record, which install_element_root() binds in the math library. Construction and
 * set rules take the index through the same helper. The index is style field 0 in root_set(),
 * field_table() and root_index(); these must agree, or a set index would not be found again.
 */
#include "library/math/element_root.hpp"

#include <mutex>

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/binding_support.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/param_desc.hpp"

namespace setmark {

namespace {

// None counts as a given value here, distinct from a missing argument. Other values must cast to
// content, or the cast's error is passed on.
CastResult<std::optional<Content>> cast_content_or_none(ScriptValue v) {
  if (v.is<NoneValue>()) return std::optional<Content>();
  auto c = cast_content(std::move(v));
  if (!c) return std::unexpected(std::move(c.error()));
  return std::optional<Content>(std::move(*c));
}
bool is_content_or_none(const ScriptValue& v) { return v.is<NoneValue>() || cast_content(v).has_value(); }

Taken<std::optional<Content>> find_root_index(Arguments& args) {
  return find_positional<cast_content_or_none, is_content_or_none>(args);
}

Result<Content> root_construct(EngineContext&, Arguments& args) {
  // The index is taken before the radicand, so the order of these two lines decides which
  // positional argument becomes which.
  SETMARK_TRY(index, find_root_index(args));
  SETMARK_TRY(radicand, require_positional_content(args, "radicand"));
  return content_from_element(RootElem{std::move(index), std::move(radicand)});
}

Result<Styles> root_set(EngineContext&, Arguments& args) {
  SETMARK_TRY(index, find_root_index(args));
  Styles styles;
  // A missing index pushes nothing and leaves outer styles in force; an explicit none is pushed
  // like any other value.
  if (index) styles = styles_push_property(std::move(styles), make_property(RootElem::record(), 0, std::move(*index)));
  return styles;
}

ParameterList root_params() {
  return {param_settable(join_accepted_inputs(AcceptedInput::of_kind(ValueKind::Content),
                                              AcceptedInput::of_kind(ValueKind::None)),
                         "index", "Which root of the radicand to take.", &default_none, true),
          param_positional(AcceptedInput::of_kind(ValueKind::Content), "radicand", "The expression to take the root of.")};
}

}  // namespace

const ElementRecord& RootElem::record() {
  // Built on first use and kept for the rest of the program, so the address stored in the library
  // definition stays valid.
  static const ElementRecord r{.name = "root",
                               .title = "Root",
                               .docs = "A general root.",
                               .keywords = {},
                               .construct = &root_construct,
                               .set = &root_set,
                               .field_id = &element_field_id<RootElem>,
                               .field_name = &element_field_name_of<RootElem>,
                               .params = &root_params,
                               .type_identity = (u128(0x6d617468726f6f74ull) << 64) | 1,
                               .field_from_styles = &element_field_from_styles<RootElem>};
  return r;
}

std::span<const ElementField<RootElem>> RootElem::field_table() {
  using P = RootElem;
  static const ElementField<P> t[] = {
      settable_field<P, std::optional<Content>, &P::index, 0, &no_value<Content>>("index"),
      required_field<P, Content, &P::radicand>("radicand"),
  };
  return t;
}

std::string RootElem::repr_payload(const RootElem& p) {
  return element_repr_from_fields("root", element_detail::fields<RootElem>(&p));
}

std::optional<Content> root_index(const RootElem& e, const StyleCascade& chain) {
  return style_get<std::optional<Content>>(chain, RootElem::record(), 0, e.index, &no_value<Content>);
}

RootElem record_with_optional_part(RootElem root, std::optional<Content> index) {
  // Even an empty `index` fills the outer optional, so the root then has its own index of none,
  // which differs from having no index given.
  root.index = std::move(index);
  return root;
}

void install_element_root() {
  // Makes repeated calls, also from several threads, install the definition once.
  static std::once_flag once;
  std::call_once(once, [] {
    install_library_definition(LibraryTarget::Math, "root", LibraryDefinition{.element = &RootElem::record()});
  });
}

}  // namespace setmark
