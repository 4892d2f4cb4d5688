/*
 * Binds the script type `bytes` to its native routines. Each routine takes its parameters from the
 * argument list in order, refuses leftovers, and then computes the result or calls an
 * implementation function whose error it places at the call's span. The records pair each routine
 * with its name, docs and parameter list; the method records fill the type's scope, and
 * installation registers the scope and constructor for the bytes kind.
 */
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

RoutineResult b_construct(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional_bytes_convertible(args, "value"));
  SETMARK_DONE();
  return ScriptValue(std::move(value));
}
RoutineResult b_len(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, require_positional_bytes(args, "self"));
  // This check has to follow the last take, since any argument not yet taken counts as a leftover
  // and fails the call.
  SETMARK_DONE();
  return ScriptValue(std::int64_t(self.size()));
}
RoutineResult b_at(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, require_positional_bytes(args, "self"));
  SETMARK_TRY(index, require_positional<cast_int>(args, "index"));
  SETMARK_TRY(dflt, take_named_value(args, "default"));
  SETMARK_DONE();
  // The implementation's error carries no position, so it is placed at the span of the whole
  // argument list. dflt may be unset and is moved in, as nothing here needs it afterwards.
  auto r = bytes_at_impl(self, index, std::move(dflt));
  if (!r) return std::unexpected(attach_root_hints(args.span, r.error().message.view()));
  return std::move(*r);
}
RoutineResult b_slice(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, require_positional_bytes(args, "self"));
  SETMARK_TRY(start, require_positional<cast_int>(args, "start"));
  SETMARK_TRY(end, take_positional_int_or_none(args));
  SETMARK_TRY(count, take_named_int(args, "count"));
  SETMARK_DONE();
  // `end` is an optional inside an optional: the outer one is unset when the argument is left out,
  // the inner one when the script passes none. Both collapse to nullopt here, so the two calls
  // mean the same.
  std::optional<std::int64_t> e = end ? *end : std::nullopt;
  auto r = bytes_slice_impl(self, start, e, count);
  if (!r) return std::unexpected(attach_root_hints(args.span, r.error().message.view()));
  return ScriptValue(std::move(*r));
}

ParameterList pb_construct() {
  return {param_positional(accepted_union({accepted_kind(ValueKind::Str), accepted_kind(ValueKind::Array), accepted_kind(ValueKind::Bytes)}), "value",
                           "The value that should be converted to bytes.")};
}
// These lists only describe the parameters, while the routines take them by their own code. A
// change to a name, kind or order has to be made in both places.
ParameterList pb_self() { return {param_self(ValueKind::Bytes)}; }
ParameterList pb_at() {
  return {param_self(ValueKind::Bytes), param_positional(accepted_kind(ValueKind::Int), "index", "The index at which to retrieve the byte."),
          param_named(AcceptedInput::any(), "default", "A default value to return if the index is out of bounds.")};
}
ParameterList pb_slice() {
  return {param_self(ValueKind::Bytes), param_positional(accepted_kind(ValueKind::Int), "start", "The start index (inclusive)."),
          param_optional(or_none(accepted_kind(ValueKind::Int)), "end", "The end index (exclusive).", &default_none),
          param_named(accepted_kind(ValueKind::Int), "count", "The number of items to extract.")};
}

const NativeFunctionRecord kBytesConstruct = native_record(&b_construct, "bytes", "Construct", "Converts a value to bytes.", &pb_construct);
const NativeFunctionRecord kBytesLen = native_record(&b_len, "len", "Length", "The length in bytes.", &pb_self);
const NativeFunctionRecord kBytesAt = native_record(&b_at, "at", "At", "Returns the byte at the specified index.", &pb_at);
const NativeFunctionRecord kBytesSlice = native_record(&b_slice, "slice", "Slice", "Extracts a subslice of the bytes.", &pb_slice);

// The constructor's record is left out, so it does not become a member of the scope. The order
// here is the order of definition in the scope.
const NativeFunctionRecord* const kBytesMethods[] = {&kBytesLen, &kBytesAt, &kBytesSlice};

Scope build_scope() {
  Scope s = library_scope_new();
  for (const auto* r : kBytesMethods) scope_define_native_function(s, *r);
  return s;
}

}  // namespace

const Scope& bytes_type_scope() { return *scope_once<&build_scope>(); }
const NativeFunctionRecord& bytes_constructor_record() { return kBytesConstruct; }
const NativeFunctionRecord* bytes_method_record(std::string_view name) {
  // The constructor is not in the table searched below, so it needs its own test.
  if (name == "bytes") return &kBytesConstruct;
  for (const auto* r : kBytesMethods)
    if (r->name == name) return r;
  return nullptr;
}

void install_bytes_bindings() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The scope and constructor are handed over as functions, not as finished objects, so the
    // scope is looked up when the first of them is called.
    set_kind_type_parts(ValueKind::Bytes, KindTypeParts{[] { return &bytes_type_scope(); },
                                                        [] { return &bytes_constructor_record(); }});
  });
}

}  // namespace setmark
