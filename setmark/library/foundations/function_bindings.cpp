// The scope of the function type: the methods `with` and `where`.
#include <mutex>

#include "library/foundations/def_scope.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/function_bindings.hpp"
#include "library/foundations/param_tables.hpp"
#include "library/foundations/type_desc.hpp"

namespace setmark {

namespace {

// Copies the list that the parameter tables hold under the type name and method name. The lookup
// result is dereferenced directly, so both strings must match an entry there.
ParameterList p_with() { return *function_params("type:function", "with"); }
ParameterList p_where() { return *function_params("type:function", "where"); }

// The address of p_with goes into the record's once-built slot, so the list is looked up on the
// first read of `params` and kept from then on.
const NativeFunctionRecord kWith{.call = &native_function_with,
                                 .name = "with",
                                 .title = "With",
                                 .docs = "Returns a new function that has the given arguments pre-applied.",
                                 .params = &p_with};
const NativeFunctionRecord kWhere{.call = &native_function_where,
                                  .name = "where",
                                  .title = "Where",
                                  .docs = "Returns a selector that filters for elements belonging to this function "
                                          "whose fields have the values of the given arguments.",
                                  .params = &p_where};

Scope build_function_scope() {
  Scope s = library_scope_new();
  scope_define_native_function(s, kWith);
  scope_define_native_function(s, kWhere);
  return s;
}

}  // namespace

const Scope& function_type_scope() { return *scope_once<&build_function_scope>(); }

void install_function_bindings() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A getter is handed over instead of a built scope, so this step does not itself build one.
    // The second part is null because the function type gets no constructor here, unlike int and
    // float.
    set_kind_type_parts(ValueKind::Function, KindTypeParts{[] { return &function_type_scope(); }, nullptr});
  });
}

}  // namespace setmark
