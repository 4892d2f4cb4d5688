/*
 * Turns a ScriptValue into JSON text or CBOR bytes by walking it recursively and appending to one
 * output string. JsonWriter and serialize_script_value_cbor each switch on the value's kind;
 * content is written as its map when content_map gives one, and kinds with no form of their own
 * become the text of their repr. Neither writer limits its recursion, so encode_nesting_error, a
 * separate walk, has to be called first when the depth of a value is not known.
 */
#include "library/loading/data_write.hpp"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "library/foundations/number_text.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/repr_value.hpp"

namespace setmark {

namespace {

// Content through its map form; the repr when the content library is not installed.
std::optional<Dictionary> content_map(const ScriptValue& v) {
  if (auto f = value_hooks().content_as_map) return f(v.as<Content>());
  return std::nullopt;
}

Str symbol_text(const Symbol& s) {
  Str out;
  out.push_char(symbol_char(s));
  return out;
}

// Carries only the length, so three bytes become the JSON string "Bytes(3)" and their content is
// not written. The CBOR writer keeps the bytes.
std::string bytes_debug(const Bytes& b) { return fmt::format("Bytes({})", b.size()); }

void json_string(std::string_view s, std::string& out) {
  out += '"';
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) out += fmt::format("\\u{:04x}", unsigned(c));
        else out += c;
    }
  }
  out += '"';
}

// Holds a reference to the output, which must outlive the writer. The depth counts open non-empty
// containers and only affects the indentation of pretty output.
struct JsonWriter {
  bool pretty;
  std::string& out;
  int depth = 0;

  void newline() {
    out += '\n';
    out.append(std::size_t(depth) * 2, ' ');
  }

  template <class Items, class Each>
  void seq(char open, char close, const Items& items, Each each) {
    out += open;
    // Empty containers stay "[]" or "{}" in pretty output too, with no line break inside.
    if (items.size() == 0) {
      out += close;
      return;
    }
    ++depth;
    bool first = true;
    for (const auto& item : items) {
      if (!first) out += ',';
      first = false;
      if (pretty) newline();
      each(item);
    }
    // Lowered before the last line break, so the closing bracket lines up with the line that
    // opened the container.
    --depth;
    if (pretty) newline();
    out += close;
  }

  void dict(const Dictionary& d) {
    seq('{', '}', d, [&](const DictEntry& e) {
      json_string(e.key.view(), out);
      out += pretty ? ": " : ":";
      value(e.value);
    });
  }

  void value(const ScriptValue& v) {
    switch (v.kind()) {
      case ValueKind::None: out += "null"; return;
      case ValueKind::Bool: out += v.as<bool>() ? "true" : "false"; return;
      case ValueKind::Int: out += std::to_string(v.as<std::int64_t>()); return;
      case ValueKind::Float: out += json_float_text(v.as<double>()); return;
      case ValueKind::Symbol: json_string(symbol_text(v.as<Symbol>()).view(), out); return;
      case ValueKind::Str: json_string(v.as<Str>().view(), out); return;
      case ValueKind::Bytes: json_string(bytes_debug(v.as<Bytes>()), out); return;
      case ValueKind::Array:
        seq('[', ']', v.as<Array>(), [&](const ScriptValue& item) { value(item); });
        return;
      case ValueKind::Dictionary: dict(v.as<Dictionary>()); return;
      case ValueKind::Content:
        if (auto m = content_map(v)) {
          dict(*m);
          return;
        }
        break;
      default: break;
    }
    json_string(repr_script_value_text(v), out);
  }
};

// Writes the major type in the top three bits and the argument in the shortest form, with
// following bytes in big-endian order. Major 0 with 500 gives 19 01 F4, while an argument below 24
// fits in the first byte.
void cbor_head(std::uint8_t major, std::uint64_t arg, std::string& out) {
  auto put = [&](std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
  };
  std::uint8_t m = std::uint8_t(major << 5);
  if (arg < 24) {
    out += char(m | arg);
  } else if (arg <= 0xFF) {
    out += char(m | 24);
    put(arg, 1);
  } else if (arg <= 0xFFFF) {
    out += char(m | 25);
    put(arg, 2);
  } else if (arg <= 0xFFFFFFFFull) {
    out += char(m | 26);
    put(arg, 4);
  } else {
    out += char(m | 27);
    put(arg, 8);
  }
}

// The half-precision pattern of a float when it holds the value exactly.
std::optional<std::uint16_t> exact_half(double x) {
  // Every NaN gets this one pattern; its sign and payload are dropped. It must come before the
  // comparison below, which a NaN would fail.
  if (std::isnan(x)) return std::uint16_t(0x7E00);
  float f = float(x);
  if (double(f) != x) return std::nullopt;
  std::uint32_t b = std::bit_cast<std::uint32_t>(f);
  std::uint16_t sign = std::uint16_t((b >> 16) & 0x8000);
  int exp = int((b >> 23) & 0xFF);
  std::uint32_t mant = b & 0x7FFFFF;
  if (exp == 0xFF) return std::uint16_t(sign | 0x7C00 | (mant ? 0x200 : 0));
  if (exp == 0 && mant == 0) return sign;
  // Changes the exponent bias from 127 to 15. For 1.0, exp is 127, so e is 15 and the result is 15
  // << 10 = 0x3C00.
  int e = exp - 127 + 15;
  if (e >= 31) return std::nullopt;
  if (e >= 1) {
    // A half keeps 10 of the 23 mantissa bits, so the low 13 must be zero.
    if (mant & 0x1FFF) return std::nullopt;
    return std::uint16_t(sign | (e << 10) | (mant >> 13));
  }
  // Subnormal half: the value must be a multiple of 2^-24.
  int shift = 14 - e;  // bits dropped from the 24-bit significand
  // Also keeps the shifts below in range. A subnormal float has exp 0, hence shift 126, and leaves
  // here, so the implicit bit added next is right for what remains. For 2^-24, shift is 23 and the
  // result is 1.
  if (shift > 24) return std::nullopt;
  std::uint32_t full = mant | 0x800000;
  if (full & ((1u << shift) - 1)) return std::nullopt;
  return std::uint16_t(sign | (full >> shift));
}

