// Decoding and validation of binary modules, with the translation of function bodies.
#include <algorithm>
#include <cstring>
#include <map>

#include <fmt/format.h>

#include "wasm/module.hpp"

namespace setmark::wasm {

namespace {

// Thrown to leave the decoder from any depth. It is caught in compile_module, which turns the
// message into the error value, so it doesn't escape to callers of this code.
struct DecodeError {
  std::string message;
};

// Zero is not a byte that val_type accepts, so this marker can't collide with a type read from a
// module.
enum : std::uint8_t { kUnknown = 0 };  // a value type of unreachable code

// A bounds-checked cursor over bytes that it does not own. Each read either advances or throws a
// DecodeError, so callers need no checks of their own. The input must outlive the reader and the
// pointers that raw() hands out.
class Reader {
 public:
  Reader(const std::uint8_t* p, std::size_t n, std::size_t base) : p_(p), end_(p + n), start_(p), base_(base) {}

  // Position in the whole module, not in this reader's range: base_ is where the range starts, so
  // errors from nested readers still name offsets in the input.
  std::size_t offset() const { return base_ + std::size_t(p_ - start_); }
  bool done() const { return p_ == end_; }
  [[noreturn]] void fail(std::string what) const { fail_at(offset(), std::move(what)); }
  [[noreturn]] static void fail_at(std::size_t at, std::string what) {
    throw DecodeError{fmt::format("{} at offset {:#x}", what, at)};
  }
  std::uint8_t byte() {
    if (p_ == end_) fail("unexpected end of data");
    return *p_++;
  }
  // LEB128, seven bits per byte with the lowest group first. The last permitted byte may only
  // carry the bits that still fit: for 32 bits the fifth byte has shift 28, leaving 4 bits, so a
  // payload above 0x0F is "too large". A continuation bit on that byte fails on the next round as
  // "too long". For example, E5 8E 26 gives 0x65 + (0x0E << 7) + (0x26 << 14) = 624485.
  std::uint64_t uleb(unsigned bits) {
    std::uint64_t out = 0;
    for (unsigned shift = 0;; shift += 7) {
      if (shift >= bits) fail("integer representation too long");
      std::uint8_t b = byte();
      std::uint64_t part = b & 0x7F;
      if (bits - shift < 7 && (part >> (bits - shift)) != 0) fail("integer too large");
      out |= part << shift;
      if (!(b & 0x80)) return out;
    }
  }
  // The signed form takes its sign from bit 0x40 of the last byte. The single byte 0x7F leaves
  // shift at 7 with 0x7F in out, and filling the bits from 7 upward with ones gives -1.
  std::int64_t sleb(unsigned bits) {
    std::uint64_t out = 0;
    unsigned shift = 0;
    std::uint8_t b;
    for (;;) {
      if (shift >= bits) fail("integer representation too long");
      b = byte();
      std::uint64_t part = b & 0x7F;
      unsigned remain = bits - shift;
      if (remain < 7) {
        // The unused bits of the last byte repeat the sign.
        std::uint64_t top = part >> (remain - 1);
        if (top != 0 && top != (0x7Fu >> (remain - 1))) fail("integer too large");
      }
      out |= part << shift;
      shift += 7;
      if (!(b & 0x80)) break;
    }
    // When ten bytes were read, shift is 70 and bit 63 is already in place. The test on shift
    // avoids a shift by 64 or more, which is undefined.
    if (shift < 64 && (b & 0x40)) out |= ~std::uint64_t(0) << shift;
    return std::int64_t(out);
  }
  std::uint32_t u32() { return std::uint32_t(uleb(32)); }
  std::uint32_t fixed32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(byte()) << (8 * i);
    return v;
  }
  std::uint64_t fixed64() {
    // The low half must be read in its own statement, because the operands of | have no fixed
    // evaluation order.
    std::uint64_t lo = fixed32();
    return lo | (std::uint64_t(fixed32()) << 32);
  }
  std::string name() {
    std::uint32_t n = u32();
    // Comparing the remaining length with n, instead of forming p_ + n first, avoids a pointer
    // past the end of the buffer when n is huge.
    if (std::size_t(end_ - p_) < n) fail("unexpected end of data");
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }
  // Splits off the next n bytes as a separate reader and steps over them here. The nested reader
  // can't run into the bytes that follow, and its done() tells whether the contents filled the
  // declared size exactly.
  Reader sub(std::size_t n) {
    if (std::size_t(end_ - p_) < n) fail("section size out of bounds");
    Reader r(p_, n, offset());
    p_ += n;
    return r;
  }
  // Returns a pointer into the input, without copying. The caller copies whatever has to outlive
  // the input, as datas() does.
  const std::uint8_t* raw(std::size_t n) {
    if (std::size_t(end_ - p_) < n) fail("unexpected end of data");
    const std::uint8_t* at = p_;
    p_ += n;
    return at;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  const std::uint8_t* start_;
  std::size_t base_;
};

bool is_ref(ValType t) { return t == ValType::FuncRef || t == ValType::ExternRef; }

// The enumerators have the same values as the encoded bytes, so a byte that passes the switch is
// cast directly.
ValType val_type(Reader& r) {
  std::uint8_t b = r.byte();
  switch (b) {
    case 0x7F: case 0x7E: case 0x7D: case 0x7C: case 0x70: case 0x6F: return ValType(b);
    case 0x7B: r.fail("SIMD types are not supported");
    default: r.fail(fmt::format("invalid value type {:#04x}", b));
  }
}

ValType ref_type(Reader& r) {
  ValType t = val_type(r);
  if (!is_ref(t)) r.fail("expected a reference type");
  return t;
}

// Reads a minimum and, when the flag is 1, a maximum. Both must be within cap, in the unit of the
// caller: pages for memories, elements for tables. An absent maximum stays empty, which differs
// from a maximum of 0.
TableLimits limits(Reader& r, std::uint32_t cap, std::string_view what) {
  std::uint8_t flag = r.byte();
  if (flag == 0x02 || flag == 0x03) r.fail("shared memories (threads) are not supported");
  if (flag == 0x04 || flag == 0x05) r.fail("64-bit memories are not supported");
  if (flag > 1) r.fail("invalid limits flag");
  TableLimits l;
  l.min = r.u32();
  if (flag == 1) l.max = r.u32();
  if (l.min > cap || (l.max && *l.max > cap)) r.fail(fmt::format("{} size must be at most {}", what, cap));
  if (l.max && *l.max < l.min) r.fail("size minimum must not be greater than maximum");
  return l;
}

// Walks the sections in one pass and fills m_ as it goes. Index checks compare against what has
// been decoded so far, which works because the enforced section order puts definitions before most
// of their uses. The exception is data segments, which come after the code that names them;
// data_count_ covers that case.
class Decoder {
 public:
  explicit Decoder(std::span<const std::uint8_t> bytes) : r_(bytes.data(), bytes.size(), 0) {}

