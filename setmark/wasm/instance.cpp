// Instantiation and the interpreter loop.
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include <fmt/format.h>

#include "wasm/module.hpp"

namespace setmark::wasm {

// Adds an entry without looking for an earlier one of the same names. Instance::instantiate scans
// the whole list and keeps the last match, so a later definition replaces an earlier one for
// instances created afterwards.
void Linker::define(std::string module, std::string name, FuncType type, HostFunc func) {
  entries_.push_back({std::move(module), std::move(name), std::move(type), std::move(func)});
}

namespace {

constexpr std::size_t kPage = 65536;
constexpr std::uint32_t kMaxTableSize = 1'000'000;

// Grows a memory or table; false when the host has no room for it.
template <class V, class T>
bool try_resize(V& v, std::size_t n, T fill) {
  // If the allocation throws, resize leaves the vector as it was. Callers can therefore report
  // failure, or push -1 for a grow instruction, and carry on with the old contents.
  try {
    v.resize(n, fill);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The caller's state, saved while a callee runs. A null body marks the frame pushed for the entry
// function, and returning through it ends run() instead of resuming a caller.
struct Frame {
  const FuncBody* body;
  std::uint32_t pc;
  // An index into the stack rather than a pointer, because entering a deeper function may
  // reallocate the stack.
  std::size_t fp;
};

// A float lives in the low 32 bits of its slot. The cast drops the upper half here, and
// bits(float) zero-extends on the way back.
float f32(std::uint64_t v) { return std::bit_cast<float>(std::uint32_t(v)); }
double f64(std::uint64_t v) { return std::bit_cast<double>(v); }
std::uint64_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }

// Differs from std::fmin, which would return the other operand when one is NaN; here a NaN on
// either side gives NaN. Zeros need their own case because -0.0 == 0.0, so a comparison cannot
// pick the negative one.
template <class F>
F fmin_w(F a, F b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<F>::quiet_NaN();
  if (a == 0 && b == 0) return std::signbit(a) ? a : b;
  return a < b ? a : b;
}
// Mirror of fmin_w: NaN wins over any number, and of two zeros the positive one is returned if
// there is one.
template <class F>
F fmax_w(F a, F b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<F>::quiet_NaN();
  if (a == 0 && b == 0) return std::signbit(a) ? b : a;
  return a > b ? a : b;
}

// Float to integer: the range test in double, exclusive at both ends.
template <class I>
const char* trunc_check(double x, double lo, double hi) {
  // NaN is tested first to get its own message, since it would also fail the range test. The
  // bounds lie outside the integer range because the fraction is cut off later: for int32,
  // -2147483648.9 passes and becomes -2147483648, while -2147483649.0 does not.
  if (std::isnan(x)) return "invalid conversion to integer";
  if (!(x > lo && x < hi)) return "integer overflow";
  return nullptr;
}
// Clamps where trunc_check would report an error, and maps NaN to 0. The comparisons include the
// limits because the largest 64-bit integers round up as doubles: int64 max becomes 2^63, which
// must be caught before the cast, as converting it would be undefined.
template <class I>
I trunc_sat(double x) {
  if (std::isnan(x)) return 0;
  if (x <= double(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
  if (x >= double(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
  return I(x);
}

}  // namespace

// Everything that changes while an instance runs; the module itself is shared and const. Each
// value, whatever its type, takes one 64-bit slot, and 32-bit values are kept zero-extended.
struct Instance::State {
  Instance* self = nullptr;
  std::shared_ptr<const Module> module;
  Limits limits;
  std::vector<HostFunc> host;
  bool has_memory = false;
  std::vector<std::uint8_t> memory;
  // Upper bound for growth in 64 KiB pages, already the smaller of the module's maximum and the
  // host's limit. It stays 0 without a memory, so memory.grow by a nonzero amount fails.
  std::uint32_t max_pages = 0;
  std::vector<std::vector<std::uint64_t>> tables;
  std::vector<std::uint32_t> table_max;
  std::vector<std::uint64_t> globals;
  // One flag per data segment, indexed like module->datas. The bytes belong to the shared module,
  // so dropping a segment only sets the flag here.
  std::vector<bool> data_dropped;
  std::vector<std::vector<std::uint64_t>> elems;  // resolved references; dropped ones empty
  std::vector<std::uint64_t> stack;
  std::vector<Frame> frames;
  std::uint64_t fuel_used = 0;

  // Needs the globals it refers to to be in place already, which is why instantiate evaluates
  // globals before segments. A function reference is stored as index plus one, so function 0
  // becomes 1; call_indirect subtracts the one again.
  std::uint64_t eval_const(const ConstExpr& c) const {
    switch (c.kind) {
      case ConstExpr::Kind::Value: return c.value;
      case ConstExpr::Kind::Global: return globals[c.value];
      case ConstExpr::Kind::RefFunc: return c.value + 1;
    }
    return 0;
  }

  std::expected<std::vector<std::uint64_t>, std::string> invoke(std::uint32_t func, std::span<const std::uint64_t> args);
  std::optional<std::string> call_host(std::uint32_t func, std::uint64_t*& sp);
  std::optional<std::string> run(std::uint32_t func);
};

// Calls an imported function with its arguments on top of the stack and leaves the results in
// their place. With two parameters and one result, sp ends one slot lower. On a host error sp is
// left unchanged.
std::optional<std::string> Instance::State::call_host(std::uint32_t func, std::uint64_t*& sp) {
  const FuncType& t = module_func_type(*module, func);
  std::size_t np = t.params.size(), nr = t.results.size();
  // Signatures with up to 16 parameters and results together use this array and avoid a heap
  // allocation on each call.
  std::uint64_t argv[16];
  std::vector<std::uint64_t> big;
  std::uint64_t* a = argv;
  if (np + nr > 16) {
    big.resize(np + nr);
    a = big.data();
  }
  std::memcpy(a, sp - np, np * 8);
  // Clearing the results means a host function that leaves one unset returns 0 rather than stale
  // bytes.
  std::fill(a + np, a + np + nr, 0);
  // Kept as an index so that sp can be rebuilt from stack.data() after the call.
  std::size_t at = std::size_t(sp - stack.data()) - np;
  HostCall call{*self, std::span<const std::uint64_t>(a, np), std::span<std::uint64_t>(a + np, nr)};
  if (auto err = host[func](call)) return err;
  // Results take the place of the arguments; the host cannot have moved the stack.
  if (at + nr > stack.size()) return "call stack exhausted";
  std::memcpy(stack.data() + at, a + np, nr * 8);
  sp = stack.data() + at + nr;
  return std::nullopt;
}

// Runs one call from outside, starting at the bottom of the stack. Only the number of arguments is
// checked; their slots are taken as raw bits of whatever types the function declares.
std::expected<std::vector<std::uint64_t>, std::string> Instance::State::invoke(std::uint32_t func,
                                                                                std::span<const std::uint64_t> args) {
  const FuncType& t = module_func_type(*module, func);
  if (args.size() != t.params.size()) return std::unexpected(std::string("wrong number of arguments"));
  // Sized before any pointer into the stack is taken. The 1024 spare slots cover small calls, and
  // run() grows the stack further when a function needs more.
  if (stack.size() < args.size() + 1024) stack.resize(args.size() + 1024);
  frames.clear();
  if (!args.empty()) std::memcpy(stack.data(), args.data(), args.size() * 8);
  fuel_used = 0;
  // Imported functions take the lowest indices. Calling one directly skips the interpreter, so
  // fuel_used stays 0.
  if (func < module->num_imported_funcs) {
    std::uint64_t* sp = stack.data() + args.size();
    if (auto err = call_host(func, sp)) return std::unexpected(std::move(*err));
  } else if (auto err = run(func)) {
    return std::unexpected(std::move(*err));
  }
  // Both paths put results where the arguments began, which is slot 0 here, so they are read from
  // the start of the stack.
  return std::vector<std::uint64_t>(stack.begin(), stack.begin() + std::ptrdiff_t(t.results.size()));
}

// The interpreter. The operand stack and the locals of every frame live in `stack`; a
// call pushes a Frame and never recurses in C++.
std::optional<std::string> Instance::State::run(std::uint32_t entry) {
  const Module& m = *module;
  const std::uint32_t nimports = m.num_imported_funcs;
  // The loop counts down this copy, so both ways out of run() must turn it back into fuel_used.
  std::uint64_t fuel = limits.fuel;
  const FuncBody* body = nullptr;
  const Ins* code = nullptr;
  std::uint32_t pc = 0;
  std::uint64_t* fp = nullptr;
  // invoke has already put the arguments in the lowest slots. Placing sp just above them gives
  // enter() the same layout as for a call made by wasm code.
  std::uint64_t* sp = stack.data() + m.bodies[entry - nimports].num_params;
  const char* err = nullptr;
  std::string host_err;

  // Sets up the frame of a defined function whose arguments are on the stack.
  auto enter = [&](std::uint32_t f) -> bool {
    const FuncBody& b = m.bodies[f - nimports];
    if (frames.size() >= limits.max_frames) return false;
    // The arguments already on the stack become the callee's first locals without being copied, so
    // the new frame overlaps the caller's operands.
    std::size_t base = std::size_t(sp - stack.data()) - b.num_params;
    // Room is checked once here for the whole function, because the pushes in the loop write
    // through sp without a test of their own.
    std::size_t need = base + b.max_height + 16;
    if (need > stack.size()) {
      if (need > limits.max_stack_slots) return false;
      // Resizing may move the storage, so fp is carried across as an index. sp needs no such care,
      // as it is recomputed from base below.
      std::size_t fp_at = fp ? std::size_t(fp - stack.data()) : 0;
      // Doubling keeps deep recursion from reallocating on each call. The result is never below
      // need, since need was just checked against max_stack_slots.
      stack.resize(std::min<std::size_t>(std::max(need, stack.size() * 2), limits.max_stack_slots + 16));
      fp = fp ? stack.data() + fp_at : nullptr;
    }
    // pc has already moved past the call instruction, so the saved value is where the caller
    // resumes.
    if (body) frames.push_back({body, pc, std::size_t(fp - stack.data())});
    else frames.push_back({nullptr, 0, 0});
    fp = stack.data() + base;
    // Locals beyond the parameters must start at zero, and these slots may still hold values from
    // earlier calls.
    std::fill(fp + b.num_params, fp + b.num_locals, 0);
    sp = fp + b.num_locals;
    body = &b;
    code = b.code.data();
    pc = 0;
    return true;
  };
  auto call = [&](std::uint32_t f) -> bool {
    if (f < nimports) {
      // Host messages are owned strings and go to host_err, while err holds only literals. err
      // must stay null here, because the trap exit prefers it.
      if (auto e = call_host(f, sp)) {
        host_err = std::move(*e);
        return false;
      }
      return true;
    }
    if (!enter(f)) {
      err = "call stack exhausted";
      return false;
    }
    return true;
  };
  auto mem_at = [&](std::uint64_t addr, std::uint64_t offset, std::size_t n) -> std::uint8_t* {
    // The address is cut to 32 bits but the sum is 64 bits wide, so it does not wrap: address
    // 0xFFFFFFFF with offset 1 gives 0x100000000 and fails the bounds test instead of reaching
    // byte 0. The pointer is valid only until memory grows, so each access asks for a new one.
    std::uint64_t ea = std::uint32_t(addr) + offset;
    if (ea + n > memory.size()) return nullptr;
    return memory.data() + ea;
  };

  if (!enter(entry)) return "call stack exhausted";

#define TRAP(msg) \
  do {            \
    err = msg;    \
    goto trapped; \
  } while (0)
#define A32 std::uint32_t(sp[-2])
#define B32 std::uint32_t(sp[-1])
// Here b is the top of the stack and a lies below it. The result goes back through uint32 to keep
// the upper half clear: 5 - 7 is stored as 0x00000000FFFFFFFE. The break leaves the switch, so a
// case needs none of its own. Shift cases mask the count because C++ leaves shifts by the full
// width undefined.
#define BIN32(expr)                 \
  {                                 \
    std::uint32_t a = A32, b = B32; \
    --sp;                           \
    sp[-1] = std::uint32_t(expr);   \
    break;                          \
  }
#define BIN64(expr)                      \
  {                                      \
    std::uint64_t a = sp[-2], b = sp[-1]; \
    --sp;                                \
    sp[-1] = std::uint64_t(expr);        \
    break;                               \
  }
#define CMP64(expr)                      \
  {                                      \
    std::uint64_t a = sp[-2], b = sp[-1]; \
    --sp;                                \
    sp[-1] = (expr) ? 1u : 0u;           \
    break;                               \
  }
#define BINF32(expr)                        \
  {                                         \
    float a = f32(sp[-2]), b = f32(sp[-1]); \
    --sp;                                   \
    sp[-1] = bits(float(expr));             \
    break;                                  \
  }
#define BINF64(expr)                         \
  {                                          \
    double a = f64(sp[-2]), b = f64(sp[-1]); \
    --sp;                                    \
    sp[-1] = bits(double(expr));             \
    break;                                   \
  }
#define CMPF32(expr)                        \
  {                                         \
    float a = f32(sp[-2]), b = f32(sp[-1]); \
    --sp;                                   \
    sp[-1] = (expr) ? 1u : 0u;              \
    break;                                  \
  }
#define CMPF64(expr)                         \
  {                                          \
    double a = f64(sp[-2]), b = f64(sp[-1]); \
    --sp;                                    \
    sp[-1] = (expr) ? 1u : 0u;               \
    break;                                   \
  }
#define UN(expr)                 \
  {                              \
    std::uint64_t a = sp[-1];    \
    sp[-1] = std::uint64_t(expr); \
    break;                       \
  }
// The bytes are copied with memcpy because wasm addresses need not be aligned. conv sees the value
// as v and does the widening: an i32 load of the signed byte 0xFF gives 0x00000000FFFFFFFF, an i64
// one sets all 64 bits.
#define LOAD(T, conv)                                          \
  {                                                            \
    std::uint8_t* p = mem_at(sp[-1], in.a, sizeof(T));         \
    if (!p) TRAP("out of bounds memory access");               \
    T v;                                                       \
    std::memcpy(&v, p, sizeof(T));                             \
    sp[-1] = conv;                                             \
    break;                                                     \
  }
// The address lies under the value. Narrow stores keep the low bits of the value, and nothing is
// written when the range check fails.
#define STORE(T)                                               \
  {                                                            \
    std::uint8_t* p = mem_at(sp[-2], in.a, sizeof(T));         \
    if (!p) TRAP("out of bounds memory access");               \
    T v = T(sp[-1]);                                           \
    std::memcpy(p, &v, sizeof(T));                             \
    sp -= 2;                                                   \
    break;                                                     \
  }
// F is f32 or f64, and both widen to double exactly. Going through the unsigned type of the same
// width stops an i32 result of -1 from spreading its sign into the upper half of the slot.
#define TRUNC(I, F, lo, hi)                                            \
  {                                                                    \
    double x = F(sp[-1]);                                              \
    if (const char* e = trunc_check<I>(x, lo, hi)) TRAP(e);            \
    sp[-1] = std::uint64_t(std::make_unsigned_t<I>(I(std::trunc(x)))); \
    break;                                                             \
  }

  for (;;) {
    // Each instruction costs one unit, taken before it runs: with a budget of 10, ten instructions
    // run and the eleventh traps. Bulk operations also cost one unit, whatever their length.
    if (fuel == 0) TRAP("out of fuel");
    --fuel;
    const Ins& in = code[pc++];
    switch (in.op) {
      case 0x00: TRAP("unreachable executed");
      case 0x04:  // if: jump to the else branch or the end when false
        if (std::uint32_t(*--sp) == 0) pc = in.a;
        break;
      case 0x0D:
        if (std::uint32_t(*--sp) == 0) break;
        [[fallthrough]];
      // The operand b packs the number of values to keep in its high half and the target height
      // above fp in its low half. With arity 1 and height 3, the top value moves to fp[3] and sp
      // becomes fp + 4. Source and target may overlap, hence memmove.
      case 0x0C: {
        std::uint32_t arity = std::uint32_t(in.b >> 32);
        std::uint64_t* dst = fp + std::uint32_t(in.b);
        if (arity) std::memmove(dst, sp - arity, arity * 8);
        sp = dst + arity;
        pc = in.a;
        break;
      }
      case 0x0E: {
        std::uint32_t i = std::uint32_t(*--sp);
        // The default target is stored last, at position in.b. With in.b = 3, a selector of 9 is
        // clamped to 3 and takes the default.
        if (i > in.b) i = std::uint32_t(in.b);
        const BrTarget& t = body->table[in.a + i];
        std::uint64_t* dst = fp + t.height;
        if (t.arity) std::memmove(dst, sp - t.arity, t.arity * 8);
        sp = dst + t.arity;
        pc = t.pc;
        break;
      }
      // Slides the results down to fp, where the arguments began, so the caller finds them on its
      // own operand stack in place of what it passed.
      case 0x0F: {
        std::uint32_t n = body->num_results;
        std::memmove(fp, sp - n, n * 8);
        sp = fp + n;
        Frame f = frames.back();
        frames.pop_back();
        // This was the entry function. Its results now sit at the bottom of the stack, where
        // invoke reads them.
        if (!f.body) {
          fuel_used = limits.fuel - fuel;
          return std::nullopt;
        }
        body = f.body;
        code = body->code.data();
        pc = f.pc;
        fp = stack.data() + f.fp;
        break;
      }
      case 0x10:
        if (!call(in.a)) goto trapped;
        break;
      case 0x11: {
        std::uint32_t i = std::uint32_t(*--sp);
        const auto& table = tables[in.b];
        if (i >= table.size()) TRAP("undefined element");
        std::uint64_t ref = table[i];
        if (ref == kNullRef) TRAP("uninitialized element");
        std::uint32_t f = std::uint32_t(ref - 1);
        // Compares type ids rather than type indices, so in.a must hold an id from the same
        // numbering as type_ids. The lookup covers imported functions too, which call() then sends
        // to the host.
        if (m.type_ids[m.func_types[f]] != in.a) TRAP("indirect call type mismatch");
        if (!call(f)) goto trapped;
        break;
      }
      case 0x1A: --sp; break;
      // Once two slots are popped, sp[-1] is the first operand and sp[0] still holds the second,
      // which replaces the first when the condition is zero.
      case 0x1B: {
        std::uint32_t c = std::uint32_t(sp[-1]);
        sp -= 2;
        if (c == 0) sp[-1] = sp[0];
        break;
      }
      case 0x20: *sp++ = fp[in.a]; break;
      case 0x21: fp[in.a] = *--sp; break;
      case 0x22: fp[in.a] = sp[-1]; break;
      case 0x23: *sp++ = globals[in.a]; break;
      case 0x24: globals[in.a] = *--sp; break;
      case 0x25: {
        std::uint32_t i = std::uint32_t(sp[-1]);
        if (i >= tables[in.a].size()) TRAP("out of bounds table access");
        sp[-1] = tables[in.a][i];
        break;
      }
      case 0x26: {
        std::uint32_t i = std::uint32_t(sp[-2]);
        if (i >= tables[in.a].size()) TRAP("out of bounds table access");
        tables[in.a][i] = sp[-1];
        sp -= 2;
        break;
      }
      case 0x28: LOAD(std::uint32_t, v)
      case 0x29: LOAD(std::uint64_t, v)
      case 0x2A: LOAD(std::uint32_t, v)
      case 0x2B: LOAD(std::uint64_t, v)
      case 0x2C: LOAD(std::int8_t, std::uint32_t(std::int32_t(v)))
      case 0x2D: LOAD(std::uint8_t, v)
      case 0x2E: LOAD(std::int16_t, std::uint32_t(std::int32_t(v)))
      case 0x2F: LOAD(std::uint16_t, v)
      case 0x30: LOAD(std::int8_t, std::uint64_t(std::int64_t(v)))
      case 0x31: LOAD(std::uint8_t, v)
      case 0x32: LOAD(std::int16_t, std::uint64_t(std::int64_t(v)))
      case 0x33: LOAD(std::uint16_t, v)
      case 0x34: LOAD(std::int32_t, std::uint64_t(std::int64_t(v)))
      case 0x35: LOAD(std::uint32_t, v)
      case 0x36: STORE(std::uint32_t)
      case 0x37: STORE(std::uint64_t)
      case 0x38: STORE(std::uint32_t)
      case 0x39: STORE(std::uint64_t)
      case 0x3A: STORE(std::uint8_t)
      case 0x3B: STORE(std::uint16_t)
      case 0x3C: STORE(std::uint8_t)
      case 0x3D: STORE(std::uint16_t)
      case 0x3E: STORE(std::uint32_t)
      case 0x3F: *sp++ = std::uint32_t(memory.size() / kPage); break;
      case 0x40: {
        std::uint32_t old = std::uint32_t(memory.size() / kPage);
        std::uint32_t delta = std::uint32_t(sp[-1]);
        // The sum is taken in 64 bits so a huge delta cannot wrap below the limit. Failure pushes
        // -1 and execution goes on; success pushes the old page count, and the new pages are zero.
        bool ok = std::uint64_t(old) + delta <= max_pages &&
                  try_resize(memory, (std::size_t(old) + delta) * kPage, std::uint8_t(0));
        sp[-1] = ok ? old : std::uint32_t(-1);
        break;
      }
      case 0x41: case 0x42: case 0x43: case 0x44: *sp++ = in.b; break;

      case 0x45: UN(std::uint32_t(a) == 0)
      case 0x46: BIN32(a == b)
      case 0x47: BIN32(a != b)
      case 0x48: BIN32(std::int32_t(a) < std::int32_t(b))
      case 0x49: BIN32(a < b)
      case 0x4A: BIN32(std::int32_t(a) > std::int32_t(b))
      case 0x4B: BIN32(a > b)
      case 0x4C: BIN32(std::int32_t(a) <= std::int32_t(b))
      case 0x4D: BIN32(a <= b)
      case 0x4E: BIN32(std::int32_t(a) >= std::int32_t(b))
      case 0x4F: BIN32(a >= b)
      case 0x50: UN(a == 0)
      case 0x51: CMP64(a == b)
      case 0x52: CMP64(a != b)
      case 0x53: CMP64(std::int64_t(a) < std::int64_t(b))
      case 0x54: CMP64(a < b)
      case 0x55: CMP64(std::int64_t(a) > std::int64_t(b))
      case 0x56: CMP64(a > b)
      case 0x57: CMP64(std::int64_t(a) <= std::int64_t(b))
      case 0x58: CMP64(a <= b)
      case 0x59: CMP64(std::int64_t(a) >= std::int64_t(b))
      case 0x5A: CMP64(a >= b)
      case 0x5B: CMPF32(a == b)
      case 0x5C: CMPF32(a != b)
      case 0x5D: CMPF32(a < b)
      case 0x5E: CMPF32(a > b)
      case 0x5F: CMPF32(a <= b)
      case 0x60: CMPF32(a >= b)
      case 0x61: CMPF64(a == b)
      case 0x62: CMPF64(a != b)
      case 0x63: CMPF64(a < b)
      case 0x64: CMPF64(a > b)
      case 0x65: CMPF64(a <= b)
      case 0x66: CMPF64(a >= b)

      case 0x67: UN(std::countl_zero(std::uint32_t(a)))
      case 0x68: UN(std::countr_zero(std::uint32_t(a)))
      case 0x69: UN(std::popcount(std::uint32_t(a)))
      case 0x6A: BIN32(a + b)
      case 0x6B: BIN32(a - b)
      case 0x6C: BIN32(a * b)
      case 0x6D: {
        std::int32_t a = std::int32_t(A32), b = std::int32_t(B32);
        if (b == 0) TRAP("integer divide by zero");
        // The one quotient that does not fit: the minimum divided by -1 is 2^31. In C++ that
        // division is undefined, so it has to be caught first.
        if (a == std::numeric_limits<std::int32_t>::min() && b == -1) TRAP("integer overflow");
        --sp;
        sp[-1] = std::uint32_t(a / b);
        break;
      }
      case 0x6E:
        if (B32 == 0) TRAP("integer divide by zero");
        BIN32(a / b)
      case 0x6F: {
        std::int32_t a = std::int32_t(A32), b = std::int32_t(B32);
        if (b == 0) TRAP("integer divide by zero");
        --sp;
        // The remainder by -1 is always 0, but computing it for the minimum value is undefined in
        // C++, so that divisor skips the operation.
        sp[-1] = b == -1 ? 0u : std::uint32_t(a % b);
        break;
      }
      case 0x70:
        if (B32 == 0) TRAP("integer divide by zero");
        BIN32(a % b)
      case 0x71: BIN32(a & b)
      case 0x72: BIN32(a | b)
      case 0x73: BIN32(a ^ b)
      case 0x74: BIN32(a << (b & 31))
      case 0x75: BIN32(std::int32_t(a) >> (b & 31))
      case 0x76: BIN32(a >> (b & 31))
      case 0x77: BIN32(std::rotl(a, int(b & 31)))
      case 0x78: BIN32(std::rotr(a, int(b & 31)))

      case 0x79: UN(std::countl_zero(a))
      case 0x7A: UN(std::countr_zero(a))
      case 0x7B: UN(std::popcount(a))
      case 0x7C: BIN64(a + b)
      case 0x7D: BIN64(a - b)
      case 0x7E: BIN64(a * b)
      case 0x7F: {
        std::int64_t a = std::int64_t(sp[-2]), b = std::int64_t(sp[-1]);
        if (b == 0) TRAP("integer divide by zero");
        // Same case as in 32 bits, here with 2^63 as the quotient that does not fit.
        if (a == std::numeric_limits<std::int64_t>::min() && b == -1) TRAP("integer overflow");
        --sp;
        sp[-1] = std::uint64_t(a / b);
        break;
      }
      case 0x80:
        if (sp[-1] == 0) TRAP("integer divide by zero");
        BIN64(a / b)
      case 0x81: {
        std::int64_t a = std::int64_t(sp[-2]), b = std::int64_t(sp[-1]);
        if (b == 0) TRAP("integer divide by zero");
        --sp;
        sp[-1] = b == -1 ? 0u : std::uint64_t(a % b);
        break;
      }
      case 0x82:
        if (sp[-1] == 0) TRAP("integer divide by zero");
        BIN64(a % b)
      case 0x83: BIN64(a & b)
      case 0x84: BIN64(a | b)
      case 0x85: BIN64(a ^ b)
      case 0x86: BIN64(a << (b & 63))
      case 0x87: BIN64(std::int64_t(a) >> (b & 63))
      case 0x88: BIN64(a >> (b & 63))
      case 0x89: BIN64(std::rotl(a, int(b & 63)))
      case 0x8A: BIN64(std::rotr(a, int(b & 63)))

      case 0x8B: UN(a & 0x7FFFFFFFu)
      case 0x8C: UN((a ^ 0x80000000u) & 0xFFFFFFFFu)
      case 0x8D: UN(bits(std::ceil(f32(a))))
      case 0x8E: UN(bits(std::floor(f32(a))))
      case 0x8F: UN(bits(std::trunc(f32(a))))
      case 0x90: UN(bits(std::nearbyint(f32(a))))
      case 0x91: UN(bits(std::sqrt(f32(a))))
      case 0x92: BINF32(a + b)
      case 0x93: BINF32(a - b)
      case 0x94: BINF32(a * b)
      case 0x95: BINF32(a / b)
      case 0x96: BINF32(fmin_w(a, b))
      case 0x97: BINF32(fmax_w(a, b))
      case 0x98: BIN64((a & 0x7FFFFFFFu) | (b & 0x80000000u))
      case 0x99: UN(a & 0x7FFFFFFFFFFFFFFFull)
      case 0x9A: UN(a ^ 0x8000000000000000ull)
      case 0x9B: UN(bits(std::ceil(f64(a))))
      case 0x9C: UN(bits(std::floor(f64(a))))
      case 0x9D: UN(bits(std::trunc(f64(a))))
      case 0x9E: UN(bits(std::nearbyint(f64(a))))
      case 0x9F: UN(bits(std::sqrt(f64(a))))
      case 0xA0: BINF64(a + b)
      case 0xA1: BINF64(a - b)
      case 0xA2: BINF64(a * b)
      case 0xA3: BINF64(a / b)
      case 0xA4: BINF64(fmin_w(a, b))
      case 0xA5: BINF64(fmax_w(a, b))
      case 0xA6: BIN64((a & 0x7FFFFFFFFFFFFFFFull) | (b & 0x8000000000000000ull))

      case 0xA7: UN(std::uint32_t(a))
      case 0xA8: TRUNC(std::int32_t, f32, -2147483649.0, 2147483648.0)
      case 0xA9: TRUNC(std::uint32_t, f32, -1.0, 4294967296.0)
      case 0xAA: TRUNC(std::int32_t, f64, -2147483649.0, 2147483648.0)
      case 0xAB: TRUNC(std::uint32_t, f64, -1.0, 4294967296.0)
      case 0xAC: UN(std::uint64_t(std::int64_t(std::int32_t(a))))
      case 0xAD: UN(std::uint32_t(a))
      case 0xAE: TRUNC(std::int64_t, f32, -9223372036854777856.0, 9223372036854775808.0)
      case 0xAF: TRUNC(std::uint64_t, f32, -1.0, 18446744073709551616.0)
      case 0xB0: TRUNC(std::int64_t, f64, -9223372036854777856.0, 9223372036854775808.0)
      case 0xB1: TRUNC(std::uint64_t, f64, -1.0, 18446744073709551616.0)
      case 0xB2: UN(bits(float(std::int32_t(a))))
      case 0xB3: UN(bits(float(std::uint32_t(a))))
      case 0xB4: UN(bits(float(std::int64_t(a))))
      case 0xB5: UN(bits(float(a)))
      case 0xB6: UN(bits(float(f64(a))))
      case 0xB7: UN(bits(double(std::int32_t(a))))
      case 0xB8: UN(bits(double(std::uint32_t(a))))
      case 0xB9: UN(bits(double(std::int64_t(a))))
      case 0xBA: UN(bits(double(a)))
      case 0xBB: UN(bits(double(f32(a))))
      case 0xBC: case 0xBD: case 0xBE: case 0xBF: break;  // reinterpretations keep the bits
      case 0xC0: UN(std::uint32_t(std::int32_t(std::int8_t(a))))
      case 0xC1: UN(std::uint32_t(std::int32_t(std::int16_t(a))))
      case 0xC2: UN(std::uint64_t(std::int64_t(std::int8_t(a))))
      case 0xC3: UN(std::uint64_t(std::int64_t(std::int16_t(a))))
      case 0xC4: UN(std::uint64_t(std::int64_t(std::int32_t(a))))

      case kPrefixFC + 0: UN(std::uint32_t(trunc_sat<std::int32_t>(f32(a))))
      case kPrefixFC + 1: UN(trunc_sat<std::uint32_t>(f32(a)))
      case kPrefixFC + 2: UN(std::uint32_t(trunc_sat<std::int32_t>(f64(a))))
      case kPrefixFC + 3: UN(trunc_sat<std::uint32_t>(f64(a)))
      case kPrefixFC + 4: UN(std::uint64_t(trunc_sat<std::int64_t>(f32(a))))
      case kPrefixFC + 5: UN(trunc_sat<std::uint64_t>(f32(a)))
      case kPrefixFC + 6: UN(std::uint64_t(trunc_sat<std::int64_t>(f64(a))))
      case kPrefixFC + 7: UN(trunc_sat<std::uint64_t>(f64(a)))
      case kPrefixFC + 8: {  // memory.init
        std::uint64_t n = std::uint32_t(sp[-1]), src = std::uint32_t(sp[-2]), dst = std::uint32_t(sp[-3]);
        sp -= 3;
        const auto& seg = m.datas[in.a].bytes;
        // A dropped segment counts as empty. Copying zero bytes from offset 0 still succeeds,
        // while any nonzero length traps.
        std::uint64_t seg_len = data_dropped[in.a] ? 0 : seg.size();
        if (src + n > seg_len || dst + n > memory.size()) TRAP("out of bounds memory access");
        if (n) std::memcpy(memory.data() + dst, seg.data() + src, n);
        break;
      }
      case kPrefixFC + 9: data_dropped[in.a] = true; break;
      case kPrefixFC + 10: {  // memory.copy
        std::uint64_t n = std::uint32_t(sp[-1]), src = std::uint32_t(sp[-2]), dst = std::uint32_t(sp[-3]);
        sp -= 3;
        // Both ranges are checked before a byte moves, so a trap leaves memory untouched. The
        // operands were widened to 64 bits, so the sums cannot wrap.
        if (src + n > memory.size() || dst + n > memory.size()) TRAP("out of bounds memory access");
        if (n) std::memmove(memory.data() + dst, memory.data() + src, n);
        break;
      }
      case kPrefixFC + 11: {  // memory.fill
        std::uint64_t n = std::uint32_t(sp[-1]), dst = std::uint32_t(sp[-3]);
        std::uint8_t v = std::uint8_t(sp[-2]);
        sp -= 3;
        if (dst + n > memory.size()) TRAP("out of bounds memory access");
        if (n) std::memset(memory.data() + dst, v, n);
        break;
      }
      case kPrefixFC + 12: {  // table.init
        // Here in.a selects the segment and in.b the table. After elem.drop the list is empty, so
        // only a zero-length copy from offset 0 passes.
        std::uint64_t n = std::uint32_t(sp[-1]), src = std::uint32_t(sp[-2]), dst = std::uint32_t(sp[-3]);
        sp -= 3;
        const auto& seg = elems[in.a];
        auto& table = tables[in.b];
        if (src + n > seg.size() || dst + n > table.size()) TRAP("out of bounds table access");
        std::copy(seg.begin() + std::ptrdiff_t(src), seg.begin() + std::ptrdiff_t(src + n),
                  table.begin() + std::ptrdiff_t(dst));
        break;
      }
      case kPrefixFC + 13: elems[in.a].clear(); break;
      case kPrefixFC + 14: {  // table.copy
        std::uint64_t n = std::uint32_t(sp[-1]), src = std::uint32_t(sp[-2]), dst = std::uint32_t(sp[-3]);
        sp -= 3;
        auto& to = tables[in.a];
        auto& from = tables[in.b];
        if (src + n > from.size() || dst + n > to.size()) TRAP("out of bounds table access");
        // Source and target may be the same table with overlapping ranges, so this has to be
        // memmove.
        if (n) std::memmove(to.data() + dst, from.data() + src, n * 8);
        break;
      }
      case kPrefixFC + 15: {  // table.grow
        auto& table = tables[in.a];
        std::uint64_t n = std::uint32_t(sp[-1]), init = sp[-2];
        --sp;
        std::uint64_t old = table.size();
        // New entries are filled with the init reference. When the limit or the allocation stops
        // the growth, the table keeps its size and -1 is pushed.
        bool ok = old + n <= table_max[in.a] && try_resize(table, old + n, init);
        sp[-1] = ok ? std::uint32_t(old) : std::uint32_t(-1);
        break;
      }
      case kPrefixFC + 16: *sp++ = std::uint32_t(tables[in.a].size()); break;
      case kPrefixFC + 17: {  // table.fill
        auto& table = tables[in.a];
        std::uint64_t n = std::uint32_t(sp[-1]), v = sp[-2], dst = std::uint32_t(sp[-3]);
        sp -= 3;
        if (dst + n > table.size()) TRAP("out of bounds table access");
        std::fill(table.begin() + std::ptrdiff_t(dst), table.begin() + std::ptrdiff_t(dst + n), v);
        break;
      }
      default: TRAP("invalid instruction");
    }
  }

// Common exit for traps and failed host calls. Frames are discarded, but writes already made to
// memory, globals and tables stay.
trapped:
  fuel_used = limits.fuel - fuel;
  frames.clear();
  if (err) return std::string(err);
  return host_err;

#undef TRAP
#undef A32
#undef B32
#undef BIN32
#undef BIN64
#undef CMP64
#undef BINF32
#undef BINF64
#undef CMPF32
#undef CMPF64
#undef UN
#undef LOAD
#undef STORE
#undef TRUNC
}

// Builds the instance in dependency order: imports, memory, tables, globals, then the segments
// that use them, and the start function last. Any failure returns an error and the partly built
// instance is destroyed with inst.
std::expected<std::unique_ptr<Instance>, std::string> Instance::instantiate(std::shared_ptr<const Module> module,
                                                                            const Linker& linker, void* host_data,
                                                                            Limits limits) {
  std::unique_ptr<Instance> inst(new Instance());
  inst->host_data_ = host_data;
  inst->s_ = std::make_unique<State>();
  State& s = *inst->s_;
  s.self = inst.get();
  s.module = module;
  s.limits = limits;
  const Module& m = *module;

  // Host functions are stored in import order, so host[i] belongs to function index i, as
  // call_host expects.
  for (const ImportDesc& imp : m.imports) {
    if (imp.kind != ExternKind::Func)
      return std::unexpected(fmt::format("unknown import: `{}::{}` (only functions can be imported)", imp.module, imp.name));
    const Linker::Entry* found = nullptr;
    for (const auto& e : linker.entries_)
      if (e.module == imp.module && e.name == imp.name) found = &e;
    if (!found) return std::unexpected(fmt::format("unknown import: `{}::{}` has not been defined", imp.module, imp.name));
    if (found->type != m.types[imp.type])
      return std::unexpected(fmt::format("incompatible import type for `{}::{}`", imp.module, imp.name));
    s.host.push_back(found->func);
  }

  if (m.memory) {
    s.has_memory = true;
    // With a module maximum of 100 pages and a host limit of 16, growth stops at 16, and a
    // declared minimum of 20 is refused just below. Without a maximum, 65536 pages stand for the
    // full 4 GiB address space.
    s.max_pages = std::min(m.memory->max.value_or(65536), limits.max_memory_pages);
    if (m.memory->min > s.max_pages)
      return std::unexpected(fmt::format("memory of {} pages exceeds the limit of {} pages", m.memory->min, s.max_pages));
    if (!try_resize(s.memory, std::size_t(m.memory->min) * kPage, std::uint8_t(0)))
      return std::unexpected(fmt::format("no room for a memory of {} pages", m.memory->min));
  }
  for (const TableDesc& t : m.tables) {
    std::uint32_t max = std::min(t.limits.max.value_or(kMaxTableSize), kMaxTableSize);
    if (t.limits.min > max) return std::unexpected(fmt::format("table of {} elements exceeds the limit", t.limits.min));
    s.tables.emplace_back(t.limits.min, kNullRef);
    s.table_max.push_back(max);
  }
  // Evaluated one by one, so an initializer can read only globals that come before it.
  for (const GlobalDesc& g : m.globals) s.globals.push_back(s.eval_const(g.init));

  // Each segment gets an entry in elems, even when it ends up empty, because table.init and
  // elem.drop look it up by segment index. Only passive segments keep their references for later
  // use.
  for (const ElemSegment& e : m.elems) {
    std::vector<std::uint64_t> refs;
    for (const ConstExpr& c : e.items) refs.push_back(s.eval_const(c));
    if (e.mode == ElemSegment::Mode::Active) {
      std::uint64_t at = std::uint32_t(s.eval_const(e.offset));
      auto& table = s.tables[e.table];
      if (at + refs.size() > table.size()) return std::unexpected(std::string("out of bounds table access"));
      std::copy(refs.begin(), refs.end(), table.begin() + std::ptrdiff_t(at));
      refs.clear();
    } else if (e.mode == ElemSegment::Mode::Declarative) {
      refs.clear();
    }
    s.elems.push_back(std::move(refs));
  }
  for (const DataSegment& d : m.datas) {
    // Active segments are copied once here and count as dropped from then on, so a later
    // memory.init with a nonzero length traps. Segments are applied in order, and a later one
    // overwrites an earlier one where they overlap.
    s.data_dropped.push_back(d.active);
    if (!d.active) continue;
    std::uint64_t at = std::uint32_t(s.eval_const(d.offset));
    if (at + d.bytes.size() > s.memory.size()) return std::unexpected(std::string("out of bounds memory access"));
    if (!d.bytes.empty()) std::memcpy(s.memory.data() + at, d.bytes.data(), d.bytes.size());
  }
  // Runs once memory and tables are filled, with the full fuel limit. If it traps, no instance is
  // returned.
  if (m.start) {
    auto r = s.invoke(*m.start, {});
    if (!r) return std::unexpected(std::move(r.error()));
  }
  return inst;
}

// Defined here because State is complete only in this file, and destroying the unique_ptr that
// holds it needs the full type.
Instance::~Instance() = default;

const Module& Instance::module() const { return *s_->module; }

// The index returned counts imported functions as well, so it can be passed straight to call().
std::optional<std::uint32_t> Instance::exported_function(std::string_view name) const {
  for (const ExportDesc& e : s_->module->exports)
    if (e.kind == ExternKind::Func && e.name == name) return e.index;
  return std::nullopt;
}

std::expected<std::vector<std::uint64_t>, std::string> Instance::call(std::uint32_t index,
                                                                      std::span<const std::uint64_t> args) {
  auto r = s_->invoke(index, args);
  // Copied after failures too, so the fuel spent before a trap can be read.
  fuel_used_ = s_->fuel_used;
  return r;
}

// run() takes a fresh copy of the limit when it starts, so each call gets the whole amount and
// nothing is carried over.
void Instance::set_fuel_limit(std::uint64_t fuel) { s_->limits.fuel = fuel; }

bool Instance::has_memory() const { return s_->has_memory; }
// The span points into the vector and is invalid once the memory grows, whether through
// grow_memory or a memory.grow instruction.
std::span<std::uint8_t> Instance::memory() { return s_->memory; }
std::uint32_t Instance::memory_pages() const { return std::uint32_t(s_->memory.size() / kPage); }
// pages is the number to add, not the new size. Without a memory this fails even for 0 pages.
bool Instance::grow_memory(std::uint32_t pages) {
  std::uint64_t now = memory_pages();
  if (!s_->has_memory || now + pages > s_->max_pages) return false;
  return try_resize(s_->memory, std::size_t(now + pages) * kPage, std::uint8_t(0));
}

}  // namespace setmark::wasm
