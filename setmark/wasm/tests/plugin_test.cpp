// Plug-ins through the engine's host: loading checks, the protocol and its errors,
// transitions, and the fuel limit.
#include <gtest/gtest.h>

#include <thread>

#include "library/foundations/module.hpp"
#include "library/foundations/plugin_bindings.hpp"
#include "wasm/tests/test_modules.hpp"

namespace setmark {
namespace {

using wasm::test::module_bytes;

// Loads a plug-in that is expected to be good and throws its error text otherwise; load_error is
// the counterpart for modules that should be refused.
Module load(const std::string& name) {
  auto m = load_plugin_module(Bytes(module_bytes(name)));
  if (!m) throw std::runtime_error(name + ": " + std::string(m.error().view()));
  return *m;
}

// Looks an export up in the scope of the module. The result is a reference and not a copy, so the
// module has to outlive its use. The entry must be a plug-in function, since the pointer from
// plugin() is dereferenced unchecked.
const PluginFunction& func(const Module& m, std::string_view name) {
  const ScopeEntry* e = module_scope(m).get(name);
  if (!e) throw std::runtime_error("no entry " + std::string(name));
  return *e->value.as<Function>().plugin();
}

// The output as text, or "error: MESSAGE".
std::string call(const Module& m, std::string_view name, std::vector<std::string> args) {
  // `args` is taken by value, so its strings can be moved into the buffers.
  std::vector<Bytes> buffers;
  for (auto& a : args) buffers.emplace_back(std::move(a));
  auto r = func(m, name).call(buffers);
  if (!r) return "error: " + std::string(r.error().view());
  return std::string(r->view());
}

// A module that loads gives "loaded", which differs from every expected message and so fails the
// check.
std::string load_error(const std::string& bytes) {
  auto m = load_plugin_module(Bytes(bytes));
  return m ? "loaded" : std::string(m.error().view());
}

TEST(PluginLoad, ChecksOfTheModule) {
  // Loading also instantiates: a trapping start function and an unknown import are reported here,
  // before any call. Those texts come through unchanged, while a decoding error is wrapped in
  // "failed to load WebAssembly module (...)".
  EXPECT_EQ(load_error(module_bytes("no_memory.wasm")), "plugin does not export its memory");
  EXPECT_EQ(load_error(module_bytes("memory_global.wasm")), "plugin does not export its memory");
  EXPECT_EQ(load_error("not wasm"), "failed to load WebAssembly module (magic header not detected at offset 0x4)");
  EXPECT_EQ(load_error(module_bytes("start_trap.wasm")), "unreachable executed");
  EXPECT_EQ(load_error(module_bytes("bad_import.wasm")), "unknown import: `env::clock` has not been defined");
}

TEST(PluginLoad, EntriesAreTheExportedFunctionsInByteOrder) {
  Module m = load("protocol.wasm");
  std::vector<std::string> names;
  // The memory that a plug-in must export does not appear among the entries; only functions do.
  for (const auto& slot : module_scope(m).slots()) names.emplace_back(slot.name.view());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "bad_utf8", "code2", "concat", "one", "pair", "send_oob", "spin",
                                             "trap", "two", "wide", "write_oob"}));
  // Equal bytes load once and give the same plug-in.
  EXPECT_TRUE(func(load("protocol.wasm"), "a").equals(func(m, "a")));
}

TEST(PluginCall, CPluginAnswersThroughTheProtocol) {
  // double.c refuses more than half of its 32768-byte buffer, that is 16384 bytes, so 20000 bytes
  // give its own message. It returns 1 in that case, which makes the host report the sent text as
  // an error.
  Module m = load("double.wasm");
  EXPECT_EQ(call(m, "double", {"ab"}), "abab");
  EXPECT_EQ(call(m, "double", {""}), "");
  EXPECT_EQ(call(m, "double", {"ab"}), "abab");  // the cached answer
  EXPECT_EQ(call(m, "hello", {}), "Hello from wasm!");
  EXPECT_EQ(call(m, "fail", {}), "error: plugin errored with: this always fails");
  EXPECT_EQ(call(m, "double", {std::string(20000, 'x')}), "error: plugin errored with: input too large");
}

