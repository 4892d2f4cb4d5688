/*
 * Compiles WebAssembly bytes into a plug-in and exposes its exported functions as script values. A
 * call checks a memo first. On a miss it borrows an instance from the plug-in's pool and passes
 * the argument lengths as parameters; the guest then fetches the argument bytes and hands back its
 * result through two host functions that share one PluginHostState. A transition runs the same
 * kind of call, but turns the memory left behind into the snapshot of a derived plug-in, which
 * also takes over the used instance. Plug-in and derivative share module and linker, while each
 * has its own pool, snapshot and state hash.
 */
#include "library/foundations/plugin_bindings.hpp"
#include "library/foundations/binding_support.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "library/foundations/aged_cache.hpp"
#include "library/foundations/arg_instances.hpp"
#include "library/foundations/cast_families.hpp"
#include "library/foundations/def_collect.hpp"
#include "library/foundations/def_scope.hpp"
#include "library/foundations/library_scope.hpp"
#include "library/foundations/param_desc.hpp"
#include "wasm/wasm.hpp"
#include "library/foundations/world_access.hpp"
#include "utils/timing.hpp"

#include "utils/utf8.hpp"

namespace setmark {

namespace {

constexpr std::string_view kEnv = "setmark_env";
// Process-wide and atomic, because the limit may be set on one thread while calls on others read
// it.
std::atomic<std::uint64_t> g_fuel{2'000'000'000};

// An out-of-bounds access noted by a host function. The host function does not stop the guest;
// plugin_call_export reads the record after the guest returns and builds the message from it.
// `write` is true when the host was copying arguments into guest memory, false when it was reading
// a result out.
struct PluginMemoryError {
  std::uint32_t offset, length;
  bool write;
};

// The exchange area between one instance and the host during a call. It is reached through the raw
// data pointer given to the instance, so its address must stay fixed for the life of that
// instance.
struct PluginHostState {
  std::vector<Bytes> args;  // pending arguments of the current call
  // Result bytes or error text, depending on the code the guest returns. Each send replaces the
  // previous one, so the last one counts.
  std::string output;
  std::optional<PluginMemoryError> error;
};

// Linear memory only, as a full copy. The page count is kept beside the bytes because memory grows
// in pages of 65536 bytes: 3 pages go with 196608 bytes.
struct PluginSnapshot {
  std::vector<std::uint8_t> memory;
  std::uint32_t pages;
};

// The part of a plug-in that a transition leaves unchanged. It is filled in once by plugin_load
// and then shared as const by the loaded plug-in and those derived from it.
struct PluginBase {
  std::shared_ptr<const wasm::Module> module;
  wasm::Linker linker;
  Bytes source;
};

// The instance holds a raw pointer to the host state. Keeping the state on the heap lets the box
// move in and out of pools without changing that address, and declaring it first means it is
// destroyed after the instance.
struct PluginWasmInstance {
  std::unique_ptr<PluginHostState> host;
  std::unique_ptr<wasm::Instance> instance;
};
using InstanceBox = std::unique_ptr<PluginWasmInstance>;

// One state of a plug-in. A freshly loaded one has no snapshot and state hash 0; a derived one has
// both set before it is handed out. After that only the pool changes, and pool_mutex guards it.
struct LoadedPlugin {
  std::optional<PluginSnapshot> snapshot;
  std::mutex pool_mutex;
  std::vector<InstanceBox> pool;
  u128 state_hash = 0;
  std::shared_ptr<const PluginBase> base;

  u128 source_hash() const { return base->source.content_hash(); }
};

struct LoadedPluginFunction final : PluginFunction {
  // Shared ownership: a function value taken out of its module keeps the plug-in, its pool and its
  // compiled code alive.
  std::shared_ptr<LoadedPlugin> plugin;
  Str export_name;

  LoadedPluginFunction(std::shared_ptr<LoadedPlugin> p, Str n) : plugin(std::move(p)), export_name(std::move(n)) {}
  std::string_view name() const override { return export_name.view(); }
  std::expected<Bytes, Str> call(std::span<const Bytes> args) const override { return plugin_call(*this, args); }
  // Compares by source, state and export name rather than by plug-in object, so functions from two
  // separate loads of the same bytes are equal. The same export before and after a transition
  // differs through the state hash.
  bool equals(const PluginFunction& other) const override {
    auto* o = dynamic_cast<const LoadedPluginFunction*>(&other);
    return o && o->plugin->source_hash() == plugin->source_hash() && o->plugin->state_hash == plugin->state_hash &&
           o->export_name.view() == export_name.view();
  }
  // Feeds the same three parts that equals compares; a part added to one must be added to the
  // other, or equal functions could hash differently.
  void hash(HasherOps& h) const override {
    h.write_u128(plugin->source_hash());
    h.write_u128(plugin->state_hash);
    h.write_str(export_name.view());
  }
};

// ---------------------------------------------------------------- host functions

PluginHostState& host_state(wasm::HostCall& call) { return *static_cast<PluginHostState*>(call.instance.data()); }

// Copies the pending arguments back to back into guest memory, starting at the pointer the guest
// passes. Arguments of 3 and 5 bytes with pointer 100 land at 100 to 102 and 103 to 107; the guest
// tells them apart by the lengths it got as parameters.
std::optional<std::string> write_args_to_buffer(wasm::HostCall& call) {
  PluginHostState& st = host_state(call);
  // Moving the arguments out means a second request within the same call finds none and writes
  // nothing.
  std::vector<Bytes> args = std::move(st.args);
  st.args.clear();
  std::span<std::uint8_t> mem = call.instance.memory();
  // The running offset has 64 bits so that the bounds check below cannot wrap at 4 GiB.
  std::uint64_t at = std::uint32_t(call.args[0]);
  for (const Bytes& a : args) {
    // With one page of 65536 bytes, offset 65530 and a 10-byte argument end at 65540, so nothing
    // of that argument is written. Arguments before it have already been copied.
    if (at + a.size() > mem.size()) {
      st.error = PluginMemoryError{std::uint32_t(at), std::uint32_t(a.size()), true};
      break;
    }
    // An empty argument is skipped, since memcpy must not be given a null pointer even for zero
    // bytes.
    if (a.size()) std::memcpy(mem.data() + at, a.view().data(), a.size());
    at += a.size();
  }
  // An empty return tells the interpreter to go on, even after a failed copy; the noted error
  // surfaces once the guest has returned.
  return std::nullopt;
}

std::optional<std::string> send_result_to_host(wasm::HostCall& call) {
  PluginHostState& st = host_state(call);
  std::span<std::uint8_t> mem = call.instance.memory();
  std::uint32_t ptr = std::uint32_t(call.args[0]), len = std::uint32_t(call.args[1]);
  // Widening before the addition matters: pointer 0xFFFFFFFF with length 2 would wrap to 1 in 32
  // bits and pass the check.
  if (std::uint64_t(ptr) + len > mem.size()) {
    st.error = PluginMemoryError{ptr, len, false};
    // Output from an earlier send must not survive a later failed one.
    st.output.clear();
    return std::nullopt;
  }
  // The bytes are copied at once, because guest memory may change or grow as soon as the guest
  // resumes.
  st.output.assign(reinterpret_cast<const char*>(mem.data() + ptr), len);
  return std::nullopt;
}

// ---------------------------------------------------------------- instances and calls

wasm::Limits instance_limits() {
  wasm::Limits l;
  l.fuel = g_fuel.load();
  return l;
}

// Builds an instance from the shared module and linker and, for a derived plug-in, overlays the
// snapshot. The linker must already hold both host functions. Fuel is set here as well, since a
// start function runs during instantiation, before any call.
std::expected<InstanceBox, Str> plugin_create_instance(const PluginBase& base, const PluginSnapshot* snapshot) {
  TimedScope timing("create plugin instance");
  auto box = std::make_unique<PluginWasmInstance>();
  box->host = std::make_unique<PluginHostState>();
  auto inst = wasm::Instance::instantiate(base.module, base.linker, box->host.get(), instance_limits());
  if (!inst) return std::unexpected(Str(inst.error()));
  box->instance = std::move(*inst);
  if (snapshot) {
    TimedScope restore("restore snapshot");
    wasm::Instance& in = *box->instance;
    // Grows by the missing pages only: an instance that starts with 1 page and a snapshot of 3
    // grows by 2. The copy below relies on this, as it writes the whole snapshot without a further
    // check.
    if (in.memory_pages() < snapshot->pages && !in.grow_memory(snapshot->pages - in.memory_pages()))
      return std::unexpected(Str("could not restore the plugin's memory"));
    std::memcpy(in.memory().data(), snapshot->memory.data(), snapshot->memory.size());
  }
  return box;
}

// Hands over ownership of an idle instance, or makes a new one when the pool is empty. A pooled
// instance comes back with the memory its last call left; the snapshot is applied only to new
// ones.
std::expected<InstanceBox, Str> plugin_take_instance(LoadedPlugin& plugin) {
  {
    // The lock covers only the pool access. Instantiation runs outside it, so a slow creation does
    // not hold up other threads that call the same plug-in.
    std::lock_guard lock(plugin.pool_mutex);
    if (!plugin.pool.empty()) {
      InstanceBox box = std::move(plugin.pool.back());
      plugin.pool.pop_back();
      return box;
    }
  }
  return plugin_create_instance(*plugin.base, plugin.snapshot ? &*plugin.snapshot : nullptr);
}

// Give back only instances whose call succeeded. The pool has no upper bound, so it can grow to
// the number of calls that ran at the same time.
void plugin_return_instance(LoadedPlugin& plugin, InstanceBox box) {
  std::lock_guard lock(plugin.pool_mutex);
  plugin.pool.push_back(std::move(box));
}

// Runs one export under the plug-in protocol: one i32 parameter per argument, carrying its length,
// and one i32 result that says how to read the output. The signature is checked before the host
// state is touched. On an error the instance may be left half-way through its work, so callers
// drop it.
std::expected<Bytes, Str> plugin_call_export(PluginWasmInstance& box, std::string_view name, std::span<const Bytes> args) {
  wasm::Instance& inst = *box.instance;
  auto index = inst.exported_function(name);
  if (!index) return std::unexpected(Str(fmt::format("plugin does not contain a function called `{}`", name)));
  const wasm::FuncType& type = wasm::module_func_type(inst.module(), *index);
  for (wasm::ValType p : type.params)
    if (p != wasm::ValType::I32)
      return std::unexpected(Str(fmt::format("plugin function `{}` has a parameter that is not a 32-bit integer", name)));
  if (type.results.size() != 1 || type.results[0] != wasm::ValType::I32)
    return std::unexpected(Str(fmt::format("plugin function `{}` does not return exactly one 32-bit integer", name)));
  std::size_t want = type.params.size(), got = args.size();
  if (want != got)
    return std::unexpected(Str(fmt::format("plugin function takes {} argument{}, but {} {} given", want,
                                           want == 1 ? "" : "s", got, got == 1 ? "was" : "were")));
  PluginHostState& st = *box.host;
  st.args.assign(args.begin(), args.end());
  std::vector<std::uint64_t> lengths;
  for (std::uint32_t n : plugin_argument_lengths(args)) lengths.push_back(n);
  // Set before every call, so an instance that has waited in the pool follows a limit changed
  // since it was created.
  inst.set_fuel_limit(g_fuel.load());
  auto r = inst.call(*index, lengths);
  if (!r) return std::unexpected(Str(fmt::format("plugin panicked: {}", r.error())));
  // Comes before the return code is looked at: a guest that got no arguments or failed to deliver
  // its result may still report success.
  if (st.error) {
    PluginMemoryError e = *st.error;
    st.error.reset();
    std::string_view kind = e.write ? "write" : "read";
    return std::unexpected(Str(fmt::format("plugin tried to {} out of bounds: pointer {:#x} is out of bounds for {} of length {}",
                                           kind, e.offset, kind, e.length)));
  }
  std::string out = std::move(st.output);
  st.output.clear();
  // Only the low 32 bits of the result slot carry the i32. Code 0 makes the output the result,
  // code 1 makes it an error message, and other codes break the protocol.
  switch (std::uint32_t((*r)[0])) {
    case 0: return Bytes(std::move(out));
    case 1:
      // Error text has to be valid UTF-8 before it can go into a message, whereas the bytes of a
      // successful result are not checked.
      if (utf8::is_valid(out)) return std::unexpected(Str(fmt::format("plugin errored with: {}", out)));
      return std::unexpected(Str("plugin errored, but did not return a valid error message"));
    default: return std::unexpected(Str("plugin did not respect the protocol"));
  }
}

std::expected<Bytes, Str> plugin_call_with_pooled_instance(LoadedPlugin& plugin, std::string_view name,
                                                           std::span<const Bytes> args) {
  auto box = plugin_take_instance(plugin);
  if (!box) return std::unexpected(std::move(box.error()));
  auto out = plugin_call_export(**box, name, args);
  // After a failure the box is destroyed at the end of this function, so a trapped instance never
  // serves another call.
  if (out) plugin_return_instance(plugin, std::move(*box));
  return out;
}

// ---------------------------------------------------------------- loading and modules

std::expected<std::shared_ptr<LoadedPlugin>, Str> plugin_load(const Bytes& bytes) {
  auto data = bytes.view();
  auto module = wasm::compile_module({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
  if (!module) return std::unexpected(Str(fmt::format("failed to load WebAssembly module ({})", module.error())));
  bool memory = false;
  for (const wasm::ExportDesc& e : wasm::module_exports(**module))
    if (e.name == "memory" && e.kind == wasm::ExternKind::Memory) memory = true;
  // Both host functions and the snapshots work on guest memory, so a module that does not export
  // it is refused at load rather than at its first call.
  if (!memory) return std::unexpected(Str("plugin does not export its memory"));
  auto base = std::make_shared<PluginBase>();
  base->module = std::move(*module);
  base->linker.define(std::string(kEnv), "wasm_minimal_protocol_send_result_to_host",
                      {{wasm::ValType::I32, wasm::ValType::I32}, {}}, send_result_to_host);
  base->linker.define(std::string(kEnv), "wasm_minimal_protocol_write_args_to_buffer", {{wasm::ValType::I32}, {}},
                      write_args_to_buffer);
  base->source = bytes;
  // Instantiating now reports missing imports or a failing start function as load errors. The
  // instance is not wasted: it becomes the first one in the pool.
  auto first = plugin_create_instance(*base, nullptr);
  if (!first) return std::unexpected(std::move(first.error()));
  auto plugin = std::make_shared<LoadedPlugin>();
  plugin->base = std::move(base);
  plugin->pool.push_back(std::move(*first));
  return plugin;
}

// Makes a function value for each exported function; other exports, such as the memory, are left
// out. Signatures are not checked here, so an export with an unsuitable type appears in the module
// and fails when called.
Module plugin_build_module(const std::shared_ptr<LoadedPlugin>& plugin) {
  std::vector<std::string_view> names;
  for (const wasm::ExportDesc& e : wasm::module_exports(*plugin->base->module))
    if (e.kind == wasm::ExternKind::Func) names.push_back(e.name);
  // Sorting makes the order of the entries independent of the order in the export section.
  std::sort(names.begin(), names.end());
  Scope scope;
  scope.category = ScopeCategory::None;
  for (std::string_view n : names)
    scope.define(Str(n), ScriptValue(plugin_function(std::make_shared<LoadedPluginFunction>(plugin, Str(n)))));
  return module_new_unnamed(std::move(scope));
}

// Runs the call on an instance of the source plug-in and builds a new plug-in around the outcome.
// The source plug-in keeps its own snapshot and state hash, and at most loses one pooled instance,
// which it replaces on demand.
std::expected<std::shared_ptr<LoadedPlugin>, Str> plugin_save_snapshot(LoadedPlugin& plugin, u128 state_hash,
                                                                       std::string_view name,
                                                                       std::span<const Bytes> args) {
  auto box = plugin_take_instance(plugin);
  if (!box) return std::unexpected(std::move(box.error()));
  auto out = plugin_call_export(**box, name, args);
  if (!out) return std::unexpected(std::move(out.error()));
  TimedScope timing("save snapshot");
  wasm::Instance& inst = *(*box)->instance;
  auto derived = std::make_shared<LoadedPlugin>();
  // The copy is taken after the call succeeded, so it includes the call's effects and any pages
  // the guest added.
  derived->snapshot = PluginSnapshot{{inst.memory().begin(), inst.memory().end()}, inst.memory_pages()};
  derived->state_hash = state_hash;
  derived->base = plugin.base;
  // This instance already holds the derived memory, so the first call needs no restore. It must
  // not go back to the source pool, where its changes would leak into calls on the old state.
  derived->pool.push_back(std::move(*box));
  return derived;
}

// Throws std::bad_cast for a PluginFunction of another kind; cast_loaded_plugin_function keeps
// such values out of transitions started from scripts.
const LoadedPluginFunction& loaded(const PluginFunction& func) {
  return dynamic_cast<const LoadedPluginFunction&>(func);
}

// A state hash, a function name and argument buffers.
void feed_call(Hasher128& h, u128 state, std::string_view name, std::span<const Bytes> args) {
  h.write_u128(state);
  h.write_str(name);
  // The count marks where the argument list ends, and each argument enters by its content hash, so
  // its length does not affect how much is fed.
  h.write_length_prefix(args.size());
  for (const Bytes& b : args) h.write_u128(b.content_hash());
}

// The memo key of a call or transition: the plug-in's identity, the name and the arguments.
u128 call_key(const LoadedPluginFunction& f, std::span<const Bytes> args) {
  Hasher128 h;
  h.write_u128(f.plugin->source_hash());
  feed_call(h, f.plugin->state_hash, f.export_name.view(), args);
  return h.finish();
}

// ---------------------------------------------------------------- natives

CastResult<DataSource> cast_plugin_source(ScriptValue v) {
  if (v.is<Str>()) return DataSource(DataPath{v.as<Str>()});
  if (v.is<Bytes>()) return DataSource(v.as<Bytes>());
  return std::unexpected(cast_mismatch_error(
      join_accepted_inputs(AcceptedInput::of_kind(ValueKind::Str), AcceptedInput::of_kind(ValueKind::Bytes)), v));
}

// Accepts plug-in functions only if they were made here, so the reference cast in loaded()
// succeeds for what passes.
CastResult<std::shared_ptr<const PluginFunction>> cast_loaded_plugin_function(ScriptValue v) {
  auto f = cast_plugin_function(std::move(v));
  if (f && !dynamic_cast<const LoadedPluginFunction*>(f->get()))
    return std::unexpected(HintedMessage{Str("expected plugin function"), {}});
  return f;
}

RoutineResult n_plugin(EngineContext& engine, const CallContext&, Arguments& args) {
  SETMARK_TRY(source, require_positional_spanned<cast_plugin_source>(args, "source"));
  SETMARK_DONE();
  return plugin_native_load(engine, source.value, source.span);
}

RoutineResult n_transition(EngineContext&, const CallContext&, Arguments& args) {
  SETMARK_TRY(func, require_positional<cast_loaded_plugin_function>(args, "func"));
  // Takes the remaining positional arguments, so the function has to be taken first.
  SETMARK_TRY(buffers, take_all_positional_bytes(args));
  SETMARK_DONE();
  auto module = plugin_transition(*func, buffers);
  if (!module) return std::unexpected(attach_root_hints(args.span, module.error().view()));
  return ScriptValue(std::move(*module));
}

ParameterList p_plugin() {
  return {param_positional(
      join_accepted_inputs(AcceptedInput::of_kind(ValueKind::Str), AcceptedInput::of_kind(ValueKind::Bytes)), "source",
      "A [path]($syntax/#paths) to a WebAssembly file or raw WebAssembly bytes.")};
}
ParameterList p_transition() {
  return {param_positional(AcceptedInput::of_kind(ValueKind::Function), "func",
                           "The plugin function to call."),
          param_variadic(AcceptedInput::of_kind(ValueKind::Bytes), "arguments",
                         "The byte buffers to call the function with.")};
}

const NativeFunctionRecord kTransition{.call = &n_transition, .name = "transition", .title = "Transition",
                                       .docs = "Calls a plugin function that has side effects and returns a new "
                                               "module with plugin functions that are guaranteed to have observed "
                                               "the results of the mutable call.",
                                       .params = &p_transition};
Scope plugin_scope() {
  Scope s = library_scope_new();
  scope_define_native_function(s, kTransition);
  return s;
}
const NativeFunctionRecord kPlugin{.call = &n_plugin, .name = "plugin", .title = "Plugin",
                                   .docs = "Loads a WebAssembly module.", .scope = &plugin_scope,
                                   .params = &p_plugin};

}  // namespace

Result<ScriptValue> plugin_native_load(EngineContext& engine, const DataSource& source, Span span) {
  EngineFileReader reader(engine);
  SETMARK_TRY(bytes, load_source_bytes(source, span, reader));
  TimedScope timing("load plugin", span);
  auto module = load_plugin_module(bytes);
  if (!module) return std::unexpected(attach_root_hints(span, module.error().view()));
  return ScriptValue(std::move(*module));
}

std::expected<Module, Str> load_plugin_module(const Bytes& bytes) {
  // Allocated once and never freed, so no destructor runs at exit while other threads may still
  // use it. The cached type includes the error, so a failed load is a value to the cache too.
  static auto* cache = new AgedCache<std::expected<Module, Str>>();
  return cache->get(bytes.content_hash(), [&]() -> std::expected<Module, Str> {
    auto plugin = plugin_load(bytes);
    if (!plugin) return std::unexpected(std::move(plugin.error()));
    return plugin_build_module(*plugin);
  });
}

// A memo hit runs no guest code, so a plug-in function has to give the same result for the same
// state and arguments. Changes it makes to its memory are no way to pass data to later calls;
// plugin_transition is there for that.
std::expected<Bytes, Str> plugin_call(const PluginFunction& func, std::span<const Bytes> args) {
  TimedScope timing("call plugin");
  static auto* cache = new AgedCache<std::expected<Bytes, Str>>();
  const LoadedPluginFunction& f = loaded(func);
  return cache->get(call_key(f, args),
                    [&] { return plugin_call_with_pooled_instance(*f.plugin, f.export_name.view(), args); });
}

std::expected<Module, Str> plugin_transition(const PluginFunction& func, std::span<const Bytes> args) {
  TimedScope timing("transition plugin");
  static auto* cache = new AgedCache<std::expected<Module, Str>>();
  const LoadedPluginFunction& f = loaded(func);
  u128 key = call_key(f, args);
  return cache->get(key, [&]() -> std::expected<Module, Str> {
    Hasher128 h;
    // The new state hash covers the old state, the name and the arguments, so a chain of
    // transitions hashes its whole history: `add` of 1 then 2 gives another state than 2 then 1.
    // The source hash is left out because functions are compared and keyed by it separately.
    feed_call(h, f.plugin->state_hash, f.export_name.view(), args);
    auto derived = plugin_save_snapshot(*f.plugin, h.finish(), f.export_name.view(), args);
    if (!derived) return std::unexpected(std::move(derived.error()));
    return plugin_build_module(*derived);
  });
}

void plugin_set_fuel_limit(std::uint64_t instructions) { g_fuel = instructions; }
std::uint64_t plugin_fuel_limit() { return g_fuel.load(); }

void install_plugin_bindings() {
  static std::once_flag once;
  std::call_once(once, [] { install_library_definition(LibraryTarget::Global, "plugin", LibraryDefinition{.function = &kPlugin}); });
}

}  // namespace setmark
