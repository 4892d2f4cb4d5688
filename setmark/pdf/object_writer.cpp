#include "pdf/object_writer.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "utils/fatal.hpp"
#include "utils/utf8.hpp"

namespace setmark::pdf {

namespace {
[[noreturn]] void out_of_range() { throw FatalError("indirect reference out of valid range"); }
}  // namespace

namespace {
// The decimal digits of v written ending at `end`; returns where they begin.
char* digits_before(char* end, std::uint64_t v) {
  do {
    *--end = char('0' + v % 10);
    v /= 10;
  } while (v);
  return end;
}

constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// The shortest fixed form of a float that is not an integer and lies below 2^23, when
// it has at most nine decimals: the fewest decimals whose nearest number reads back as
// the float, as to_chars gives it. Null when the form is longer or when a tie would
// decide it: to_chars writes it then. Every product and difference is exact in a double:
// 24 bits of the float times 5^9 (21 bits), in units of the last decimal.
char* short_fixed(char* end, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  int biased = int((bits >> 23) & 0xFF);
  if (biased == 0) return nullptr;  // subnormal: more than nine decimals
  std::uint32_t fraction = bits & 0x7FFFFF;
  // Half the distance to the neighbours, which is the same on both sides but at a power
  // of two, whose lower neighbour is twice as near.
  double half;
  std::uint64_t half_bits = std::uint64_t(biased - 151 + 1023) << 52;
  std::memcpy(&half, &half_bits, 8);
  double a = std::fabs(double(v));
  // Below 2^52 adding it rounds to the nearest integer, an even one on a tie; the loop
  // ends by the float's last binary decimal, which keeps the product below 2^24 * 5^9.
  constexpr double kRound = 4503599627370496.0;
  for (int k = 1; k <= 9; ++k) {
    double scaled = a * kTens[k], h = half * kTens[k];
    double m = (scaled + kRound) - kRound;
    if (m == 0) continue;
    double off = std::fabs(m - scaled);  // exact: m and scaled are within a factor of two
    // Two as near: both read back when they are within half the distance.
    if (off == 0.5) {
      if (h < 0.5) continue;
      return nullptr;
    }
    // Nearer than the midpoint with the neighbour reads back; on it, the even one wins.
    bool below = m < scaled;
    double limit = fraction == 0 && below ? h / 2 : h;
    if (off == limit) return nullptr;
    if (off > limit) {
      // The one on the other side is farther, but past a power of two it may read back.
      if (fraction == 0 && below && 1 - off <= h) return nullptr;
      continue;
    }
    auto digits = std::uint64_t(m), tens = std::uint64_t(kTens[k]);
    char* p = end;
    std::uint64_t decimals = digits % tens;
    for (int i = 0; i < k; ++i, decimals /= 10) *--p = char('0' + decimals % 10);
    *--p = '.';
    p = digits_before(p, digits / tens);
    if (v < 0) *--p = '-';
    return p;
  }
  return nullptr;
}
}  // namespace

char* write_int(char* p, std::int64_t v) {
  auto mag = v < 0 ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
  std::size_t n = 1 + (v < 0);
  for (std::uint64_t t = 10; n < 20 + (v < 0) && mag >= t; t *= 10) ++n;
  char* start = digits_before(p + n, mag);
  if (v < 0) start[-1] = '-';
  return p + n;
}

void put_int(std::string& out, std::int64_t v) {
  std::size_t at = out.size();
  out.resize_and_overwrite(at + kIntRoom, [&](char* b, std::size_t) { return std::size_t(write_int(b + at, v) - b); });
}

namespace {
// The last real written on this thread that is not an integer: a line of text repeats
// its spacing adjustment between every two words.
struct LastReal {
  std::uint32_t bits = 0;
  std::uint8_t len = 0;
  char text[32];
};
thread_local LastReal last_real;
}  // namespace

char* write_real(char* p, float v) {
  if (v != v) v = 0.0f;
  // An overflowing value (a coordinate of text moved far off the page) stays a number.
  if (std::isinf(v)) v = v > 0 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
  double d = double(v);
  std::int64_t as_int = 0;
  if (d >= double(std::numeric_limits<std::int32_t>::max())) as_int = std::numeric_limits<std::int32_t>::max();
  else if (d <= double(std::numeric_limits<std::int32_t>::min())) as_int = std::numeric_limits<std::int32_t>::min();
  else as_int = std::int64_t(std::int32_t(d));
  if (double(as_int) == d) return write_int(p, as_int);
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  LastReal& last = last_real;
  if (last.len && last.bits == bits) {
    std::memcpy(p, last.text, 32);
    return p + last.len;
  }
  if (std::fabs(d) < 8388608.0) {
    char buf[64];
    char* end = buf + 32;
    if (char* from = short_fixed(end, v)) {
      auto n = std::size_t(end - from);
      std::memcpy(last.text, from, 32);
      last.bits = bits;
      last.len = std::uint8_t(n);
      std::memcpy(p, from, 32);
      return p + n;
    }
  }
  auto r = std::to_chars(p, p + kRealRoom - 2, v, std::chars_format::fixed);
  // Integral reals past the integers keep a fraction up to 1e12 only.
  if (std::fabs(d) >= 1e12 || std::memchr(p, '.', std::size_t(r.ptr - p))) return r.ptr;
  std::memcpy(r.ptr, ".0", 2);
  return r.ptr + 2;
}

void put_real(std::string& out, float v) {
  std::size_t at = out.size();
  out.resize_and_overwrite(at + kRealRoom, [&](char* b, std::size_t) { return std::size_t(write_real(b + at, v) - b); });
}

std::string real_text(float v) {
  std::string s;
  put_real(s, v);
  return s;
}

void put_name(std::string& out, std::string_view name) {
  out += '/';
  static const char* hex = "0123456789ABCDEF";
  for (unsigned char c : name) {
    bool regular = c > 0x20 && c < 0x7F && std::string_view("()<>[]{}/%#").find(char(c)) == std::string_view::npos;
    if (regular) {
      out += char(c);
    } else {
      out += '#';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
}

namespace {
const char* const kHex = "0123456789ABCDEF";

char* write_hex(char* p, std::string_view bytes) {
  *p++ = '<';
  for (unsigned char c : bytes) {
    *p++ = kHex[c >> 4];
    *p++ = kHex[c & 15];
  }
  *p++ = '>';
  return p;
}

// Appends what `write` puts in at most `room` characters; the size given to the operation
// may be the grown capacity (libstdc++ 12), so the writer's own end is kept.
template <typename Write>
void put_written(std::string& out, std::size_t room, const Write& write) {
  std::size_t at = out.size();
  out.resize_and_overwrite(at + room, [&](char* b, std::size_t) { return std::size_t(write(b + at) - b); });
}

void put_hex_string(std::string& out, std::string_view bytes) {
  put_written(out, 2 * bytes.size() + 2, [&](char* p) { return write_hex(p, bytes); });
}

// How a byte stands in a literal string: up to four characters, parentheses as they are.
struct Escape {
  char text[4];
  std::uint8_t len;
};
constexpr std::array<Escape, 256> kEscapes = [] {
  std::array<Escape, 256> t{};
  for (int c = 0; c < 256; ++c) {
    Escape& e = t[std::size_t(c)];
    auto set = [&](char a, char b) { e = Escape{{a, b, 0, 0}, 2}; };
    switch (c) {
      case '\\': set('\\', '\\'); break;
      case '\b': set('\\', 'b'); break;
      case '\t': set('\\', 't'); break;
      case '\n': set('\\', 'n'); break;
      case '\f': set('\\', 'f'); break;
      case '\r': set('\\', 'r'); break;
      default:
        if (c >= 0x20 && c < 0x7F) e = Escape{{char(c), 0, 0, 0}, 1};
        else e = Escape{{'\\', char('0' + (c >> 6)), char('0' + ((c >> 3) & 7)), char('0' + (c & 7))}, 4};
    }
  }
  return t;
}();

// A literal string's parentheses: written as they are while they balance, escaped when
// the string must be written again because they do not.
struct Parens {
  bool escape = false;
  long depth = 0;
  bool balanced = true;
  bool ok() const { return escape || (balanced && depth == 0); }
};

// A byte of a literal string written at `p`; an escape is copied whole.
inline char* write_literal_byte(char* p, unsigned char c, Parens& parens) {
  if (c == '(' || c == ')') {
    parens.depth += c == '(' ? 1 : -1;
    if (parens.depth < 0) parens.balanced = false;
    if (parens.escape) *p++ = '\\';
    *p++ = char(c);
    return p;
  }
  const Escape& e = kEscapes[c];
  std::memcpy(p, e.text, 4);
  return p + e.len;
}

// At most four characters a byte, and the parentheses.
char* write_literal(char* p, std::string_view bytes, Parens& parens) {
  *p++ = '(';
  for (unsigned char c : bytes) p = write_literal_byte(p, c, parens);
  *p++ = ')';
  return p;
}

char* write_literal_string(char* p, std::string_view bytes) {
  Parens parens;
  char* end = write_literal(p, bytes, parens);
  if (parens.ok()) return end;
  parens = Parens{true};
  return write_literal(p, bytes, parens);
}

void put_literal_string(std::string& out, std::string_view bytes) {
  put_written(out, 4 * bytes.size() + 2, [&](char* p) { return write_literal_string(p, bytes); });
}

// A code below 128 in a literal string: "\000" and its byte, eight characters at most;
// `len` 0 for a parenthesis and for the codes of other strings, which take the bytes' way.
struct PairEscape {
  char text[8];
  std::uint8_t len;
};
constexpr std::array<PairEscape, 256> kLowCodes = [] {
  std::array<PairEscape, 256> t{};
  for (std::size_t c = 0; c < 128; ++c) {
    PairEscape& e = t[c];
    if (c == '(' || c == ')') continue;
    const Escape& low = kEscapes[c];
    e.text[0] = '\\';
    e.text[1] = e.text[2] = e.text[3] = '0';
    for (std::size_t i = 0; i < 4; ++i) e.text[4 + i] = low.text[i];
    e.len = std::uint8_t(4 + low.len);
  }
  return t;
}();

// The same for codes written big-endian; null when a byte is past 0x7F, which makes the
// string hexadecimal.
[[gnu::always_inline]] inline char* write_literal_codes(char* p, std::span<const std::uint16_t> codes, Parens& parens) {
  *p++ = '(';
  for (std::uint16_t code : codes) {
    const PairEscape& e = kLowCodes[code & 0xFF];
    if (code < 256 && e.len) {
      std::memcpy(p, e.text, 8);
      p += e.len;
      continue;
    }
    if (code & 0x8080) return nullptr;
    p = write_literal_byte(p, (unsigned char)(code >> 8), parens);
    p = write_literal_byte(p, (unsigned char)(code & 0xFF), parens);
  }
  *p++ = ')';
  return p;
}

bool any_high_byte(std::string_view bytes) {
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    if (w & 0x8080808080808080ull) return true;
  }
  for (; i < bytes.size(); ++i)
    if ((unsigned char)bytes[i] >= 0x80) return true;
  return false;
}
}  // namespace

char* write_byte_string(char* p, std::string_view bytes) {
  return any_high_byte(bytes) ? write_hex(p, bytes) : write_literal_string(p, bytes);
}

void put_byte_string(std::string& out, std::string_view bytes) {
  put_written(out, 4 * bytes.size() + 2, [&](char* p) { return write_byte_string(p, bytes); });
}

char* write_code_string(char* p, std::span<const std::uint16_t> codes) {
  Parens parens;
  if (char* end = write_literal_codes(p, codes, parens)) {
    if (parens.ok()) return end;
    parens = Parens{true};
    return write_literal_codes(p, codes, parens);
  }
  *p++ = '<';
  for (std::uint16_t c : codes) {
    p[0] = kHex[c >> 12];
    p[1] = kHex[(c >> 8) & 15];
    p[2] = kHex[(c >> 4) & 15];
    p[3] = kHex[c & 15];
    p += 4;
  }
  *p++ = '>';
  return p;
}

void put_code_string(std::string& out, std::span<const std::uint16_t> codes) {
  put_written(out, code_string_room(codes.size()), [&](char* p) { return write_code_string(p, codes); });
}

void put_text_string(std::string& out, std::string_view utf8) {
  bool printable = std::all_of(utf8.begin(), utf8.end(), [](char c) {
    auto u = (unsigned char)c;
    return u >= 0x20 && u < 0x7F;
  });
  if (printable) {
    put_literal_string(out, utf8);
    return;
  }
  std::string be = "\xFE\xFF";
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto d = utf8::decode(utf8, i);
    char32_t c = d.ch;
    i += d.len;
    auto unit = [&](std::uint16_t u) {
      be += char(u >> 8);
      be += char(u & 0xFF);
    };
    if (c >= 0x10000) {
      c -= 0x10000;
      unit(std::uint16_t(0xD800 + (c >> 10)));
      unit(std::uint16_t(0xDC00 + (c & 0x3FF)));
    } else {
      unit(std::uint16_t(c));
    }
  }
  put_hex_string(out, be);
}

std::string_view cut_utf8(std::string_view s, std::size_t n) {
  if (s.size() <= n) return s;
  std::size_t end = n;
  while (end > 0 && ((unsigned char)s[end] & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

namespace {

// One compressor per thread, kept between streams: its tables are made once, not for every
// stream, and the bytes of a stream do not depend on what the compressor did before.
struct Deflater {
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  std::string scratch;
  Deflater() = default;
  ~Deflater() {
    if (c) libdeflate_free_compressor(c);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
};

}  // namespace

std::string deflate_bytes(std::string_view data) {
  thread_local Deflater d;
  if (!d.c) throw FatalError("deflate failed");
  const std::size_t cap = libdeflate_zlib_compress_bound(d.c, data.size());
  // The scratch buffer keeps its pages from stream to stream; only the result is new.
  if (d.scratch.size() < cap) d.scratch.resize(cap);
  const std::size_t n = libdeflate_zlib_compress(d.c, data.data(), data.size(), d.scratch.data(), cap);
  if (n == 0) throw FatalError("deflate failed");
  std::string out(d.scratch.data(), n);
  // A very large stream's buffer is not kept beyond it.
  if (d.scratch.size() > (std::size_t(8) << 20)) std::string().swap(d.scratch);
  return out;
}

ObjectRef ObjectChunk::alloc() {
  if (counter_ == std::numeric_limits<ObjectRef>::max()) out_of_range();
  return counter_++;
}

void ObjectChunk::put_ref(ObjectRef r) {
  if (r >= kTemporaryRefBase) refs_.push_back(bytes_.size());
  put_int(bytes_, r);
  bytes_ += " 0 R";
}

void ObjectChunk::begin_object(ObjectRef id) {
  index_.emplace_back(id, bytes_.size());
  if (id >= kTemporaryRefBase) refs_.push_back(bytes_.size());
  put_int(bytes_, id);
  bytes_ += " 0 obj\n";
}

void ObjectChunk::end_object() { bytes_ += "\nendobj\n\n"; }

void ObjectChunk::insert(std::size_t at, std::string_view text) {
  bytes_.insert(at, text);
  // The offsets are recorded in order: only those at the end can lie after `at`.
  for (auto r = refs_.rbegin(); r != refs_.rend() && *r >= at; ++r) *r += text.size();
  for (auto o = outside_.rbegin(); o != outside_.rend() && o->first >= at; ++o) o->first += text.size();
}

void ObjectChunk::put_outside(std::string_view data) {
  outside_.emplace_back(bytes_.size(), data);
  outside_bytes_ += data.size();
}

Dict::Dict(ObjectChunk& c, int indent) : c_(c), indent_(indent) {
  c_.out() += "<<";
  start_ = c_.out().size();
}

void Dict::line(std::string_view k) {
  auto& o = c_.out();
  o += '\n';
  o.append(std::size_t(indent_ + 2), ' ');
  put_name(o, k);
  o += ' ';
}

Dict& Dict::key(std::string_view k) {
  line(k);
  return *this;
}
Dict& Dict::name(std::string_view k, std::string_view v) {
  line(k);
  put_name(c_.out(), v);
  return *this;
}
Dict& Dict::integer(std::string_view k, std::int64_t v) {
  line(k);
  put_int(c_.out(), v);
  return *this;
}
Dict& Dict::real(std::string_view k, float v) {
  line(k);
  put_real(c_.out(), v);
  return *this;
}
Dict& Dict::ref(std::string_view k, ObjectRef r) {
  line(k);
  c_.put_ref(r);
  return *this;
}
Dict& Dict::boolean(std::string_view k, bool v) {
  line(k);
  c_.out() += v ? "true" : "false";
  return *this;
}
Dict& Dict::bytes(std::string_view k, std::string_view v) {
  line(k);
  put_byte_string(c_.out(), v);
  return *this;
}
Dict& Dict::text(std::string_view k, std::string_view v) {
  line(k);
  put_text_string(c_.out(), v);
  return *this;
}
Dict& Dict::raw(std::string_view k, std::string_view v) {
  line(k);
  c_.out() += v;
  return *this;
}
Dict& Dict::refs(std::string_view k, const std::vector<ObjectRef>& v) {
  line(k);
  c_.out() += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) c_.out() += ' ';
    c_.put_ref(v[i]);
  }
  c_.out() += ']';
  return *this;
}
Dict& Dict::reals(std::string_view k, const std::vector<float>& v) {
  line(k);
  c_.out() += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) c_.out() += ' ';
    put_real(c_.out(), v[i]);
  }
  c_.out() += ']';
  return *this;
}
Dict Dict::sub(std::string_view k) {
  line(k);
  return Dict(c_, indent_ + 2);
}
void Dict::close() {
  if (closed_) return;
  closed_ = true;
  auto& o = c_.out();
  o += '\n';
  o.append(std::size_t(indent_), ' ');
  o += ">>";
}

Dict begin_dict_object(ObjectChunk& c, ObjectRef id) {
  c.begin_object(id);
  return Dict(c);
}
void end_dict_object(Dict& d) {
  d.close();
  d.chunk().end_object();
}
void end_stream_object(Dict& d, std::string_view data, bool kept_outside) {
  // Length first, before the entries written already.
  std::string length = "\n";
  length.append(std::size_t(d.indent() + 2), ' ');
  length += "/Length ";
  put_int(length, std::int64_t(data.size()));
  d.chunk().insert(d.start(), length);
  d.close();
  auto& o = d.chunk().out();
  o += "\nstream\n";
  if (kept_outside) d.chunk().put_outside(data);
  else o.append(data);
  o += "\nendstream";
  d.chunk().end_object();
}

DocumentWriter::DocumentWriter() {
  bytes_.reserve(8192);
  bytes_ += "%PDF-1.7\n%\x80\x80\x80\x80\n\n";
}

ObjectRef DocumentWriter::shift_with(ObjectRef r, ObjectRef next_free_before) {
  if (r < kTemporaryRefBase) return r;
  std::int64_t v = std::int64_t(r) - kTemporaryRefBase + next_free_before;
  if (v < 1 || v >= kTemporaryRefBase) out_of_range();
  return ObjectRef(v);
}

ObjectRef DocumentWriter::join(ObjectChunk&& chunk) {
  ObjectRef base = next_free_;
  last_offset_ = base;
  bytes_.reserve(bytes_.size() + chunk.size());
  std::size_t start = bytes_.size();
  // Copy with every recorded temporary number replaced by its final one and the bytes kept
  // outside put in their places; `growth` keeps how much the text moved after each.
  std::vector<std::pair<std::size_t, std::int64_t>> growth;
  std::size_t pos = 0, outside = 0;
  std::int64_t delta = 0;
  auto put_outside_until = [&](std::size_t end) {
    for (; outside < chunk.outside_.size() && chunk.outside_[outside].first <= end; ++outside) {
      auto [at, data] = chunk.outside_[outside];
      bytes_.append(chunk.bytes_, pos, at - pos);
      bytes_.append(data);
      pos = at;
      delta += std::int64_t(data.size());
      growth.emplace_back(at, delta);
    }
  };
  for (std::size_t at : chunk.refs_) {
    put_outside_until(at);
    bytes_.append(chunk.bytes_, pos, at - pos);
    ObjectRef r = 0;
    std::from_chars(chunk.bytes_.data() + at, chunk.bytes_.data() + at + 10, r);
    std::size_t before = bytes_.size();
    put_int(bytes_, shift_with(r, base));
    delta += std::int64_t(bytes_.size() - before) - 10;
    pos = at + 10;
    growth.emplace_back(at, delta);
  }
  put_outside_until(chunk.bytes_.size());
  bytes_.append(chunk.bytes_, pos, std::string::npos);
  for (auto& [id, off] : chunk.index_) {
    auto it = std::lower_bound(growth.begin(), growth.end(), off,
                               [](const auto& g, std::size_t o) { return g.first < o; });
    std::int64_t d = it == growth.begin() ? 0 : std::prev(it)->second;
    index_.emplace_back(shift_with(id, base), std::size_t(std::int64_t(start + off) + d));
  }
  std::int64_t used = std::int64_t(chunk.counter_) - kTemporaryRefBase;
  std::int64_t nf = std::int64_t(next_free_) + used;
  if (nf < 1 || nf >= kTemporaryRefBase) out_of_range();
  next_free_ = ObjectRef(nf);
  return base;
}

std::string DocumentWriter::finish() && {
  auto idx = index_;
  std::sort(idx.begin(), idx.end());
  for (std::size_t i = 1; i < idx.size(); ++i)
    if (idx[i].first == idx[i - 1].first) throw FatalError("two objects under one number");
  ObjectRef size = idx.empty() ? 1 : idx.back().first + 1;
  std::vector<std::int64_t> offset(std::size_t(size), -1);
  for (auto& [r, off] : idx) offset[std::size_t(r)] = std::int64_t(off);
  std::size_t xref_at = bytes_.size();
  std::string& o = bytes_;
  o += "xref\n0 ";
  put_int(o, size);
  o += '\n';
  auto next_free_after = [&](ObjectRef n) -> ObjectRef {
    for (ObjectRef k = n + 1; k < size; ++k)
      if (offset[std::size_t(k)] < 0) return k;
    return 0;
  };
  char line[32];
  for (ObjectRef n = 0; n < size; ++n) {
    if (n > 0 && offset[std::size_t(n)] >= 0) {
      std::snprintf(line, sizeof line, "%010lld 00000 n\r\n", (long long)offset[std::size_t(n)]);
    } else {
      std::snprintf(line, sizeof line, "%010d %05d f\r\n", next_free_after(n), n == 0 ? 65535 : 0);
    }
    o += line;
  }
  o += "trailer\n<<\n  /Size ";
  put_int(o, size);
  if (catalog) {
    o += "\n  /Root ";
    put_int(o, *catalog);
    o += " 0 R";
  }
  if (info) {
    o += "\n  /Info ";
    put_int(o, *info);
    o += " 0 R";
  }
  if (file_id) {
    o += "\n  /ID [";
    put_byte_string(o, file_id->first);
    o += ' ';
    put_byte_string(o, file_id->second);
    o += ']';
  }
  o += "\n>>\nstartxref\n";
  put_int(o, std::int64_t(xref_at));
  o += "\n%%EOF";
  return std::move(bytes_);
}

}  // namespace setmark::pdf