  // Usable once per Decoder: the reader is consumed and the finished module is moved out at the
  // end.
  Module run() {
    // The bytes 00 61 73 6D ("\0asm") read as a little-endian number.
    if (r_.fixed32() != 0x6D736100) r_.fail("magic header not detected");
    if (r_.fixed32() != 1) r_.fail("unknown binary version");
    int last = 0;
    std::optional<std::uint32_t> func_count;
    while (!r_.done()) {
      std::uint8_t id = r_.byte();
      std::uint32_t size = r_.u32();
      // Taking the section out as its own reader moves r_ to the next section header, whatever the
      // section's handler does.
      Reader s = r_.sub(size);
      if (id != 0) {
        // Section order, with the data count section between elements and code.
        static constexpr int rank[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 10};
        if (id > 12) s.fail(fmt::format("unknown section id {}", id));
        // Ranks must strictly increase, which rejects repeats and wrong order with one comparison.
        // Ids 9, 12, 10, 11 have ranks 9, 10, 11, 12 and pass in that sequence. Custom sections
        // skip the test, so they may appear anywhere and repeatedly.
        if (rank[id] <= last) s.fail("unexpected section (duplicate or out of order)");
        last = rank[id];
      }
      switch (id) {
        // The continue also skips the size check after the switch, since the payload behind the
        // name is left unread.
        case 0: s.name(); continue;  // custom sections are ignored
        case 1: types(s); break;
        case 2: imports(s); break;
        case 3: {
          std::uint32_t n = s.u32();
          // The count comes from the input, so nothing is reserved from it. Each entry takes at
          // least one byte, and a count that is too large runs into the end of the section.
          for (std::uint32_t i = 0; i < n; ++i) m_.func_types.push_back(type_index(s));
          func_count = n;
          break;
        }
        case 4: {
          std::uint32_t n = s.u32();
          for (std::uint32_t i = 0; i < n; ++i) add_table(s);
          break;
        }
        case 5: {
          std::uint32_t n = s.u32();
          for (std::uint32_t i = 0; i < n; ++i) add_memory(s);
          break;
        }
        case 6: {
          std::uint32_t n = s.u32();
          for (std::uint32_t i = 0; i < n; ++i) {
            ValType t = val_type(s);
            bool mut = mutability(s);
            // The initializer is decoded before the new global is appended, so it can't refer to
            // itself. const_expr further restricts it to imported globals.
            m_.globals.push_back({t, mut, const_expr(s, t)});
          }
          break;
        }
        case 7: exports(s); break;
        case 8: {
          std::uint32_t f = s.u32();
          if (f >= m_.func_types.size()) s.fail("unknown start function");
          const FuncType& t = m_.types[m_.func_types[f]];
          if (!t.params.empty() || !t.results.empty()) s.fail("start function must take and return nothing");
          m_.start = f;
          break;
        }
        case 9: elems(s); break;
        case 12: data_count_ = s.u32(); break;
        case 10: code(s, func_count.value_or(0)); break;
        case 11: datas(s); break;
      }
      if (!s.done()) s.fail("section size mismatch");
    }
    // Catches a module that declares functions but has no code section at all; code() makes the
    // same comparison when the section is present. Imported functions have a type but no body,
    // hence the subtraction.
    if (m_.bodies.size() != m_.func_types.size() - m_.num_imported_funcs)
      r_.fail("function and code section have inconsistent lengths");
    // Bodies were checked against the announced count before the data section was read, so that
    // count must now prove exact.
    if (data_count_ && *data_count_ != m_.datas.size()) r_.fail("data count and data section have inconsistent lengths");
    return std::move(m_);
  }

 private:
  std::uint32_t type_index(Reader& s) {
    std::uint32_t t = s.u32();
    if (t >= m_.types.size()) s.fail("unknown type");
    return t;
  }
  bool mutability(Reader& s) {
    std::uint8_t b = s.byte();
    if (b > 1) s.fail("invalid mutability");
    return b == 1;
  }
  void add_memory(Reader& s) {
    TableLimits l = limits(s, 65536, "memory");
    // The test covers imported and defined memories together, because both arrive here and share
    // the single m_.memory.
    if (m_.memory) s.fail("multiple memories are not supported");
    m_.memory = l;
  }
  void add_table(Reader& s) {
    ValType t = ref_type(s);
    m_.tables.push_back({t, limits(s, 0xFFFFFFFFu, "table")});
  }

  void types(Reader& s) {
    std::uint32_t n = s.u32();
    for (std::uint32_t i = 0; i < n; ++i) {
      if (s.byte() != 0x60) s.fail("invalid function type");
      FuncType t;
      std::uint32_t np = s.u32();
      for (std::uint32_t k = 0; k < np; ++k) t.params.push_back(val_type(s));
      std::uint32_t nr = s.u32();
      for (std::uint32_t k = 0; k < nr; ++k) t.results.push_back(val_type(s));
      // Equal types share a canonical id, which indirect calls compare.
      std::uint32_t id = std::uint32_t(m_.types.size());
      for (std::size_t j = 0; j < m_.types.size(); ++j)
        if (m_.types[j] == t) {
          id = m_.type_ids[j];
          break;
        }
      m_.type_ids.push_back(id);
      m_.types.push_back(std::move(t));
    }
  }

