/*
 * Turns bibliography text in BibLaTeX or YAML into BibEntry values that use one set of variable
 * names. decode_bibliography_source checks the encoding and picks a reader by extension, or tries
 * YAML and then BibLaTeX when there is no path. The BibLaTeX side scans blocks with a cursor,
 * collects raw fields and maps them in make_entry, where TeX markup is resolved. The YAML side
 * walks a deserialized mapping and fills each entry from its own fields before those of its
 * parent. Both sides share the name and date parsers, and each reader gives up at its first error.
 */
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>

#include "library/foundations/value.hpp"
#include "library/loading/data_read.hpp"
#include "library/model/bib_entry.hpp"
#include "library/model/citation_style.hpp"
#include "utils/utf8.hpp"

namespace setmark {

namespace {

// The cast to unsigned char matters: passing a negative char to std::tolower is undefined, and
// UTF-8 text has such bytes where char is signed.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The result is a view into the argument, so the caller must keep that text alive.
std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

void append_utf8(std::string& out, char32_t c) { icu::UnicodeString(UChar32(c)).toUTF8String(out); }

// Accented letters of the TeX accent commands that bibliographies use.
char32_t accented(char accent, char base) {
  static constexpr struct {
    char accent, base;
    char32_t out;
  } kTable[] = {
      {'\'', 'a', U'á'}, {'\'', 'e', U'é'}, {'\'', 'i', U'í'}, {'\'', 'o', U'ó'}, {'\'', 'u', U'ú'},
      {'\'', 'A', U'Á'}, {'\'', 'E', U'É'}, {'\'', 'I', U'Í'}, {'\'', 'O', U'Ó'}, {'\'', 'U', U'Ú'},
      {'\'', 'c', U'ć'}, {'\'', 'n', U'ń'}, {'\'', 's', U'ś'}, {'\'', 'y', U'ý'}, {'`', 'a', U'à'},
      {'`', 'e', U'è'},  {'`', 'i', U'ì'},  {'`', 'o', U'ò'},  {'`', 'u', U'ù'},  {'^', 'a', U'â'},
      {'^', 'e', U'ê'},  {'^', 'i', U'î'},  {'^', 'o', U'ô'},  {'^', 'u', U'û'},  {'"', 'a', U'ä'},
      {'"', 'e', U'ë'},  {'"', 'i', U'ï'},  {'"', 'o', U'ö'},  {'"', 'u', U'ü'},  {'"', 'A', U'Ä'},
      {'"', 'O', U'Ö'},  {'"', 'U', U'Ü'},  {'~', 'n', U'ñ'},  {'~', 'a', U'ã'},  {'~', 'o', U'õ'},
      {'~', 'N', U'Ñ'},  {'c', 'c', U'ç'},  {'c', 'C', U'Ç'},  {'v', 'c', U'č'},  {'v', 's', U'š'},
      {'v', 'z', U'ž'},  {'v', 'C', U'Č'},  {'v', 'S', U'Š'},  {'v', 'Z', U'Ž'},  {'v', 'r', U'ř'},
  };
  for (const auto& e : kTable)
    if (e.accent == accent && e.base == base) return e.out;
  // Zero means that the pair is not in the table; latex_to_text then drops the accent command and
  // keeps the base letter.
  return 0;
}

// The text of a field value: grouping braces dropped, TeX escapes, accents and dashes
// turned into characters; math between dollars is kept for the markup evaluator.
std::string latex_to_text(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    char c = s[i];
    if (c == '$') {
      // Math is copied with its dollars and without any conversion, so braces and backslashes
      // inside it survive. Without a closing dollar the rest of the text is copied.
      std::size_t end = s.find('$', i + 1);
      if (end == std::string_view::npos) end = s.size() - 1;
      out.append(s.substr(i, end - i + 1));
      i = end + 1;
      continue;
    }
    if (c == '{' || c == '}') {
      ++i;
      continue;
    }
    if (c == '~') {
      out += "\u00A0";
      ++i;
      continue;
    }
    // The three-hyphen case must come before the two-hyphen case, or "---" would become an en dash
    // and a hyphen.
    if (c == '-' && s.substr(i, 3) == "---") {
      out += "\u2014";
      i += 3;
      continue;
    }
    if (c == '-' && s.substr(i, 2) == "--") {
      out += "\u2013";
      i += 2;
      continue;
    }
    if (c == '\\' && i + 1 < s.size()) {
      char n = s[i + 1];
      if (std::string_view("&%$#_{}").find(n) != std::string_view::npos) {
        out += n;
        i += 2;
        continue;
      }
      // The letters c and v are accents only when no letter follows, so \cite is not read as a
      // cedilla. For \v{s} the loop below steps over the brace, finds the pair v and s, writes š
      // and also consumes the closing brace.
      if (std::string_view("'`^\"~").find(n) != std::string_view::npos || ((n == 'c' || n == 'v') && i + 2 < s.size() &&
                                                                           !std::isalpha(static_cast<unsigned char>(s[i + 2])))) {
        std::size_t j = i + 2;
        while (j < s.size() && (s[j] == '{' || s[j] == ' ')) ++j;
        if (j < s.size()) {
          if (char32_t a = accented(n, s[j])) {
            append_utf8(out, a);
            ++j;
            while (j < s.size() && s[j] == '}') ++j;
            i = j;
            continue;
          }
        }
      }
      // A command: its name is dropped, its argument stays (\textit{x} -> x).
      std::size_t j = i + 1;
      while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
      // A few commands stand for a letter themselves, so \ae becomes æ. Other names vanish, and
      // the main loop goes on with whatever follows them.
      std::string_view name = s.substr(i + 1, j - i - 1);
      if (name == "ss") out += "ß";
      else if (name == "o") out += "ø";
      else if (name == "ae") out += "æ";
      else if (name == "aa") out += "å";
      else if (name == "l") out += "ł";
      if (j == i + 1) ++j;  // a lone backslash before punctuation
      while (j < s.size() && s[j] == ' ' && !name.empty()) ++j;
      i = j;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

// Splits outside braces where `separator` gives the length of a separator at a
// position (0 where there is none); pieces are trimmed.
template <class Separator>
std::vector<std::string> split_braced(std::string_view s, Separator separator) {
  std::vector<std::string> out;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '{') {
      ++depth;
    } else if (s[i] == '}') {
      --depth;
    } else if (depth == 0) {
      if (std::size_t n = separator(s, i)) {
        out.emplace_back(trim(s.substr(start, i - start)));
        start = i + n;
        // The loop's ++i then lands exactly on the first character after the separator.
        i = start - 1;
      }
    }
  }
  // The last piece is added even when it is empty, so the result has at least one element.
  // parse_bib_name relies on this when it computes `w.size() - 1`.
  out.emplace_back(trim(s.substr(start)));
  return out;
}

// Splits at the word "and" outside braces.
std::vector<std::string> split_names(std::string_view s) {
  // The length 4 covers the word and the space after it; the space before it is trimmed off the
  // piece. In "A and B" the match is at index 2, the first piece is "A" and the next starts at
  // index 6. Whitespace is needed on both sides, so "Anderson" stays whole.
  auto out = split_braced(s, [](std::string_view t, std::size_t i) -> std::size_t {
    bool word = i > 0 && std::isspace(static_cast<unsigned char>(t[i - 1])) && i + 4 <= t.size() &&
                lower_ascii(t.substr(i, 3)) == "and" && std::isspace(static_cast<unsigned char>(t[i + 3]));
    return word ? 4 : 0;
  });
  // Input such as "A and and B" leaves an empty piece between the two words.
  std::erase_if(out, [](const std::string& n) { return n.empty(); });
  return out;
}

std::vector<std::string> split_top_level(std::string_view s, char sep) {
  return split_braced(s, [sep](std::string_view t, std::size_t i) -> std::size_t { return t[i] == sep ? 1 : 0; });
}

// Runs of spaces give empty words here, which join_words skips.
std::vector<std::string> words_of(std::string_view s) { return split_top_level(s, ' '); }

bool starts_lower(std::string_view w) {
  std::size_t i = 0;
  while (i < w.size() && w[i] == '{') ++i;
  // A word that opens with a brace never counts as lower case, so braces keep it out of the
  // particle.
  return i == 0 && i < w.size() && std::islower(static_cast<unsigned char>(w[i]));
}

// Joins the half-open range from `from` up to but not including `to`; an empty range gives an
// empty string.
std::string join_words(const std::vector<std::string>& w, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (w[i].empty()) continue;
    if (!out.empty()) out += ' ';
    out += w[i];
  }
  return out;
}

}  // namespace

