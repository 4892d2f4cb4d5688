/*
 * Implements the string operations offered to scripts, over UTF-8 text. Indices and lengths count
 * bytes, while first, last, at, clusters and rev work on grapheme clusters that ICU finds through
 * each_cluster. Index arguments may be negative to count from the end, and must fall on a
 * character boundary. Failures are returned as messages, not thrown. The last part converts
 * between strings and code points and builds strings from other values.
 */
#include "library/foundations/str.hpp"

#include <unicode/uchar.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <fmt/format.h>

#include <cstring>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/number_text.hpp"
#include "library/foundations/type_record.hpp"
#include "utils/memory_budget.hpp"
#include "utils/utf8.hpp"

namespace setmark {

namespace {

bool is_printable(char32_t c) {
  if (c == 0x20) return true;
  switch (u_charType(UChar32(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

// Bytes of the form 10xxxxxx continue a character. In a two-byte é, offset 0 is a boundary and
// offset 1 is not. Offsets past the end also give true, so the range has to be checked separately.
bool is_char_boundary(std::string_view s, std::size_t i) {
  if (i == 0 || i >= s.size()) return true;
  return (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}

// Walks grapheme boundaries from a byte offset; calls f(start, end) per cluster.
template <class F>
void each_cluster(std::string_view s, std::size_t from, F&& f) {
  // The callback returns true to go on and false to stop. Segmentation starts afresh at from, so
  // text before that offset has no influence on the clusters, and from must be a character
  // boundary.
  if (from >= s.size()) return;
  UErrorCode err = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, s.data() + from, std::int64_t(s.size() - from), &err);
  UBreakIterator* bi = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err);
  if (U_FAILURE(err)) {
    if (bi) ubrk_close(bi);
    if (ut) utext_close(ut);
    // If ICU cannot open the text or the iterator, the whole remainder is reported as a single
    // cluster, so callers still get one call for non-empty input.
    f(from, s.size());
    return;
  }
  ubrk_setUText(bi, ut, &err);
  std::int32_t start = ubrk_first(bi);
  for (std::int32_t end = ubrk_next(bi); end != UBRK_DONE; start = end, end = ubrk_next(bi))
    if (!f(from + std::size_t(start), from + std::size_t(end))) break;
  ubrk_close(bi);
  utext_close(ut);
}

// Callers pass the index as the script gave it, so the message shows -6 and not the computed
// position.
std::string index_oob(std::int64_t index, std::size_t len) {
  return fmt::format("string index out of bounds (index: {}, len: {})", index, len);
}

}  // namespace

bool is_unicode_white_space(char32_t c) { return u_isUWhiteSpace(UChar32(c)); }

std::string repr_str(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    auto d = utf8::decode(text, i);
    char32_t c = d.ch;
    switch (c) {
      case 0: out += "\\u{0}"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if ((c > 0x2FF && u_hasBinaryProperty(UChar32(c), UCHAR_GRAPHEME_EXTEND)) ||
            !is_printable(c))
          out += fmt::format("\\u{{{:x}}}", std::uint32_t(c));
        else
          out.append(text.substr(i, d.len));
    }
    i += d.len;
  }
  out += '"';
  return out;
}

// Turns a script index into a byte offset, where the end of the string is itself valid. For a
// length of 5, -2 gives 3, -5 gives 0 and 5 gives 5, while -6 and 6 are errors.
OpResult<std::size_t> resolve_str_index(std::string_view s, std::int64_t index) {
  std::int64_t len = std::int64_t(s.size());
  std::int64_t i = index;
  if (i < 0) {
    if (__builtin_add_overflow(len, i, &i) || i < 0)
      return std::unexpected(HintedMessage{index_oob(index, s.size()), {}});
  }
  if (i > len) return std::unexpected(HintedMessage{index_oob(index, s.size()), {}});
  if (!is_char_boundary(s, std::size_t(i)))
    return std::unexpected(
        HintedMessage{fmt::format("string index {} is not a character boundary", index), {}});
  return std::size_t(i);
}

Str str_concat(Str a, std::string_view b) {
  a.append(b);
  return a;
}

bool str_fits_budget(std::uint64_t bytes) { return fits_memory_budget(bytes, 1); }

OpResult<Str> str_repeat(std::string_view s, std::uint64_t n) {
  std::uint64_t total;
  // The overflow test has to come first, as a wrapped product could look small enough for the
  // budget.
  if (__builtin_mul_overflow(std::uint64_t(s.size()), n, &total) || !str_fits_budget(total))
    return std::unexpected(HintedMessage{fmt::format("cannot repeat this string {} times", n), {}});
  // The copies double: a few large copies instead of one per repetition.
  return Str::with_bytes(std::size_t(total), [&](char* out) {
    // Needed for zero repetitions, where the first copy would write into an empty buffer.
    if (total == 0) return;
    std::memcpy(out, s.data(), s.size());
    std::size_t done = s.size();
    while (done < total) {
      // Each step copies at most what is already written, so source and target never overlap. For
      // 3 bytes repeated 5 times, done goes 3, 6, 12, and the last step is cut to 3 to reach 15.
      std::size_t step = done <= total - done ? done : std::size_t(total) - done;
      std::memcpy(out + done, out, step);
      done += step;
    }
  });
}

CowVec<ByteRange> grapheme_clusters(std::string_view s) {
  CowVec<ByteRange> out;
  each_cluster(s, 0, [&](std::size_t a, std::size_t b) {
    out.push_back({a, b});
    return true;
  });
  return out;
}

OpResult<Str> str_first(std::string_view s) {
  if (s.empty()) return std::unexpected(HintedMessage{"string is empty", {}});
  Str out;
  each_cluster(s, 0, [&](std::size_t a, std::size_t b) {
    out = Str(s.substr(a, b - a));
    return false;
  });
  return out;
}

OpResult<Str> str_last(std::string_view s) {
  if (s.empty()) return std::unexpected(HintedMessage{"string is empty", {}});
  // Clusters are found from the front, so this segments the whole string. Non-empty text gives at
  // least one cluster, which makes back() valid.
  auto cl = grapheme_clusters(s);
  return Str(s.substr(cl.back().start, cl.back().end - cl.back().start));
}

// The default covers only an index out of range; an index inside a character is an error even when
// a default is given. Unlike resolve_str_index, an index equal to the length is out of range.
ValueResult str_at(std::string_view s, std::int64_t index, std::optional<ScriptValue> dflt) {
  std::int64_t len = std::int64_t(s.size());
  std::int64_t i = index;
  bool oob = false;
  if (i < 0 && (__builtin_add_overflow(len, index, &i) || i < 0)) oob = true;
  if (!oob && i >= len) oob = true;  // at len there is no cluster
  if (!oob && !is_char_boundary(s, std::size_t(i)))
    return value_error(fmt::format("string index {} is not a character boundary", index));
  if (oob) {
    if (dflt) return *dflt;
    return value_error(fmt::format(
        "no default value was specified and string index out of bounds (index: {}, len: {})",
        index, s.size()));
  }
  Str out;
  // Takes the cluster that begins at the index. When the index falls inside a longer cluster, the
  // result is the remainder from there on.
  each_cluster(s, std::size_t(i), [&](std::size_t a, std::size_t b) {
    out = Str(s.substr(a, b - a));
    return false;
  });
  return ScriptValue(out);
}

OpResult<Str> str_slice(std::string_view s, std::int64_t start, std::optional<std::int64_t> end,
                        std::optional<std::int64_t> count) {
  auto a = resolve_str_index(s, start);
  if (!a) return std::unexpected(a.error());
  std::int64_t e_index = std::int64_t(s.size());
  if (end) {
    // An explicit end takes precedence over count; with neither, the slice runs to the end of the
    // string.
    e_index = *end;
  } else if (count) {
    if (__builtin_add_overflow(start, *count, &e_index))
      return std::unexpected(HintedMessage{index_oob(start, s.size()), {}});
  }
  auto b = resolve_str_index(s, e_index);
  if (!b) return std::unexpected(b.error());
  // An end before the start gives an empty string instead of an error: start 4 and end 2 are
  // treated as 4 to 4.
  std::size_t bb = *b < *a ? *a : *b;
  return Str(s.substr(*a, bb - *a));
}

Array str_clusters(std::string_view s) {
  Array out;
  each_cluster(s, 0, [&](std::size_t a, std::size_t b) {
    out.push_back(ScriptValue(Str(s.substr(a, b - a))));
    return true;
  });
  return out;
}

// Splits finer than str_clusters: an e followed by U+0301 gives two entries here and one there.
Array str_codepoints(std::string_view s) {
  Array out;
  for (std::size_t i = 0; i < s.size();) {
    auto d = utf8::decode(s, i);
    out.push_back(ScriptValue(Str(s.substr(i, d.len))));
    i += d.len;
  }
  return out;
}

Str str_rev(std::string_view s) {
  // Each cluster lands at the mirrored place; ASCII text needs no segmentation (every
  // byte is a cluster, except CR LF, which stays in order).
  std::size_t n = s.size();
  bool ascii = true;
  for (unsigned char c : s)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  return Str::with_bytes(n, [&](char* out) {
    if (ascii) {
      for (std::size_t i = 0; i < n; ++i) {
        // The pair is written together and the extra increment skips its second byte. For
        // "a\r\nb", n is 4 and the pair at 1 and 2 lands at 1 and 2 again, giving "b\r\na".
        if (s[i] == '\r' && i + 1 < n && s[i + 1] == '\n') {
          out[n - i - 2] = '\r';
          out[n - i - 1] = '\n';
          ++i;
        } else {
          out[n - i - 1] = s[i];
        }
      }
      return;
    }
    each_cluster(s, 0, [&](std::size_t a, std::size_t b) {
      // A cluster from a to b starts at n - b in the output, with its bytes in their original
      // order. With n 6, the cluster 0 to 2 moves to 4 to 6.
      std::memcpy(out + (n - b), s.data() + a, b - a);
      return true;
    });
  });
}

OpResult<std::int64_t> str_to_unicode(std::string_view c) {
  if (c.empty()) return std::unexpected(HintedMessage{"expected exactly one character", {}});
  auto d = utf8::decode(c, 0);
  // The first character must use up the whole input, so a cluster made of several code points is
  // rejected too.
  if (d.len != c.size()) return std::unexpected(HintedMessage{"expected exactly one character", {}});
  return std::int64_t(d.ch);
}

OpResult<Str> str_from_unicode(std::int64_t value) {
  // The order matters: negatives are ruled out before the value is converted to unsigned. A
  // surrogate such as 0xD800 passes both range checks and is left to is_scalar.
  if (value < 0) return std::unexpected(HintedMessage{"number must be at least zero", {}});
  if (value > 0xFFFFFFFFll) return std::unexpected(HintedMessage{"number too large", {}});
  if (!utf8::is_scalar(std::uint64_t(value)))
    return std::unexpected(
        HintedMessage{fmt::format("0x{:x} is not a valid codepoint", std::uint64_t(value)), {}});
  Str out;
  out.push_char(char32_t(value));
  return out;
}

AcceptedInput input_description_label_version_str() {
  using K = ValueKind;
  return accepted_union({AcceptedInput::of_kind(K::Int), AcceptedInput::of_kind(K::Float),
                         AcceptedInput::of_kind(K::Decimal), AcceptedInput::of_kind(K::Version),
                         AcceptedInput::of_kind(K::Bytes), AcceptedInput::of_kind(K::Label),
                         AcceptedInput::of_kind(K::Type), AcceptedInput::of_kind(K::Str)});
}

// The flag in the error tells the caller whether the base argument or the value is at fault.
std::expected<Str, StrConstructError> str_construct(const ScriptValue& value,
                                                    std::optional<std::int64_t> base) {
  auto fail = [](std::string_view m, bool base_err) {
    return std::unexpected(StrConstructError{HintedMessage{CowString(m), {}}, base_err});
  };
  if (auto n = value.get_if<std::int64_t>()) {
    std::int64_t b = base.value_or(10);
    if (b < 2 || b > 36) return fail("base must be between 2 and 36", true);
    return Str(format_int_in_base(*n, std::uint32_t(b)));
  }
  // An explicit base of 10 is accepted for other kinds of value, where it has no effect.
  if (base && *base != 10) return fail("base is only supported for integers", true);
  switch (value.kind()) {
    case ValueKind::Float: return Str(display_float(value.as<double>()));
    case ValueKind::Decimal: return Str(decimal_display(value.as<Decimal>()));
    case ValueKind::Version: {
      std::string out;
      for (std::uint32_t p : value.as<Version>().parts) {
        // The dot is added only once something has been written, so parts 0, 11, 1 give 0.11.1 and
        // a version without parts gives an empty string.
        if (!out.empty()) out += '.';
        out += std::to_string(p);
      }
      return Str(out);
    }
    case ValueKind::Bytes: {
      std::string_view b = value.as<Bytes>().view();
      for (std::size_t i = 0; i < b.size();) {
        auto d = utf8::decode(b, i);
        // The decoder signals bad input with the replacement character, which may also occur
        // genuinely in the data. Only the genuine one is spelled EF BF BD, so comparing the bytes
        // tells them apart.
        if (d.ch == utf8::kReplacement &&
            !(d.len == 3 && b.substr(i, 3) == "\xEF\xBF\xBD"))
          return fail("bytes are not valid utf-8", false);
        i += d.len;
      }
      return Str(b);
    }
    case ValueKind::Label: return Str(pico_str_resolve(value.as<Label>().name).view());
    case ValueKind::Type: return Str(value.as<TypeRef>().record->long_name);
    case ValueKind::Str: return value.as<Str>();
    case ValueKind::Symbol: {
      Str out;
      out.push_char(symbol_char(value.as<Symbol>()));
      return out;
    }
    default:
      return std::unexpected(StrConstructError{cast_mismatch_error(input_description_label_version_str(), value), false});
  }
}

}  // namespace setmark