  // Imports are appended to the same lists as the module's own definitions. Because this section
  // comes first, imported functions, tables and globals take the lowest indexes, and later
  // sections continue the numbering.
  void imports(Reader& s) {
    std::uint32_t n = s.u32();
    for (std::uint32_t i = 0; i < n; ++i) {
      ImportDesc d;
      d.module = s.name();
      d.name = s.name();
      std::uint8_t kind = s.byte();
      switch (kind) {
        case 0:
          d.kind = ExternKind::Func;
          d.type = type_index(s);
          m_.func_types.push_back(d.type);
          ++m_.num_imported_funcs;
          break;
        case 1: d.kind = ExternKind::Table; add_table(s); break;
        case 2: d.kind = ExternKind::Memory; add_memory(s); break;
        case 3: {
          d.kind = ExternKind::Global;
          ValType t = val_type(s);
          m_.globals.push_back({t, mutability(s), {}});
          // Imported globals fill indexes 0 up to this count, so const_expr can recognise one by
          // comparing its index.
          ++imported_globals_;
          break;
        }
        default: s.fail("invalid import kind");
      }
      m_.imports.push_back(std::move(d));
    }
  }

  void exports(Reader& s) {
    std::uint32_t n = s.u32();
    for (std::uint32_t i = 0; i < n; ++i) {
      ExportDesc e;
      e.name = s.name();
      std::uint8_t kind = s.byte();
      e.index = s.u32();
      // Number of items of the exported kind, imports included. With one memory the count is 1 and
      // only index 0 passes; without a memory every index fails.
      std::size_t count = 0;
      switch (kind) {
        case 0: count = m_.func_types.size(); break;
        case 1: count = m_.tables.size(); break;
        case 2: count = m_.memory ? 1 : 0; break;
        case 3: count = m_.globals.size(); break;
        default: s.fail("invalid export kind");
      }
      if (e.index >= count) s.fail(fmt::format("unknown export index for \"{}\"", e.name));
      e.kind = ExternKind(kind);
      for (const ExportDesc& other : m_.exports)
        if (other.name == e.name) s.fail(fmt::format("duplicate export name \"{}\"", e.name));
      m_.exports.push_back(std::move(e));
    }
  }

  // Accepts exactly one producing instruction followed by the end opcode 0x0B, and checks its type
  // against expect. Constants are stored as raw bits, floats included. A global or function
  // reference is stored as its index, with kind telling how to resolve it later.
  ConstExpr const_expr(Reader& s, ValType expect) {
    ConstExpr c;
    ValType got;
    std::uint8_t op = s.byte();
    switch (op) {
      // The cast through uint32_t zero-extends: -1 is stored as 0xFFFFFFFF, not as 64 one bits.
      case 0x41: c.value = std::uint32_t(s.sleb(32)); got = ValType::I32; break;
      case 0x42: c.value = std::uint64_t(s.sleb(64)); got = ValType::I64; break;
      case 0x43: c.value = s.fixed32(); got = ValType::F32; break;
      case 0x44: c.value = s.fixed64(); got = ValType::F64; break;
      case 0x23: {
        std::uint32_t g = s.u32();
        if (g >= imported_globals_) s.fail("constant expression may only read imported globals");
        if (m_.globals[g].mut) s.fail("constant expression required");
        c.kind = ConstExpr::Kind::Global;
        c.value = g;
        got = m_.globals[g].type;
        break;
      }
      case 0xD0: got = ref_type(s); c.value = kNullRef; break;
      case 0xD2: {
        std::uint32_t f = s.u32();
        if (f >= m_.func_types.size()) s.fail("unknown function");
        c.kind = ConstExpr::Kind::RefFunc;
        c.value = f;
        got = ValType::FuncRef;
        break;
      }
      default: s.fail("constant expression required");
    }
    if (s.byte() != 0x0B) s.fail("constant expression required");
    if (got != expect) s.fail("type mismatch in constant expression");
    return c;
  }

  void elems(Reader& s) {
    std::uint32_t n = s.u32();
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t flags = s.u32();
      if (flags > 7) s.fail("invalid element segment flags");
      ElemSegment e;
      // Bit 0 means not active. Bit 1 means an explicit table index for active segments, and
      // declarative for the others. Bit 2 means that items are expressions instead of function
      // indexes. So 2 is active with a table index, 3 is declarative with function indexes, and 5
      // is passive with expressions.
      bool passive_or_decl = flags & 1, explicit_table = flags & 2, exprs = flags & 4;
      if (!passive_or_decl) {
        e.mode = ElemSegment::Mode::Active;
        if (explicit_table) e.table = s.u32();
        if (e.table >= m_.tables.size()) s.fail("unknown table");
        e.offset = const_expr(s, ValType::I32);
      } else {
        e.mode = explicit_table ? ElemSegment::Mode::Declarative : ElemSegment::Mode::Passive;
      }
      // Forms 0 and 4 carry no kind or type in the binary and keep the segment's default type.
      if (passive_or_decl || explicit_table) {
        if (exprs) e.type = ref_type(s);
        else if (s.byte() != 0x00) s.fail("invalid element kind");
      }
      std::uint32_t count = s.u32();
      for (std::uint32_t k = 0; k < count; ++k) {
        if (exprs) {
          e.items.push_back(const_expr(s, e.type));
        } else {
          std::uint32_t f = s.u32();
          if (f >= m_.func_types.size()) s.fail("unknown function");
          e.items.push_back({ConstExpr::Kind::RefFunc, f});
        }
      }
      // Items were checked against e.type one by one, so comparing that type with the table's
      // covers the whole segment.
      if (e.mode == ElemSegment::Mode::Active && m_.tables[e.table].type != e.type) s.fail("type mismatch in element segment");
      m_.elems.push_back(std::move(e));
    }
  }

