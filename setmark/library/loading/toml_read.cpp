/*
 * Parses TOML text into a ScriptValue with a hand-written recursive-descent reader that advances
 * one shared cursor, i_, over the input. document() loops over headers and key lines, and value()
 * recurses through array() and inline_table() for nested data. Every parsed key goes through
 * assign(), which uses descend() to walk or create the dictionaries on its path. Failures travel
 * back as std::unexpected strings built at the cursor's position, and the first one ends the
 * parse. Date-times first become one-key dictionaries, which finish() converts after the whole
 * tree is built.
 */
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "library/loading/data_read.hpp"
#include "utils/utf8.hpp"

namespace setmark {

namespace {

// value() starts at depth 0 for a key's value and compares depth + 1 with this, so 128 nested
// brackets or braces pass and the 129th is an error instead of deeper recursion.
constexpr int kTomlNestingLimit = 128;

class TomlReader {
 public:
  TomlReader(std::string_view t, bool datetime_rule) : t_(t), datetime_rule_(datetime_rule) {}

  std::expected<ScriptValue, std::string> document() {
    Dictionary root;
    std::vector<std::string> current;  // the path of the open table header
    while (true) {
      skip_ws_comments_newlines();
      if (i_ >= t_.size()) break;
      if (t_[i_] == '[') {
        // The second bracket has to be checked before the cursor moves, because `[[a]]` appends an
        // item to an array while `[a]` opens a single table.
        bool array = i_ + 1 < t_.size() && t_[i_ + 1] == '[';
        i_ += array ? 2 : 1;
        auto path = key_path();
        if (!path) return std::unexpected(path.error());
        skip_ws();
        // The closing brackets of an array header must be adjacent. At the end of the text substr
        // yields an empty view, so the comparison fails cleanly without an index check.
        if (array ? t_.substr(i_, 2) != "]]" : (i_ >= t_.size() || t_[i_] != ']'))
          return error(array ? "expected `]]`" : "expected `]`");
        i_ += array ? 2 : 1;
        if (auto r = open_table(root, *path, array); !r) return std::unexpected(r.error());
        current = *path;
        if (auto r = end_of_line(); !r) return std::unexpected(r.error());
        continue;
      }
      auto path = key_path();
      if (!path) return std::unexpected(path.error());
      skip_ws();
      if (i_ >= t_.size() || t_[i_] != '=') return error("expected `=`");
      ++i_;
      skip_ws();
      auto v = value(0);
      if (!v) return v;
      // Keys are relative to the open header: under `[a.b]`, the line `c.d = 1` assigns the path
      // a, b, c, d. The walk restarts from the root for each line, so no pointer into the tree is
      // kept while the tree changes.
      std::vector<std::string> full = current;
      full.insert(full.end(), path->begin(), path->end());
      if (auto r = assign(root, full, std::move(*v)); !r) return std::unexpected(r.error());
      if (auto r = end_of_line(); !r) return std::unexpected(r.error());
    }
    // With the rule off, date-times stay in their one-key dictionary form.
    if (!datetime_rule_) return ScriptValue(std::move(root));
    return finish(ScriptValue(std::move(root)));
  }

 private:
  std::unexpected<std::string> error(std::string_view msg) const { return error_at(t_, i_, msg); }

  // Turns the working dictionaries into values with the datetime rule applied.
  static ScriptValue finish(ScriptValue v) {
    // Works bottom-up: the children are finished first, then their dictionary is rebuilt and
    // handed to value_from_map. The keys come from an existing dictionary, so they are already
    // unique.
    if (auto d = v.get_if<Dictionary>()) {
      CowVec<DictEntry> out;
      for (const auto& e : *d) out.push_back(DictEntry{e.key, finish(e.value)});
      return value_from_map(Dictionary::from_unique_entries(std::move(out)));
    }
    if (auto a = v.get_if<Array>()) {
      Array out;
      for (const auto& x : *a) out.push_back(finish(x));
      return ScriptValue(std::move(out));
    }
    return v;
  }