// Handles a name wholly in braces first, then the comma forms, then the plain order of given name,
// particle and family name. The splitting runs on the raw text and latex_to_text only on the
// finished parts, because braces must still be there to protect commas and spaces.
BibName parse_bib_name(std::string_view text) {
  BibName name;
  text = trim(text);
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
    // Braces at both ends do not prove that they are one pair. In "{A} {B}" the depth returns to 0
    // at index 2, before the end, so the text is not a literal name.
    int depth = 0;
    bool whole = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '{') ++depth;
      else if (text[i] == '}' && --depth == 0 && i + 1 < text.size()) whole = false;
    }
    if (whole) {
      name.literal = latex_to_text(text);
      return name;
    }
  }
  auto parts = split_top_level(text, ',');
  // Splits the part before the first comma into particle and family. The last word is never taken
  // as a particle: "de la Fontaine" gives "de la" and "Fontaine", while a single "van" is a family
  // name.
  auto split_von = [&](std::string_view last) {
    auto w = words_of(last);
    std::size_t i = 0;
    while (i + 1 < w.size() && starts_lower(w[i])) ++i;
    name.particle = latex_to_text(join_words(w, 0, i));
    name.family = latex_to_text(join_words(w, i, w.size()));
  };
  if (parts.size() >= 2) {
    split_von(parts[0]);
    // With three parts the suffix stands in the middle: "Doe, Jr., John" gives the suffix "Jr."
    // and the given name "John".
    if (parts.size() >= 3) {
      name.suffix = latex_to_text(parts[1]);
      name.given = latex_to_text(parts[2]);
    } else {
      name.given = latex_to_text(parts[1]);
    }
    return name;
  }
  auto w = words_of(text);
  if (w.size() == 1) {
    name.family = latex_to_text(w[0]);
    return name;
  }
  // First von Last: the von part is the run of lower-case words before the last word.
  std::size_t von = w.size() - 1;
  for (std::size_t i = 0; i + 1 < w.size(); ++i)
    if (starts_lower(w[i])) {
      von = i;
      break;
    }
  // For "Ann van der Berg" `von` is 1 and `last` moves on to 3, giving "Ann", "van der" and
  // "Berg". Without a lower-case word both stay at the last word and the particle is empty.
  std::size_t last = von;
  while (last + 1 < w.size() && starts_lower(w[last])) ++last;
  name.given = latex_to_text(join_words(w, 0, von));
  name.particle = latex_to_text(join_words(w, von, last));
  name.family = latex_to_text(join_words(w, last, w.size()));
  return name;
}