  void datas(Reader& s) {
    std::uint32_t n = s.u32();
    for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t flags = s.u32();
      DataSegment d;
      if (flags == 0 || flags == 2) {
        // Form 2 spells out a memory index, which must be 0; form 0 implies it.
        if (flags == 2 && s.u32() != 0) s.fail("unknown memory");
        if (!m_.memory) s.fail("unknown memory 0");
        d.active = true;
        d.offset = const_expr(s, ValType::I32);
      } else if (flags == 1) {
        d.active = false;
      } else {
        s.fail("invalid data segment flags");
      }
      std::uint32_t len = s.u32();
      const std::uint8_t* at = s.raw(len);
      d.bytes.assign(at, at + len);
      m_.datas.push_back(std::move(d));
    }
  }

  void code(Reader& s, std::uint32_t expected);
  // Functions a body may take a reference to: those named by exports, globals and
  // element segments.
  std::vector<bool> declared_refs() const {
    // Indexes need no check here, as exports(), const_expr() and elems() have rejected unknown
    // functions. Exports, globals and elements all precede the code section, so the set is
    // complete when code() asks for it.
    std::vector<bool> out(m_.func_types.size(), false);
    for (const ExportDesc& e : m_.exports)
      if (e.kind == ExternKind::Func) out[e.index] = true;
    for (const GlobalDesc& g : m_.globals)
      if (g.init.kind == ConstExpr::Kind::RefFunc) out[g.init.value] = true;
    for (const ElemSegment& e : m_.elems)
      for (const ConstExpr& c : e.items)
        if (c.kind == ConstExpr::Kind::RefFunc) out[c.value] = true;
    return out;
  }
  void body(Reader& s, std::uint32_t func_index, const std::vector<bool>& declared);

  Reader r_;
  Module m_;
  std::uint32_t imported_globals_ = 0;
  // Empty when the section is absent, which is not the same as 0: memory.init and data.drop need
  // the section to be present.
  std::optional<std::uint32_t> data_count_;
};

// ---------------------------------------------------------------- function bodies

struct Ctrl {
  std::uint8_t op;  // 0x02 block, 0x03 loop, 0x04 if, 0x05 else, 0 function
  // The types the block takes from the operand stack and those it leaves there.
  std::vector<ValType> params, results;
  // Number of operands below the block's own parameters. Code inside the block can't pop beneath
  // it.
  std::size_t height;
  bool unreachable = false;
  // Where a loop's label lands. For other blocks it is just a placeholder in branches until their
  // end is known.
  std::uint32_t start_pc = 0;
  std::vector<std::size_t> patches;        // branch instructions to point at the end
  std::vector<std::size_t> table_patches;  // br_table entries to point at the end
  // Index of the emitted `if`, whose operand a becomes the place to go when the condition is
  // false.
  std::size_t if_ins = SIZE_MAX;
};

// Validates one body and translates it in the same pass. vals_ models the operand types and ctrls_
// the open blocks; instructions are appended to out_ with structured control flow turned into
// jumps. Forward jumps are emitted first and patched when their block ends. The module, reader,
// output and declared set are held by reference and must outlive the object.
class BodyCompiler {
 public:
  BodyCompiler(const Module& m, Reader& r, FuncBody& out, std::vector<ValType> locals,
               std::optional<std::uint32_t> data_count, const std::vector<bool>& declared)
      : m_(m), r_(r), out_(out), locals_(std::move(locals)), has_data_count_(data_count.has_value()),
        data_count_(data_count.value_or(0)), declared_(declared) {}

  // The function itself is the outermost block, with its results as label types. Parameters are
  // locals and are not pushed as operands. The loop stops when the last `end` removes that block;
  // a body without it fails in byte() at the end of the data.
  void run(const FuncType& type) {
    out_.num_locals = std::uint32_t(locals_.size());
    out_.max_height = out_.num_locals;
    ctrls_.push_back(new_ctrl(0));
    ctrls_.back().results = type.results;
    while (!ctrls_.empty()) step();
    if (!r_.done()) r_.fail("operators remaining after the end of the function");
  }

 private:
  using V = ValType;

  // Errors of an instruction name the offset where it starts.
  [[noreturn]] void fail(std::string what) { Reader::fail_at(op_start_, std::move(what)); }
  static Ctrl new_ctrl(std::uint8_t op) {
    Ctrl c;
    c.op = op;
    c.height = 0;
    return c;
  }

  // Tracks the deepest frame, counted as locals plus operands. With 3 locals and 2 operands the
  // height is 5.
  void push(V t) {
    vals_.push_back(t);
    std::uint32_t h = std::uint32_t(locals_.size() + vals_.size());
    if (h > out_.max_height) out_.max_height = h;
  }
  // At the block's base an operand can't be taken from the enclosing block: that is an error in
  // reachable code and an unknown type after an unconditional exit. Operands pushed since that
  // exit are still popped with their real types.
  V pop() {
    Ctrl& c = ctrls_.back();
    if (vals_.size() == c.height) {
      if (c.unreachable) return V(kUnknown);
      fail("type mismatch: operand stack underflow");
    }
    V t = vals_.back();
    vals_.pop_back();
    return t;
  }
  // An unknown type on either side matches, so code after a branch or return validates without
  // real operands.
  V pop(V expect) {
    V t = pop();
    if (t != expect && t != V(kUnknown) && expect != V(kUnknown))
      fail(fmt::format("type mismatch: expected {}, found {}", type_name(expect), type_name(t)));
    return t;
  }
  void pop_all(const std::vector<V>& ts) {
    // Goes from last to first, since the last type of a list is on top of the stack.
    for (std::size_t i = ts.size(); i-- > 0;) pop(ts[i]);
  }
  void push_all(const std::vector<V>& ts) {
    for (V t : ts) push(t);
  }
  static std::string_view type_name(V t) {
    switch (t) {
      case V::I32: return "i32";
      case V::I64: return "i64";
      case V::F32: return "f32";
      case V::F64: return "f64";
      case V::FuncRef: return "funcref";
      case V::ExternRef: return "externref";
      default: return "any";
    }
  }
  // Drops what the current block had pushed. From here to the block's `else` or `end`, pop()
  // invents unknown operands on underflow.
  void set_unreachable() {
    vals_.resize(ctrls_.back().height);
    ctrls_.back().unreachable = true;
  }
  // Returns the index of the instruction so that the caller can patch its operands later. An index
  // is kept instead of a reference because code may reallocate as it grows.
  std::size_t emit(std::uint16_t op, std::uint32_t a = 0, std::uint64_t b = 0) {
    out_.code.push_back(Ins{op, a, b});
    return out_.code.size() - 1;
  }
  std::uint32_t pc() const { return std::uint32_t(out_.code.size()); }
  // Height as the running code sees it, with the locals beneath the operands.
  std::uint32_t height_of(const Ctrl& c) const { return std::uint32_t(locals_.size() + c.height); }

