// Calling functions: `call_function` on a native function (calc.abs), on a closure
// defined in code, on a with-function over that closure, and on a closure whose body is
// a loop of ordinary code.
#include <benchmark/benchmark.h>

#include "eval/evaluator.hpp"
#include "library/foundations/function.hpp"
#include "library/library.hpp"
#include "library/foundations/module.hpp"
#include "realize/environment.hpp"
#include "realize/memo.hpp"
#include "realize/sink.hpp"

namespace {

using namespace setmark;

class EmptyEnv final : public CompileEnvironment {
 public:
  EmptyEnv() : library_(standard_library_new()) {}
  LibraryScopes standard_library() const override { return library_.scopes(); }
  u128 standard_library_hash() const override { return u128(reinterpret_cast<std::uintptr_t>(&library_)); }
  FileId main_file() const override { return 0; }
  std::expected<Source, FileError> source_file(FileId) const override {
    return std::unexpected(FileError{FileError::Kind::NotFound, "", std::nullopt, std::nullopt});
  }
  std::expected<Bytes, FileError> file_bytes(FileId) const override {
    return std::unexpected(FileError{FileError::Kind::NotFound, "", std::nullopt, std::nullopt});
  }
  std::optional<Datetime> current_date(std::optional<std::int64_t>) const override { return std::nullopt; }
  const StandardLibrary& library() const { return library_; }

 private:
  StandardLibrary library_;
};

struct Fixture {
  EmptyEnv env;
  DiagnosticSink sink;
  EngineContext engine;
  Fixture() {
    engine.routines = &eval_routines();
    engine.world = &env;
    engine.sink = &sink;
  }
  Function eval_function(std::string_view code) {
    Scope scope;
    auto r = eval_string(engine, code, Span::detached(), EvalMode::Code, scope);
    return r->as<Function>();
  }
};

Arguments one_int(std::int64_t n) {
  Arguments args;
  args.items.push_back(Argument{std::nullopt, ScriptValue(n), Span::detached(), Span::detached()});
  return args;
}

// Calls with the arguments 0, -1, …, -999 over again; with `fresh`, the memo is emptied
// every 1000 calls so that no call is answered from it.
void run_calls(benchmark::State& state, Fixture& f, const Function& func, bool fresh = false) {
  CallContext context;
  std::int64_t n = 0;
  for (auto _ : state) {
    if (fresh && n % 1000 == 0) {
      state.PauseTiming();
      memo_evict(0);
      state.ResumeTiming();
    }
    auto r = call_function(func, f.engine, context, one_int(-(n++ % 1000)));
    if (!r) {
      state.SkipWithError(r.error()[0].message.str().c_str());
      break;
    }
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()));
}

void BM_CallNative(benchmark::State& state) {
  Fixture f;
  Function abs = f.eval_function("calc.abs");
  run_calls(state, f, abs);
}
BENCHMARK(BM_CallNative);

// Each argument value is seen for the first time only within the first 1000 calls; later
// calls may be answered from the memo cache as evaluation would answer them.
void BM_CallClosure(benchmark::State& state) {
  Fixture f;
  Function closure = f.eval_function("(x) => if x < 0 { -x } else { x }");
  run_calls(state, f, closure);
}
BENCHMARK(BM_CallClosure);

void BM_CallWithFunction(benchmark::State& state) {
  Fixture f;
  Function with = f.eval_function("((x, y) => x + y).with(1)");
  run_calls(state, f, with);
}
BENCHMARK(BM_CallWithFunction);

// The per-node cost of code: a closure that runs a binary search with a `while` loop,
// method calls on an array, arithmetic and comparisons (the running heads' search for
// their page's mark is this shape), each call evaluated.
void BM_EvalBinarySearch(benchmark::State& state) {
  Fixture f;
  Function search = f.eval_function(
      "{ let marks = range(0, 3000, step: 30)\n"
      "  (page) => {\n"
      "    let lo = 0\n"
      "    let hi = marks.len()\n"
      "    while lo < hi {\n"
      "      let mid = calc.div-euclid(lo + hi, 2)\n"
      "      if marks.at(mid) < -page - 1 { lo = mid + 1 } else { hi = mid }\n"
      "    }\n"
      "    let found = none\n"
      "    for m in marks.slice(lo, calc.min(lo + 3, marks.len())) { if m > -page { break }; found = m }\n"
      "    found\n"
      "  } }");
  run_calls(state, f, search, true);
}
BENCHMARK(BM_EvalBinarySearch);

}  // namespace

BENCHMARK_MAIN();
