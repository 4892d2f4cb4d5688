// A small WebAssembly interpreter: decoding and validation of binary modules, linking of
// host functions, instantiation and calls. Supported: the core instruction set with sign
// extension, non-trapping float-to-int conversions, bulk memory, multi-value and
// reference types. SIMD, threads and multiple memories are refused when loading.
// Calls run on an explicit frame stack (never on the C++ stack) and every executed
// instruction costs one unit of fuel, so no module can overflow the host or run forever.
#pragma once
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace setmark::wasm {

enum class ValType : std::uint8_t { I32 = 0x7F, I64 = 0x7E, F32 = 0x7D, F64 = 0x7C, FuncRef = 0x70, ExternRef = 0x6F };
enum class ExternKind : std::uint8_t { Func = 0, Table = 1, Memory = 2, Global = 3 };

struct FuncType {
  std::vector<ValType> params, results;
  bool operator==(const FuncType&) const = default;
};

struct ExportDesc {
  std::string name;
  ExternKind kind;
  std::uint32_t index;
};

struct Module;  // decoded and validated; immutable and shareable

// Decodes and validates a binary module; the error says what is wrong and where.
std::expected<std::shared_ptr<const Module>, std::string> compile_module(std::span<const std::uint8_t> bytes);

// The module's exports in the order of the binary.
std::span<const ExportDesc> module_exports(const Module& module);
// The type of function `index` (imports first).
const FuncType& module_func_type(const Module& module, std::uint32_t index);

class Instance;

// Values cross the boundary as raw bits: i32 and f32 in the low 32 bits.
struct HostCall {
  Instance& instance;
  std::span<const std::uint64_t> args;
  std::span<std::uint64_t> results;
};
// A host function; an error text traps the calling code with that text.
using HostFunc = std::function<std::optional<std::string>(HostCall&)>;

// Host functions by module and name.
class Linker {
 public:
  void define(std::string module, std::string name, FuncType type, HostFunc func);

 private:
  friend class Instance;
  struct Entry {
    std::string module, name;
    FuncType type;
    HostFunc func;
  };
  std::vector<Entry> entries_;
};

struct Limits {
  std::uint64_t fuel = 2'000'000'000;      // instructions per call
  std::uint32_t max_memory_pages = 16384;  // 1 GiB
  std::uint32_t max_frames = 65536;
  std::uint32_t max_stack_slots = 1 << 20;  // values and locals, 8 bytes each
};

class Instance {
 public:
  // Links the imports, sets up memory, tables and globals, applies the segments and
  // runs the start function. `host_data` is handed to host functions through data().
  static std::expected<std::unique_ptr<Instance>, std::string> instantiate(std::shared_ptr<const Module> module,
                                                                           const Linker& linker, void* host_data,
                                                                           Limits limits = {});
  ~Instance();

  const Module& module() const;
  void* data() const { return host_data_; }

  // The exported function of that name, or nothing.
  std::optional<std::uint32_t> exported_function(std::string_view name) const;
  // Runs function `index`; a trap is an error text ("out of fuel", "integer divide by zero", …).
  std::expected<std::vector<std::uint64_t>, std::string> call(std::uint32_t index, std::span<const std::uint64_t> args);

  // The linear memory (empty without one), its size in 64 KiB pages, and growth by a
  // number of pages (false when it would pass the maximum).
  bool has_memory() const;
  std::span<std::uint8_t> memory();
  std::uint32_t memory_pages() const;
  bool grow_memory(std::uint32_t pages);

  // The fuel of the following calls.
  void set_fuel_limit(std::uint64_t fuel);
  // Instructions executed by the last call.
  std::uint64_t fuel_used() const { return fuel_used_; }

 private:
  Instance() = default;
  struct State;
  std::unique_ptr<State> s_;
  void* host_data_ = nullptr;
  std::uint64_t fuel_used_ = 0;
};

}  // namespace setmark::wasm
