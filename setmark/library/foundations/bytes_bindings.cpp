#include "library/foundations/bytes_bindings.hpp"
#include "library/foundations/binding_support.hpp"

#include <mutex>

#include "library/foundations/arg_instances.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/diag_hints.hpp"
#include "library/foundations/int_bytes.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/type_desc.hpp"

namespace setmark {

namespace {

using R = Result<ScriptValue>;


Result<std::int64_t> take_int(Arguments& args, std::string_view name) {
  auto r = take_positional_int(args);
  if (!r) return std::unexpected(std::move(r.error()));
  if (!*r) return std::unexpected(DiagnosticList{missing_argument_error(args, name)});
  return **r;
}

R b_construct(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional_bytes_convertible(args, "value"));
  SETMARK_DONE();
  return ScriptValue(std::move(value));
}
R b_len(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, require_positional_bytes(args, "self"));
  SETMARK_DONE();
  return ScriptValue(std::int64_t(self.size()));
}
R b_at(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, require_positional_bytes(args, "self"));
  SETMARK_TRY(index, take_int(args, "index"));
  SETMARK_TRY(dflt, take_named_value(args, "default"));
  SETMARK_DONE();
  auto r = bytes_at_impl(self, index, std::move(dflt));
  if (!r) return std::unexpected(attach_root_hints(args.span, r.error().message.view()));
  return std::move(*r);
}
R b_slice(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, require_positional_bytes(args, "self"));
  SETMARK_TRY(start, take_int(args, "start"));
  SETMARK_TRY(end, take_positional_int_or_none(args));
  SETMARK_TRY(count, take_named_int(args, "count"));
  SETMARK_DONE();
  std::optional<std::int64_t> e = end ? *end : std::nullopt;
  auto r = bytes_slice_impl(self, start, e, count);
  if (!r) return std::unexpected(attach_root_hints(args.span, r.error().message.view()));
  return ScriptValue(std::move(*r));
}

AcceptedInput k(ValueKind kind) { return AcceptedInput::of_kind(kind); }
ParameterList pb_construct() {
  return {param_positional(accepted_union({k(ValueKind::Str), k(ValueKind::Array), k(ValueKind::Bytes)}), "value",
                           "The value that should be converted to bytes.")};
}
ParameterList pb_self() { return {param_self(ValueKind::Bytes)}; }
ParameterList pb_at() {
  return {param_self(ValueKind::Bytes), param_positional(k(ValueKind::Int), "index", "The index at which to retrieve the byte."),
          param_named(AcceptedInput::any(), "default", "A default value to return if the index is out of bounds.")};
}
ParameterList pb_slice() {
  return {param_self(ValueKind::Bytes), param_positional(k(ValueKind::Int), "start", "The start index (inclusive)."),
          param_optional(or_none(k(ValueKind::Int)), "end", "The end index (exclusive).", &default_none),
          param_named(k(ValueKind::Int), "count", "The number of items to extract.")};
}

#define RECORD(var, fn, nm, ttl, doc, plist) \
  const NativeFunctionRecord var{.call = &fn, .name = nm, .title = ttl, .docs = doc, .params = &plist}

RECORD(kConstruct, b_construct, "bytes", "Construct", "Converts a value to bytes.", pb_construct);
RECORD(kLen, b_len, "len", "Length", "The length in bytes.", pb_self);
RECORD(kAt, b_at, "at", "At", "Returns the byte at the specified index.", pb_at);
RECORD(kSlice, b_slice, "slice", "Slice", "Extracts a subslice of the bytes.", pb_slice);

const NativeFunctionRecord* const kMethods[] = {&kLen, &kAt, &kSlice};

Scope build_scope() {
  Scope s = library_scope_new();
  for (const auto* r : kMethods) scope_define_native_function(s, *r);
  return s;
}

}  // namespace

const Scope& bytes_type_scope() { return *scope_once<&build_scope>(); }
const NativeFunctionRecord& bytes_constructor_record() { return kConstruct; }
const NativeFunctionRecord* bytes_method_record(std::string_view name) {
  if (name == "bytes") return &kConstruct;
  for (const auto* r : kMethods)
    if (r->name == name) return r;
  return nullptr;
}

void install_bytes_bindings() {
  static std::once_flag once;
  std::call_once(once, [] {
    set_kind_type_parts(ValueKind::Bytes, KindTypeParts{[] { return &bytes_type_scope(); },
                                                        [] { return &bytes_constructor_record(); }});
  });
}

}  // namespace setmark