// Picks the shortest width that loses nothing: 1.5 is F9 3E 00, 100000.0 is too large for a half
// and takes a single, and 0.1 needs the full double.
void cbor_float(double x, std::string& out) {
  auto put = [&](std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
  };
  if (auto h = exact_half(x)) {
    out += char(0xF9);
    put(*h, 2);
  } else if (double(float(x)) == x) {
    out += char(0xFA);
    put(std::bit_cast<std::uint32_t>(float(x)), 4);
  } else {
    out += char(0xFB);
    put(std::bit_cast<std::uint64_t>(x), 8);
  }
}

void cbor_text(std::string_view s, std::string& out) {
  cbor_head(3, s.size(), out);
  out += s;
}

// The head counts pairs, not items, and entries follow in the dictionary's own order: {"a": 1} is
// A1 61 61 01.
void cbor_dict(const Dictionary& d, std::string& out) {
  cbor_head(5, d.size(), out);
  for (const auto& e : d) {
    cbor_text(e.key.view(), out);
    serialize_script_value_cbor(e.value, out);
  }
}

}  // namespace

namespace {

// Whether v holds arrays, dictionaries or content maps nested more than `room` levels;
// the walk stops at that depth.
bool nested_beyond(const ScriptValue& v, std::size_t room) {
  // Empty containers do not count as a level. With room 1, [[1]] is beyond, since the inner array
  // is reached with room 0 and is not empty, while [[]] is not.
  auto dict = [&](const Dictionary& d) {
    if (d.empty()) return false;
    if (room == 0) return true;
    for (const auto& e : d)
      if (nested_beyond(e.value, room - 1)) return true;
    return false;
  };
  switch (v.kind()) {
    case ValueKind::Array: {
      const Array& a = v.as<Array>();
      if (a.empty()) return false;
      if (room == 0) return true;
      for (const auto& item : a)
        if (nested_beyond(item, room - 1)) return true;
      return false;
    }
    case ValueKind::Dictionary: return dict(v.as<Dictionary>());
    case ValueKind::Content:
      if (auto m = content_map(v)) return dict(*m);
      return false;
    default: return false;
  }
}

}  // namespace

std::optional<std::string> encode_nesting_error(const ScriptValue& v) {
  if (nested_beyond(v, kMaxEncodeDepth)) return std::string("maximum nesting depth exceeded");
  return std::nullopt;
}

std::string json_float_text(double x) {
  if (!std::isfinite(x)) return "null";
  double a = std::fabs(x);
  // Zero is exempt from the lower bound and so is written in plain digits.
  if (a >= 1e16 || (a < 1e-5 && a != 0.0)) return float_exponent_form(x);
  std::string s = plain_float_digits(x);
  // Keeps a whole float distinct from an integer: with the ".0", deserialize_json_value reads it
  // back as a float.
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

std::string serialize_script_value_json(const ScriptValue& v) {
  std::string out;
  out.reserve(128);
  JsonWriter{false, out}.value(v);
  return out;
}

std::string serialize_script_value_json_pretty(const ScriptValue& v) {
  std::string out;
  out.reserve(128);
  JsonWriter{true, out}.value(v);
  return out;
}

// Appends to out and leaves what it already holds, which lets cbor_dict and the array case call it
// for nested values.
void serialize_script_value_cbor(const ScriptValue& v, std::string& out) {
  switch (v.kind()) {
    case ValueKind::None: out += char(0xF6); return;
    case ValueKind::Bool: out += char(v.as<bool>() ? 0xF5 : 0xF4); return;
    case ValueKind::Int: {
      // A negative n is stored as -1 - n, which cannot overflow even for the smallest integer:
      // -500 becomes 499, written 39 01 F3.
      std::int64_t n = v.as<std::int64_t>();
      if (n >= 0) cbor_head(0, std::uint64_t(n), out);
      else cbor_head(1, std::uint64_t(-1 - n), out);
      return;
    }
    case ValueKind::Float: cbor_float(v.as<double>(), out); return;
    case ValueKind::Symbol: cbor_text(symbol_text(v.as<Symbol>()).view(), out); return;
    case ValueKind::Str: cbor_text(v.as<Str>().view(), out); return;
    case ValueKind::Bytes:
      cbor_head(2, v.as<Bytes>().size(), out);
      out += v.as<Bytes>().view();
      return;
    case ValueKind::Array:
      cbor_head(4, v.as<Array>().size(), out);
      for (const auto& item : v.as<Array>()) serialize_script_value_cbor(item, out);
      return;
    case ValueKind::Dictionary: cbor_dict(v.as<Dictionary>(), out); return;
    case ValueKind::Content:
      if (auto m = content_map(v)) {
        cbor_dict(*m, out);
        return;
      }
      break;
    default: break;
  }
  // Reached by content without a map and by kinds not listed above; a reader sees plain text and
  // cannot tell the original kind.
  cbor_text(repr_script_value_text(v), out);
}

}  // namespace setmark
