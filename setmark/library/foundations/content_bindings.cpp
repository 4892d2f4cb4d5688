/*
 * Binds the methods that scripts call on content to native routines and gathers them into one
 * scope. Each routine takes self first, then its other arguments, then runs SETMARK_DONE, and only
 * after that calls the content helpers that do the work. Static records tie a routine to its name,
 * docs and parameter-list builder. One table of pointers to those records feeds both the scope and
 * the lookup by name, so the two offer the same methods.
 */
#include "library/foundations/content_bindings.hpp"
#include "library/foundations/binding_support.hpp"

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/arg_extract.hpp"
#include "library/foundations/arg_instances.hpp"
#include "library/foundations/content_fields.hpp"
#include "library/foundations/diag_hints.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/arg_casts.hpp"
#include "library/foundations/location_value.hpp"

namespace setmark {

namespace {

// Accepts only a value that already holds content. A none, str or symbol is rejected here,
// although cast_content would convert it, because a method needs a real content as its receiver.
// The content is moved out of v, which belongs to this call; the error path still sees v
// untouched.
CastResult<Content> cast_content_kind(ScriptValue v) {
  if (v.is<Content>()) return std::move(v.as_mut<Content>());
  return std::unexpected(cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Content), v));
}
Result<Content> take_self(Arguments& args) { return require_positional<cast_content_kind>(args, "self"); }

// The answer comes from the element record alone, so the field values of this particular content
// play no part in it.
RoutineResult c_func(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_DONE();
  return ScriptValue(element_function(content_element_data(self)));
}
RoutineResult c_has(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(field, require_positional_str(args, "field"));
  SETMARK_DONE();
  return ScriptValue(content_has_field(self, field.view()));
}
RoutineResult c_at(EngineContext&, const CallContext&, Arguments& args) {
  // Read before the arguments are taken and used only when the lookup fails, to go with the
  // message into attach_root_hints.
  Span span = args.span;
  SETMARK_TRY(self, take_self(args));
  SETMARK_TRY(field, require_positional_str(args, "field"));
  // The default stays optional up to content_field_at_default: when it is absent, a failed lookup
  // becomes an error instead of a value.
  SETMARK_TRY(dflt, take_named_value(args, "default"));
  SETMARK_DONE();
  auto r = content_field_at_default(self, field.view(), std::move(dflt));
  if (!r) return std::unexpected(attach_root_hints(span, r.error().view()));
  return std::move(*r);
}
RoutineResult c_fields(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_DONE();
  return ScriptValue(content_fields_with_label(self));
}
RoutineResult c_location(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(self, take_self(args));
  SETMARK_DONE();
  auto loc = content_location(self);
  // A content without a location is an ordinary case and gives none, not an error.
  if (!loc) return ScriptValue::none();
  return location_into_value(*loc);
}

// Describes the receiver the way take_self reads it: a required positional argument, listed first
// in each parameter list below.
ParameterRecord self_param() {
  ParameterRecord p;
  p.input = AcceptedInput::of_kind(ValueKind::Content);
  p.name = "self";
  p.positional = p.required = true;
  return p;
}
// The callers pass string literals, so the text outlives the record even if only a view of it is
// kept.
ParameterRecord field_param(std::string_view docs) {
  ParameterRecord p;
  p.input = AcceptedInput::of_kind(ValueKind::Str);
  p.name = "field";
  p.docs = docs;
  p.positional = p.required = true;
  return p;
}
ParameterList ps_self() { return {self_param()}; }
ParameterList ps_has() { return {self_param(), field_param("The field to look for.")}; }
ParameterList ps_at() {
  ParameterRecord d;
  d.input = AcceptedInput::any();
  d.name = "default";
  d.docs = "A default value to return if the field does not exist.";
  // Only `named` is set; positional and required keep the initial values of ParameterRecord,
  // unlike in the two builders above.
  d.named = true;
  return {self_param(), field_param("The field to access."), d};
}

// The records have static storage, so the pointers handed out by content_method_record stay valid
// for the whole run. `params` is a function pointer: the parameter list is built when it is asked
// for, not during static initialization.
const NativeFunctionRecord kContentFunc{.call = &c_func, .name = "func", .title = "Func",
                                 .docs = "The content's element function. This function can be used to create the element\n"
                                         "again from its fields, in set and show rules, and to compare the content\n"
                                         "with global element functions.",
                                 .params = &ps_self};
const NativeFunctionRecord kContentHas{.call = &c_has, .name = "has", .title = "Has",
                                .docs = "Whether the content has the specified field.", .params = &ps_has};
const NativeFunctionRecord kContentAt{.call = &c_at, .name = "at", .title = "At",
                               .docs = "Access the specified field on the content. Returns the default value if\n"
                                       "the field does not exist or fails with an error if no default value was\n"
                                       "specified.",
                               .params = &ps_at};
const NativeFunctionRecord kContentFields{.call = &c_fields, .name = "fields", .title = "Fields",
                                   .docs = "Returns the fields of this content.", .params = &ps_self};
const NativeFunctionRecord kContentLocation{
    .call = &c_location, .name = "location", .title = "Location",
    .docs = "The location of the content. This is only available on content returned\n"
            "by query or provided by a show rule, for other content it will be `none`.\n"
            "The location serves counters, state and queries.",
    .params = &ps_self};
// A new method must be added here to be seen by both the scope and content_method_record. The
// order is the order of definition in the scope.
const NativeFunctionRecord* const kContentMethods[] = {&kContentFunc, &kContentHas, &kContentAt, &kContentFields, &kContentLocation};

}  // namespace

// The scope is built on the first call, and later calls return the same object. The language
// guarantees that concurrent first calls build it once.
const Scope& define_content_type_scope() {
  static const Scope s = [] {
    Scope scope;
    // Set ahead of the loop so that it is in place before the first define.
    scope.duplicate_check = 1;
    for (const auto* r : kContentMethods) scope.define(Str(r->name), ScriptValue(native_function(*r)));
    return scope;
  }();
  return s;
}

// Compares the exact script name, not the title: "at" is found, "At" is not. An unknown name gives
// nullptr, which the caller must test for.
const NativeFunctionRecord* content_method_record(std::string_view name) {
  for (const auto* r : kContentMethods)
    if (r->name == name) return r;
  return nullptr;
}

}  // namespace setmark