// Tries a range first, then strips the qualifiers, then reads up to three groups of digits joined
// by hyphens. A date that cannot be read keeps its text in `literal` with the year left at 0, and
// callers test these two fields.
BibDate parse_bib_date(std::string_view text) {
  BibDate date;
  text = trim(text);
  if (auto slash = text.find('/'); slash != std::string_view::npos) {
    // A closed range of two dates; an open or unreadable one stays a literal.
    BibDate start = parse_bib_date(text.substr(0, slash));
    BibDate end = parse_bib_date(text.substr(slash + 1));
    // A second slash shows up as an `end_year` on the right half, so "2001/2002/2003" stays a
    // literal. An empty half has year 0 and does the same.
    if (!start.year || !end.year || !start.literal.empty() || !end.literal.empty() || end.end_year) {
      date.literal = std::string(text);
      return date;
    }
    start.end_year = end.year;
    start.end_month = end.month;
    start.end_day = end.day;
    start.uncertain = start.uncertain || end.uncertain;
    return start;
  }
  // Trailing qualifiers of an approximate or uncertain date; a read tie is a no-break space.
  for (bool more = true; more && !text.empty();) {
    more = false;
    if (text.back() == '?' || text.back() == '~' || text.back() == '%') {
      text.remove_suffix(1);
      more = date.uncertain = true;
    } else if (text.ends_with("\u00A0")) {
      // The no-break space is two bytes in UTF-8. latex_to_text makes one from "~", so "1850~" in
      // a BibLaTeX field arrives in this form.
      text.remove_suffix(2);
      more = date.uncertain = true;
    }
  }
  int parts[3] = {0, 0, 0};
  int n = 0;
  std::size_t i = 0;
  while (n < 3) {
    std::size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    // The limit of four digits also keeps std::stoi in range. "20200" stops here with no part
    // stored and becomes a literal.
    if (i == start || i - start > 4) break;
    parts[n++] = std::stoi(std::string(text.substr(start, i - start)));
    if (i == text.size()) break;
    if (text[i] != '-') {
      n = 0;
      break;
    }
    ++i;
  }
  // "2020-05" gives year 2020, month 5 and day 0, while "2020-13" fails the month check. Text left
  // over after the last group also makes the date a literal.
  if (n == 0 || i != text.size() || (n >= 2 && (parts[1] < 1 || parts[1] > 12)) || (n == 3 && (parts[2] < 1 || parts[2] > 31))) {
    date.literal = std::string(text);
    return date;
  }
  date.year = parts[0];
  date.month = parts[1];
  date.day = parts[2];
  return date;
}

