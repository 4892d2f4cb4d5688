/*
 * Decodes one CBOR document from a byte string into a script value by recursive descent.
 * CborReader holds the input and one offset that moves forward; item reads a head byte, splits it
 * into major type and additional information, and passes strings and containers on to string_body,
 * array and map, the last two of which call item again. An error is returned as text, with the
 * current offset through err or without it through plain, and the first one ends the read.
 */
#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "library/loading/data_read.hpp"
#include "utils/utf8.hpp"
#include "library/foundations/number_text.hpp"
#include "utils/siphash.hpp"

namespace setmark {

namespace {

// Counts arrays and maps inside one another: 256 levels pass and the 257th is refused. This bounds
// the recursion between item, array and map.
constexpr int kCborNestingBudget = 256;


std::string type_error(std::string_view found) {
  return fmt::format("invalid type: {}, expected {}", found, kExpectedValueText);
}

// Widens a 16-bit float: 0x3C00 has exponent 15 and mantissa 0, so it becomes 1024 * 2^-10 = 1.
// Exponent 0 has no implicit leading bit, which makes 0x0001 equal to 2^-24. The sign comes last,
// so 0x8000 gives a negative zero.
double half_to_double(std::uint16_t h) {
  int exp = (h >> 10) & 0x1F;
  int mant = h & 0x3FF;
  double v;
  if (exp == 0) v = std::ldexp(mant, -24);
  else if (exp == 31) v = mant ? std::nan("") : INFINITY;
  else v = std::ldexp(mant + 1024, exp - 25);
  return (h & 0x8000) ? -v : v;
}

class CborReader {
 public:
  explicit CborReader(std::string_view b) : b_(b) {}

  std::expected<ScriptValue, std::string> document() {
    auto v = item(0);
    if (!v) return v;
    // The input must be exactly one item, so bytes left after it are an error. Empty input already
    // fails inside item.
    if (i_ != b_.size()) return err("trailing data");
    return v;
  }

 private:
  std::unexpected<std::string> err(std::string_view m) const {
    return std::unexpected(fmt::format("{} at offset {}", m, i_));
  }
  static std::unexpected<std::string> plain(std::string m) { return std::unexpected(std::move(m)); }

  // Reads n bytes, at most 8, with the highest first: 0x01 0x2C gives 300. On failure neither the
  // offset nor out has changed.
  bool take(std::size_t n, std::uint64_t& out) {
    if (i_ + n > b_.size()) return false;
    out = 0;
    for (std::size_t k = 0; k < n; ++k) out = (out << 8) | static_cast<unsigned char>(b_[i_ + k]);
    i_ += n;
    return true;
  }

  // The argument of a head; `indefinite` for the additional information 31.
  std::expected<std::uint64_t, std::string> argument(std::uint8_t info, bool& indefinite) {
    indefinite = false;
    std::uint64_t v = 0;
    if (info < 24) return info;
    // The codes 24 to 27 announce 1, 2, 4 or 8 bytes that hold the argument, which is what the
    // shift computes. The bytes 0x19 0x01 0x2C have code 25, so two bytes follow and the argument
    // is 300.
    if (info >= 24 && info <= 27) {
      if (!take(std::size_t(1) << (info - 24), v)) return err("EOF while parsing a value");
      return v;
    }
    if (info == 31) {
      indefinite = true;
      return 0;
    }
    return err("unexpected code");
  }

  // Looks at the break byte without consuming it, so each loop that stops here steps over it
  // afterwards. At the end of input this is false, and the loops have to detect the end
  // themselves.
  bool at_break() const { return i_ < b_.size() && static_cast<unsigned char>(b_[i_]) == 0xFF; }

