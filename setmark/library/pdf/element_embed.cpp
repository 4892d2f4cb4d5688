/*
 * Builds the element that carries a file's bytes and its path for the PDF. Construction resolves
 * the path, takes the bytes from an argument or else from the world, and stores both with three
 * optional settings. A set rule can supply the same three settings, and the getters join the
 * element's own value with the style chain. The field ids 2, 3 and 4 hold this together: the set
 * function, the field table and the getters must use the same id for the same setting.
 */
#include "library/pdf/element_embed.hpp"

#include <mutex>

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/capability_show.hpp"
#include "library/foundations/content_build.hpp"
#include "library/foundations/content_cast.hpp"
#include "library/foundations/diag_hints.hpp"
#include "library/foundations/diagnostic.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/binding_support.hpp"
#include "library/foundations/number_text.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/world_access.hpp"
#include "library/introspection/export_target.hpp"
#include "library/visualize/shape_forms.hpp"
#include "syntax/file.hpp"

namespace setmark {

// The return after the switch serves a value outside the four members, which then reads as
// "source".
std::string_view embed_relationship_name(EmbedRelationship r) {
  switch (r) {
    case EmbedRelationship::Source: return "source";
    case EmbedRelationship::Data: return "data";
    case EmbedRelationship::Alternative: return "alternative";
    case EmbedRelationship::Supplement: return "supplement";
  }
  return "source";
}

void PropertyValueTraits<EmbedRelationship>::debug(EmbedRelationship v, std::string& out) {
  static constexpr std::string_view kNames[] = {"Source", "Data", "Alternative", "Supplement"};
  // The mask keeps the index inside the array: a stray value of 5 becomes 1 and prints `Data`.
  // This works because there are exactly four names, listed in the order of the enum's values.
  out += kNames[std::size_t(v) & 3];
}

namespace {



// ---------------------------------------------------------------- embed

Result<Content> embed_construct(EngineContext& engine, Arguments& args) {
  // The path is taken first and is required even when data is given, because it is resolved,
  // checked and stored in both cases. The span taken with it places the errors of all these steps
  // at the path argument.
  SETMARK_TRY(path, require_positional_spanned<cast_str>(args, "path"));
  auto id = span_resolve_path(path.span, path.value.view());
  if (!id) return std::unexpected(attach_root_hints(path.span, id.error()));
  // A path above the project's root fails here, whether or not its file is read.
  const auto components = file_id_rooted_path(*id).components();
  // A leading `..` is what remains when the path climbs out of the root. The denial is built by
  // hand and gets the same hints as a failed resolve.
  if (!components.empty() && components.front() == "..") {
    FileError denied;
    denied.kind = FileError::Kind::AccessDenied;
    return std::unexpected(attach_root_hints(path.span, load_error_message(denied)));
  }
  // The derived form has no leading slash and uses forward slashes, so `/data\a.csv` is stored as
  // `data/a.csv`. The path as written is kept beside it, unchanged.
  std::string derived = file_id_rooted_path(*id).as_str();
  if (!derived.empty() && derived.front() == '/') derived.erase(0, 1);
  for (char& c : derived)
    if (c == '\\') c = '/';
  SETMARK_TRY(given, find_positional_bytes(args));
  Bytes data;
  // This tests whether the argument is present, not whether it has content, so empty bytes also
  // count as given. The file is read just in the other branch, so a read error cannot occur when
  // data is passed.
  if (given) {
    data = std::move(*given);
  } else {
    SETMARK_TRY(bytes, world_read_file(engine, *id, path.span));
    data = std::move(bytes);
  }
  // An omitted argument leaves the outer optional empty, so a set rule can still supply the value.
  // A written `none` fills the outer optional with an empty inner one, which hides the set value.
  SETMARK_TRY(relationship, take_named_embed_relationship_or_none(args, "relationship"));
  SETMARK_TRY(mime_type, take_named_str_or_none(args, "mime-type"));
  SETMARK_TRY(description, take_named_str_or_none(args, "description"));
  return content_from_element(EmbedElem{DerivedPath{std::move(path.value), Str(derived)}, std::move(data),
                                        std::move(relationship), std::move(mime_type), std::move(description)});
}

// The relationship: none, else its ordinal (source, data, alternative, supplement).
void hash_relationship_or_none(const std::optional<EmbedRelationship>& v, Hasher128& h) {
  // The leading 1 or 0 keeps none apart from Source, whose ordinal is 0: none writes 0, Source
  // writes 1 then 0, Data writes 1 then 1.
  h.write_kind(v ? 1 : 0);
  if (v) h.write_kind(std::int64_t(*v));
}

Result<Styles> embed_set(EngineContext&, Arguments& args) {
  SETMARK_TRY(relationship, take_named_embed_relationship_or_none(args, "relationship"));
  SETMARK_TRY(mime_type, take_named_str_or_none(args, "mime-type"));
  SETMARK_TRY(description, take_named_str_or_none(args, "description"));
  Styles styles;
  const ElementRecord& r = EmbedElem::record();
  // The outer optional is tested, so `relationship: none` still pushes a property, which overrides
  // a value set further out. An omitted argument pushes nothing.
  if (relationship)
    styles = styles_push_property(
        std::move(styles), make_hashed_property<std::optional<EmbedRelationship>, 0x536d4f7074526c29,
                                                &hash_relationship_or_none>(r, 2, std::move(*relationship)));
  // The pairs hold pointers to the two locals. Thus `*text` tells whether the argument was
  // written, and `**text` is the string or none that moves into the property. The ids 3 and 4 must
  // match those in the field table.
  for (auto& [id, text] : {std::pair{std::uint8_t(3), &mime_type}, std::pair{std::uint8_t(4), &description}})
    if (*text)
      styles = styles_push_property(
          std::move(styles),
          make_hashed_property<std::optional<Str>, kNoneOrStrWord, &hash_typed_none_or_str>(r, id, std::move(**text)));
  return styles;
}

ParameterList embed_params() {
  return {param_positional(accepted_kind(ValueKind::Str), "path",
                           "The [path]($syntax/#paths) of the file to be embedded.\n\nMust always be specified, but "
                           "is only read from if no data is provided\nin the following argument."),
          param_positional(accepted_kind(ValueKind::Bytes), "data",
                           "Raw file data, optionally.\n\nIf omitted, the data is read from the specified path."),
          param_settable(or_none(embed_relationship_input()), "relationship",
                         "The relationship of the embedded file to the document.\n\nIgnored if export doesn't "
                         "target PDF/A-3.",
                         &default_none),
          param_settable(or_none(accepted_kind(ValueKind::Str)), "mime-type", "The MIME type of the embedded file.",
                         &default_none),
          param_settable(or_none(accepted_kind(ValueKind::Str)), "description", "A description for the embedded file.",
                         &default_none)};
}

}  // namespace

// An embedded file is located and shows as nothing: only the PDF carries it.
Result<Content> show_embed(const Content& element, EngineContext& engine, const StyleCascade& styles) {
  // The warning needs both the HTML target and a sink; without a sink the element is dropped with
  // no message. The result is empty content for every target.
  if (export_target_in(styles) == ExportTarget::Html && engine.sink)
    emit_warning(*engine.sink, element.span, "embed was ignored during HTML export");
  return empty_content();
}

const void* embed_capability(u128 id) {
  // Static, so that the pointers handed out outlive the call. An id other than these two gives
  // null.
  static const LocatableCapability locatable;
  static const ShowRoutineCapability show{&show_embed};
  if (id == kLocatableCapability) return &locatable;
  if (id == kShowRoutineCapability) return &show;
  return nullptr;
}

// ---------------------------------------------------------------- records

const ElementRecord& EmbedElem::record() {
  // `field_from_styles` is filled in because three of the fields may get their value from a set
  // rule and not from the element.
  static const ElementRecord r{.name = "embed",
                               .title = "Embed",
                               .docs = "A file that will be embedded into the output PDF.",
                               .keywords = {},
                               .construct = &embed_construct,
                               .set = &embed_set,
                               .field_id = &element_field_id<EmbedElem>,
                               .field_name = &element_field_name_of<EmbedElem>,
                               .params = &embed_params,
                               .type_identity = (u128(0x706466656d626564ull) << 64) | 1,
                               .field_from_styles = &element_field_from_styles<EmbedElem>,
                               .capability = &embed_capability};
  return r;
}

std::span<const ElementField<EmbedElem>> EmbedElem::field_table() {
  using P = EmbedElem;
  // The path entry is written out by hand because its field holds two strings: a script reads the
  // source alone, while the debug form prints source and derived. The ids 2 to 4 equal the
  // positions of the settable entries, counted from zero, so moving an entry means changing its id
  // everywhere.
  static const ElementField<P> t[] = {
      ElementField<P>{"path", FieldKind::Required,
                      [](const P& p) -> std::optional<ScriptValue> { return ScriptValue(p.path.source); }, nullptr,
                      nullptr,
                      [](const P& p, std::string& out) {
                        out += "Derived { source: " + debug_str(p.path.source.view()) +
                               ", derived: " + debug_str(p.path.derived.view()) + " }";
                      }},
      required_field<P, Bytes, &P::data>("data"),
      settable_field<P, std::optional<EmbedRelationship>, &P::relationship, 2, &no_value<EmbedRelationship>>(
          "relationship"),
      settable_field<P, std::optional<Str>, &P::mime_type, 3, &no_value<Str>>("mime-type"),
      settable_field<P, std::optional<Str>, &P::description, 4, &no_value<Str>>("description"),
  };
  return t;
}

std::string EmbedElem::repr_payload(const EmbedElem& p) {
  return element_repr_from_fields("embed", element_detail::fields<EmbedElem>(&p));
}

bool EmbedElem::equal_payload(const EmbedElem& a, const EmbedElem& b) {
  // The data is compared by content hash and not byte by byte. The settable fields are nested
  // optionals, so an unset field and one set to none are unequal, although the getters can return
  // none for both.
  return a.path == b.path && a.data.content_hash() == b.data.content_hash() && a.relationship == b.relationship &&
         a.mime_type == b.mime_type && a.description == b.description;
}




// ---------------------------------------------------------------- getters

std::optional<Str> embed_description(const EmbedElem& e, const StyleCascade& chain) {
  // The last argument supplies the none that is returned when neither the element nor the chain
  // has a value.
  return style_get<std::optional<Str>>(chain, EmbedElem::record(), 4, e.description, &no_value<Str>);
}
std::optional<Str> embed_mime_type(const EmbedElem& e, const StyleCascade& chain) {
  return style_get<std::optional<Str>>(chain, EmbedElem::record(), 3, e.mime_type, &no_value<Str>);
}
std::optional<EmbedRelationship> embed_relationship(const EmbedElem& e, const StyleCascade& chain) {
  return style_get<std::optional<EmbedRelationship>>(chain, EmbedElem::record(), 2, e.relationship,
                                                     &no_value<EmbedRelationship>);
}


bool eq_optional_scalar_pair(const std::optional<std::pair<double, double>>& a,
                             const std::optional<std::pair<double, double>>& b) {
  // Past this line both pairs are present and can be dereferenced. The numbers are compared with
  // `==`, so a pair with a NaN is not equal even to itself, while 0.0 equals -0.0.
  if (!a || !b) return a.has_value() == b.has_value();
  return a->first == b->first && a->second == b->second;
}

void install_element_embed() {
  // The flag makes repeated or concurrent calls bind the name once.
  static std::once_flag once;
  std::call_once(once, [] {
    install_library_definition(LibraryTarget::Pdf, "embed", LibraryDefinition{.element = &EmbedElem::record()});
  });
}

}  // namespace setmark
