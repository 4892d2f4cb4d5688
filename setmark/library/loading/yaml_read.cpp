/*
 * Reads one YAML document into a ScriptValue by pulling libyaml events one at a time. document()
 * checks the stream frame and hands the root to node(), which fetches an event and passes it to
 * node_from(). That method recurses for sequences and mappings and sends scalar values through
 * scalar_value(), which picks a kind by tag or spelling. Finished anchored nodes are stored with
 * their size, so that aliases can repeat them within a budget. The first error ends the read and
 * comes back as text.
 */
#include <yaml.h>

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <unordered_map>

#include "library/loading/data_read.hpp"
#include "library/foundations/number_text.hpp"
#include "utils/siphash.hpp"

namespace setmark {

namespace {

// Counts open collections: the outermost one is entered at depth 0, so 128 may be nested and the
// 129th, met at depth 128, is refused. This bounds the recursion of node_from().
constexpr int kYamlNestingLimit = 128;


// Owns one libyaml event. `live` is set once the parser has filled `e`, so an unfilled event is
// not deleted. Views of the text, tag and anchor point into `e` and must not outlast it. Pass
// events by reference, since a copy would delete the same buffers twice.
struct Event {
  yaml_event_t e;
  bool live = false;
  ~Event() {
    if (live) yaml_event_delete(&e);
  }
};

struct ParserHandle {
  yaml_parser_t p;
  ParserHandle() { yaml_parser_initialize(&p); }
  ~ParserHandle() { yaml_parser_delete(&p); }
};

bool one_of(std::string_view v, std::initializer_list<std::string_view> options) {
  for (auto o : options)
    if (o == v) return true;
  return false;
}

// Integers of the core schema: sign, then decimal digits without a leading zero, or
// 0x, 0o, 0b digits. Gives the magnitude and the sign, or nothing (with `too_big`
// set past 128 bits).
std::optional<std::pair<u128, bool>> yaml_int(std::string_view t, bool& too_big) {
  too_big = false;
  bool neg = false;
  std::string_view s = t;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  unsigned base = 10;
  // The size test asks for a digit after the prefix: `0x` alone falls to the leading-zero branch
  // and gives nothing, while `-0x1F` gives magnitude 31 with the sign set.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'o' || s[1] == 'b')) {
    base = s[1] == 'x' ? 16 : s[1] == 'o' ? 8 : 2;
    s.remove_prefix(2);
  } else if (s.size() > 1 && s[0] == '0') {
    return std::nullopt;
  }
  u128 v = 0;
  for (char c : s) {
    unsigned d;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
    else return std::nullopt;
    if (d >= base) return std::nullopt;
    // Tested before multiplying, because u128 arithmetic wraps silently. The next value fits
    // exactly when v is at most (max - d) / base, rounded down.
    if (v > (~u128(0) - d) / base) {
      too_big = true;
      return std::nullopt;
    }
    v = v * base + d;
  }
  return std::pair{v, neg};
}

// Takes the special spellings, or a sign, digits with an optional point and an optional exponent.
// `1.`, `.5` and `2e3` pass; `.`, `1e` and `1.2.3` give nothing. The form is checked by hand
// because strtod alone would also accept `0x10`, `inf` or a number followed by other text.
std::optional<double> yaml_float(std::string_view t) {
  if (one_of(t, {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF"})) return INFINITY;
  if (one_of(t, {"-.inf", "-.Inf", "-.INF"})) return -INFINITY;
  if (one_of(t, {".nan", ".NaN", ".NAN"})) return std::nan("");
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool digits = false;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, digits = true;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, digits = true;
  }
  if (!digits) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    bool exp = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, exp = true;
    if (!exp) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  std::string copy(t);
  return std::strtod(copy.c_str(), nullptr);
}

// Uses the integer kind where the number fits. Positive numbers from 2^63 to 2^64 - 1 become
// doubles, which may round them: 18446744073709551615 becomes 2^64. Anything larger, or below
// -2^63, is an error.
std::expected<ScriptValue, std::string> int_value(u128 v, bool neg, std::string_view text) {
  (void)text;
  if (!neg) {
    if (v <= u128(INT64_MAX)) return ScriptValue(std::int64_t(v));
    if (v <= u128(UINT64_MAX)) return ScriptValue(double(std::uint64_t(v)));
    return std::unexpected(fmt::format("invalid type: integer `{}` as u128, expected {}",
                                       u128_text(v), kExpectedValueText));
  }
  // 2^63 has no positive int64 form to negate, so it is mapped to INT64_MIN directly.
  if (v <= u128(1) << 63) return ScriptValue(v == u128(1) << 63 ? INT64_MIN : -std::int64_t(v));
  if (v <= u128(1) << 127)
    return std::unexpected(fmt::format("invalid type: integer `-{}` as i128, expected {}",
                                       u128_text(v), kExpectedValueText));
  return std::unexpected(fmt::format("invalid type: integer `-{}` as i128, expected {}",
                                     u128_text(v), kExpectedValueText));
}

// A plain scalar's value by the core schema, or a forced kind by its tag.
std::expected<ScriptValue, std::string> scalar_value(std::string_view text, std::string_view tag,
                                                     bool plain) {
  constexpr std::string_view kTagPrefix = "tag:yaml.org,2002:";
  std::string_view forced;
  // Tags outside this prefix, such as `!note`, leave `forced` empty, and the scalar is read as if
  // untagged.
  if (tag.starts_with(kTagPrefix)) forced = tag.substr(kTagPrefix.size());
  // Quoted and block scalars stay strings unless a tag forces another kind: "12" is text, but
  // `!!int "12"` goes on to the integer test.
  if (forced == "str" || (!plain && forced.empty())) return ScriptValue(Str(text));
  bool want_any = forced.empty();
  if ((want_any || forced == "null") && one_of(text, {"null", "Null", "NULL", "~", ""}))
    return ScriptValue::none();
  if ((want_any || forced == "bool")) {
    if (one_of(text, {"true", "True", "TRUE"})) return ScriptValue(true);
    if (one_of(text, {"false", "False", "FALSE"})) return ScriptValue(false);
  }
  if (want_any || forced == "int") {
    bool too_big;
    // Integers come before floats, since yaml_float() would accept `12` too. A decimal number past
    // 128 bits gives nothing here and becomes a double below.
    if (auto n = yaml_int(text, too_big)) return int_value(n->first, n->second, text);
  }
  if (want_any || forced == "float") {
    bool leading_zero_digits = false;
    std::string_view d = text;
    if (!d.empty() && (d[0] == '+' || d[0] == '-')) d.remove_prefix(1);
    // `007` was refused as an integer and must not slip through as the float 7, so it ends as a
    // string. `0.5` holds a character other than a digit and is not caught here.
    if (d.size() > 1 && d[0] == '0' && d.find_first_not_of("0123456789") == std::string_view::npos)
      leading_zero_digits = true;
    if (!leading_zero_digits)
      if (auto f = yaml_float(text)) return ScriptValue(*f);
  }
  if (!want_any)
    return std::unexpected(fmt::format("invalid value: string {}, expected a {}", text, forced));
  return ScriptValue(Str(text));
}

class YamlReader {
 public:
  // The parser keeps a pointer to the text, so the text must outlive the reader.
  explicit YamlReader(std::string_view text) {
    yaml_parser_set_input_string(&h_.p, reinterpret_cast<const unsigned char*>(text.data()),
                                 text.size());
  }

  // The expected frame is stream start, document start, root, document end, stream end. Text
  // without content has no document start, so its second event is already the stream end.
  std::expected<ScriptValue, std::string> document() {
    Event ev;
    if (!next(ev)) return parse_error();
    if (ev.e.type != YAML_STREAM_START_EVENT) return std::unexpected("expected stream start");
    Event doc;
    if (!next(doc)) return parse_error();
    if (doc.e.type == YAML_STREAM_END_EVENT) return std::unexpected("EOF while parsing a value");
    auto v = node(0);
    if (!v) return v;
    Event doc_end;
    if (!next(doc_end)) return parse_error();
    Event after;
    if (!next(after)) return parse_error();
    if (after.e.type != YAML_STREAM_END_EVENT)
      return std::unexpected(
          "deserializing from YAML containing more than one document is not supported");
    return v;
  }

 private:
  bool next(Event& ev) {
    if (!yaml_parser_parse(&h_.p, &ev.e)) return false;
    ev.live = true;
    return true;
  }

  std::unexpected<std::string> parse_error() const {
    const char* problem = h_.p.problem ? h_.p.problem : "invalid YAML";
    return std::unexpected(fmt::format("{} at line {} column {}", problem,
                                       h_.p.problem_mark.line + 1, h_.p.problem_mark.column + 1));
  }

  std::unexpected<std::string> at(std::string_view msg, const yaml_mark_t& m) const {
    return std::unexpected(fmt::format("{} at line {} column {}", msg, m.line + 1, m.column + 1));
  }

  // Counts the values an alias brings in, so repeated expansion has a ceiling.
  static std::uint64_t size_of(const ScriptValue& v) {
    std::uint64_t n = 1;
    if (auto a = v.get_if<Array>())
      for (const auto& x : *a) n += size_of(x);
    if (auto d = v.get_if<Dictionary>())
      for (const auto& e : *d) n += size_of(e.value);
    return n;
  }

  // Runs once a node is complete, so an alias inside the node it names does not find that node. A
  // reused anchor name replaces the earlier value for the aliases that follow.
  std::expected<ScriptValue, std::string> remember(const yaml_char_t* anchor, ScriptValue v) {
    if (anchor) {
      std::uint64_t n = size_of(v);
      anchors_[reinterpret_cast<const char*>(anchor)] = {v, n};
    }
    return v;
  }

  std::expected<ScriptValue, std::string> node(int depth) {
    Event ev;
    if (!next(ev)) return parse_error();
    return node_from(ev, depth);
  }

  std::expected<ScriptValue, std::string> node_from(Event& ev, int depth) {
    switch (ev.e.type) {
      case YAML_ALIAS_EVENT: {
        auto it = anchors_.find(reinterpret_cast<const char*>(ev.e.data.alias.anchor));
        if (it == anchors_.end()) return at("unknown anchor", ev.e.start_mark);
        // Sizes count a value and what it holds: `[1, 2, 3]` counts 4, so two aliases to it add 8.
        // The total never goes down during a read.
        expanded_ += it->second.second;
        if (expanded_ > kYamlAliasBudget) return at("repetition limit exceeded", ev.e.start_mark);
        return it->second.first;
      }
      case YAML_SCALAR_EVENT: {
        std::string_view text(reinterpret_cast<const char*>(ev.e.data.scalar.value),
                              ev.e.data.scalar.length);
        std::string_view tag = ev.e.data.scalar.tag
                                   ? std::string_view(reinterpret_cast<const char*>(ev.e.data.scalar.tag))
                                   : std::string_view();
        bool plain = ev.e.data.scalar.style == YAML_PLAIN_SCALAR_STYLE;
        auto v = scalar_value(text, tag, plain);
        if (!v) return at(v.error(), ev.e.start_mark);
        return remember(ev.e.data.scalar.anchor, std::move(*v));
      }
      case YAML_SEQUENCE_START_EVENT: {
        if (depth + 1 > kYamlNestingLimit) return at("recursion limit exceeded", ev.e.start_mark);
        Array out;
        while (true) {
          Event item;
          if (!next(item)) return parse_error();
          if (item.e.type == YAML_SEQUENCE_END_EVENT) break;
          auto v = node_from(item, depth + 1);
          if (!v) return v;
          out.push_back(std::move(*v));
        }
        return remember(ev.e.data.sequence_start.anchor, ScriptValue(std::move(out)));
      }
      case YAML_MAPPING_START_EVENT: {
        if (depth + 1 > kYamlNestingLimit) return at("recursion limit exceeded", ev.e.start_mark);
        CowVec<DictEntry> entries;
        std::unordered_map<std::string, std::size_t> index;
        while (true) {
          Event key;
          if (!next(key)) return parse_error();
          if (key.e.type == YAML_MAPPING_END_EVENT) break;
          std::string name;
          if (key.e.type == YAML_SCALAR_EVENT) {
            // A scalar key is taken by its spelling, with no kind chosen: `1: x` has the key "1".
            // An alias used as a key is resolved first and must give a string.
            name.assign(reinterpret_cast<const char*>(key.e.data.scalar.value), key.e.data.scalar.length);
          } else if (key.e.type == YAML_ALIAS_EVENT) {
            auto k = node_from(key, depth + 1);
            if (!k) return k;
            auto s = k->get_if<Str>();
            if (!s) return at("invalid type: mapping key, expected a string", key.e.start_mark);
            name = s->str();
          } else {
            return at("invalid type: mapping key, expected a string", key.e.start_mark);
          }
          // For a key without a value libyaml still sends an empty plain scalar, which reads as
          // none.
          auto v = node(depth + 1);
          if (!v) return v;
          // The index maps a name to its place in `entries`. A repeated key keeps its first place
          // and takes the later value: `{a: 1, b: 2, a: 3}` gives a = 3, then b = 2. Names
          // therefore stay unique for from_unique_entries().
          if (auto [it, fresh] = index.try_emplace(name, entries.size()); fresh)
            entries.push_back(DictEntry{Str(name), std::move(*v)});
          else
            entries.at_mut(it->second).value = std::move(*v);
        }
        return remember(ev.e.data.mapping_start.anchor,
                        value_from_map(Dictionary::from_unique_entries(std::move(entries))));
      }
      default: return at("unexpected event", ev.e.start_mark);
    }
  }

  ParserHandle h_;
  std::map<std::string, std::pair<ScriptValue, std::uint64_t>> anchors_;
  std::uint64_t expanded_ = 0;
};

}  // namespace

std::expected<ScriptValue, std::string> deserialize_yaml_value(std::string_view text) {
  return YamlReader(text).document();
}

}  // namespace setmark
