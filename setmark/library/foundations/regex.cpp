/*
 * Wraps RE2 as a script value and implements the string methods that take a pattern, which is
 * either literal text or a regex. A pattern is checked for nesting, translated to RE2 syntax and
 * compiled once; its original spelling is kept for display and hashing. Most methods run on
 * each_match, which yields successive matches in order for both kinds of pattern, while the prefix
 * and suffix tests search directly. Offsets are in bytes throughout, and stepping past an empty
 * match moves by a whole UTF-8 character.
 */
#include "library/foundations/regex.hpp"

#include "library/foundations/regex_bindings.hpp"

#include <re2/re2.h>

#include <vector>

#include <fmt/format.h>

#include "library/foundations/ops.hpp"
#include "library/foundations/type_record.hpp"
#include "utils/utf8.hpp"

namespace setmark {

namespace {

// Equals 10485760, the number spelled out in the error text of compile_regex; change both
// together.
constexpr std::size_t kProgramLimit = 10 * 1024 * 1024;
constexpr int kNestingLimit = 250;

// Group nesting of a pattern, outside character classes and escapes.
int nesting_depth(std::string_view p) {
  int depth = 0, deepest = 0;
  bool in_class = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    // Skips the escaped character, so `\(` does not open a group and `\[` does not open a class.
    if (c == '\\') {
      ++i;
      continue;
    }
    if (in_class) {
      if (c == ']') in_class = false;
      continue;
    }
    if (c == '[') {
      in_class = true;
      if (i + 1 < p.size() && p[i + 1] == '^') ++i;
      // A `]` directly after `[` or `[^` is a literal member and does not close the class.
      // translate_regex_syntax follows the same rule.
      if (i + 1 < p.size() && p[i + 1] == ']') ++i;
    } else if (c == '(') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ')') {
      // A stray `)` does not take the depth below zero; rejecting the unbalanced pattern is left
      // to RE2.
      if (depth > 0) --depth;
    }
  }
  return deepest;
}

class RegexPayload final : public DynamicPayload {
 public:
  explicit RegexPayload(Regex re) : re_(std::move(re)) {}
  std::string debug_text() const override { return "Regex(" + repr_str(re_.pattern()) + ")"; }
  std::string repr() const override { return "regex(" + repr_str(re_.pattern()) + ")"; }
  u128 type_identity() const override { return kRegexTypeIdentity; }
  // The cast is unchecked: callers compare the type identities first.
  bool equals(const DynamicPayload& other) const override {
    return re_ == static_cast<const RegexPayload&>(other).re_;
  }
  const TypeRecord& type() const override { return regex_type_record(); }
  void hash(HasherOps& h) const override {
    h.write_u64(std::uint64_t(kRegexTypeIdentity));
    h.write_str(re_.pattern().view());
  }
  const Regex& regex() const { return re_; }

 private:
  Regex re_;
};

// Byte index of the character after the one at `i`. At the end of the text it returns one past the
// size, which is what ends the loops that step with it.
std::size_t next_char(std::string_view s, std::size_t i) {
  return i >= s.size() ? i + 1 : i + utf8::decode(s, i).len;
}

// The leftmost match starting at or after `from`, with the whole text visible.
std::optional<Match> regex_search(const Regex& re, std::string_view s, std::size_t from) {
  if (from > s.size()) return std::nullopt;
  const re2::RE2& m = re.matcher();
  // Slot 0 holds the whole match, so a pattern with 2 groups needs 3 slots.
  int n = m.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> sub(static_cast<std::size_t>(n));
  // The full text is passed with a start offset instead of a substring, so `^` and `\b` see what
  // comes before `from`: `^a` matches "aa" once, not again at offset 1.
  if (!m.Match(re2::StringPiece(s.data(), s.size()), from, s.size(), re2::RE2::UNANCHORED,
               sub.data(), n))
    return std::nullopt;
  Match out;
  out.start = std::size_t(sub[0].data() - s.data());
  out.end = out.start + sub[0].size();
  for (int g = 1; g < n; ++g) {
    // A null pointer means the group took no part in the match; a group that matched the empty
    // text points into `s` and gets a range of length zero.
    if (sub[std::size_t(g)].data() == nullptr) {
      out.groups.push_back(std::nullopt);
    } else {
      std::size_t a = std::size_t(sub[std::size_t(g)].data() - s.data());
      out.groups.push_back(ByteRange{a, a + sub[std::size_t(g)].size()});
    }
  }
  return out;
}

