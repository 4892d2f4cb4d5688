/*
 * Supplies the constructors of `version` and `type` and the `at` method of versions. The routines
 * unpack arguments and return script values, and static records describe them to the engine.
 * install_type_constructors hands accessors for these records and for the version scope to
 * set_kind_type_parts, from where type_scope and type_constructor fetch them on demand.
 */
#include "library/foundations/type_ctors.hpp"

#include <mutex>

#include <fmt/format.h>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/arg_instances.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/binding_support.hpp"
#include "library/foundations/param_desc.hpp"
#include "library/foundations/type_desc.hpp"

namespace setmark {

// With parts 1, 2, 3, index -1 becomes 2 and yields 3, while -4 becomes -1 and is an error that
// quotes the index as given. Index 5 yields 0, so a short version reads as if padded with zeros.
// An empty version gives 0 for index 0 and an error for -1.
ValueResult version_at(const Version& v, std::int64_t index) {
  auto len = std::int64_t(v.parts.size());
  std::int64_t i = index < 0 ? len + index : index;
  if (i < 0) return value_error(fmt::format("component index out of bounds (index: {}, len: {})", index, len));
  if (i >= len) return ScriptValue(std::int64_t(0));
  return ScriptValue(std::int64_t(v.parts[std::size_t(i)]));
}

namespace {

RoutineResult version_construct(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(groups, take_all_positional_int_or_int_array(args));
  SETMARK_DONE();
  Version v;
  // Each argument arrives as a group, a lone integer being a group of one, so version(1, (2, 3))
  // yields the parts 1, 2, 3 in call order. No arguments give an empty version.
  for (const auto& group : groups)
    for (std::uint32_t n : group) v.parts.push_back(n);
  return ScriptValue(std::move(v));
}

// constexpr because it serves as a template argument of require_positional below.
constexpr auto cast_version = cast_kind<Version, ValueKind::Version>;

RoutineResult version_at_call(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, require_positional<cast_version>(args, "self"));
  SETMARK_TRY(index, require_positional_int(args, "index"));
  SETMARK_DONE();
  // version_at knows nothing of the call site, so its error gets the span of the arguments here.
  auto r = version_at(self, index.value);
  if (!r) return std::unexpected(hinted_message_to_error(args.span, std::move(r.error())));
  return std::move(*r);
}

RoutineResult type_construct(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(value, require_positional_value(args, "value"));
  SETMARK_DONE();
  // The TypeRef points at the shared record instead of a new one. A dynamic value answers with the
  // record of its payload, by way of value_kind_type_record.
  return ScriptValue(TypeRef{&value_kind_type_record(value)});
}

ParameterList p_version() {
  return {param_variadic(join_accepted_inputs(accepted_kind(ValueKind::Int), accepted_kind(ValueKind::Array)), "components",
                         "The components of the version (array arguments are flattened)")};
}
ParameterList p_at() {
  return {param_self(ValueKind::Version),
          param_positional(accepted_kind(ValueKind::Int), "index",
                           "The index at which to retrieve the component. If negative, indexes\n"
                           "from the back of the explicitly given components.")};
}
ParameterList p_type() {
  return {param_positional(AcceptedInput::any(), "value", "The value whose type's to determine.")};
}

const NativeFunctionRecord kVersion{.call = &version_construct,
                                    .name = "version",
                                    .title = "Construct",
                                    .docs = "Creates a new version.",
                                    .params = &p_version};
const NativeFunctionRecord kVersionAt{.call = &version_at_call,
                                      .name = "at",
                                      .title = "At",
                                      .docs = "Retrieves a component of a version.",
                                      .params = &p_at};
const NativeFunctionRecord kType{.call = &type_construct,
                                 .name = "type",
                                 .title = "Construct",
                                 .docs = "Determines a value's type.",
                                 .params = &p_type};

Scope build_version_scope() {
  Scope s = library_scope_new();
  scope_define_native_function(s, kVersionAt);
  return s;
}

}  // namespace

const NativeFunctionRecord& version_constructor_record() { return kVersion; }
const NativeFunctionRecord& type_constructor_record() { return kType; }
const Scope& version_type_scope() { return *scope_once<&build_version_scope>(); }

// `type` has a constructor but no methods: its null scope makes type_scope fall back to the empty
// scope.
void install_type_constructors() {
  static std::once_flag once;
  std::call_once(once, [] {
    set_kind_type_parts(ValueKind::Version, KindTypeParts{[] { return &version_type_scope(); },
                                                          [] { return &version_constructor_record(); }});
    set_kind_type_parts(ValueKind::Type, KindTypeParts{nullptr, [] { return &type_constructor_record(); }});
  });
}

}  // namespace setmark