  // The bytes of a (possibly chunked) byte or text string of one major type.
  std::expected<std::string, std::string> string_body(std::uint8_t major, std::uint8_t info) {
    bool indefinite;
    auto n = argument(info, indefinite);
    if (!n) return std::unexpected(n.error());
    if (!indefinite) {
      // The length is compared with the bytes left and not added to the offset, since a length
      // near 2^64 would wrap around. The offset does not pass the size, so the subtraction cannot
      // wrap.
      if (*n > b_.size() - i_) return err("EOF while parsing a value");
      std::string out(b_.substr(i_, std::size_t(*n)));
      i_ += std::size_t(*n);
      return out;
    }
    std::string out;
    while (!at_break()) {
      if (i_ >= b_.size()) return err("EOF while parsing a value");
      auto head = static_cast<unsigned char>(b_[i_++]);
      // A chunk must have the major type of the whole string and a definite length, so the
      // recursive call below goes one level deep and no further.
      if ((head >> 5) != major || (head & 0x1F) == 31) return err("unexpected code");
      auto chunk = string_body(major, head & 0x1F);
      if (!chunk) return chunk;
      out += *chunk;
    }
    ++i_;
    return out;
  }

  // The parameter depth is the number of arrays and maps already open around this item.
  std::expected<ScriptValue, std::string> item(int depth) {
    if (i_ >= b_.size()) return err("EOF while parsing a value");
    auto head = static_cast<unsigned char>(b_[i_++]);
    std::uint8_t major = head >> 5, info = head & 0x1F;
    bool indefinite = false;
    switch (major) {
      case 0: {
        auto n = argument(info, indefinite);
        if (!n) return std::unexpected(n.error());
        if (indefinite) return err("unexpected code");
        if (*n <= std::uint64_t(INT64_MAX)) return ScriptValue(std::int64_t(*n));
        // Integers above INT64_MAX become doubles and may lose low digits: 2^63 is kept exactly,
        // while 2^63 + 1 is rounded to 2^63.
        return ScriptValue(double(*n));
      }
      case 1: {
        auto n = argument(info, indefinite);
        if (!n) return std::unexpected(n.error());
        if (indefinite) return err("unexpected code");
        // Major type 1 stores n for the value -1 - n, so n = INT64_MAX gives INT64_MIN without
        // overflow. A larger n is an error here and not a double; its text is computed in 128 bits
        // because n + 1 may not fit into 64.
        if (*n <= std::uint64_t(INT64_MAX)) return ScriptValue(-1 - std::int64_t(*n));
        return plain(type_error(fmt::format("integer `-{}` as i128", u128_text(u128(*n) + 1))));
      }
      case 2: {
        auto s = string_body(2, info);
        if (!s) return std::unexpected(s.error());
        return ScriptValue(Bytes(std::move(*s)));
      }
      case 3: {
        auto s = string_body(3, info);
        if (!s) return std::unexpected(s.error());
        for (std::size_t k = 0; k < s->size();) {
          auto d = utf8::decode(*s, k);
          // The decoder yields the replacement character for bad bytes, but the text may also
          // contain that character itself; just the latter has these three bytes at k. The check
          // runs on the joined chunks, so a character split between two of them is accepted.
          if (d.ch == utf8::kReplacement && s->compare(k, 3, "\xEF\xBF\xBD") != 0)
            return err("invalid UTF-8");
          k += d.len;
        }
        return ScriptValue(Str(*s));
      }
      case 4: case 5: {
        if (depth + 1 > kCborNestingBudget) return err("recursion limit exceeded");
        auto n = argument(info, indefinite);
        if (!n) return std::unexpected(n.error());
        return major == 4 ? array(*n, indefinite, depth + 1) : map(*n, indefinite, depth + 1);
      }
      case 6: {
        auto tag = argument(info, indefinite);
        if (!tag) return std::unexpected(tag.error());
        if (indefinite) return err("unexpected code");
        // Tags 2 and 3 mark big integers. Each path in this block ends in an error; the digits are
        // decoded so that the message can name the number.
        if (*tag == 2 || *tag == 3) {
          if (i_ >= b_.size()) return err("EOF while parsing a value");
          auto inner = static_cast<unsigned char>(b_[i_]);
          if ((inner >> 5) != 2) return plain(type_error("enum"));
          ++i_;
          auto s = string_body(2, inner & 0x1F);
          if (!s) return std::unexpected(s.error());
          std::string_view digits = *s;
          while (!digits.empty() && digits.front() == '\0') digits.remove_prefix(1);
          // Leading zero bytes are gone by now, so just significant ones count against the 16 that
          // fit into 128 bits.
          if (digits.size() > 16) return plain("integer too large");
          u128 v = 0;
          for (unsigned char c : digits) v = (v << 8) | c;
          if (*tag == 2) return plain(type_error(fmt::format("integer `{}` as u128", u128_text(v))));
          if (v == ~u128(0) || v >= (u128(1) << 127)) return plain("integer too large");
          return plain(type_error(fmt::format("integer `-{}` as i128", u128_text(v + 1))));
        }
        return plain(type_error("enum"));
      }
      case 7: {
        std::uint64_t bits;
        switch (info) {
          case 20: return ScriptValue(false);
          case 21: return ScriptValue(true);
          // Null and undefined both become none.
          case 22: case 23: return ScriptValue::none();
          case 25:
            if (!take(2, bits)) return err("EOF while parsing a value");
            return ScriptValue(half_to_double(std::uint16_t(bits)));
          case 26:
            if (!take(4, bits)) return err("EOF while parsing a value");
            return ScriptValue(double(std::bit_cast<float>(std::uint32_t(bits))));
          case 27:
            if (!take(8, bits)) return err("EOF while parsing a value");
            return ScriptValue(std::bit_cast<double>(bits));
          default: return err("unassigned simple value");
        }
      }
    }
    return err("unexpected code");
  }

