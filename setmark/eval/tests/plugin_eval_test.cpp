// Plug-ins from markup: loading by path or bytes, calls, transitions and the errors at
// their spans.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "eval/tests/helpers.hpp"

#ifdef SETMARK_WASM_MODULES

namespace setmark::test {
namespace {

std::string wasm_file(const std::string& name) {
  std::ifstream in(std::string(SETMARK_WASM_MODULES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ModuleRun run(std::string markup) {
  MemoryEnv env;
  env.add("/double.wasm", wasm_file("double.wasm"));
  env.add("/protocol.wasm", wasm_file("protocol.wasm"));
  env.add("/double_wat.wasm", wasm_file("double_wat.wasm"));
  env.add("/count.wasm", wasm_file("count.wasm"));
  env.add("/main.smk", std::move(markup));
  env.set_main("/main.smk");
  ModuleRun r = run_module(env, true);
  r.result.erase(0, r.result.find_first_not_of(' '));  // the spaces between the statements
  return r;
}

TEST(PluginEval, MarkupCases) {
  const CodeCase cases[] = {
      {R"(#let p = plugin("double.wasm"); #p.double(bytes("ab")))", "bytes(4)"},
      {R"(#let p = plugin("double.wasm"); #str(p.double(bytes("ab"))))", "abab"},
      {R"(#let p = plugin("double_wat.wasm"); #str(p.double(bytes("xyz"))))", "xyzxyz"},
      {R"(#let p = plugin(read("double.wasm", encoding: none)); #str(p.hello()))", "Hello from wasm!"},
      {R"(#let p = plugin("double.wasm"); #let q = plugin.transition(p.remember, bytes("state")); #str(q.recall())|#str(p.recall()))",
       "state|"},
      {R"(#import plugin("double.wasm"): double; #str(double(bytes("x"))))", "xx"},
      {R"(#let p = plugin("protocol.wasm"); #p.two(bytes("x")))",
       "error: 1:36: plugin function takes 2 arguments, but 1 was given"},
      {R"(#let p = plugin("double.wasm"); #p.fail())", "error: 1:34: plugin errored with: this always fails"},
      {R"(#let p = plugin("double.wasm"); #p.double("ab"))", "error: 1:43: expected bytes, found string"},
      {R"(#plugin("main.smk"))",
       "error: 1:9: failed to load WebAssembly module (magic header not detected at offset 0x4)"},
      {R"(#plugin.transition(str, bytes("x")))", "error: 1:20: expected plugin function"},
  };
  for (const CodeCase& c : cases) EXPECT_EQ(run(c.code).result, c.expected) << c.code;
}

// A call with the same function and arguments is answered from the memo: the plug-in, which
// counts its runs, runs once for "a" and once for "b".
TEST(PluginEval, RepeatedCallsAreAnsweredFromTheMemo) {
  EXPECT_EQ(run(R"(#let p = plugin("count.wasm"); #str(p.count(bytes("a")))|#str(p.count(bytes("a")))|#str(p.count(bytes("b"))))").result,
            "1|1|2");
}

}  // namespace
}  // namespace setmark::test

#endif