namespace {

// Cursor over the text of one source. Methods that return bool give false after recording an error
// through fail(), and callers pass the false straight up.
struct BiblatexParser {
  std::string_view text;
  std::size_t pos = 0;
  // Values of @string definitions by lower-case name. They last for the whole source, so a
  // definition must come before its use.
  std::map<std::string, std::string, std::less<>> strings;
  std::vector<BiblatexError> errors;

  // Also skips comments from a percent sign to the end of the line. It runs between tokens only;
  // inside a delimited value a percent sign is ordinary text.
  void skip_ws() {
    while (pos < text.size()) {
      if (std::isspace(static_cast<unsigned char>(text[pos]))) {
        ++pos;
      } else if (text[pos] == '%') {
        while (pos < text.size() && text[pos] != '\n') ++pos;
      } else {
        break;
      }
    }
  }
  // Returns false so that a caller can record the error and leave in one statement.
  bool fail(std::string message, std::size_t at) {
    errors.push_back({std::move(message), at});
    return false;
  }
  // The result is empty when the cursor is already at a stop character or at the end; callers turn
  // that into their own error.
  std::string ident() {
    std::size_t start = pos;
    while (pos < text.size()) {
      char c = text[pos];
      if (std::isspace(static_cast<unsigned char>(c)) || std::string_view("{}(),=#\"%@").find(c) != std::string_view::npos) break;
      ++pos;
    }
    return std::string(text.substr(start, pos - start));
  }
  // A braced or quoted value, braces kept inside; pos after its end.
  bool delimited(char open, std::string& out) {
    std::size_t start = pos;
    char close = open == '{' ? '}' : '"';
    ++pos;
    int depth = 0;
    while (pos < text.size()) {
      char c = text[pos];
      // An escaped character is stepped over as a pair, so \} or \" neither changes the depth nor
      // ends the value.
      if (c == '\\' && pos + 1 < text.size()) {
        pos += 2;
        continue;
      }
      // `depth` counts only braces inside the value. For {a {b} c} the inner pair goes to 1 and
      // back to 0, and the last brace then closes the value. A quote inside inner braces does not
      // end a quoted value.
      if (c == '{') ++depth;
      else if (c == '}' && depth > 0 && !(open == '{' && depth == 0)) --depth;
      else if (c == close && depth == 0) {
        out.append(text.substr(start + 1, pos - start - 1));
        ++pos;
        return true;
      }
      ++pos;
    }
    // The error points at the opening delimiter, not at the end of the text where the search gave
    // up.
    return fail(open == '{' ? "unclosed brace" : "unclosed quote", start);
  }
  // Reads one value made of pieces joined by "#" and appends them to `out`. For `jan # "~1"` the
  // month gives 1 and the quoted piece is put in braces, so the raw value is 1{~1}.
  bool value(std::string& out) {
    for (;;) {
      skip_ws();
      if (pos >= text.size()) return fail("unexpected end of file", pos);
      char c = text[pos];
      if (c == '{' || c == '"') {
        std::string piece;
        if (!delimited(c, piece)) return false;
        // Quoted and braced pieces come out in the same form, so make_entry can take the outer
        // pair off a name list without knowing which delimiter was used.
        out += "{" + piece + "}";
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        std::size_t start = pos;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) ++pos;
        out.append(text.substr(start, pos - start));
      } else {
        std::size_t start = pos;
        std::string name = ident();
        if (name.empty()) return fail("expected a field value", start);
        static constexpr std::string_view kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                                       "jul", "aug", "sep", "oct", "nov", "dec"};
        // Definitions are looked up before month names, so a source may redefine "jan". An
        // undefined month name becomes its number: "mar" is at index 2 and gives 3.
        auto it = strings.find(lower_ascii(name));
        if (it != strings.end()) {
          out += it->second;
        } else {
          auto m = std::find(std::begin(kMonths), std::end(kMonths), lower_ascii(name));
          if (m == std::end(kMonths)) return fail("undefined string " + name, start);
          out += std::to_string(m - std::begin(kMonths) + 1);
        }
      }
      skip_ws();
      if (pos < text.size() && text[pos] == '#') {
        ++pos;
        continue;
      }
      return true;
    }
  }
  // Steps over the body of a comment or preamble block without storing it; the cursor must be on
  // the opening delimiter.
  bool skip_balanced() {
    char open = text[pos];
    std::string ignored;
    if (open == '(') {
      std::size_t close = text.find(')', pos);
      if (close == std::string_view::npos) return fail("unclosed parenthesis", pos);
      pos = close + 1;
      return true;
    }
    return delimited('{', ignored);
  }
  // One @... block; entries go to `out`.
  bool block(std::vector<BibEntry>& out) {
    // Kept so that a missing entry type is reported at the "@".
    std::size_t at = pos;
    ++pos;  // '@'
    std::string kind = lower_ascii(ident());
    skip_ws();
    if (kind.empty()) return fail("expected an entry type", at);
    if (pos >= text.size() || (text[pos] != '{' && text[pos] != '(')) return fail("expected an opening brace", pos);
    if (kind == "comment" || kind == "preamble") return skip_balanced();
    // A block may use braces or parentheses, and must end with the delimiter that matches its
    // opening one.
    char close = text[pos] == '{' ? '}' : ')';
    ++pos;
    skip_ws();
    if (kind == "string") {
      std::size_t name_at = pos;
      std::string name = lower_ascii(ident());
      skip_ws();
      if (name.empty() || pos >= text.size() || text[pos] != '=') return fail("expected a string definition", name_at);
      ++pos;
      std::string v;
      if (!value(v)) return false;
      // A later definition of the same name replaces the earlier one.
      strings[name] = v;
      skip_ws();
      if (pos >= text.size() || text[pos] != close) return fail("expected a closing brace", pos);
      ++pos;
      return true;
    }
    std::size_t key_at = pos;
    // The key keeps its case, unlike kinds and field names, and ends at a comma, the closing
    // delimiter or whitespace.
    std::string key;
    while (pos < text.size() && text[pos] != ',' && text[pos] != close && !std::isspace(static_cast<unsigned char>(text[pos])))
      key += text[pos++];
    skip_ws();
    if (key.empty()) return fail("expected an entry key", key_at);
    std::vector<std::pair<std::string, std::string>> fields;
    for (;;) {
      skip_ws();
      if (pos >= text.size()) return fail("unexpected end of file", pos);
      if (text[pos] == close) {
        ++pos;
        break;
      }
      if (text[pos] != ',') return fail("expected a comma", pos);
      ++pos;
      skip_ws();
      // Allows a comma after the last field.
      if (pos < text.size() && text[pos] == close) {
        ++pos;
        break;
      }
      std::size_t field_at = pos;
      std::string name = lower_ascii(ident());
      skip_ws();
      if (name.empty()) return fail("expected a field name", field_at);
      if (pos >= text.size() || text[pos] != '=') return fail("expected an equals sign", pos);
      ++pos;
      std::string v;
      if (!value(v)) return false;
      fields.emplace_back(std::move(name), std::move(v));
    }
    out.push_back(make_entry(kind, std::move(key), fields));
    return true;
  }

  // Maps lower-case BibLaTeX fields to the names of the style language. Fields are applied in file
  // order, so when several share a target the later one normally replaces the earlier; year and
  // month wait until all fields are seen.
  static BibEntry make_entry(const std::string& kind, std::string key,
                             const std::vector<std::pair<std::string, std::string>>& fields) {
    BibEntry e;
    e.key = std::move(key);
    static const std::map<std::string, std::string, std::less<>> kTypes = {
        {"article", "article-journal"}, {"book", "book"}, {"mvbook", "book"}, {"inbook", "chapter"},
        {"incollection", "chapter"}, {"inproceedings", "paper-conference"}, {"conference", "paper-conference"},
        {"proceedings", "book"}, {"collection", "book"}, {"phdthesis", "thesis"}, {"mastersthesis", "thesis"},
        {"thesis", "thesis"}, {"techreport", "report"}, {"report", "report"}, {"manual", "report"},
        {"online", "webpage"}, {"www", "webpage"}, {"misc", "document"}, {"unpublished", "manuscript"},
        {"booklet", "pamphlet"}, {"patent", "patent"}, {"software", "software"}, {"dataset", "dataset"}};
    auto t = kTypes.find(kind);
    e.type = t == kTypes.end() ? "document" : t->second;
    std::string year, month;
    for (const auto& [name, raw] : fields) {
      if (name == "author" || name == "editor" || name == "translator") {
        auto& list = e.names[name];
        // Takes off the pair of braces added by value(). An author given as {{Some Institute}}
        // then becomes {Some Institute}, which split_names keeps whole and parse_bib_name stores
        // as a literal name.
        for (const auto& n : split_names(raw.size() >= 2 && raw.front() == '{' ? std::string_view(raw).substr(1, raw.size() - 2)
                                                                              : std::string_view(raw)))
          list.push_back(parse_bib_name(n));
        continue;
      }
      // trim() returns a view into a temporary, so the copy has to be made within this statement.
      std::string v = std::string(trim(latex_to_text(raw)));
      if (name == "year") year = v;
      else if (name == "month") month = v;
      else if (name == "date") e.dates["issued"] = parse_bib_date(v);
      else if (name == "urldate") e.dates["accessed"] = parse_bib_date(v);
      else if (name == "journal" || name == "journaltitle" || name == "booktitle") e.vars["container-title"] = v;
      else if (name == "address" || name == "location") e.vars["publisher-place"] = v;
      else if (name == "institution" || name == "school" || name == "organization") {
        // Set only if no publisher is there yet. A publisher field overwrites it later, so that
        // field wins in either order.
        if (!e.vars.count("publisher")) e.vars["publisher"] = v;
      } else if (name == "pages") e.vars["page"] = v;
      else if (name == "number") e.vars[e.type == "article-journal" ? "issue" : "number"] = v;
      else if (name == "doi" || name == "url" || name == "isbn" || name == "issn") e.vars[lower_ascii(name) == "doi" ? "DOI" : name == "url" ? "URL" : name == "isbn" ? "ISBN" : "ISSN"] = v;
      else if (name == "series") e.vars["collection-title"] = v;
      else if (name == "shorttitle") e.vars["title-short"] = v;
      else if (name == "chapter") e.vars["chapter-number"] = v;
      else if (name == "type") e.vars["genre"] = v;
      else if (name == "abstract" || name == "keywords" || name == "file") continue;
      else e.vars[name] = v;
    }
    // A date field wins over year and month, wherever it stands in the entry.
    if (!year.empty() && !e.dates.count("issued")) {
      BibDate d = parse_bib_date(year);
      if (!month.empty() && d.literal.empty()) {
        // A month such as "5" is a bare number, so parse_bib_date returns it in `year`. A value
        // outside 1 to 12 or a literal is ignored, and the date keeps its year alone.
        BibDate m = parse_bib_date(month);
        if (m.literal.empty() && m.year >= 1 && m.year <= 12) d.month = m.year;
      }
      e.dates["issued"] = d;
    }
    // Both kinds map to the type "thesis"; the genre keeps them apart unless the entry gave its
    // own.
    if (kind == "mastersthesis" && !e.vars.count("genre")) e.vars["genre"] = "Master's thesis";
    if (kind == "phdthesis" && !e.vars.count("genre")) e.vars["genre"] = "PhD thesis";
    return e;
  }
};

}  // namespace

