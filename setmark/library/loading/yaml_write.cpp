/*
 * Turns a ScriptValue into YAML text that ends in a line break. scalar() gives the one-piece form
 * of a value, or nothing for a non-empty collection; block() writes those collections, asking
 * scalar() for each child and calling itself where it gets nothing. Whether a string needs quotes
 * is tested by running it through the library's own YAML reader.
 */
#include <fmt/format.h>

#include <cmath>

#include "library/loading/data_read.hpp"
#include "library/loading/data_write.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/repr_value.hpp"

namespace setmark {

namespace {

std::string single_quoted(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "''";
    else out += c;
  }
  return out + "'";
}

std::string double_quoted(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) out += fmt::format("\\x{:02X}", unsigned(c));
        else out += char(c);
    }
  }
  return out + "\"";
}

// Whether a plain scalar would read back as something other than this string.
bool reads_as_other_kind(std::string_view s) {
  // Digit strings read back as strings only by the leading-zero rule; quote them all.
  if (!s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos) return true;
  // Parses the bare text as a whole document: `true` gives a bool, `a: b` a mapping and empty text
  // an error, so each of these gets quotes.
  auto parsed = deserialize_yaml_value(s);
  if (!parsed) return true;
  if (auto str = parsed->get_if<Str>()) return str->view() != s;
  return true;
}

// Called for strings that already read back unchanged. It still turns down a first character that
// YAML uses as an indicator, so `-a` ends in double quotes.
bool plain_allowed(std::string_view s) {
  if (s.empty() || s.front() == ' ' || s.back() == ' ') return false;
  if (std::string_view("-?:,[]{}#&*!|>'\"%@`").find(s.front()) != std::string_view::npos)
    return false;
  if (s.find(": ") != std::string_view::npos || s.find(" #") != std::string_view::npos ||
      s.back() == ':')
    return false;
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

std::string format_yaml_float(double x) {
  if (std::isnan(x)) return ".nan";
  if (std::isinf(x)) return x < 0 ? "-.inf" : ".inf";
  return json_float_text(x);
}

struct YamlWriter {
  std::string& out;

  static std::string indent(int n) { return std::string(std::size_t(n), ' '); }

  // A scalar string; `level` is the indentation of block scalar lines.
  std::string string_scalar(std::string_view s, int level) {
    if (s.find('\n') != std::string_view::npos) {
      std::string head = "|";
      // Without the explicit `2` a reader would count the leading space as indentation.
      if (s.front() == ' ') head += "2";
      std::string_view body = s;
      // `|` keeps one final line break and `|-` has none: "a\nb\n" is written with `|` and "a\nb"
      // with `|-`.
      if (body.ends_with('\n')) body.remove_suffix(1);
      else head += "-";
      std::string text = head;
      std::size_t start = 0;
      while (start <= body.size()) {
        std::size_t nl = body.find('\n', start);
        std::size_t end = nl == std::string_view::npos ? body.size() : nl;
        std::string_view line = body.substr(start, end - start);
        text += "\n";
        if (!line.empty()) text += indent(level) + std::string(line);
        if (nl == std::string_view::npos) break;
        start = nl + 1;
      }
      return text;
    }
    if (reads_as_other_kind(s)) return single_quoted(s);
    if (plain_allowed(s)) return std::string(s);
    return double_quoted(s);
  }

  std::optional<Dictionary> as_map(const ScriptValue& v) {
    if (auto d = v.get_if<Dictionary>()) return *d;
    if (v.is<Content>())
      if (auto f = value_hooks().content_as_map) return f(v.as<Content>());
    return std::nullopt;
  }

  // The scalar form of a value, or nothing for a non-empty collection.
  std::optional<std::string> scalar(const ScriptValue& v, int level) {
    switch (v.kind()) {
      case ValueKind::None: return "null";
      case ValueKind::Bool: return v.as<bool>() ? "true" : "false";
      case ValueKind::Int: return std::to_string(v.as<std::int64_t>());
      case ValueKind::Float: return format_yaml_float(v.as<double>());
      case ValueKind::Symbol: {
        Str c;
        c.push_char(symbol_char(v.as<Symbol>()));
        return single_quoted(c.view());
      }
      case ValueKind::Str: return string_scalar(v.as<Str>().view(), level);
      case ValueKind::Bytes: return string_scalar(fmt::format("Bytes({})", v.as<Bytes>().size()), level);
      case ValueKind::Array:
        if (v.as<Array>().empty()) return "[]";
        return std::nullopt;
      default:
        // Covers dictionaries and also content that the hook can present as a map; what is neither
        // is written as its repr text.
        if (auto m = as_map(v)) {
          if (m->empty()) return "{}";
          return std::nullopt;
        }
        return string_scalar(repr_script_value_text(v), level);
    }
  }

  // Writes a collection starting at the current position; lines after the first are
  // indented by `level`.
  void block(const ScriptValue& v, int level) {
    // Expects a value for which scalar() gave nothing, so a non-empty array or map. The
    // dereference of `m` below relies on this.
    if (auto a = v.get_if<Array>()) {
      bool first = true;
      for (const auto& item : *a) {
        // The caller has already placed the first entry, so it gets no line break or indent. This
        // lets a nested list start on its parent's line, as in `- - 1`.
        if (!first) out += "\n" + indent(level);
        first = false;
        out += "- ";
        if (auto s = scalar(item, level + 2)) out += *s;
        else block(item, level + 2);
      }
      return;
    }
    auto m = as_map(v);
    bool first = true;
    for (const auto& e : *m) {
      if (!first) out += "\n" + indent(level);
      first = false;
      out += string_scalar(e.key.view(), level + 2) + ":";
      if (auto s = scalar(e.value, level + 2)) {
        out += " " + *s;
      } else if (e.value.is<Array>()) {
        // A list may stay in its key's column because the dash sets it apart, but a map must go
        // two columns deeper or its keys would join the parent's. `a` holding [1] gives `- 1`
        // right below `a:`, while `a` holding {b: 1} gives `b: 1` indented by two.
        out += "\n" + indent(level);
        block(e.value, level);
      } else {
        out += "\n" + indent(level + 2);
        block(e.value, level + 2);
      }
    }
  }
};

}  // namespace

std::string serialize_script_value_yaml(const ScriptValue& v) {
  std::string out;
  YamlWriter w{out};
  // Level 2 indents the lines of a top-level block string, while a collection starts at column 0.
  if (auto s = w.scalar(v, 2)) out += *s;
  else w.block(v, 0);
  out += "\n";
  return out;
}

}  // namespace setmark