  void skip_ws() {
    while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t')) ++i_;
  }
  void skip_comment() {
    if (i_ < t_.size() && t_[i_] == '#')
      while (i_ < t_.size() && t_[i_] != '\n') ++i_;
  }
  // skip_comment() stops in front of the newline, so the loop goes round again to consume it and
  // then tries the next line. It returns at the first character that is neither blank, comment nor
  // line break.
  void skip_ws_comments_newlines() {
    while (true) {
      skip_ws();
      skip_comment();
      if (i_ < t_.size() && (t_[i_] == '\n' || t_[i_] == '\r')) {
        ++i_;
        continue;
      }
      return;
    }
  }
  // Rejects a second item on the same line, such as `a = 1 b = 2`. The `\n` itself is left for the
  // next skip_ws_comments_newlines(), and the end of the text counts as a line end.
  std::expected<void, std::string> end_of_line() {
    skip_ws();
    skip_comment();
    if (i_ < t_.size() && t_[i_] == '\r') ++i_;
    if (i_ < t_.size() && t_[i_] != '\n') return error("expected newline");
    return {};
  }

  // Splits a dotted key into its parts, with blanks allowed around the dots: `a."b.c".d` gives a,
  // b.c and d. A successful result has at least one part, which open_table() and assign() rely on
  // when they call path.back() and compute path.size() - 1.
  std::expected<std::vector<std::string>, std::string> key_path() {
    std::vector<std::string> path;
    while (true) {
      skip_ws();
      if (i_ >= t_.size()) return error("expected a key");
      char c = t_[i_];
      if (c == '"' || c == '\'') {
        auto s = string_value();
        if (!s) return std::unexpected(s.error());
        path.push_back(*s);
      } else {
        std::size_t start = i_;
        // The cast matters because std::isalnum is undefined for negative values, which plain char
        // can give for non-ASCII bytes.
        while (i_ < t_.size() && (std::isalnum(static_cast<unsigned char>(t_[i_])) || t_[i_] == '_' ||
                                  t_[i_] == '-'))
          ++i_;
        if (i_ == start) return error("expected a key");
        path.emplace_back(t_.substr(start, i_ - start));
      }
      skip_ws();
      if (i_ < t_.size() && t_[i_] == '.') {
        ++i_;
        continue;
      }
      return path;
    }
  }

  // The dictionary at a path, creating tables on the way; the last item of an array of
  // tables stands for the array.
  std::expected<Dictionary*, std::string> descend(Dictionary& root, const std::vector<std::string>& path,
                                                  std::size_t count) {
    Dictionary* d = &root;
    for (std::size_t k = 0; k < count; ++k) {
      ScriptValue* slot = lookup(*d, path[k]);
      if (!slot) {
        d->insert(Str(path[k]), ScriptValue(Dictionary{}));
        // Looked up again because insert does not hand back a pointer to the new entry.
        slot = lookup(*d, path[k]);
      }
      // After `[[p]]`, a header `[p.q]` or a key below p must land in the newest item of p, so the
      // walk steps into the last element of the array.
      if (auto a = slot->get_if<Array>(); a && !a->empty() && a->back().is<Dictionary>()) {
        d = &slot->as_mut<Array>().at_mut(a->size() - 1).as_mut<Dictionary>();
      } else if (slot->is<Dictionary>()) {
        d = &slot->as_mut<Dictionary>();
      } else {
        // Something other than a table is in the way: after `a = 1`, the key `a.b` stops here and
        // reports `a`.
        return error(fmt::format("duplicate key `{}`", path[k]));
      }
    }
    return d;
  }

  static ScriptValue* lookup(Dictionary& d, const std::string& key) { return d.get_mut(key); }