// Jumps from one "@" to the next, so text between blocks is ignored and text without any "@" gives
// an empty list, not an error. One parser serves all blocks, which carries the string definitions
// along. The first failing block discards the entries read so far.
std::expected<std::vector<BibEntry>, std::vector<BiblatexError>> read_biblatex(std::string_view text) {
  BiblatexParser p;
  p.text = text;
  std::vector<BibEntry> out;
  while (p.pos < text.size()) {
    std::size_t at = text.find('@', p.pos);
    if (at == std::string_view::npos) break;
    p.pos = at;
    if (!p.block(out)) return std::unexpected(std::move(p.errors));
  }
  return out;
}

std::string format_biblatex_error(std::string_view text, std::optional<std::string_view> path,
                                  const std::vector<BiblatexError>& errors) {
  if (errors.empty())
    return path ? "failed to parse BibLaTeX file (" + std::string(*path) + ")" : "failed to parse BibLaTeX";
  // Only the first error is put into the message.
  const BiblatexError& e = errors.front();
  std::size_t offset = e.offset;
  // An offset beyond the text, or on a continuation byte of a UTF-8 character, is replaced by 0
  // before the text is cut there.
  if (offset > text.size() || (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)) offset = 0;
  std::string_view prefix = text.substr(0, offset);
  std::size_t line = 0;
  if (!prefix.empty()) line = std::size_t(std::count(prefix.begin(), prefix.end(), '\n')) + (prefix.back() == '\n' ? 0 : 1);
  if (path)
    return "failed to parse BibLaTeX file (" + std::string(*path) + ":" + std::to_string(line) + ": " + e.message + ")";
  return "failed to parse BibLaTeX (" + std::to_string(line) + ": " + e.message + ")";
}