TEST(PluginCall, WatPluginAnswersThroughTheProtocol) {
  Module m = load("double_wat.wasm");
  EXPECT_EQ(call(m, "double", {"ab"}), "abab");
  std::string big(100'000, 'q');
  // The answer is 200,000 bytes long, more than three 64 KiB pages.
  EXPECT_EQ(call(m, "double", {big}), big + big);  // grows its memory
}

// `out` is in the form that call() returns: the plain answer, or "error: " and the message.
struct ProtocolCase {
  const char* func;
  std::vector<std::string> args;
  const char* out;
};

TEST(PluginCall, ProtocolEdgeCases) {
  Module m = load("protocol.wasm");
  // Counts and types of the parameters are checked per function, so the unsuitable `wide` and
  // `pair` do not keep the module from loading. The write_oob pair tests the exact edge of a
  // 65536-byte memory: two bytes at 0xffff would end one past it, while one byte still fits.
  const std::vector<ProtocolCase> cases = {
      {"two", {"x"}, "error: plugin function takes 2 arguments, but 1 was given"},
      {"one", {"a", "b", "c"}, "error: plugin function takes 1 argument, but 3 were given"},
      {"one", {}, "error: plugin function takes 1 argument, but 0 were given"},
      {"wide", {"x"}, "error: plugin function `wide` has a parameter that is not a 32-bit integer"},
      {"pair", {}, "error: plugin function `pair` does not return exactly one 32-bit integer"},
      {"a", {}, ""},
      {"code2", {}, "error: plugin did not respect the protocol"},
      {"bad_utf8", {}, "error: plugin errored, but did not return a valid error message"},
      {"send_oob", {}, "error: plugin tried to read out of bounds: pointer 0x20000 is out of bounds for read of length 4"},
      {"write_oob", {"xy"},
       "error: plugin tried to write out of bounds: pointer 0xffff is out of bounds for write of length 2"},
      {"write_oob", {"x"}, ""},
      {"concat", {"ab", "cde"}, "abcde"},
      {"trap", {}, "error: plugin panicked: unreachable executed"},
  };
  for (const ProtocolCase& c : cases) EXPECT_EQ(call(m, c.func, c.args), c.out) << c.func;
}

TEST(PluginCall, EndlessLoopIsStoppedByTheFuelLimit) {
  // The fuel limit is shared by all plug-ins and not tied to this module, so the old value is kept
  // and put back at the end for the tests that follow.
  std::uint64_t before = plugin_fuel_limit();
  plugin_set_fuel_limit(1'000'000);
  Module m = load("protocol.wasm");
  EXPECT_EQ(call(m, "spin", {}), "error: plugin panicked: out of fuel");
  // The failed instance is dropped; the plug-in still answers.
  EXPECT_EQ(call(m, "concat", {"a", "b"}), "ab");
  plugin_set_fuel_limit(before);
}

// Concurrent callers each get an instance of their own from the pool.
TEST(PluginCall, ConcurrentCallsShareThePool) {
  Module m = load("double.wasm");
  std::vector<std::thread> threads;
  // One counter per thread, so the threads need no lock; the main thread reads them only after the
  // joins.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        // Each input occurs once, such as "2:17", which must give "2:172:17". No call can be
        // answered from an earlier one's cached result, and an instance used by two threads at
        // once would show as mixed text.
        std::string in = std::to_string(t) + ":" + std::to_string(i);
        if (call(m, "double", {in}) != in + in) ++wrong[std::size_t(t)];
      }
    });
  // The threads use `m` and `wrong` by reference, so they must end before these are read or
  // destroyed.
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong, (std::vector<int>{0, 0, 0, 0}));
}

TEST(PluginTransition, DerivedModuleSeesTheMemoryOfTheCall) {
  Module m = load("double.wasm");
  // `remember` sends no result; its effect is the input left in the plug-in's memory, which the
  // derived module starts from.
  auto derived = plugin_transition(func(m, "remember"), std::vector<Bytes>{Bytes(std::string("kept"))});
  ASSERT_TRUE(derived) << derived.error().view();
  EXPECT_EQ(call(*derived, "recall", {}), "kept");
  // The original module is unchanged: its kept_len is still 0, so it answers an empty text.
  EXPECT_EQ(call(m, "recall", {}), "");
  // The same export of both modules must compare unequal, because the two give different answers.
  EXPECT_FALSE(func(*derived, "recall").equals(func(m, "recall")));
  // A call that reports an error yields that error and no derived module.
  auto failed = plugin_transition(func(m, "fail"), {});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().view(), "plugin errored with: this always fails");
}

}  // namespace
}  // namespace setmark