// Literal counterpart of regex_search, always without groups. The check on `from` ends the loop of
// each_match for the empty text, once next_char has stepped past the end.
std::optional<Match> literal_search(std::string_view s, std::string_view t, std::size_t from) {
  if (from > s.size()) return std::nullopt;
  std::size_t at = s.find(t, from);
  if (at == std::string_view::npos) return std::nullopt;
  return Match{at, at + t.size(), {}};
}

// Calls f for every match in order; stops when f returns false.
template <class F>
void each_match(std::string_view s, const TextPattern& p, F&& f) {
  if (auto t = std::get_if<Str>(&p)) {
    std::string_view lit = t->view();
    std::size_t pos = 0;
    while (auto m = literal_search(s, lit, pos)) {
      if (!f(*m)) return;
      // The empty text occurs at every character boundary.
      pos = lit.empty() ? next_char(s, m->end) : m->end;
    }
    return;
  }
  const Regex& re = std::get<Regex>(p);
  std::size_t pos = 0;
  std::optional<std::size_t> last_end;
  while (pos <= s.size()) {
    auto m = regex_search(re, s, pos);
    if (!m) return;
    // An empty match where the last match ended is dropped, and the search moves on by one
    // character. With `\d*` on "a1" the matches are 0..0 and 1..2: the repeated empty match at 0
    // and the one at 2 are dropped. Without this step the loop would stay in place forever.
    if (m->start == m->end && last_end && *last_end == m->end) {
      pos = next_char(s, m->end);
      continue;
    }
    if (!f(*m)) return;
    last_end = m->end;
    pos = m->end;
  }
}

std::optional<Match> first_match(std::string_view s, const TextPattern& p) {
  std::optional<Match> out;
  each_match(s, p, [&](const Match& m) {
    out = m;
    return false;
  });
  return out;
}

}  // namespace

// Rewrites a pattern so that RE2 gives `\d`, `\w` and `\s` their Unicode meaning and accepts
// `(?<name>`. For example `(?<y>\d+)` becomes `(?P<y>\p{Nd}+)`. Everything else is copied, so
// malformed patterns reach RE2 and fail there.
std::string translate_regex_syntax(std::string_view p) {
  // Both sets are written without brackets, so they can be put into an existing class or wrapped
  // in a new one.
  static constexpr std::string_view kWord = "\\p{L}\\p{M}\\p{Nd}\\p{Pc}";
  static constexpr std::string_view kSpace = "\\t\\n\\x{0B}\\f\\r\\p{Z}\\x{85}";
  std::string out;
  out.reserve(p.size() + 16);
  bool in_class = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    if (c == '\\' && i + 1 < p.size()) {
      char e = p[i + 1];
      ++i;
      switch (e) {
        case 'd': out += "\\p{Nd}"; continue;
        case 'D': out += "\\P{Nd}"; continue;
        case 'w':
          // Inside a class the members are added bare, because RE2 would read a nested `[` as a
          // literal character.
          out += in_class ? std::string(kWord) : "[" + std::string(kWord) + "]";
          continue;
        case 's':
          out += in_class ? std::string(kSpace) : "[" + std::string(kSpace) + "]";
          continue;
        case 'W':
          if (!in_class) {
            out += "[^" + std::string(kWord) + "]";
            continue;
          }
          break;
        case 'S':
          if (!in_class) {
            out += "[^" + std::string(kSpace) + "]";
            continue;
          }
          break;
        default: break;
      }
      // Other escapes are copied as a pair, which keeps an escaped bracket or parenthesis from
      // being taken for syntax on the next round.
      out += '\\';
      out += e;
      continue;
    }
    if (!in_class && c == '[') {
      in_class = true;
      out += c;
      if (i + 1 < p.size() && p[i + 1] == '^') out += p[++i];
      if (i + 1 < p.size() && p[i + 1] == ']') out += p[++i];
      continue;
    }
    if (in_class && c == ']') in_class = false;
    // RE2 spells a named group (?P<name>...).
    if (!in_class && c == '(' && p.substr(i, 3) == "(?<" && i + 3 < p.size() && p[i + 3] != '=' &&
        p[i + 3] != '!') {
      out += "(?P<";
      // Together with the loop's own step this skips the three characters `(?<`.
      i += 2;
      continue;
    }
    out += c;
  }
  return out;
}

