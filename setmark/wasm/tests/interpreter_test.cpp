// The interpreter on small modules: results, traps, control flow and malformed input.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "wasm/tests/test_modules.hpp"
#include "wasm/wasm.hpp"

namespace setmark::wasm {
namespace {

using test::module_bytes;

// Reads a test module and compiles it; instantiate_file builds on the result. A missing file or a
// refused module throws with the file name in the text, so a broken test module shows up as an
// exception and not as a wrong result in some later check.
std::shared_ptr<const Module> compile_file(const std::string& name) {
  std::string b = module_bytes(name);
  auto m = compile_module({reinterpret_cast<const std::uint8_t*>(b.data()), b.size()});
  if (!m) throw std::runtime_error(name + ": " + m.error());
  return *m;
}

// Links against an empty Linker, so a module whose function import is not defined throws here;
// tests that expect instantiation to fail call Instance::instantiate themselves.
std::unique_ptr<Instance> instantiate_file(const std::string& name, Limits limits = {}) {
  auto inst = Instance::instantiate(compile_file(name), Linker(), nullptr, limits);
  if (!inst) throw std::runtime_error(name + ": " + inst.error());
  return std::move(*inst);
}

// Arguments and results travel as raw 64-bit slots, so floats are passed by their bits. Comparing
// bits also tells -0.0 from 0.0, which a comparison of doubles would not.
std::uint64_t f64b(double d) { return std::bit_cast<std::uint64_t>(d); }
// The 32-bit pattern sits in the low half of the slot, with zeros above it.
std::uint64_t f32b(float f) { return std::bit_cast<std::uint32_t>(f); }
// The cast to unsigned comes before the widening, so u32(-1) is 0xFFFFFFFF and not sixty-four one
// bits. The expected i32 results rely on these zero upper bits.
constexpr std::uint64_t u32(std::int32_t v) { return std::uint32_t(v); }

// One call and what it must give. If `trap` is set, `results` is ignored and written as {}; if it
// is null, empty results stand for a function that returns nothing.
struct Case {
  const char* func;
  std::vector<std::uint64_t> args;
  std::vector<std::uint64_t> results;  // or the trap below
  const char* trap = nullptr;
};

// "func(args) = results" or "func(args) traps: text".
std::string outcome(Instance& inst, const Case& c) {
  // A misspelt name becomes the text "no export", which equals no expected text, so the case fails
  // with a readable difference.
  auto index = inst.exported_function(c.func);
  if (!index) return "no export";
  auto r = inst.call(*index, c.args);
  if (!r) return "trap: " + r.error();
  std::string out;
  // A space follows each value, so swap(1, 2) gives "2 1 " and a call without results gives an
  // empty string. expected() must use the same form.
  for (std::uint64_t v : *r) out += std::to_string(v) + " ";
  return out;
}
std::string expected(const Case& c) {
  if (c.trap) return std::string("trap: ") + c.trap;
  std::string out;
  for (std::uint64_t v : c.results) out += std::to_string(v) + " ";
  return out;
}

// All cases run in list order on one instance, so what a case leaves in memory, globals or the
// table is there for the next.
void run_cases(const std::string& module, const std::vector<Case>& cases) {
  // The limits end the cases that would not stop by themselves: `spin` runs out of fuel and `deep`
  // runs out of frames.
  auto inst = instantiate_file(module, Limits{.fuel = 5'000'000, .max_frames = 500});
  for (const Case& c : cases) EXPECT_EQ(outcome(*inst, c), expected(c)) << c.func;
}

TEST(WasmArithmetic, SpecStyleCases) {
  const double nan = std::nan("");
  // Signed division truncates toward zero: -7 / 2 is -3 with remainder -1. The lowest i32 divided
  // by -1 traps, yet its remainder is 0. Shift counts are taken modulo 32, so shr_s by 33 shifts
  // by 1 and 0x80000000 becomes 0xC0000000. Truncation drops the fraction before the range check:
  // -2147483648.9 fits, 2147483648.0 does not, and -0.5 becomes unsigned 0. The sat_ forms clamp,
  // and turn NaN into 0, where the others trap. Rounding ties go to the even number: 2.5 gives 2,
  // -3.5 gives -4.
  run_cases("arith.wasm", {
      {"add", {u32(-1), 2}, {1}},
      {"sub", {0, 1}, {0xFFFFFFFFu}},
      {"div_s", {u32(-7), 2}, {u32(-3)}},
      {"div_s", {1, 0}, {}, "integer divide by zero"},
      {"div_s", {0x80000000u, u32(-1)}, {}, "integer overflow"},
      {"div_u", {u32(-1), 2}, {0x7FFFFFFFu}},
      {"rem_s", {0x80000000u, u32(-1)}, {0}},
      {"rem_s", {u32(-7), 2}, {u32(-1)}},
      {"clz", {1}, {31}},
      {"clz", {0}, {32}},
      {"popcnt", {0xF0F0}, {8}},
      {"rotl", {0x80000001u, 1}, {3}},
      {"shr_s", {0x80000000u, 33}, {0xC0000000u}},
      {"lt_s", {u32(-1), 0}, {1}},
      {"mul64", {0x100000000ull, 0x100000000ull}, {0}},
      {"div64_s", {std::uint64_t(INT64_MIN), std::uint64_t(-1)}, {}, "integer overflow"},
      {"rem64_u", {10, 0}, {}, "integer divide by zero"},
      {"extend8", {0x80}, {u32(-128)}},
      {"extend32", {0xFFFFFFFFull}, {std::uint64_t(-1)}},
      {"extend_i32_s", {u32(-2)}, {std::uint64_t(-2)}},
      {"wrap", {0x1234567887654321ull}, {0x87654321u}},
      {"trunc_s", {f64b(-3.9)}, {u32(-3)}},
      {"trunc_s", {f64b(2147483648.0)}, {}, "integer overflow"},
      {"trunc_s", {f64b(-2147483648.9)}, {0x80000000u}},
      {"trunc_s", {f64b(nan)}, {}, "invalid conversion to integer"},
      {"trunc_u64", {f32b(-0.5f)}, {0}},
      {"trunc_u64", {f32b(-1.0f)}, {}, "integer overflow"},
      {"sat_s", {f64b(1e10)}, {0x7FFFFFFFu}},
      {"sat_s", {f64b(nan)}, {0}},
      {"sat_u", {f32b(-5.0f)}, {0}},
      {"f32_add", {f32b(1.5f), f32b(2.25f)}, {f32b(3.75f)}},
      {"f64_min", {f64b(0.0), f64b(-0.0)}, {f64b(-0.0)}},
      {"f64_nearest", {f64b(2.5)}, {f64b(2.0)}},
      {"f64_nearest", {f64b(-3.5)}, {f64b(-4.0)}},
      {"f64_neg", {f64b(0.0)}, {f64b(-0.0)}},
      {"convert_u", {0xFFFFFFFFu}, {f64b(4294967295.0)}},
      {"promote", {f32b(0.5f)}, {f64b(0.5)}},
      {"copysign", {f64b(2.0), f64b(-0.0)}, {f64b(-2.0)}},
      {"f32_copysign", {f32b(-3.0f), f32b(1.0f)}, {f32b(3.0f)}},
  });
  // This case stands outside the list because NaN has many bit patterns and the list compares
  // exact bits. A NaN operand must come through f64_min, unlike std::fmin, which would return the
  // 1.0.
  auto inst = instantiate_file("arith.wasm");
  auto r = inst->call(*inst->exported_function("f64_min"), std::vector<std::uint64_t>{f64b(nan), f64b(1.0)});
  ASSERT_TRUE(r);
  EXPECT_TRUE(std::isnan(std::bit_cast<double>((*r)[0])));
}

TEST(WasmControl, SpecStyleCases) {
  // The order of these cases matters. set_seven fills table slot 2, so is_null(2) changes from 1
  // to 0 and indirect_void(2) stops trapping. The table and memory grow calls answer the old size,
  // and -1 when refused. The bounds cases before `grow` count on one page of 65536 bytes: an
  // 8-byte store at 65530 would end at 65538. After init(5) has run, init(1) traps but init(0)
  // still passes. `sum` after `spin` also shows that fuel used up by one call does not count
  // against the next.
  run_cases("control.wasm", {
      {"fac", {20}, {2432902008176640000ull}},
      {"sum", {100}, {5050}},
      {"switch", {0}, {10}},
      {"switch", {1}, {20}},
      {"switch", {2}, {30}},
      {"switch", {99}, {30}},
      {"multi", {}, {107}},
      {"swap", {1, 2}, {2, 1}},
      {"if_else", {1}, {11}},
      {"if_else", {0}, {22}},
      {"select", {0}, {2}},
      {"select", {5}, {1}},
      {"indirect", {0, 41}, {42}},
      {"indirect", {1, 21}, {42}},
      {"indirect", {2, 1}, {}, "uninitialized element"},
      {"indirect", {9, 1}, {}, "undefined element"},
      {"indirect_void", {0}, {}, "indirect call type mismatch"},
      {"is_null", {2}, {1}},
      {"set_seven", {}, {}},
      {"indirect_void", {2}, {7}},
      {"is_null", {2}, {0}},
      {"table_grow", {}, {4}},
      {"table_size", {}, {7}},
      {"load8", {16}, {'h'}},
      {"load_s16", {65535}, {}, "out of bounds memory access"},
      {"store_load", {0, 0x1122334455667788ull}, {0x1122334455667788ull}},
      {"store_load", {65530, 1}, {}, "out of bounds memory access"},
      {"size", {}, {1}},
      {"grow", {2}, {1}},
      {"size", {}, {3}},
      {"grow", {2}, {u32(-1)}},
      {"fill_copy", {}, {0x41414100u}},
      {"init", {6}, {}, "out of bounds memory access"},
      {"init", {5}, {'d'}},
      {"init", {1}, {}, "out of bounds memory access"},  // dropped
      {"init", {0}, {'d'}},
      {"bump", {}, {1}},
      {"bump", {}, {2}},
      {"early", {1}, {5}},
      {"early", {0}, {6}},
      {"unreachable", {}, {}, "unreachable executed"},
      {"deep", {1}, {}, "call stack exhausted"},
      {"spin", {}, {}, "out of fuel"},
      {"sum", {10}, {55}},  // a trap leaves the instance usable
  });
}

TEST(WasmLimits, FuelCountsInstructions) {
  // The budget lies between the two calls below: count(10) fits into 1000 units and count(1000)
  // does not.
  auto inst = instantiate_file("control.wasm", Limits{.fuel = 1000});
  auto count = *inst->exported_function("count");
  ASSERT_TRUE(inst->call(count, std::vector<std::uint64_t>{10}));
  // A loose lower bound, which shows that work is counted without fixing the exact cost of the
  // loop.
  EXPECT_GT(inst->fuel_used(), 50u);
  auto r = inst->call(count, std::vector<std::uint64_t>{1000});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "out of fuel");
  // The limit can be raised on a live instance, even after it ran out of fuel; the same call then
  // succeeds.
  inst->set_fuel_limit(100'000);
  EXPECT_TRUE(inst->call(count, std::vector<std::uint64_t>{1000}));
}

TEST(WasmLimits, DeepRecursionNeverReachesTheHostStack) {
  // With a million frames allowed, the 262,144 value slots (1 << 18) are the tighter limit once
  // each frame holds at least one slot. Either limit gives the same trap text.
  auto inst = instantiate_file("control.wasm", Limits{.max_frames = 1'000'000, .max_stack_slots = 1 << 18});
  auto r = inst->call(*inst->exported_function("deep"), std::vector<std::uint64_t>{0});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "call stack exhausted");
}

TEST(WasmInstantiate, StartTrapsAndImports) {
  // The start function runs during instantiation, so its trap comes back as the error of
  // instantiate and no instance exists.
  auto trap = Instance::instantiate(compile_file("start_trap.wasm"), Linker(), nullptr);
  ASSERT_FALSE(trap);
  EXPECT_EQ(trap.error(), "unreachable executed");
  // The module itself compiles, or compile_file would throw; imports are first looked up when it
  // is instantiated.
  auto import = Instance::instantiate(compile_file("bad_import.wasm"), Linker(), nullptr);
  ASSERT_FALSE(import);
  EXPECT_EQ(import.error(), "unknown import: `env::clock` has not been defined");
  Linker wrong;
  // The name now matches but the type, one i32 parameter and no result, does not. The callback is
  // only there to fill the definition, as the import is refused before anything could call it.
  wrong.define("env", "clock", FuncType{{ValType::I32}, {}}, [](HostCall&) { return std::nullopt; });
  auto mismatch = Instance::instantiate(compile_file("bad_import.wasm"), wrong, nullptr);
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error(), "incompatible import type for `env::clock`");
}