namespace {

// Flattens a YAML value to text. A mapping gives the first of the keys below that it has, so a
// publisher with a name and a location yields the name. Kinds not handled here give an empty
// string.
std::string yaml_text(const ScriptValue& v) {
  if (const Str* s = v.get_if<Str>()) return s->str();
  if (const std::int64_t* i = v.get_if<std::int64_t>()) return std::to_string(*i);
  if (const double* f = v.get_if<double>()) {
    std::string s = std::to_string(*f);
    return s;
  }
  if (const Dictionary* d = v.get_if<Dictionary>()) {
    for (const char* k : {"value", "name", "title"})
      if (const ScriptValue* inner = d->get(k)) return yaml_text(*inner);
  }
  return {};
}

// Accepts one name or a list of them. A mapping fills the parts directly, while plain text goes
// through parse_bib_name; an item without text is skipped.
std::vector<BibName> yaml_names(const ScriptValue& v) {
  std::vector<BibName> out;
  auto one = [&](const ScriptValue& item) {
    if (const Dictionary* d = item.get_if<Dictionary>()) {
      BibName n;
      if (const ScriptValue* f = d->get("name")) n.family = yaml_text(*f);
      if (const ScriptValue* g = d->get("given-name")) n.given = yaml_text(*g);
      if (const ScriptValue* p = d->get("prefix")) n.particle = yaml_text(*p);
      if (const ScriptValue* s = d->get("suffix")) n.suffix = yaml_text(*s);
      out.push_back(std::move(n));
    } else {
      std::string text = yaml_text(item);
      if (!text.empty()) out.push_back(parse_bib_name(text));
    }
  };
  if (const Array* a = v.get_if<Array>()) {
    for (const ScriptValue& item : *a) one(item);
  } else {
    one(v);
  }
  return out;
}

// Maps the entry type without regard to case. The parent matters only for "article", and a type
// not listed, including an empty one, becomes "document".
std::string yaml_csl_type(std::string_view t, bool has_parent_periodical) {
  std::string l = lower_ascii(t);
  if (l == "article") return has_parent_periodical ? "article-journal" : "article";
  if (l == "book" || l == "anthology" || l == "proceedings") return "book";
  if (l == "chapter") return "chapter";
  if (l == "thesis") return "thesis";
  if (l == "report") return "report";
  if (l == "web") return "webpage";
  if (l == "manuscript") return "manuscript";
  if (l == "patent") return "patent";
  if (l == "repository") return "software";
  if (l == "newspaper") return "article-newspaper";
  return "document";
}

// Runs once for the entry and, if there is a parent, a second time for the parent with `parent`
// true. In the second run the title goes to "container-title", the author is dropped, and keys
// without a rule of their own are ignored.
void fill_yaml_entry(BibEntry& e, const Dictionary& d, bool parent) {
  for (const DictEntry& f : d) {
    std::string_view k = f.key.view();
    if (k == "type" || k == "parent") continue;
    if (k == "author" || k == "editor" || k == "translator") {
      if (!parent || k != "author") e.names[std::string(k)] = yaml_names(f.value);
      continue;
    }
    if (k == "date") {
      // Depends on the entry having been filled first. A parent's date becomes "container-issued"
      // if the entry has a date, and otherwise serves as the entry's own.
      e.dates[parent && e.dates.count("issued") ? "container-issued" : "issued"] = parse_bib_date(yaml_text(f.value));
      continue;
    }
    std::string v = yaml_text(f.value);
    if (k == "title") e.vars[parent ? "container-title" : "title"] = v;
    else if (k == "publisher") {
      e.vars["publisher"] = v;
      if (const Dictionary* pd = f.value.get_if<Dictionary>())
        if (const ScriptValue* loc = pd->get("location")) e.vars["publisher-place"] = yaml_text(*loc);
    } else if (k == "location") e.vars["publisher-place"] = v;
    else if (k == "page-range") e.vars["page"] = v;
    else if (k == "volume" || k == "issue" || k == "edition" || k == "note" || k == "genre") e.vars[std::string(k)] = v;
    else if (k == "url") e.vars["URL"] = v;
    else if (k == "serial-number") {
      // A mapping is searched for its doi and isbn; a plain serial number becomes "number".
      if (const Dictionary* sd = f.value.get_if<Dictionary>()) {
        if (const ScriptValue* doi = sd->get("doi")) e.vars["DOI"] = yaml_text(*doi);
        if (const ScriptValue* isbn = sd->get("isbn")) e.vars["ISBN"] = yaml_text(*isbn);
      } else {
        e.vars["number"] = v;
      }
    } else if (k == "doi") e.vars["DOI"] = v;
    else if (k == "isbn") e.vars["ISBN"] = v;
    else if (!parent) e.vars[std::string(k)] = v;
  }
}

}  // namespace