  std::expected<void, std::string> open_table(Dictionary& root, const std::vector<std::string>& path,
                                              bool array) {
    // Walks to the parent only, since the last part of the path is treated differently for `[a]`
    // and `[[a]]`.
    auto parent = descend(root, path, path.size() - 1);
    if (!parent) return std::unexpected(parent.error());
    ScriptValue* slot = lookup(**parent, path.back());
    if (array) {
      if (!slot) {
        (*parent)->insert(Str(path.back()), ScriptValue(Array{}));
        slot = lookup(**parent, path.back());
      }
      if (!slot->is<Array>()) return error(fmt::format("duplicate key `{}`", path.back()));
      // Each `[[name]]` header appends a fresh empty dictionary, which descend() then picks as the
      // target for the keys that follow.
      slot->as_mut<Array>().push_back(ScriptValue(Dictionary{}));
      return {};
    }
    if (!slot) (*parent)->insert(Str(path.back()), ScriptValue(Dictionary{}));
    else if (!slot->is<Dictionary>()) return error(fmt::format("duplicate key `{}`", path.back()));
    return {};
  }

  // Sets one value below root, creating the tables in between. The key must be new, so a repeated
  // key is an error and does not overwrite the earlier value. inline_table() passes its own
  // dictionary as root, which keeps its keys relative to the braces.
  std::expected<void, std::string> assign(Dictionary& root, const std::vector<std::string>& path,
                                          ScriptValue v) {
    auto parent = descend(root, path, path.size() - 1);
    if (!parent) return std::unexpected(parent.error());
    if ((*parent)->contains(path.back())) return error(fmt::format("duplicate key `{}`", path.back()));
    (*parent)->insert(Str(path.back()), std::move(v));
    return {};
  }

  std::expected<std::string, std::string> string_value() {
    // The cursor must be on the opening quote. Its character decides the rest: double quotes allow
    // escapes, single quotes keep backslashes as they are.
    char q = t_[i_];
    bool multi = t_.substr(i_, 3) == std::string(3, q);
    i_ += multi ? 3 : 1;
    // A line break directly after the opening triple quote is not part of the string.
    if (multi && i_ < t_.size() && t_[i_] == '\n') ++i_;
    else if (multi && t_.substr(i_, 2) == "\r\n") i_ += 2;
    std::string out;
    while (true) {
      if (i_ >= t_.size()) return error("unterminated string");
      char c = t_[i_];
      if (multi ? t_.substr(i_, 3) == std::string(3, q) : c == q) {
        i_ += multi ? 3 : 1;
        // Up to two quotes may end a multi-line string.
        while (multi && i_ < t_.size() && t_[i_] == q && out.size() < SIZE_MAX) {
          out += q;
          ++i_;
        }
        return out;
      }
      if (!multi && c == '\n') return error("newline in string");
      if (q == '"' && c == '\\') {
        ++i_;
        if (i_ >= t_.size()) return error("unterminated string");
        // The cursor is now past the escape letter, so the cases below deal only with what follows
        // it.
        char e = t_[i_++];
        switch (e) {
          case 'b': out += '\b'; break;
          case 't': out += '\t'; break;
          case 'n': out += '\n'; break;
          case 'f': out += '\f'; break;
          case 'r': out += '\r'; break;
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          case 'u': case 'U': {
            std::size_t n = e == 'u' ? 4 : 8;
            if (i_ + n > t_.size()) return error("invalid escape");
            std::uint32_t cp = 0;
            auto r = std::from_chars(t_.data() + i_, t_.data() + i_ + n, cp, 16);
            // Comparing r.ptr demands that all 4 or 8 characters are hex digits, as from_chars
            // would otherwise accept a shorter run. is_scalar then refuses surrogates such as
            // D800, which have no UTF-8 form.
            if (r.ptr != t_.data() + i_ + n || !utf8::is_scalar(cp)) return error("invalid escape");
            i_ += n;
            Str s;
            s.push_char(char32_t(cp));
            out += s.view();
            break;
          }
          default:
            if (multi && (e == '\n' || e == ' ' || e == '\t' || e == '\r')) {
              // A line-ending backslash trims the white space that follows.
              while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
              break;
            }
            return error("invalid escape");
        }
        continue;
      }
      out += c;
      ++i_;
    }
  }