  std::expected<ScriptValue, std::string> array(std::uint64_t n, bool indefinite, int depth) {
    Array out;
    // An element takes at least one byte, so a count above the bytes left cannot be met and is
    // refused before the loop.
    if (!indefinite && n > b_.size() - i_) return err("EOF while parsing an array");
    for (std::uint64_t k = 0; indefinite ? !at_break() : k < n; ++k) {
      auto v = item(depth);
      if (!v) return v;
      out.push_back(std::move(*v));
    }
    if (indefinite) ++i_;
    return ScriptValue(std::move(out));
  }

  std::expected<ScriptValue, std::string> map(std::uint64_t n, bool indefinite, int depth) {
    CowVec<DictEntry> entries;
    // Maps a key to its place in entries. A repeated key replaces the value at its first place: a:
    // 1, b: 2, a: 3 gives a: 3, b: 2, and the entries stay unique as from_unique_entries expects.
    std::unordered_map<std::string, std::size_t> index;
    // A key and its value take at least two bytes together, hence the half.
    if (!indefinite && n > (b_.size() - i_) / 2) return err("EOF while parsing a map");
    for (std::uint64_t k = 0; indefinite ? !at_break() : k < n; ++k) {
      if (i_ >= b_.size()) return err("EOF while parsing a map");
      auto key = item(depth);
      if (!key) return key;
      auto text = key->get_if<Str>();
      if (!text) return plain(fmt::format("invalid type: {}, expected a string", key->is<std::int64_t>() ? "integer" : "non-string key"));
      auto v = item(depth);
      if (!v) return v;
      if (auto [it, fresh] = index.try_emplace(text->str(), entries.size()); fresh)
        entries.push_back(DictEntry{*text, std::move(*v)});
      else
        entries.at_mut(it->second).value = std::move(*v);
    }
    if (indefinite) ++i_;
    return value_from_map(Dictionary::from_unique_entries(std::move(entries)));
  }

  std::string_view b_;
  std::size_t i_ = 0;
};

}  // namespace

std::expected<ScriptValue, std::string> deserialize_cbor_value(std::string_view bytes) {
  return CborReader(bytes).document();
}

}  // namespace setmark
