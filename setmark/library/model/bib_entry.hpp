// One work of a bibliography as the citation processor reads it, and the readers of the
// two bibliography formats (BibLaTeX and the YAML bibliography format).
#pragma once
#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace setmark {

struct BibName {
  std::string family;
  std::string given;
  std::string particle;  // "van", "de la": kept before the family name
  std::string suffix;    // "Jr."
  std::string literal;   // an institution, written as it stands
};

struct BibDate {
  int year = 0;
  int month = 0;  // 0 when unknown
  int day = 0;
  std::string literal;  // a date that is not a number ("forthcoming")
  bool uncertain = false;  // marked approximate or uncertain ("1850~", "1850?")
  int end_year = 0;  // the end of a range ("2001/2003"), 0 when the date is no range
  int end_month = 0;
  int end_day = 0;
};

// Variables use the style language's names ("title", "container-title", "page").
struct BibEntry {
  std::string key;
  std::string type = "document";
  std::map<std::string, std::string, std::less<>> vars;
  std::map<std::string, std::vector<BibName>, std::less<>> names;
  std::map<std::string, BibDate, std::less<>> dates;

  const std::string* var(std::string_view name) const {
    auto it = vars.find(name);
    return it == vars.end() || it->second.empty() ? nullptr : &it->second;
  }
};

struct BiblatexError {
  std::string message;
  std::size_t offset = 0;  // byte offset of its start in the text
};

std::expected<std::vector<BibEntry>, std::vector<BiblatexError>> read_biblatex(std::string_view text);
std::expected<std::vector<BibEntry>, std::string> read_yaml_bibliography(std::string_view text);

// "failed to parse BibLaTeX file (PATH:LINE: MESSAGE)" or, without a path,
// "failed to parse BibLaTeX (LINE: MESSAGE)".
std::string format_biblatex_error(std::string_view text, std::optional<std::string_view> path,
                                  const std::vector<BiblatexError>& errors);

// One source's entries: the format by the path's extension, or guessed for bytes.
std::expected<std::vector<BibEntry>, std::string> decode_bibliography_source(std::optional<std::string_view> path,
                                                                              std::string_view bytes);

// "Family, Given" or "Given von Family" into its parts; braces keep a literal name.
BibName parse_bib_name(std::string_view text);
// "2020", "2020-05", "2020-05-17"; anything else is a literal date.
BibDate parse_bib_date(std::string_view text);

}  // namespace setmark
