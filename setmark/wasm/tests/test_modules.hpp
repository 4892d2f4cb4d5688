// The modules compiled for the tests (by the build, into SETMARK_WASM_MODULES).
#pragma once
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace setmark::wasm::test {

inline std::string module_bytes(const std::string& name) {
  std::ifstream in(std::string(SETMARK_WASM_MODULES) + "/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("missing test module " + name);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace setmark::wasm::test
