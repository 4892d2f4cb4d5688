// The decoded form of a module, shared by the decoder and the interpreter. Function
// bodies are translated into a flat instruction array with resolved branch targets and
// stack heights.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wasm/wasm.hpp"

namespace setmark::wasm {

// Opcodes of the 0xFC prefix are stored as 0x100 + sub-opcode.
constexpr std::uint16_t kPrefixFC = 0x100;

struct Ins {
  std::uint16_t op;
  std::uint32_t a = 0;
  std::uint64_t b = 0;
};

struct BrTarget {
  std::uint32_t pc, arity, height;
};

struct TableLimits {
  std::uint32_t min = 0;
  std::optional<std::uint32_t> max;
};

// A constant expression: one value-producing instruction.
struct ConstExpr {
  enum class Kind : std::uint8_t { Value, Global, RefFunc } kind = Kind::Value;
  std::uint64_t value = 0;  // the bits, or the global / function index
};

struct ImportDesc {
  std::string module, name;
  ExternKind kind;
  std::uint32_t type = 0;  // functions
};

struct TableDesc {
  ValType type;
  TableLimits limits;
};

struct GlobalDesc {
  ValType type;
  bool mut;
  ConstExpr init;
};

struct ElemSegment {
  enum class Mode : std::uint8_t { Active, Passive, Declarative } mode;
  std::uint32_t table = 0;
  ConstExpr offset;
  ValType type = ValType::FuncRef;
  std::vector<ConstExpr> items;
};

struct DataSegment {
  bool active;
  ConstExpr offset;
  std::vector<std::uint8_t> bytes;
};

struct FuncBody {
  std::uint32_t num_params = 0, num_results = 0;
  std::uint32_t num_locals = 0;  // parameters included
  std::uint32_t max_height = 0;  // locals and operands at the deepest point
  std::vector<Ins> code;
  std::vector<BrTarget> table;  // br_table targets
};

struct Module {
  std::vector<FuncType> types;
  std::vector<std::uint32_t> type_ids;  // canonical id per type (equal types, equal ids)
  std::vector<ImportDesc> imports;
  std::uint32_t num_imported_funcs = 0;
  std::vector<std::uint32_t> func_types;  // type index per function, imports first
  std::vector<TableDesc> tables;
  std::optional<TableLimits> memory;
  std::vector<GlobalDesc> globals;
  std::vector<ExportDesc> exports;
  std::optional<std::uint32_t> start;
  std::vector<ElemSegment> elems;
  std::vector<DataSegment> datas;
  std::vector<FuncBody> bodies;  // defined functions
};

// References as raw values: 0 is null, a function reference is its index + 1.
constexpr std::uint64_t kNullRef = 0;

}  // namespace setmark::wasm
