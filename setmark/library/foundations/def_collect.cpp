/*
 * Turns script arrays, dictionaries and strings into plain vectors and text for library functions.
 * Where items are cast or checked, the first bad one ends the walk and its error replaces the
 * whole result, so no partial list gets out. Font features from arrays and from dictionaries share
 * font_feature_tag and differ in where the number beside the tag comes from.
 */
#include "library/foundations/def_collect.hpp"

#include <cmath>

#include "library/foundations/accepted_input.hpp"
#include "library/foundations/arg_casts.hpp"
#include "utils/utf8.hpp"

namespace setmark {

std::uint32_t font_feature_tag(std::string_view name) {
  if (name.empty()) return 0;
  std::uint32_t tag = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // With the padding, "ss1" becomes 0x73733120, the last byte being the space. The unsigned cast
    // stops bytes above 127 from sign-extending over the bytes already shifted in.
    unsigned char b = i < name.size() ? static_cast<unsigned char>(name[i]) : ' ';
    tag = (tag << 8) | b;
  }
  return tag;
}

CastResult<std::vector<FontFeature>> collect_font_features_from_array(Array items) {
  return collect_failing<FontFeature>(std::move(items), [](ScriptValue v) -> CastResult<FontFeature> {
    auto s = cast_str(v);
    if (!s) return std::unexpected(s.error());
    return FontFeature{font_feature_tag(s->view()), 1};
  });
}

CastResult<std::vector<FontFeature>> collect_font_features_from_dict(const Dictionary& d) {
  std::vector<FontFeature> out;
  if (d.empty()) return out;
  out.reserve(std::max<std::size_t>(4, d.size()));
  for (const auto& e : d) {
    auto v = cast_u32(e.value);
    if (!v) return std::unexpected(v.error());
    out.emplace_back(font_feature_tag(e.key.view()), *v);
  }
  return out;
}

CastResult<std::string> collect_bytes_from_ints(const Array& items) {
  std::string out;
  if (items.empty()) return out;
  out.reserve(std::max<std::size_t>(8, items.size()));
  for (const auto& v : items) {
    const auto* i = v.get_if<std::int64_t>();
    if (!i) return std::unexpected(cast_mismatch_error(AcceptedInput::of_kind(ValueKind::Int), v));
    // Both bounds are checked before the narrowing, since 256 would otherwise wrap to byte 0.
    if (*i < 0 || *i > 255) return value_error("number must be between 0 and 255");
    out.push_back(static_cast<char>(static_cast<unsigned char>(*i)));
  }
  return out;
}

CastResult<std::vector<std::int64_t>> collect_stylistic_set(Array items) {
  return collect_failing<std::int64_t>(std::move(items), [](ScriptValue v) { return cast_int(std::move(v)); });
}

// The views borrow the dictionary's key text, so they must not be used after `rest` goes away or
// loses those keys.
std::vector<std::string_view> collect_dict_keys(const Dictionary& rest) {
  std::vector<std::string_view> out;
  if (rest.empty()) return out;
  out.reserve(std::max<std::size_t>(4, rest.size()));
  for (const auto& e : rest) out.push_back(e.key.view());
  return out;
}

std::vector<std::uint32_t> plugin_argument_lengths(std::span<const Bytes> args) {
  std::vector<std::uint32_t> out;
  out.reserve(args.size());
  for (const auto& b : args) out.push_back(std::uint32_t(b.size() & 0xFFFFFFFFu));
  return out;
}

std::string spaced_letters(std::string_view name) {
  std::string out;
  std::size_t i = 0;
  while (i < name.size()) {
    // Steps by decoded length rather than by byte, so the bytes of a multi-byte character stay
    // together.
    auto d = utf8::decode(name, i);
    if (!out.empty()) out += ' ';
    out.append(name.substr(i, d.len));
    i += d.len;
  }
  return out;
}

}  // namespace setmark
