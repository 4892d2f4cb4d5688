/*
 * Supplies the element record, field table and repr of an element that holds one value and shows
 * as empty content. The record is built on first use, gets its style and capability hooks before
 * any caller sees it, and is then handed by address to the global scope. Construction takes the
 * value from the positional arguments.
 */
#include "library/introspection/element_metadata.hpp"

#include <mutex>

#include "library/foundations/capability_show.hpp"
#include "library/foundations/arg_instances.hpp"
#include "library/foundations/capability.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/binding_support.hpp"
#include "library/foundations/repr_value.hpp"

namespace setmark {

namespace {

Result<Content> metadata_construct(EngineContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional_value(args, "value"));
  return content_from_element(MetadataElem{std::move(value)});
}

// No settable fields.
Result<Styles> metadata_set(EngineContext&, Arguments&) { return Styles{}; }

// The value never comes from styles.
std::expected<ScriptValue, FieldLookupFailure> metadata_field_from_styles(std::uint8_t id, const StyleCascade&) {
  // Id 0 is the value field, so asking the styles for it is an ordinary miss. Any other id matches
  // no field of this element and is reported as an internal failure.
  return std::unexpected(id == 0 ? FieldLookupFailure::NoSuchField : FieldLookupFailure::InternalFailure);
}

// Has a location and shows nothing, whatever it holds.
const void* metadata_capability(u128 id) {
  // Static objects, because callers receive bare pointers that must outlive this call.
  static const LocatableCapability locatable;
  static const ShowRoutineCapability show{
      [](const Content&, EngineContext&, const StyleCascade&) -> Result<Content> { return empty_content(); }};
  if (id == kLocatableCapability) return &locatable;
  if (id == kShowRoutineCapability) return &show;
  return nullptr;
}

ParameterList metadata_params() {
  return {param_positional(AcceptedInput::any(), "value", "The value to embed into the document.")};
}

}  // namespace

const ElementRecord& MetadataElem::record() {
  static ElementRecord r = element_record_of<MetadataElem>(
      "metadata", "Metadata", "Exposes a value to the query system without producing visible content.",
      &metadata_construct, &metadata_set, (u128(0x6d65746164617461ull) << 64) | 1, &metadata_params);
  // The initializer of a static runs once, even under concurrent first calls, so both hooks are
  // set exactly once and before the reference is returned.
  static const bool completed = [] {
    r.field_from_styles = &metadata_field_from_styles;
    r.capability = &metadata_capability;
    return true;
  }();
  (void)completed;
  return r;
}

std::span<const ElementField<MetadataElem>> MetadataElem::field_table() {
  static const ElementField<MetadataElem> t[] = {
      required_field<MetadataElem, ScriptValue, &MetadataElem::value>("value")};
  return t;
}

std::string MetadataElem::repr_payload(const MetadataElem& p) {
  return repr_named_fields("metadata", element_detail::fields<MetadataElem>(&p));
}

void install_element_metadata() {
  // A repeated call binds nothing a second time.
  static std::once_flag once;
  std::call_once(once, [] {
    install_library_definition(LibraryTarget::Global, "metadata",
                               LibraryDefinition{.element = &MetadataElem::record()});
  });
}

}  // namespace setmark