// Compiles a pattern or returns the reason as text. The nesting check comes first, so a pattern
// more than 250 groups deep never reaches the parser.
std::expected<Regex, std::string> compile_regex(std::string_view pattern) {
  if (nesting_depth(pattern) > kNestingLimit) return std::unexpected("regex nesting limit exceeded");
  RE2::Options opts;
  opts.set_encoding(RE2::Options::EncodingUTF8);
  // Errors go back to the caller as text, so RE2 should not log them as well.
  opts.set_log_errors(false);
  opts.set_max_mem(std::int64_t(kProgramLimit));
  opts.set_case_sensitive(true);
  opts.set_dot_nl(false);
  opts.set_longest_match(false);
  std::string translated = translate_regex_syntax(pattern);
  auto re = std::make_shared<re2::RE2>(translated, opts);
  if (!re->ok()) {
    if (re->error_code() == RE2::ErrorPatternTooLarge)
      return std::unexpected("compiled regex exceeds size limit of 10485760 bytes");
    return std::unexpected(re->error());
  }
  Regex out;
  // Keeps the pattern as written, not the translation, so repr and debug text show what the author
  // typed.
  out.pattern_ = Str(pattern);
  out.re_ = std::move(re);
  return out;
}

ScriptValue regex_value(Regex re) {
  return ScriptValue(DynamicValue{std::make_shared<RegexPayload>(std::move(re))});
}

// Returns a copy of the regex, or nothing for other values. The identity check has to come before
// the static_cast.
std::optional<Regex> regex_of(const ScriptValue& v) {
  auto d = v.get_if<DynamicValue>();
  if (!d || !d->payload || d->payload->type_identity() != kRegexTypeIdentity) return std::nullopt;
  return static_cast<const RegexPayload&>(*d->payload).regex();
}

bool regex_is_match(const Regex& re, std::string_view text) {
  return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), re.matcher());
}

const TypeRecord& regex_type_record() {
  static const TypeRecord record{"regex", "regex", "Regex",
                                 "A regular expression.\n\nA regex selects text in show rules and serves as the pattern of the string\nmethods `find`, `split` and `replace`.\n\n"
                                 "```example\n"
                                 "#\"x1y22z\".split(regex(\"\\\\d+\"))\n"
                                 "\n"
                                 "#show regex(\"[0-9]+\"): set text(blue)\n"
                                 "Chapter 12, page 3.\n"
                                 "```", {},
                                 [] { return &regex_constructor_record(); }};
  return record;
}

bool str_contains(std::string_view s, const TextPattern& p) {
  if (auto t = std::get_if<Str>(&p)) return s.find(t->view()) != std::string_view::npos;
  return regex_is_match(std::get<Regex>(p), s);
}

bool str_starts_with(std::string_view s, const TextPattern& p) {
  if (auto t = std::get_if<Str>(&p)) return s.starts_with(t->view());
  auto m = regex_search(std::get<Regex>(p), s, 0);
  // Looking at one match is enough: the search returns the leftmost one, so a match that starts at
  // 0 is found before any later one.
  return m && m->start == 0;
}

bool str_ends_with(std::string_view s, const TextPattern& p) {
  if (auto t = std::get_if<Str>(&p)) return s.ends_with(t->view());
  std::size_t pos = 0;
  while (pos <= s.size()) {
    auto m = regex_search(std::get<Regex>(p), s, pos);
    if (!m) return false;
    if (m->end == s.size()) return true;
    // Retries from the character after the match's start, not from its end, so overlapping matches
    // count. With `ab|bc` on "abc" the first match is 0..2; the next search starts at 1 and finds
    // 1..3, which reaches the end.
    pos = next_char(s, m->start);
  }
  return false;
}