// A module with one function of type () -> i32 and the given body (without locals and end).
std::vector<std::uint8_t> with_body(std::vector<std::uint8_t> body) {
  // A function body is its count of local groups, here 0, then the instructions, then the `end`
  // opcode 0x0B.
  std::vector<std::uint8_t> code{0x00};
  code.insert(code.end(), body.begin(), body.end());
  code.push_back(0x0B);
  // Both sizes are written as single LEB128 bytes, so the section size must stay below 128, which
  // leaves room for at most 123 bytes of `body`. The section size is the code plus 2, for the
  // function count and the body size. The bytes before the code number 23, and the locals count
  // takes offset 0x17, so `body` starts at 0x18; the offsets expected in the decode test build on
  // that.
  std::vector<std::uint8_t> m{0x00, 0x61, 0x73, 0x6D, 0x01, 0x00, 0x00, 0x00,  // header
                              0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7F,        // type () -> i32
                              0x03, 0x02, 0x01, 0x00,                          // one function
                              0x0A, std::uint8_t(code.size() + 2), 0x01, std::uint8_t(code.size())};
  m.insert(m.end(), code.begin(), code.end());
  return m;
}

TEST(WasmDecode, MalformedModulesAreRefused) {
  const std::vector<std::uint8_t> header{0x00, 0x61, 0x73, 0x6D, 0x01, 0x00, 0x00, 0x00};
  // Puts raw sections behind a valid header, so the first section id is at offset 0x8 and its size
  // at 0x9.
  auto with = [&](std::vector<std::uint8_t> rest) {
    auto m = header;
    m.insert(m.end(), rest.begin(), rest.end());
    return m;
  };
  struct Bad {
    std::vector<std::uint8_t> bytes;
    const char* error;
  };
  // The offsets are part of the expected text. In {0x41, 0x01, 0x6A} the constant takes 0x18 and
  // 0x19, so the underflow is reported at the add, 0x1a. A wrong result type shows only at the
  // closing `end`: after the two bytes of {0x42, 0x00} that is 0x1a as well. An i32 constant may
  // take five LEB128 bytes, 0x19 to 0x1d, so the one too many is at 0x1e.
  const std::vector<Bad> cases = {
      {{}, "unexpected end of data at offset 0x0"},
      {{'h', 'e', 'l', 'l', 'o', '!', '!', '!'}, "magic header not detected at offset 0x4"},
      {{0x00, 0x61, 0x73, 0x6D, 0x02, 0x00, 0x00, 0x00}, "unknown binary version at offset 0x8"},
      {with({0x01, 0x09, 0x01}), "section size out of bounds at offset 0xa"},
      {with({0x0E, 0x00}), "unknown section id 14 at offset 0xa"},
      {with({0x03, 0x01, 0x00, 0x01, 0x01, 0x00}), "unexpected section (duplicate or out of order) at offset 0xd"},
      {with({0x01, 0x05, 0x01, 0x60, 0x01, 0x7B, 0x00}), "SIMD types are not supported at offset 0xe"},
      {with({0x05, 0x04, 0x01, 0x03, 0x01, 0x01}), "shared memories (threads) are not supported at offset 0xc"},
      {with({0x05, 0x05, 0x02, 0x00, 0x01, 0x00, 0x01}), "multiple memories are not supported at offset 0xf"},
      {with({0x03, 0x02, 0x01, 0x00}), "unknown type at offset 0xc"},
      {with_body({0x41, 0x01, 0x6A}), "type mismatch: operand stack underflow at offset 0x1a"},
      {with_body({0x42, 0x00}), "type mismatch: expected i32, found i64 at offset 0x1a"},
      {with_body({0x41, 0x00, 0x41, 0x00}), "type mismatch: values remaining on the stack at the end of a block at offset 0x1c"},
      {with_body({0xFD, 0x0C}), "SIMD instructions are not supported at offset 0x18"},
      {with_body({0xFE, 0x00}), "thread instructions are not supported at offset 0x18"},
      {with_body({0x0C, 0x05}), "unknown label at offset 0x18"},
      {with_body({0x20, 0x00}), "unknown local at offset 0x18"},
      {with_body({0x41, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), "integer representation too long at offset 0x1e"},
      {with_body({0x28, 0x02, 0x00}), "unknown memory 0 at offset 0x18"},
      {with_body({0xC5}), "illegal opcode 0xc5 at offset 0x18"},
      {with_body({0xD2, 0x00, 0xD1}), "undeclared function reference at offset 0x18"},
  };
  for (const Bad& b : cases) {
    auto m = compile_module(b.bytes);
    // ASSERT ends the test here, since error() below may only be read when there is no value.
    ASSERT_FALSE(m) << b.error;
    EXPECT_EQ(m.error(), b.error);
  }
  // The counterpart: a correct body in the same wrapping compiles, so the refusals above are due
  // to the bodies.
  EXPECT_TRUE(compile_module(with_body({0x41, 0x07})));
}

// Every cut-off prefix and every single-byte change of a real module is either refused with
// an error or still validates and instantiates; nothing crashes.
TEST(WasmDecode, DamagedModulesNeverCrash) {
  std::string good = module_bytes("control.wasm");
  std::vector<std::uint8_t> bytes(good.begin(), good.end());
  std::size_t refused = 0;
  // The prefixes run from empty to one byte short of the whole module.
  for (std::size_t n = 0; n < bytes.size(); ++n) refused += compile_module(std::span(bytes.data(), n)) ? 0 : 1;
  // Not all prefixes have to fail, because a cut between two sections can leave a smaller valid
  // module; the header alone is one.
  EXPECT_GT(refused, bytes.size() * 9 / 10);
  std::size_t loaded = 0;
  // Starts behind the 8 header bytes, where a change would only be refused at once.
  for (std::size_t i = 8; i < bytes.size(); ++i) {
    // Flips the lowest bit, the highest bit (the continuation bit in LEB128 numbers) and all bits.
    for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
      auto copy = bytes;
      copy[i] ^= flip;
      auto m = compile_module(copy);
      if (!m) continue;
      // Damage can turn a loop into an endless one; the small fuel limit ends it.
      auto inst = Instance::instantiate(*m, Linker(), nullptr, Limits{.fuel = 10'000});
      if (!inst) continue;
      ++loaded;
      for (const ExportDesc& e : module_exports(**m)) {
        // An index counts within its own kind, so that of a memory or global export would name
        // some unrelated function.
        if (e.kind != ExternKind::Func) continue;
        // The number of arguments follows the possibly changed signature. Results and traps are
        // both accepted; the call just has to return.
        std::vector<std::uint64_t> args(module_func_type(**m, e.index).params.size(), 3);
        (void)(*inst)->call(e.index, args);
      }
    }
  }
  // Guards against a loop that refuses every variant and so never runs any damaged code.
  EXPECT_GT(loaded, 0u);
}

}  // namespace
}  // namespace setmark::wasm