  // Depth 0 is the innermost block, and the largest valid depth is the function itself.
  Ctrl& label(std::uint32_t depth) {
    if (depth >= ctrls_.size()) fail("unknown label");
    return ctrls_[ctrls_.size() - 1 - depth];
  }
  // A branch to a loop restarts it and must supply its parameters; a branch to another block
  // leaves it and must supply its results.
  static const std::vector<V>& label_types(const Ctrl& c) { return c.op == 0x03 ? c.params : c.results; }

  // A branch target for the instruction at `ins` (or br_table entry `entry`).
  BrTarget target(Ctrl& c, std::size_t ins, std::size_t entry) {
    BrTarget t{c.start_pc, std::uint32_t(label_types(c).size()), height_of(c)};
    if (c.op != 0x03) {
      if (entry == SIZE_MAX) c.patches.push_back(ins);
      else c.table_patches.push_back(entry);
    }
    return t;
  }
  void emit_br(std::uint16_t op, std::uint32_t depth) {
    Ctrl& c = label(depth);
    std::size_t at = emit(op);
    BrTarget t = target(c, at, SIZE_MAX);
    out_.code[at].a = t.pc;
    // Arity goes in the upper half and target height in the lower: one value kept at height 5
    // gives 0x100000005. Later patches change just a, so this stays valid.
    out_.code[at].b = (std::uint64_t(t.arity) << 32) | t.height;
  }

  // Fills the two lists from one of three forms: 0x40 for no types, a value type for one result,
  // or an index into the type section. The first two are single bytes with bit 0x40 set, which as
  // signed LEB numbers would be negative, so they can't be mistaken for an index.
  void block_type(std::vector<V>& params, std::vector<V>& results) {
    std::uint8_t b = r_.byte();
    if (b == 0x40) return;
    if (b == 0x7F || b == 0x7E || b == 0x7D || b == 0x7C || b == 0x70 || b == 0x6F) {
      results.push_back(V(b));
      return;
    }
    if (b == 0x7B) fail("SIMD types are not supported");
    // A type index as a signed 33-bit integer: re-read from this byte.
    std::int64_t idx = b & 0x7F;
    if (b & 0x80) {
      unsigned shift = 7;
      std::uint8_t c;
      do {
        if (shift > 35) fail("integer representation too long");
        c = r_.byte();
        idx |= std::int64_t(c & 0x7F) << shift;
        shift += 7;
      } while (c & 0x80);
      if (c & 0x40) fail("invalid block type");
    } else if (b & 0x40) {
      fail("invalid block type");
    }
    if (idx < 0 || std::size_t(idx) >= m_.types.size()) fail("unknown type");
    params = m_.types[std::size_t(idx)].params;
    results = m_.types[std::size_t(idx)].results;
  }

  // Alignment is a power-of-two exponent: 2 permits up to 4 bytes. It is checked and then dropped;
  // just the offset reaches the emitted instruction.
  void memarg(std::uint32_t max_align, std::uint16_t op) {
    if (!m_.memory) fail("unknown memory 0");
    std::uint32_t align = r_.u32();
    if (align > max_align) fail("alignment must not be larger than natural");
    std::uint32_t offset = r_.u32();
    emit(op, offset);
  }
  void need_memory() {
    if (!m_.memory) fail("unknown memory 0");
    if (r_.byte() != 0x00) fail("multiple memories are not supported");
  }
  std::uint32_t table_index() {
    std::uint32_t t = r_.u32();
    if (t >= m_.tables.size()) fail("unknown table");
    return t;
  }
  std::uint32_t local_index() {
    std::uint32_t i = r_.u32();
    if (i >= locals_.size()) fail("unknown local");
    return i;
  }
  std::uint32_t global_index() {
    std::uint32_t i = r_.u32();
    if (i >= m_.globals.size()) fail("unknown global");
    return i;
  }

  void unop(std::uint16_t op, V in, V outt) {
    pop(in);
    push(outt);
    emit(op);
  }
  void binop(std::uint16_t op, V in, V outt) {
    pop(in);
    pop(in);
    push(outt);
    emit(op);
  }

  void end_block() {
    // The entry stays on ctrls_ while the results are popped, because pop() reads the height and
    // unreachable flag of the innermost block. The move empties its vectors but leaves those plain
    // values intact.
    Ctrl c = std::move(ctrls_.back());
    pop_all(c.results);
    // The results are already gone, so anything above the base is a surplus operand.
    if (vals_.size() != c.height) fail("type mismatch: values remaining on the stack at the end of a block");
    if (c.op == 0x04) {
      // With no else arm, a false condition jumps straight to the end with the parameters
      // untouched, so these must serve as the results.
      if (c.params != c.results) fail("type mismatch: if without else must leave its parameters");
      out_.code[c.if_ins].a = pc();
    }
    // Branches to the function's own label land on its return.
    std::uint32_t end = pc();
    if (c.op == 0) emit(0x0F);
    for (std::size_t at : c.patches) out_.code[at].a = end;
    for (std::size_t e : c.table_patches) out_.table[e].pc = end;
    ctrls_.pop_back();
    // Pushed after the block is removed, so the results belong to the enclosing block, with their
    // declared types even if the block ended unreachable.
    push_all(c.results);
    // After the function's own block nothing is left to consume the results.
    if (ctrls_.empty()) vals_.clear();
  }

  void step();
  void step_fc();