ScriptValue str_find(std::string_view s, const TextPattern& p) {
  auto m = first_match(s, p);
  if (!m) return ScriptValue::none();
  return ScriptValue(Str(s.substr(m->start, m->end - m->start)));
}

ScriptValue str_position(std::string_view s, const TextPattern& p) {
  auto m = first_match(s, p);
  if (!m) return ScriptValue::none();
  // A byte offset, not a character count: "a" in "éa" is at position 2.
  return ScriptValue(std::int64_t(m->start));
}

Dictionary match_dictionary(std::string_view s, const Match& m) {
  Dictionary d;
  d.insert("start", ScriptValue(std::int64_t(m.start)));
  d.insert("end", ScriptValue(std::int64_t(m.end)));
  d.insert("text", ScriptValue(Str(s.substr(m.start, m.end - m.start))));
  Array caps;
  for (const auto& g : m.groups)
    caps.push_back(g ? ScriptValue(Str(s.substr(g->start, g->end - g->start))) : ScriptValue::none());
  d.insert("captures", ScriptValue(std::move(caps)));
  return d;
}

ScriptValue str_match(std::string_view s, const TextPattern& p) {
  auto m = first_match(s, p);
  if (!m) return ScriptValue::none();
  return ScriptValue(match_dictionary(s, *m));
}

CowVec<Match> pattern_matches(std::string_view s, const TextPattern& p) {
  CowVec<Match> out;
  each_match(s, p, [&](const Match& m) {
    out.push_back(m);
    return true;
  });
  return out;
}

Array str_matches(std::string_view s, const TextPattern& p) {
  Array out;
  each_match(s, p, [&](const Match& m) {
    out.push_back(ScriptValue(match_dictionary(s, m)));
    return true;
  });
  return out;
}

// Builds the result from the gaps between matches, the replacements and the tail. With `\d`
// replaced by "#" and count 1, "a1b2" gives "a", "#" and the tail "b2", so "a#b2". A replacement
// string is inserted literally, without expanding group references.
Result<Str> str_replace(std::string_view s, const TextPattern& p, const Replacement& with,
                        std::optional<std::uint64_t> count, Span function_span) {
  std::string out;
  out.reserve(s.size());
  std::size_t resume = 0;
  std::uint64_t done = 0;
  // The match callback can only say whether to go on, so an error is stored here and returned
  // after the loop.
  std::optional<DiagnosticList> failure;
  // The text grows by each replacement: it stops at the memory budget.
  auto append = [&](std::string_view piece) {
    if (!str_fits_budget(std::uint64_t(out.size()) + piece.size())) {
      failure = fail(function_span, std::string(kStrTooLarge)).error();
      return false;
    }
    out += piece;
    return true;
  };
  each_match(s, p, [&](const Match& m) {
    // Stops at the first match beyond the count. A count of 0 stops before anything is replaced,
    // and the tail below is then the whole text.
    if (count && done >= *count) return false;
    if (!append(s.substr(resume, m.start - resume))) return false;
    resume = m.end;
    ++done;
    if (auto t = std::get_if<Str>(&with)) return append(t->view());
    auto r = std::get<ReplaceFunction>(with)(ScriptValue(match_dictionary(s, m)));
    if (!r) {
      // An error raised by the replacement function is passed on unchanged; only a result of the
      // wrong type gets a new error at `function_span`.
      failure = r.error();
      return false;
    }
    if (auto text = r->get_if<Str>()) {
      return append(text->view());
    } else if (auto sym = r->get_if<Symbol>()) {
      Str c;
      c.push_char(symbol_char(*sym));
      return append(c.view());
    } else {
      failure = fail(function_span, fmt::format("expected string, found {}", value_type_long_name(*r)))
                    .error();
      return false;
    }
  });
  // Also runs when the count ended the loop early, as the rest of the text still has to be copied.
  if (!failure) append(s.substr(resume));
  if (failure) return std::unexpected(*failure);
  return Str(out);
}

