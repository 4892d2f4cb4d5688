// Function values of the five forms and the one entry point through which every call
// runs: native functions, element constructors, closures (through the evaluator's
// routine), plug-in functions and functions with pre-applied arguments.
#pragma once
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundations/casts.hpp"
#include "library/foundations/context.hpp"
#include "library/foundations/function_record.hpp"
#include "library/foundations/scope.hpp"
#include "library/foundations/value.hpp"
#include "syntax/node.hpp"

namespace setmark {

// A closure as the evaluator builds it.
struct Closure {
  std::vector<ScriptValue> defaults;  // default values of the parameters
  Scope captured;                      // bindings from outside that the body uses
  SyntaxNode node;                     // the closure expression
  std::size_t num_pos_params = 0;
};

// The shared block of a closure: its cached hash (0 until computed) and the closure.
struct ClosureRecord {
  mutable HashCell hash;
  Closure closure;
};

// A function with arguments applied in advance.
struct WithRecord {
  Function inner;
  Arguments args;
};

// A function exported by a loaded plug-in (the plug-in library implements it).
struct PluginFunction {
  virtual ~PluginFunction() = default;
  // The export's name.
  virtual std::string_view name() const = 0;
  // Runs the export with the argument buffers; a failure is a plain message.
  virtual std::expected<Bytes, Str> call(std::span<const Bytes> args) const = 0;
  // Same plug-in source, same state and same export name.
  virtual bool equals(const PluginFunction& other) const = 0;
  virtual void hash(HasherOps& h) const = 0;
};

// Making function values (all with the detached span).
Function native_function(const NativeFunctionRecord& record);
Function element_function(const ElementRecord& record);
Function plugin_function(std::shared_ptr<const PluginFunction> plugin);
// Moves the closure into a new shared block.
Function closure_into_function(Closure closure);
// A function of the with form: `self` with the arguments applied first.
Function function_with(Function self, Arguments args);

// Calls the function; the arguments are consumed.
Result<ScriptValue> call_function(const Function& func, EngineContext& engine,
                                  const CallContext& context, Arguments args);

// A function, the constructor of a type, or the function a symbol stands for.
CastResult<Function> cast_function(ScriptValue value);

// The name of a function (with-functions looked through), or nothing.
std::optional<std::string_view> function_name(const Function& func);
// "Func(name)", or "Func(..)" without a name.
std::string func_name_display(const Function& func);
bool func_eq(const Function& a, const Function& b);
// The closure's 128-bit hash, computed on first use and kept in the block.
u128 closure_cached_hash(const ClosureRecord& closure);
// The scope of a native or element function (with-functions looked through).
const Scope* function_scope(const Function& func);

// A filter of an element selector: field id (255 the label) and value.
struct FieldFilter {
  std::uint8_t field;
  ScriptValue value;
};
// `where`: the element selector of an element function with one filter per named
// argument, or a plain message.
std::expected<ScriptValue, Str> function_where_impl(const Function& self, Arguments args);

// The method `with` and `where` as native call routines: `self` first, then the rest.
Result<ScriptValue> native_function_with(EngineContext& engine, const CallContext& context,
                                         Arguments& args);
Result<ScriptValue> native_function_where(EngineContext& engine, const CallContext& context,
                                          Arguments& args);

// Feeds a function value into a hasher (the form word, then the payload and the span).
void hash_function_value(const Function& func, HasherOps& h);

// Operations that later libraries supply.
struct FunctionHooks {
  // The built-in function a symbol's character stands for, or nothing.
  std::optional<Function> (*symbol_function)(char32_t c) = nullptr;
  // An element selector with field filters.
  ScriptValue (*element_selector)(const ElementRecord& element, std::vector<FieldFilter> filters) = nullptr;
};
FunctionHooks& function_hooks();

// Puts the function equality into the value operations (idempotent).
void install_function_hooks();

}  // namespace setmark