  // Looks at the shape, as in 1979-05-27, to tell a date from a number; the text itself is stored
  // unparsed.
  static bool is_date_at(std::string_view s) {
    return s.size() >= 10 && std::isdigit(static_cast<unsigned char>(s[0])) && s[4] == '-' && s[7] == '-';
  }
  static bool is_time_at(std::string_view s) {
    return s.size() >= 8 && std::isdigit(static_cast<unsigned char>(s[0])) && s[2] == ':' && s[5] == ':';
  }

  // Reads one value at the cursor, choosing by its first characters. depth is the number of arrays
  // and inline tables already around it. Whatever follows the value is left to the caller.
  std::expected<ScriptValue, std::string> value(int depth) {
    if (i_ >= t_.size()) return error("expected a value");
    char c = t_[i_];
    if (c == '"' || c == '\'') {
      auto s = string_value();
      if (!s) return std::unexpected(s.error());
      return ScriptValue(Str(*s));
    }
    if (c == '[' || c == '{') {
      if (depth + 1 > kTomlNestingLimit) return error("recursion limit exceeded");
      return c == '[' ? array(depth + 1) : inline_table(depth + 1);
    }
    // Matches a prefix, so for `truex` the cursor stops at the x and the caller's check for a line
    // end or separator reports it.
    if (t_.substr(i_, 4) == "true") {
      i_ += 4;
      return ScriptValue(true);
    }
    if (t_.substr(i_, 5) == "false") {
      i_ += 5;
      return ScriptValue(false);
    }
    // A bare token: a number or a date-time.
    std::size_t start = i_;
    while (i_ < t_.size() && std::string_view(" \t\r\n,]}#").find(t_[i_]) == std::string_view::npos) ++i_;
    std::string token(t_.substr(start, i_ - start));
    // A date followed by a space and a time is one date-time.
    if (token.size() == 10 && is_date_at(token) && i_ + 1 < t_.size() && t_[i_] == ' ' &&
        is_time_at(t_.substr(i_ + 1))) {
      std::size_t s2 = ++i_;
      while (i_ < t_.size() && std::string_view(" \t\r\n,]}#").find(t_[i_]) == std::string_view::npos) ++i_;
      // Joins the halves with a T, so `1979-05-27 07:32:00` is stored as 1979-05-27T07:32:00.
      token += "T" + std::string(t_.substr(s2, i_ - s2));
    }
    if (is_date_at(token) || is_time_at(token)) {
      Dictionary d;
      d.insert(Str(kTomlDatetimeKey), ScriptValue(Str(token)));
      return ScriptValue(std::move(d));
    }
    auto n = number(token);
    if (!n) {
      // Moves back so that the error points at the start of the bad token and not behind it.
      i_ = start;
      return error("invalid value");
    }
    return *n;
  }