  const Module& m_;
  Reader& r_;
  FuncBody& out_;
  std::vector<V> locals_;
  bool has_data_count_;
  std::uint32_t data_count_;
  const std::vector<bool>& declared_;
  std::vector<V> vals_;
  std::vector<Ctrl> ctrls_;
  std::size_t op_start_ = 0;
};

void BodyCompiler::step() {
  // Recorded before the opcode is read, so that fail() points at the instruction and not at its
  // immediates.
  op_start_ = r_.offset();
  std::uint8_t op = r_.byte();
  constexpr V I32 = V::I32, I64 = V::I64, F32 = V::F32, F64 = V::F64;
  // Numeric operators by range.
  if (op >= 0x45 && op <= 0xC4) {
    // The tests run in ascending order, so each covers the opcodes after the previous limit: 0x46
    // to 0x4F are the i32 comparisons. The opcode is emitted unchanged.
    if (op == 0x45) return unop(op, I32, I32);
    if (op <= 0x4F) return binop(op, I32, I32);
    if (op == 0x50) return unop(op, I64, I32);
    if (op <= 0x5A) return binop(op, I64, I32);
    if (op <= 0x60) return binop(op, F32, I32);
    if (op <= 0x66) return binop(op, F64, I32);
    if (op <= 0x69) return unop(op, I32, I32);
    if (op <= 0x78) return binop(op, I32, I32);
    if (op <= 0x7B) return unop(op, I64, I64);
    if (op <= 0x8A) return binop(op, I64, I64);
    if (op <= 0x91) return unop(op, F32, F32);
    if (op <= 0x98) return binop(op, F32, F32);
    if (op <= 0x9F) return unop(op, F64, F64);
    if (op <= 0xA6) return binop(op, F64, F64);
    // Pairs of operand and result type, indexed from 0xA7. Opcode 0xAC has index 5 and maps i32 to
    // i64.
    static constexpr V conv[][2] = {
        {I64, I32}, {F32, I32}, {F32, I32}, {F64, I32}, {F64, I32}, {I32, I64}, {I32, I64},  // a7..ad
        {F32, I64}, {F32, I64}, {F64, I64}, {F64, I64}, {I32, F32}, {I32, F32}, {I64, F32},  // ae..b4
        {I64, F32}, {F64, F32}, {I32, F64}, {I32, F64}, {I64, F64}, {I64, F64}, {F32, F64},  // b5..bb
        {F32, I32}, {F64, I64}, {I32, F32}, {I64, F64},                                      // bc..bf
        {I32, I32}, {I32, I32}, {I64, I64}, {I64, I64}, {I64, I64}};                         // c0..c4
    const V* c = conv[op - 0xA7];
    return unop(op, c[0], c[1]);
  }
  // Checked up front because the cases below pop their operands before memarg() runs; a missing
  // memory is thus reported ahead of a type mismatch.
  if (op >= 0x28 && op <= 0x40 && !m_.memory) fail("unknown memory 0");
  switch (op) {
    case 0x00: emit(op); set_unreachable(); return;
    case 0x01: return;
    case 0x02: case 0x03: case 0x04: {
      Ctrl c = new_ctrl(op);
      block_type(c.params, c.results);
      // The condition lies above the block's parameters, so it goes first.
      if (op == 0x04) pop(I32);
      pop_all(c.params);
      // Taken after the parameters are popped, so they count as the block's own. With 3 operands
      // and one parameter the height is 2, and pushing the parameter again brings the stack back
      // to 3.
      c.height = vals_.size();
      c.start_pc = pc();
      if (op == 0x04) c.if_ins = emit(0x04);
      ctrls_.push_back(std::move(c));
      push_all(ctrls_.back().params);
      return;
    }
    case 0x05: {
      Ctrl& c = ctrls_.back();
      if (c.op != 0x04) fail("else without if");
      pop_all(c.results);
      if (vals_.size() != c.height) fail("type mismatch: values remaining on the stack at the end of a block");
      // Ends the then arm by jumping over the else arm. If the `if` is at 10 and this jump at 14,
      // the false branch goes to 15 and the jump is patched to the block's end.
      std::size_t jump = emit(0x0C);
      c.patches.push_back(jump);
      // A plain jump: arity and height make the move a no-op.
      out_.code[jump].b = (std::uint64_t(c.results.size()) << 32) | height_of(c);
      out_.code[c.if_ins].a = pc();
      // The new op keeps end_block() from treating this as an `if` without else and overwriting
      // the false target. The else arm starts afresh: reachable, with the parameters back on the
      // stack.
      c.op = 0x05;
      c.unreachable = false;
      push_all(c.params);
      return;
    }
    case 0x0B: return end_block();
    case 0x0C: {
      std::uint32_t d = r_.u32();
      Ctrl& c = label(d);
      pop_all(label_types(c));
      emit_br(0x0C, d);
      set_unreachable();
      return;
    }
    case 0x0D: {
      std::uint32_t d = r_.u32();
      pop(I32);
      Ctrl& c = label(d);
      std::vector<V> ts = label_types(c);
      pop_all(ts);
      // When the branch is not taken the operands remain. Pushing them back also gives unknown
      // operands the types of the label.
      push_all(ts);
      emit_br(0x0D, d);
      return;
    }
    case 0x0E: {
      std::uint32_t n = r_.u32();
      // Limits the allocation below, which happens before the entries are read, and keeps n + 1
      // from wrapping.
      if (n > 1'000'000) fail("br_table is too large");
      std::vector<std::uint32_t> depths(n + 1);
      // The extra entry at the end is the default target.
      for (auto& d : depths) d = r_.u32();
      pop(I32);
      std::size_t arity = label_types(label(depths.back())).size();
      std::size_t first = out_.table.size();
      // Entries for one instruction are contiguous. With 4 entries already in the table and n = 2,
      // a is 4, b is 2, the cases are entries 4 and 5, and the default is entry 6.
      std::size_t at = emit(0x0E, std::uint32_t(first), n);
      for (std::uint32_t d : depths) {
        Ctrl& c = label(d);
        if (label_types(c).size() != arity) fail("type mismatch: br_table targets differ in arity");
        // Every target's types must match the operands.
        std::vector<V> ts = label_types(c);
        std::vector<V> saved = vals_;
        pop_all(ts);
        // Restored so that each target is checked against the same operands; the real pop follows
        // the loop.
        vals_ = saved;
        out_.table.push_back({});
        out_.table.back() = target(c, at, out_.table.size() - 1);
      }
      pop_all(label_types(label(depths.back())));
      set_unreachable();
      return;
    }
    case 0x0F:
      // Uses the results of the outermost block however deep the return is, while pop() still
      // respects the base of the current block.
      pop_all(ctrls_.front().results);
      emit(0x0F);
      set_unreachable();
      return;
    case 0x10: {
      std::uint32_t f = r_.u32();
      if (f >= m_.func_types.size()) fail("unknown function");
      const FuncType& t = m_.types[m_.func_types[f]];
      pop_all(t.params);
      push_all(t.results);
      emit(0x10, f);
      return;
    }
    case 0x11: {
      std::uint32_t ti = r_.u32();
      if (ti >= m_.types.size()) fail("unknown type");
      std::uint32_t tab = table_index();
      if (m_.tables[tab].type != V::FuncRef) fail("type mismatch: indirect calls need a funcref table");
      pop(I32);
      const FuncType& t = m_.types[ti];
      pop_all(t.params);
      push_all(t.results);
      // Carries the canonical type id, so that structurally equal types compare equal at the call.
      emit(0x11, m_.type_ids[ti], tab);
      return;
    }
    case 0x1A: pop(); emit(0x1A); return;
    case 0x1B: case 0x1C: {
      V t = V(kUnknown);
      if (op == 0x1C) {
        if (r_.u32() != 1) fail("invalid result arity of select");
        t = val_type(r_);
      }
      pop(I32);
      V a = pop(), b = pop();
      if (op == 0x1B) {
        // Without an annotation the type is inferred from the operands, and references are not
        // allowed. An unknown operand takes the other's type: unknown with i32 gives i32, and two
        // unknowns stay unknown.
        if (is_ref(a) || is_ref(b)) fail("type mismatch: select without a type needs numeric operands");
        if (a != b && a != V(kUnknown) && b != V(kUnknown)) fail("type mismatch in select");
        t = a == V(kUnknown) ? b : a;
      } else {
        if ((a != t && a != V(kUnknown)) || (b != t && b != V(kUnknown))) fail("type mismatch in select");
      }
      push(t);
      // Both forms become the same instruction, as the type matters just for validation.
      emit(0x1B);
      return;
    }
    case 0x20: { std::uint32_t i = local_index(); push(locals_[i]); emit(op, i); return; }
    case 0x21: { std::uint32_t i = local_index(); pop(locals_[i]); emit(op, i); return; }
    // Popping and pushing replaces a possibly unknown operand with the type of the local.
    case 0x22: { std::uint32_t i = local_index(); pop(locals_[i]); push(locals_[i]); emit(op, i); return; }
    case 0x23: { std::uint32_t g = global_index(); push(m_.globals[g].type); emit(op, g); return; }
    case 0x24: {
      std::uint32_t g = global_index();
      if (!m_.globals[g].mut) fail("global is immutable");
      pop(m_.globals[g].type);
      emit(op, g);
      return;
    }
    case 0x25: { std::uint32_t t = table_index(); pop(I32); push(m_.tables[t].type); emit(op, t); return; }
    // Operands are popped in reverse of their push order: the value first, then the index. The
    // stores below do the same with value and address.
    case 0x26: { std::uint32_t t = table_index(); pop(m_.tables[t].type); pop(I32); emit(op, t); return; }
    case 0x28: pop(I32); push(I32); return memarg(2, op);
    case 0x29: pop(I32); push(I64); return memarg(3, op);
    case 0x2A: pop(I32); push(F32); return memarg(2, op);
    case 0x2B: pop(I32); push(F64); return memarg(3, op);
    case 0x2C: case 0x2D: pop(I32); push(I32); return memarg(0, op);
    case 0x2E: case 0x2F: pop(I32); push(I32); return memarg(1, op);
    case 0x30: case 0x31: pop(I32); push(I64); return memarg(0, op);
    case 0x32: case 0x33: pop(I32); push(I64); return memarg(1, op);
    case 0x34: case 0x35: pop(I32); push(I64); return memarg(2, op);
    case 0x36: pop(I32); pop(I32); return memarg(2, op);
    case 0x37: pop(I64); pop(I32); return memarg(3, op);
    case 0x38: pop(F32); pop(I32); return memarg(2, op);
    case 0x39: pop(F64); pop(I32); return memarg(3, op);
    case 0x3A: pop(I32); pop(I32); return memarg(0, op);
    case 0x3B: pop(I32); pop(I32); return memarg(1, op);
    case 0x3C: pop(I64); pop(I32); return memarg(0, op);
    case 0x3D: pop(I64); pop(I32); return memarg(1, op);
    case 0x3E: pop(I64); pop(I32); return memarg(2, op);
    case 0x3F: need_memory(); push(I32); emit(op); return;
    case 0x40: need_memory(); pop(I32); push(I32); emit(op); return;
    // The bits are zero-extended into b, matching const_expr(): -1 becomes 0xFFFFFFFF.
    case 0x41: push(I32); emit(op, 0, std::uint32_t(r_.sleb(32))); return;
    case 0x42: push(I64); emit(op, 0, std::uint64_t(r_.sleb(64))); return;
    case 0x43: push(F32); emit(op, 0, r_.fixed32()); return;
    case 0x44: push(F64); emit(op, 0, r_.fixed64()); return;
    // A null reference is emitted as an ordinary constant, since the type has served its purpose
    // once pushed.
    case 0xD0: push(ref_type(r_)); emit(0x41, 0, kNullRef); return;
    case 0xD1: {
      V t = pop();
      if (!is_ref(t) && t != V(kUnknown)) fail("type mismatch: ref.is_null needs a reference");
      push(I32);
      emit(0x45);  // null is 0
      return;
    }
    case 0xD2: {
      std::uint32_t f = r_.u32();
      if (f >= m_.func_types.size()) fail("unknown function");
      if (!declared_[f]) fail("undeclared function reference");
      push(V::FuncRef);
      // The index is shifted by one to keep function 0 apart from null: it becomes 1.
      emit(0x41, 0, std::uint64_t(f) + 1);
      return;
    }
    case 0xFC: return step_fc();
    case 0xFD: fail("SIMD instructions are not supported");
    case 0xFE: fail("thread instructions are not supported");
    default: fail(fmt::format("illegal opcode {:#04x}", op));
  }
}

