// The deprecated scope function `image.decode`: an image from bytes or a string (SVG
// text), with the settings of the element but no profile.
#include "library/visualize/image_decode.hpp"

#include <utility>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/args.hpp"
#include "library/foundations/derived.hpp"
#include "library/foundations/element_table.hpp"
#include "library/visualize/image_element.hpp"

namespace setmark {

namespace {

// The fields that `decode` takes by name, in its order, with its own documentation.
struct DecodeParam {
  // Both functions below look each name up in the element table and use the result unchecked, so a
  // name that is not a field of `image` must not appear here.
  std::string_view name, docs;
};
// The order decides which bad argument is reported first and how the parameters are listed. `icc`
// is absent, so an `icc` argument is not taken and ends up among the leftovers.
constexpr DecodeParam kNamed[] = {
    {"format", "The image's format. Detected automatically by default."},
    {"width", "The width of the image."},
    {"height", "The height of the image."},
    {"alt", "A text describing the image."},
    {"fit", "How the image should adjust itself to a given area."},
    {"scaling", "A hint to viewers how they should scale the image."},
};

AcceptedInput data_input() {
  return join_accepted_inputs(AcceptedInput::of_kind(ValueKind::Str), AcceptedInput::of_kind(ValueKind::Bytes));
}

// A str is taken as its UTF-8 bytes.
Result<Bytes> take_data(Arguments& args) {
  // Takes the first unnamed argument wherever it stands among the named ones, which stay in the
  // list for the later steps.
  for (std::size_t i = 0; i < args.items.size(); ++i) {
    if (args.items[i].name) continue;
    // Moved out before the erase, since the slot at index i is gone afterwards; the value and its
    // span are still needed for the mismatch error.
    Argument a = std::move(args.items.at_mut(i));
    args.items.erase(i);
    if (const Bytes* b = a.value.get_if<Bytes>()) return *b;
    if (const Str* s = a.value.get_if<Str>()) return Bytes(s->str());
    return std::unexpected(hinted_message_to_error(a.value_span, cast_mismatch_error(data_input(), a.value)));
  }
  // Reached only when no unnamed argument exists; one of a wrong kind has already returned its own
  // error.
  DiagnosticList list;
  list.push_back(missing_argument_error(args, "data"));
  return std::unexpected(std::move(list));
}

Result<ScriptValue> decode_call(EngineContext&, const CallContext&, Arguments& args) {
  const TableElementKind& k = image_element_kind();
  const Span call = args.span;
  auto data = take_data(args);
  if (!data) return std::unexpected(std::move(data.error()));
  TableElementPayload payload;
  // Source and derived bytes are the same data here, which gives the field the shape that
  // load_image_source builds. A string therefore reads back as bytes, not as the string.
  payload.set(*k.field("source"), derived_value(ScriptValue(*data), *data));
  for (const DecodeParam& p : kNamed) {
    std::uint8_t id = *k.field(p.name);
    auto v = take_named_field(args, k.row->fields[id]);
    if (!v) return std::unexpected(std::move(v.error()));
    // An argument that was not given leaves its field unset, so the reads in image_element.cpp
    // fall through to the style chain.
    if (*v) payload.set(id, std::move(**v));
  }
  // Runs after all known arguments are taken, so whatever remains is an error. The exchange leaves
  // `args` empty but keeps the call's span.
  if (auto left = reject_leftover_arguments(std::exchange(args, Arguments{call, {}})); !left)
    return std::unexpected(std::move(left.error()));
  Content c = k.make(std::move(payload));
  if (c.span.is_detached()) c.span = call;
  return ScriptValue(std::move(c));
}

ParameterList decode_params() {
  const TableElementKind& k = image_element_kind();
  ParameterList list;
  ParameterRecord data;
  data.input = data_input();
  data.name = "data";
  data.docs = "The data to decode as an image. Can be a string for SVGs.";
  data.positional = data.required = true;
  list.push_back(data);
  for (const DecodeParam& p : kNamed) {
    ParameterRecord r;
    // The accepted input comes from the element's own field, so only the documentation can differ
    // from that of `image`.
    r.input = k.row->fields[*k.field(p.name)].input();
    r.name = p.name;
    r.docs = p.docs;
    r.named = true;
    list.push_back(r);
  }
  return list;
}

const NativeFunctionRecord kDecode{.call = &decode_call,
                                   .name = "decode",
                                   .title = "Decode Image",
                                   .docs = "Decode a raster or vector graphic from bytes or a string.",
                                   .params = &decode_params};

}  // namespace

void install_image_decode() {
  register_element_scope_function("elem:image", kDecode,
                                  "`image.decode` is deprecated, directly pass bytes to `image` instead");
}

}  // namespace setmark
