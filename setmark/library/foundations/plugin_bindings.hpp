// WebAssembly plug-ins: `plugin` loads a module whose exported functions markup calls
// with byte buffers, and `plugin.transition` derives a plug-in that starts from the
// memory a call left behind. Plug-ins run in the interpreter of `wasm/`, see only their
// own memory and the two host functions of "setmark_env", and exchange bytes only.
#pragma once
#include <cstdint>
#include <expected>
#include <span>

#include "library/foundations/data_source.hpp"
#include "library/foundations/function.hpp"
#include "library/foundations/module.hpp"

namespace setmark {

// `plugin`: the source's bytes (a path read through the engine), then the load; a
// failure is one error at `span`.
Result<ScriptValue> plugin_native_load(EngineContext& engine, const DataSource& source, Span span);

// The module value of a plug-in: one entry per exported function, in byte order of the
// names. Equal bytes load once per process.
std::expected<Module, Str> load_plugin_module(const Bytes& bytes);

// Calls a plug-in function (memoised per plug-in state, name and arguments).
std::expected<Bytes, Str> plugin_call(const PluginFunction& func, std::span<const Bytes> args);
// Runs the call and returns the module of a plug-in that starts from the memory the call
// left behind (memoised like calls).
std::expected<Module, Str> plugin_transition(const PluginFunction& func, std::span<const Bytes> args);

// The number of instructions one call or start function may run before it is stopped
// with "out of fuel" (process-wide; the default allows some seconds of work).
void plugin_set_fuel_limit(std::uint64_t instructions);
std::uint64_t plugin_fuel_limit();

// Binds `plugin` (with `transition` in its scope) in the global scope (idempotent).
void install_plugin_bindings();

}  // namespace setmark