void BodyCompiler::step_fc() {
  std::uint32_t sub = r_.u32();
  constexpr V I32 = V::I32, I64 = V::I64, F32 = V::F32, F64 = V::F64;
  // Gives the prefixed operators their own range of codes. The narrowing may wrap for a large sub,
  // but the switch tests sub itself and rejects such values.
  std::uint16_t op = std::uint16_t(kPrefixFC + sub);
  switch (sub) {
    case 0: case 1: return unop(op, F32, I32);
    case 2: case 3: return unop(op, F64, I32);
    case 4: case 5: return unop(op, F32, I64);
    case 6: case 7: return unop(op, F64, I64);
    case 8: {
      std::uint32_t d = r_.u32();
      // The data section follows the code, so m_.datas is still empty here and the announced count
      // is the only bound available.
      if (!has_data_count_) fail("data count section required");
      if (d >= data_count_) fail("unknown data segment");
      need_memory();
      pop(I32); pop(I32); pop(I32);
      emit(op, d);
      return;
    }
    case 9: {
      std::uint32_t d = r_.u32();
      if (!has_data_count_) fail("data count section required");
      if (d >= data_count_) fail("unknown data segment");
      emit(op, d);
      return;
    }
    case 10:
      need_memory();
      // The encoding names two memories; need_memory() has read the first byte and this is the
      // second.
      if (r_.byte() != 0) fail("multiple memories are not supported");
      pop(I32); pop(I32); pop(I32);
      emit(op);
      return;
    case 11: need_memory(); pop(I32); pop(I32); pop(I32); emit(op); return;
    case 12: {
      std::uint32_t e = r_.u32();
      std::uint32_t t = table_index();
      // Element segments are decoded before the code, so unlike data segments they are checked
      // directly.
      if (e >= m_.elems.size()) fail("unknown element segment");
      if (m_.elems[e].type != m_.tables[t].type) fail("type mismatch in table.init");
      pop(I32); pop(I32); pop(I32);
      emit(op, e, t);
      return;
    }
    case 13: {
      std::uint32_t e = r_.u32();
      if (e >= m_.elems.size()) fail("unknown element segment");
      emit(op, e);
      return;
    }
    case 14: {
      // The destination comes first in the encoding, and declarators are initialized from left to
      // right.
      std::uint32_t dst = table_index(), src = table_index();
      if (m_.tables[dst].type != m_.tables[src].type) fail("type mismatch in table.copy");
      pop(I32); pop(I32); pop(I32);
      emit(op, dst, src);
      return;
    }
    // The count is on top with the fill value beneath it; the result is one i32.
    case 15: { std::uint32_t t = table_index(); pop(I32); pop(m_.tables[t].type); push(I32); emit(op, t); return; }
    case 16: { std::uint32_t t = table_index(); push(I32); emit(op, t); return; }
    case 17: { std::uint32_t t = table_index(); pop(I32); pop(m_.tables[t].type); pop(I32); emit(op, t); return; }
    default: fail(fmt::format("illegal opcode 0xfc {}", sub));
  }
}