std::expected<std::vector<BibEntry>, std::string> read_yaml_bibliography(std::string_view text) {
  auto doc = deserialize_yaml_value(text);
  if (!doc) return std::unexpected(doc.error());
  const Dictionary* top = doc->get_if<Dictionary>();
  if (!top) return std::unexpected(std::string("expected a mapping of entry keys to entries"));
  std::vector<BibEntry> out;
  for (const DictEntry& item : *top) {
    const Dictionary* d = item.value.get_if<Dictionary>();
    // One malformed entry fails the whole source, not just itself.
    if (!d) return std::unexpected("entry " + item.key.str() + " is not a mapping");
    BibEntry e;
    e.key = item.key.str();
    const Dictionary* parent = nullptr;
    if (const ScriptValue* p = d->get("parent")) {
      // The parent may be a mapping or a list, of which only the first element is used. Anything
      // else leaves `parent` null, and the entry is read as if it had none.
      parent = p->get_if<Dictionary>();
      if (!parent)
        if (const Array* a = p->get_if<Array>(); a && !a->empty()) parent = (*a)[0].get_if<Dictionary>();
    }
    std::string type;
    if (const ScriptValue* t = d->get("type")) type = yaml_text(*t);
    bool periodical = false;
    if (parent)
      if (const ScriptValue* pt = parent->get("type")) {
        std::string ptype = lower_ascii(yaml_text(*pt));
        periodical = ptype == "periodical" || ptype == "newspaper" || ptype == "proceedings";
        // An article in proceedings is a conference paper, a case that yaml_csl_type does not
        // know. The marker carries it past that function to the choice of `e.type` below.
        if (ptype == "proceedings" && lower_ascii(type) == "article") type = "paper-conference-marker";
      }
    e.type = type == "paper-conference-marker" ? "paper-conference" : yaml_csl_type(type, periodical);
    // A work of unknown or missing type that has a parent is taken as a part of it.
    if (parent && e.type == "document") e.type = "chapter";
    fill_yaml_entry(e, *d, false);
    if (parent) fill_yaml_entry(e, *parent, true);
    out.push_back(std::move(e));
  }
  return out;
}