// Trims white space without a pattern, otherwise literal text or regex matches. `repeat` applies
// only to the pattern forms; white space is always removed in full.
Str str_trim(std::string_view s, const std::optional<TextPattern>& p, TrimSide at, bool repeat) {
  bool trim_start = at != TrimSide::End, trim_end = at != TrimSide::Start;
  if (!p) {
    std::size_t a = 0, b = s.size();
    if (trim_start)
      while (a < b) {
        auto d = utf8::decode(s, a);
        if (!is_unicode_white_space(d.ch)) break;
        a += d.len;
      }
    if (trim_end)
      while (b > a) {
        auto d = utf8::decode_prev(s, b);
        if (!is_unicode_white_space(d.ch)) break;
        b -= d.len;
      }
    return Str(s.substr(a, b - a));
  }
  if (auto t = std::get_if<Str>(&*p)) {
    std::string_view lit = t->view();
    // Each text starts with the empty text, so with `repeat` the loop below would never end.
    if (lit.empty()) return Str(s);
    std::string_view r = s;
    if (trim_start) {
      while (r.starts_with(lit)) {
        r.remove_prefix(lit.size());
        if (!repeat) break;
      }
    }
    if (trim_end) {
      while (r.ends_with(lit)) {
        r.remove_suffix(lit.size());
        if (!repeat) break;
      }
    }
    return Str(r);
  }
  std::size_t start = 0, end = s.size();
  std::optional<std::size_t> prev_end;
  bool start_flag = trim_start, end_flag = trim_end, any = false;
  // One forward pass finds both ends. With `\d` on "12ab34" and `repeat`, adjoining matches move
  // `start` to 2, and `end` settles at 4, where the last run of adjoining matches begins, leaving
  // "ab". Without `repeat` only the first and last match count, leaving "2ab3".
  each_match(s, *p, [&](const Match& m) {
    any = true;
    bool consecutive = prev_end && *prev_end == m.start;
    // Holds only while the matches form an unbroken run from offset 0; once it turns false it
    // stays false.
    start_flag = start_flag && (m.start == 0 || consecutive);
    if (start_flag) start = m.end;
    if (!repeat) start_flag = false;
    if (end_flag && (!consecutive || !repeat)) end = m.start;
    prev_end = m.end;
    return true;
  });
  // The last run must touch the end of the text. If something follows it, nothing is trimmed
  // there.
  if (any && prev_end && *prev_end < s.size()) end = s.size();
  // When the matches cover the whole text, `start` passes `end`; the empty text is the result, and
  // the subtraction below cannot wrap.
  if (end < start) end = start;
  return Str(s.substr(start, end - start));
}

// Without a pattern, splits at runs of white space and yields no empty pieces: " a  b " gives "a"
// and "b". With a pattern empty pieces are kept, so "a,,b" split at "," gives "a", "" and "b".
Array str_split(std::string_view s, const std::optional<TextPattern>& p) {
  Array out;
  if (!p) {
    // npos means that no piece is open at the moment.
    std::size_t i = 0, piece = std::string_view::npos;
    while (i < s.size()) {
      auto d = utf8::decode(s, i);
      if (is_unicode_white_space(d.ch)) {
        if (piece != std::string_view::npos) out.push_back(ScriptValue(Str(s.substr(piece, i - piece))));
        piece = std::string_view::npos;
      } else if (piece == std::string_view::npos) {
        piece = i;
      }
      i += d.len;
    }
    if (piece != std::string_view::npos) out.push_back(ScriptValue(Str(s.substr(piece))));
    return out;
  }
  std::size_t last = 0;
  each_match(s, *p, [&](const Match& m) {
    out.push_back(ScriptValue(Str(s.substr(last, m.start - last))));
    last = m.end;
    return true;
  });
  // The rest is added even when it is empty, so n matches always give n + 1 pieces. Splitting "ab"
  // at the empty text gives "", "a", "b" and "".
  out.push_back(ScriptValue(Str(s.substr(last))));
  return out;
}

}  // namespace setmark