void Decoder::code(Reader& s, std::uint32_t expected) {
  std::uint32_t n = s.u32();
  if (n != expected) s.fail("function and code section have inconsistent lengths");
  std::vector<bool> declared = declared_refs();
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t size = s.u32();
    // Limits the body to its declared size, so a malformed one can't read into the next.
    Reader b = s.sub(size);
    body(b, m_.num_imported_funcs + i, declared);
  }
}

void Decoder::body(Reader& b, std::uint32_t func_index, const std::vector<bool>& declared) {
  const FuncType& type = m_.types[m_.func_types[func_index]];
  // Parameters are the first locals, so index 0 is the first parameter and declared locals follow.
  std::vector<ValType> locals = type.params;
  std::uint32_t groups = b.u32();
  std::uint64_t total = locals.size();
  for (std::uint32_t g = 0; g < groups; ++g) {
    std::uint32_t count = b.u32();
    total += count;
    // Checked before the insert, because a few bytes can announce billions of locals. The sum is
    // 64-bit, so adding a count of 0xFFFFFFFF doesn't wrap past the limit.
    if (total > 50000) b.fail("too many locals");
    ValType t = val_type(b);
    locals.insert(locals.end(), count, t);
  }
  FuncBody out;
  out.num_params = std::uint32_t(type.params.size());
  out.num_results = std::uint32_t(type.results.size());
  // The locals are moved in and `out` is held by reference, so it is moved into the module after
  // run() has finished. Bodies are appended in order: bodies[i] belongs to function
  // num_imported_funcs + i.
  BodyCompiler c(m_, b, out, std::move(locals), data_count_, declared);
  c.run(type);
  m_.bodies.push_back(std::move(out));
}

}  // namespace

// Malformed input comes back as an error string. Other exceptions, such as a failed allocation,
// pass through to the caller.
std::expected<std::shared_ptr<const Module>, std::string> compile_module(std::span<const std::uint8_t> bytes) {
  try {
    Decoder d(bytes);
    return std::make_shared<const Module>(d.run());
  } catch (const DecodeError& e) {
    return std::unexpected(e.message);
  }
}

// The span refers to storage inside the module, so the caller must keep the module alive while
// using it.
std::span<const ExportDesc> module_exports(const Module& module) { return module.exports; }
// Imported functions come first in the numbering. The index is not checked and must be below
// func_types.size(); indexes of function exports and the start function meet this.
const FuncType& module_func_type(const Module& module, std::uint32_t index) {
  return module.types[module.func_types[index]];
}

}  // namespace setmark::wasm