// The encoding is checked before either reader runs. With a path the extension alone decides,
// without regard to case, and a source that fails is not tried in the other format.
std::expected<std::vector<BibEntry>, std::string> decode_bibliography_source(std::optional<std::string_view> path,
                                                                              std::string_view bytes) {
  if (!utf8::is_valid(bytes)) return std::unexpected(std::string("file is not valid utf-8"));
  auto yaml_error = [](const std::string& m) { return "failed to parse YAML (" + m + ")"; };
  if (path) {
    auto ext = path_extension(*path);
    std::string e = ext ? lower_ascii(*ext) : std::string();
    if (e == "yml" || e == "yaml") {
      auto r = read_yaml_bibliography(bytes);
      if (!r) return std::unexpected(yaml_error(r.error()));
      return r;
    }
    if (e == "bib") {
      auto r = read_biblatex(bytes);
      if (!r) return std::unexpected(format_biblatex_error(bytes, *path, r.error()));
      // The reader's error type differs from the one returned here, so the entries are moved out
      // of one result into the other.
      return std::move(*r);
    }
    return std::unexpected(std::string("unknown bibliography format (must be .yml/.yaml or .bib)"));
  }
  // YAML comes first, and BibLaTeX is tried only if that fails.
  auto yaml = read_yaml_bibliography(bytes);
  if (yaml) return yaml;
  auto bib = read_biblatex(bytes);
  if (bib) return std::move(*bib);
  // When both readers fail, the counts choose which error to show. Text with five colons and two
  // braces gets the YAML message; a tie goes to BibLaTeX.
  auto colons = std::count(bytes.begin(), bytes.end(), ':');
  auto braces = std::count(bytes.begin(), bytes.end(), '{');
  if (colons > braces) return std::unexpected(yaml_error(yaml.error()));
  return std::unexpected(format_biblatex_error(bytes, std::nullopt, bib.error()));
}

}  // namespace setmark