  static std::optional<ScriptValue> number(std::string token) {
    if (token == "inf" || token == "+inf") return ScriptValue(INFINITY);
    if (token == "-inf") return ScriptValue(-INFINITY);
    if (token == "nan" || token == "+nan" || token == "-nan") return ScriptValue(std::nan(""));
    std::string clean;
    for (std::size_t k = 0; k < token.size(); ++k) {
      // An underscore must stand between two digits: `1_000` becomes 1000, while `_1`, `1_` and
      // `1__0` are refused. The test admits hex digits because the base is not known yet.
      if (token[k] == '_') {
        if (k == 0 || k + 1 == token.size() || !std::isxdigit(static_cast<unsigned char>(token[k - 1])) ||
            !std::isxdigit(static_cast<unsigned char>(token[k + 1])))
          return std::nullopt;
        continue;
      }
      clean += token[k];
    }
    if (clean.empty()) return std::nullopt;
    // Prefixed integers have to be handled before the search for `.eE` below, or the E in 0x1E
    // would make it a float.
    if (clean.size() > 2 && clean[0] == '0' && (clean[1] == 'x' || clean[1] == 'o' || clean[1] == 'b')) {
      int base = clean[1] == 'x' ? 16 : clean[1] == 'o' ? 8 : 2;
      std::int64_t v;
      auto r = std::from_chars(clean.data() + 2, clean.data() + clean.size(), v, base);
      if (r.ec != std::errc() || r.ptr != clean.data() + clean.size()) return std::nullopt;
      return ScriptValue(v);
    }
    std::string_view digits = clean;
    if (digits[0] == '+' || digits[0] == '-') digits.remove_prefix(1);
    // Demanding a digit first refuses `.5` and also spellings such as `infinity`, which from_chars
    // would read as a double.
    if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0]))) return std::nullopt;
    // Leading zeros are refused, so `012` is invalid, but `0` and `0.5` pass.
    if (digits.size() > 1 && digits[0] == '0' && std::isdigit(static_cast<unsigned char>(digits[1])))
      return std::nullopt;
    if (clean.find_first_of(".eE") == std::string::npos) {
      std::int64_t v;
      // from_chars accepts a minus sign but no plus sign, so a plus is stepped over. A number
      // outside the 64-bit range sets r.ec and ends up as an invalid value.
      const char* b = clean.data() + (clean[0] == '+' ? 1 : 0);
      auto r = std::from_chars(b, clean.data() + clean.size(), v);
      if (r.ec != std::errc() || r.ptr != clean.data() + clean.size()) return std::nullopt;
      return ScriptValue(v);
    }
    double v;
    const char* b = clean.data() + (clean[0] == '+' ? 1 : 0);
    auto r = std::from_chars(b, clean.data() + clean.size(), v);
    // The pointer check refuses leftovers: `1.2.3` parses as 1.2 and stops before the end.
    if (r.ec != std::errc() || r.ptr != clean.data() + clean.size()) return std::nullopt;
    return ScriptValue(v);
  }

  // Starts on the opening bracket. Line breaks and comments may appear between items, unlike in
  // inline_table().
  std::expected<ScriptValue, std::string> array(int depth) {
    ++i_;
    Array out;
    while (true) {
      skip_ws_comments_newlines();
      if (i_ >= t_.size()) return error("unterminated array");
      if (t_[i_] == ']') {
        ++i_;
        return ScriptValue(std::move(out));
      }
      auto v = value(depth);
      if (!v) return v;
      out.push_back(std::move(*v));
      skip_ws_comments_newlines();
      if (i_ < t_.size() && t_[i_] == ',') {
        ++i_;
        continue;
      }
      // Closing is left to the top of the loop, which also runs after a comma, so `[1, 2,]` and
      // `[1, 2]` both work.
      if (i_ < t_.size() && t_[i_] == ']') continue;
      return error("expected `,` or `]`");
    }
  }

  std::expected<ScriptValue, std::string> inline_table(int depth) {
    ++i_;
    Dictionary out;
    // Only blanks are skipped between entries, so a line break there is an error.
    skip_ws();
    if (i_ < t_.size() && t_[i_] == '}') {
      ++i_;
      return ScriptValue(std::move(out));
    }
    while (true) {
      auto path = key_path();
      if (!path) return std::unexpected(path.error());
      skip_ws();
      if (i_ >= t_.size() || t_[i_] != '=') return error("expected `=`");
      ++i_;
      skip_ws();
      auto v = value(depth);
      if (!v) return v;
      if (auto r = assign(out, *path, std::move(*v)); !r) return std::unexpected(r.error());
      skip_ws();
      if (i_ < t_.size() && t_[i_] == ',') {
        // The loop goes straight to key_path(), so a comma must be followed by another key and `{a
        // = 1,}` fails.
        ++i_;
        continue;
      }
      if (i_ < t_.size() && t_[i_] == '}') {
        ++i_;
        return ScriptValue(std::move(out));
      }
      return error("expected `,` or `}`");
    }
  }

  std::string_view t_;
  bool datetime_rule_ = true;
  // Never passes t_.size(). The substr calls at the cursor depend on this, since
  // std::string_view::substr throws when its start is beyond the end.
  std::size_t i_ = 0;
};

}  // namespace

std::expected<ScriptValue, std::string> deserialize_toml_value(std::string_view text, bool datetime_rule) {
  return TomlReader(text, datetime_rule).document();
}

}  // namespace setmark
