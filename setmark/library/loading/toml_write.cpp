/*
 * Writes a dictionary-like ScriptValue as TOML text. serialize_script_value_toml() checks the top
 * level and starts TomlWriter::table(), which appends to one output string and recurses into
 * sub-tables under dotted headers. Everything else goes through inline_value(), which returns its
 * own text. An unsupported none at any depth comes back as an error, and the partial output is
 * dropped.
 */
#include <fmt/format.h>

#include <cmath>

#include "library/loading/data_write.hpp"
#include "library/foundations/number_text.hpp"
#include "library/foundations/ops.hpp"
#include "library/foundations/repr.hpp"
#include "library/foundations/repr_value.hpp"
#include "library/foundations/type_record.hpp"

namespace setmark {

namespace {

using Fail = std::unexpected<std::string>;
// TOML has no null: a none anywhere in the value fails the writer rather than losing its key.
constexpr std::string_view kNoneError = "unsupported None value";

std::string toml_string(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20 || c == 0x7F) out += fmt::format("\\u{:04X}", unsigned(c));
        else out += char(c);
    }
  }
  return out + "\"";
}

std::string toml_key(std::string_view k) {
  // An empty key has no bare form and must be quoted; so must one with a dot, or `a.b` would be
  // read as two keys.
  bool bare = !k.empty();
  for (char c : k)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) bare = false;
  return bare ? std::string(k) : toml_string(k);
}

std::string toml_float(double x) {
  // TOML spells these values as words, so they are settled before the JSON float formatter is
  // called.
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  return json_float_text(x);
}

// Decides what counts as a table: a dictionary, or content when the content_as_map hook is set.
// Both table() and inline_value() ask here, so they agree on it.
std::optional<Dictionary> as_table(const ScriptValue& v) {
  if (auto d = v.get_if<Dictionary>()) return *d;
  if (v.is<Content>())
    if (auto f = value_hooks().content_as_map) return f(v.as<Content>());
  return std::nullopt;
}

struct TomlWriter {
  bool pretty;

  // A value written inline: scalars, arrays and inline tables.
  std::expected<std::string, std::string> inline_value(const ScriptValue& v, int depth) {
    switch (v.kind()) {
      case ValueKind::None: return Fail(std::string(kNoneError));
      case ValueKind::Bool: return std::string(v.as<bool>() ? "true" : "false");
      case ValueKind::Int: return std::to_string(v.as<std::int64_t>());
      case ValueKind::Float: return toml_float(v.as<double>());
      case ValueKind::Symbol: {
        Str c;
        c.push_char(symbol_char(v.as<Symbol>()));
        return toml_string(c.view());
      }
      case ValueKind::Str: return toml_string(v.as<Str>().view());
      case ValueKind::Bytes: return toml_string(fmt::format("Bytes({})", v.as<Bytes>().size()));
      case ValueKind::Array: {
        const auto& a = v.as<Array>();
        std::string out = "[";
        // In pretty mode a non-empty array puts each item on its own line with a trailing comma.
        // At depth 0 the items are indented by 4 spaces and the closing bracket by none.
        bool multiline = pretty && !a.empty();
        for (std::size_t i = 0; i < a.size(); ++i) {
          auto item = inline_value(a[i], depth + 1);
          if (!item) return item;
          if (multiline) {
            out += "\n" + std::string(std::size_t(depth + 1) * 4, ' ') + *item + ",";
          } else {
            if (i) out += ", ";
            out += *item;
          }
        }
        if (multiline) out += "\n" + std::string(std::size_t(depth) * 4, ' ');
        return out + "]";
      }
      default:
        if (auto t = as_table(v)) {
          std::string out = "{";
          bool first = true;
          for (const auto& e : *t) {
            // depth is passed on unchanged because an inline table adds no indentation of its own.
            auto item = inline_value(e.value, depth);
            if (!item) return item;
            out += first ? " " : ", ";
            first = false;
            out += toml_key(e.key.view()) + " = " + *item;
          }
          return out + (first ? "}" : " }");
        }
        // A kind without a TOML counterpart is written as a string holding its repr.
        return toml_string(repr_script_value_text(v));
    }
  }

  // A table: plain entries first, then sub-tables under their dotted headers.
  std::expected<void, std::string> table(const Dictionary& d, const std::string& path,
                                         std::string& out) {
    for (const auto& e : d) {
      if (as_table(e.value)) continue;
      auto v = inline_value(e.value, 0);
      if (!v) return std::unexpected(v.error());
      out += toml_key(e.key.view()) + " = " + *v + "\n";
    }
    // The second pass is needed because a header stays in force until the next one: a plain entry
    // written after `[sub]` would belong to sub.
    for (const auto& e : d) {
      auto sub = as_table(e.value);
      if (!sub) continue;
      // Quoting is done per part, so key `x y` under path `a` gives the header `[a."x y"]`.
      std::string name = path.empty() ? toml_key(e.key.view()) : path + "." + toml_key(e.key.view());
      if (!out.empty()) out += "\n";
      out += "[" + name + "]\n";
      if (auto r = table(*sub, name, out); !r) return r;
    }
    return {};
  }
};

}  // namespace

std::expected<std::string, std::string> serialize_script_value_toml(const ScriptValue& v,
                                                                    bool pretty) {
  // Tested before as_table() so that a none at the top gets the same message as one further down.
  if (v.is<NoneValue>()) return Fail(std::string(kNoneError));
  auto t = as_table(v);
  if (!t)
    return Fail(fmt::format("unsupported {} value at the top level", value_type_long_name(v)));
  std::string out;
  if (auto r = TomlWriter{pretty}.table(*t, "", out); !r) return Fail(r.error());
  return out;
}

}  // namespace setmark
