/*
 * Parses JSON text into ScriptValue by recursive descent and turns specially keyed one-entry maps
 * into date-times. JsonReader moves one cursor, i_, over a borrowed view: document reads a single
 * value, and value picks the parser by the first character, with array and object calling back
 * into it one level deeper. A finished object passes through value_from_map, so the datetime rule
 * holds for JSON objects at every level. Failures travel up as the error string of std::expected,
 * and the cursor's place when the error is made decides the line and column reported.
 */
#include "library/loading/data_read.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "utils/utf8.hpp"

namespace setmark {

std::unexpected<std::string> error_at(std::string_view text, std::size_t at, std::string_view msg) {
  std::size_t line = 1, col = 1;
  for (std::size_t k = 0; k < at && k < text.size(); ++k) {
    if (text[k] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return std::unexpected(fmt::format("{} at line {} column {}", msg, line, col));
}

namespace {

// Takes exactly n decimal digits, with no sign or space, so a result is never negative. After a
// failure out may hold part of a number, so read it only when this returns true.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

std::optional<CalendarDate> read_date(std::string_view s, std::size_t at) {
  int y, m, d;
  // The length test has to come before s[at + 4] and s[at + 7] are read; digits checks its own
  // range. Month and day are not range-checked here but passed to date_from_ymd.
  if (!digits(s, at, 4, y) || s.size() < at + 10 || s[at + 4] != '-' || !digits(s, at + 5, 2, m) ||
      s[at + 7] != '-' || !digits(s, at + 8, 2, d))
    return std::nullopt;
  return date_from_ymd(y, std::uint32_t(m), std::uint32_t(d));
}

std::optional<TimeOfDay> read_time(std::string_view s, std::size_t at) {
  int h, mi, se;
  if (s.size() < at + 8 || !digits(s, at, 2, h) || s[at + 2] != ':' || !digits(s, at + 3, 2, mi) ||
      s[at + 5] != ':' || !digits(s, at + 6, 2, se))
    return std::nullopt;
  // Only upper bounds are needed, as digits cannot yield a negative number. A seconds field of 60
  // is refused.
  if (h > 23 || mi > 59 || se > 59) return std::nullopt;
  return TimeOfDay{std::uint8_t(h), std::uint8_t(mi), std::uint8_t(se), 0};
}

}  // namespace

// The text's total length picks the form, because read_date and read_time do not look at what
// follows their fields. Whatever fails to match gives nullopt, and value_from_map then keeps the
// map as an ordinary dictionary.
std::optional<Datetime> visit_value_map(const Dictionary& d) {
  if (d.size() != 1) return std::nullopt;
  const DictEntry& e = *d.begin();
  if (e.key.view() != kTomlDatetimeKey) return std::nullopt;
  auto s = e.value.get_if<Str>();
  if (!s) return std::nullopt;
  std::string_view t = s->view();
  // "2024-05-01T08:30:00Z" has 20 characters: the date fills 0 to 9, T stands at 10 and the time
  // starts at 11. The Z is accepted but not stored, so the 19-character form gives the same
  // result.
  if ((t.size() == 20 && t[19] == 'Z') || t.size() == 19) {
    if (t[10] != 'T') return std::nullopt;
    auto date = read_date(t, 0);
    auto time = read_time(t, 11);
    if (!date || !time) return std::nullopt;
    return Datetime{Datetime::Form::DateTime, *date, *time};
  }
  if (t.size() == 10) {
    if (auto date = read_date(t, 0)) return Datetime{Datetime::Form::Date, *date, {}};
    return std::nullopt;
  }
  if (t.size() == 8) {
    if (auto time = read_time(t, 0)) return Datetime{Datetime::Form::Time, {}, *time};
  }
  return std::nullopt;
}

ScriptValue value_from_map(Dictionary d) {
  if (auto dt = visit_value_map(d)) return ScriptValue(*dt);
  return ScriptValue(std::move(d));
}

namespace {

// The outermost container has depth 0 and is refused once depth + 1 reaches 128, so depth 126, the
// 127th level, is the last accepted. This bounds the recursion and with it the stack used.
constexpr int kJsonNestingBudget = 128;

// Serves one document call, as the cursor is not reset. The text is not copied and must outlive
// the reader. Keep i_ at or below t_.size(), since substr throws beyond that.
class JsonReader {
 public:
  explicit JsonReader(std::string_view t) : t_(t) {}

  std::expected<ScriptValue, std::string> document() {
    skip_ws();
    auto v = value(0);
    if (!v) return v;
    skip_ws();
    if (i_ != t_.size()) return error("trailing characters");
    return v;
  }

 private:
  std::unexpected<std::string> error(std::string_view msg) const { return error_at(t_, i_, msg); }
  void skip_ws() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r'))
      ++i_;
  }
  // Compares a prefix only, so "nullx" yields null here and the x is refused by the caller reading
  // on. On a mismatch the cursor stays at the start of the word, where value reports its error.
  bool literal(std::string_view word) {
    if (t_.substr(i_, word.size()) != word) return false;
    i_ += word.size();
    return true;
  }

  std::expected<ScriptValue, std::string> value(int depth) {
    if (i_ >= t_.size()) return error("EOF while parsing a value");
    char c = t_[i_];
    switch (c) {
      case 'n':
        if (literal("null")) return ScriptValue::none();
        break;
      case 't':
        if (literal("true")) return ScriptValue(true);
        break;
      case 'f':
        if (literal("false")) return ScriptValue(false);
        break;
      case '"': {
        auto s = string();
        if (!s) return std::unexpected(s.error());
        return ScriptValue(Str(*s));
      }
      case '[': return array(depth);
      case '{': return object(depth);
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return number();
    }
    return error("expected value");
  }

  std::expected<ScriptValue, std::string> array(int depth) {
    if (depth + 1 >= kJsonNestingBudget) return error("recursion limit exceeded");
    ++i_;
    Array out;
    skip_ws();
    if (i_ < t_.size() && t_[i_] == ']') {
      ++i_;
      return ScriptValue(std::move(out));
    }
    while (true) {
      skip_ws();
      auto v = value(depth + 1);
      if (!v) return v;
      out.push_back(std::move(*v));
      skip_ws();
      if (i_ >= t_.size()) return error("EOF while parsing a list");
      if (t_[i_] == ',') {
        ++i_;
        skip_ws();
        // Caught here to give a precise message; the next round would otherwise report "expected
        // value" for "[1,]".
        if (i_ < t_.size() && t_[i_] == ']') return error("trailing comma");
        continue;
      }
      if (t_[i_] == ']') {
        ++i_;
        return ScriptValue(std::move(out));
      }
      return error("expected `,` or `]`");
    }
  }

  std::expected<ScriptValue, std::string> object(int depth) {
    if (depth + 1 >= kJsonNestingBudget) return error("recursion limit exceeded");
    ++i_;
    // Entries in first-seen order; a repeated key replaces the value in place.
    CowVec<DictEntry> entries;
    std::unordered_map<std::string, std::size_t> index;
    auto finish = [&] { return value_from_map(Dictionary::from_unique_entries(std::move(entries))); };
    skip_ws();
    if (i_ < t_.size() && t_[i_] == '}') {
      ++i_;
      return finish();
    }
    while (true) {
      skip_ws();
      if (i_ >= t_.size()) return error("EOF while parsing an object");
      if (t_[i_] != '"') return error("key must be a string");
      auto key = string();
      if (!key) return std::unexpected(key.error());
      skip_ws();
      if (i_ >= t_.size() || t_[i_] != ':') return error("expected `:`");
      ++i_;
      skip_ws();
      auto v = value(depth + 1);
      if (!v) return v;
      // The index stores the position the new entry is about to take, so it must be computed
      // before the push. With {"a":1,"b":2,"a":3} the third key finds position 0, and the result
      // is a: 3, b: 2.
      if (auto [it, fresh] = index.try_emplace(*key, entries.size()); fresh)
        entries.push_back(DictEntry{Str(*key), std::move(*v)});
      else
        entries.at_mut(it->second).value = std::move(*v);
      skip_ws();
      if (i_ >= t_.size()) return error("EOF while parsing an object");
      if (t_[i_] == ',') {
        ++i_;
        skip_ws();
        if (i_ < t_.size() && t_[i_] == '}') return error("trailing comma");
        continue;
      }
      if (t_[i_] == '}') {
        ++i_;
        return finish();
      }
      return error("expected `,` or `}`");
    }
  }

  // Expects the cursor just after the u and moves it past four digits, each shifted in as four
  // bits: "00e9" becomes 0xE9.
  std::expected<std::uint32_t, std::string> hex4() {
    if (i_ + 4 > t_.size()) return error("EOF while parsing a string");
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      char c = t_[i_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= std::uint32_t(c - '0');
      else if (c >= 'a' && c <= 'f') v |= std::uint32_t(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= std::uint32_t(c - 'A' + 10);
      else return error("invalid escape");
    }
    return v;
  }

  std::expected<std::string, std::string> string() {
    ++i_;  // opening quote
    std::string out;
    while (true) {
      if (i_ >= t_.size()) return error("EOF while parsing a string");
      char c = t_[i_];
      if (c == '"') {
        ++i_;
        return out;
      }
      // The cast matters where char is signed: bytes of multi-byte characters would be negative
      // and be taken for control characters.
      if (static_cast<unsigned char>(c) < 0x20) return error("control character found while parsing a string");
      if (c != '\\') {
        auto d = utf8::decode(t_, i_);
        // The decoder's replacement character can stand for malformed bytes or be truly present in
        // the text. Only the latter has the bytes EF BF BD, so anything else is an error.
        if (d.ch == utf8::kReplacement && t_.substr(i_, 3) != "\xEF\xBF\xBD")
          return error("invalid unicode code point");
        out.append(t_.substr(i_, d.len));
        i_ += d.len;
        continue;
      }
      ++i_;
      if (i_ >= t_.size()) return error("EOF while parsing a string");
      char e = t_[i_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          auto hi = hex4();
          if (!hi) return std::unexpected(hi.error());
          std::uint32_t cp = *hi;
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (t_.substr(i_, 2) != "\\u") return error("unexpected end of hex escape");
            i_ += 2;
            auto lo = hex4();
            if (!lo) return std::unexpected(lo.error());
            if (*lo < 0xDC00 || *lo > 0xDFFF) return error("lone leading surrogate in hex escape");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (*lo - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return error("lone leading surrogate in hex escape");
          }
          Str s;
          s.push_char(char32_t(cp));
          out += s.view();
          break;
        }
        default: return error("invalid escape");
      }
    }
  }

  // The scan enforces the JSON grammar before any conversion, because strtod alone would also take
  // forms such as "inf" or hexadecimal.
  std::expected<ScriptValue, std::string> number() {
    std::size_t start = i_;
    bool neg = t_[i_] == '-';
    if (neg) ++i_;
    if (i_ >= t_.size() || t_[i_] < '0' || t_[i_] > '9') return error("invalid number");
    // Refuses "01" while "0" and "0.5" pass.
    if (t_[i_] == '0' && i_ + 1 < t_.size() && t_[i_ + 1] >= '0' && t_[i_ + 1] <= '9')
      return error("invalid number");
    while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
    bool is_float = false;
    if (i_ < t_.size() && t_[i_] == '.') {
      is_float = true;
      ++i_;
      if (i_ >= t_.size() || t_[i_] < '0' || t_[i_] > '9') return error("invalid number");
      while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
    }
    if (i_ < t_.size() && (t_[i_] == 'e' || t_[i_] == 'E')) {
      is_float = true;
      ++i_;
      if (i_ < t_.size() && (t_[i_] == '+' || t_[i_] == '-')) ++i_;
      if (i_ >= t_.size() || t_[i_] < '0' || t_[i_] > '9') return error("invalid number");
      while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
    }
    std::string_view text = t_.substr(start, i_ - start);
    if (!is_float) {
      // An integer has no negative zero, so a float keeps the sign.
      if (text == "-0") return ScriptValue(-0.0);
      std::int64_t n;
      auto r = std::from_chars(text.data(), text.data() + text.size(), n);
      // An integer outside the 64-bit range fails here and falls through to the float path:
      // 9223372036854775808 becomes a float, possibly losing digits when longer.
      if (r.ec == std::errc() && r.ptr == text.data() + text.size()) return ScriptValue(n);
    }
    // strtod needs a terminating null, which a view into the text does not have.
    std::string copy(text);
    double v = std::strtod(copy.c_str(), nullptr);
    if (!std::isfinite(v)) {
      // Moves back so that the error for a number such as 1e400 points at its first character.
      i_ = start;
      return error("number out of range");
    }
    return ScriptValue(v);
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

}  // namespace

std::expected<ScriptValue, std::string> deserialize_json_value(std::string_view text) {
  return JsonReader(text).document();
}

}  // namespace setmark
