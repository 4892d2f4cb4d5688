/*
 * Builds an element from two required positional arguments, a text and a body, and binds it as
 * `actual-text` in the pdf module. The element's record ties the parts together: it holds the
 * construct and set functions, the field lookups and the capability lookup that leads to the show
 * routine. Showing returns the body alone, so the replacement text has to be read from the element
 * itself.
 */
#include "library/pdf/element_actual_text.hpp"

#include <mutex>

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/binding_support.hpp"
#include "library/foundations/capability_show.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/repr_value.hpp"

namespace setmark {

namespace {

Result<Content> actual_text_construct(EngineContext&, Arguments& args) {
  // The order of these two takes is the argument order: the first positional becomes the text, the
  // second the body.
  SETMARK_TRY(text, require_positional_str(args, "text"));
  SETMARK_TRY(body, require_positional_content(args, "body"));
  return content_from_element(ActualTextElem{std::move(text), std::move(body)});
}

// No settable fields.
Result<Styles> actual_text_set(EngineContext&, Arguments&) { return Styles{}; }

// Located, so that its tags mark where the body starts and ends; shows its body.
Result<Content> show_actual_text(const Content& element, EngineContext&, const StyleCascade&) {
  // Content that holds another element type gives a null pointer here and shows as empty content.
  const auto* e = content_try_as<ActualTextElem>(element);
  return e ? e->body : empty_content();
}

const void* actual_text_capability(u128 id) {
  // Function-local statics keep the returned pointers valid after the call. The `void` pointer
  // loses the type, so the caller must read it as the type that its id stands for; an unknown id
  // gives null.
  static const LocatableCapability locatable;
  static const ShowRoutineCapability show{&show_actual_text};
  if (id == kLocatableCapability) return &locatable;
  if (id == kShowRoutineCapability) return &show;
  return nullptr;
}

}  // namespace

const ElementRecord& ActualTextElem::record() {
  // Built on the first call and shared from then on. The installer passes on its address, so it
  // has to stay a static.
  static const ElementRecord r{.name = "actual-text",
                               .title = "Actual Text",
                               .docs = "Text that extraction, copy and search read in place of the text that the "
                                       "body draws.",
                               .keywords = {},
                               .construct = &actual_text_construct,
                               .set = &actual_text_set,
                               .field_id = &element_field_id<ActualTextElem>,
                               .field_name = &element_field_name_of<ActualTextElem>,
                               .type_identity = (u128(0x7064666163747478ull) << 64) | 1,
                               .capability = &actual_text_capability};
  return r;
}

std::span<const ElementField<ActualTextElem>> ActualTextElem::field_table() {
  using P = ActualTextElem;
  static const ElementField<P> t[] = {
      required_field<P, Str, &P::text>("text"),
      required_field<P, Content, &P::body>("body"),
  };
  return t;
}

std::string ActualTextElem::repr_payload(const ActualTextElem& p) {
  return element_repr_from_fields("actual-text", element_detail::fields<ActualTextElem>(&p));
}

void install_element_actual_text() {
  static std::once_flag once;
  std::call_once(once, [] {
    install_library_definition(LibraryTarget::Pdf, "actual-text",
                               LibraryDefinition{.element = &ActualTextElem::record()});
  });
}

}  // namespace setmark
