// The WebAssembly interpreter: instructions per second on a loop-heavy plug-in and on
// a call-heavy one (recursive factorial).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "wasm/wasm.hpp"

namespace {

using namespace setmark::wasm;

std::unique_ptr<Instance> instance_of(const char* name) {
  std::ifstream in(std::string(SETMARK_WASM_MODULES) + "/" + name, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto m = compile_module({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  if (!m) throw std::runtime_error(m.error());
  auto inst = Instance::instantiate(*m, Linker(), nullptr);
  if (!inst) throw std::runtime_error(inst.error());
  return std::move(*inst);
}

void run(benchmark::State& state, const char* module, const char* func, std::uint64_t arg) {
  // Loading, compiling and the export lookup come before the timed loop, so only calls are
  // measured, all on one instance.
  auto inst = instance_of(module);
  std::uint32_t f = *inst->exported_function(func);
  std::vector<std::uint64_t> args{arg};
  std::uint64_t instructions = 0;
  for (auto _ : state) {
    auto r = inst->call(f, args);
    if (!r) {
      // SkipWithError does not leave the loop by itself, hence the return, which also leaves the
      // rate unset.
      state.SkipWithError(r.error().c_str());
      return;
    }
    // Reads the first result, so the export must return at least one value.
    benchmark::DoNotOptimize((*r)[0]);
    instructions += inst->fuel_used();
  }
  // kIsRate divides the sum by the measured time: 5,000,000 instructions in 0.1 s show as
  // 50,000,000.
  state.counters["instructions/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}

void BM_WasmLoop(benchmark::State& state) { run(state, "loop_bench.wasm", "count", 1'000'000); }
// 20 is the largest argument whose factorial fits in 64 bits.
void BM_WasmCalls(benchmark::State& state) { run(state, "control.wasm", "fac", 20); }

}  // namespace

BENCHMARK(BM_WasmLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WasmCalls);
BENCHMARK_MAIN();
