// Parsed CSL styles and locales (CSL 1.0.2): the node tree of a style with its macros,
// citation and bibliography, the terms and date forms of a locale, and the process-wide
// archive of the built-in styles and locales.
#pragma once
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/hash.hpp"

namespace setmark {

struct CslNode {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attrs;
  std::vector<CslNode> children;  // elements only
  std::string text;               // the text content (terms)

  const std::string* attr(std::string_view key) const {
    for (const auto& [k, v] : attrs)
      if (k == key) return &v;
    return nullptr;
  }
  std::string_view attr_or(std::string_view key, std::string_view fallback) const {
    const std::string* v = attr(key);
    return v ? std::string_view(*v) : fallback;
  }
  const CslNode* child(std::string_view n) const {
    for (const CslNode& c : children)
      if (c.name == n) return &c;
    return nullptr;
  }
};

struct CslTerm {
  std::string single;
  std::string multiple;
};

// One locale's terms (by name and form), date forms and options.
struct CslLocale {
  std::string lang;  // "en-US"
  std::map<std::pair<std::string, std::string>, CslTerm, std::less<>> terms;
  std::map<std::string, CslNode, std::less<>> dates;  // "text", "numeric"
  bool punctuation_in_quote = false;
  bool limit_ordinals_to_day_1 = false;
};

struct CslStyle {
  CslNode root;
  bool note = false;  // class="note"
  std::string default_locale;
  std::map<std::string, const CslNode*, std::less<>> macros;
  const CslNode* citation = nullptr;
  const CslNode* bibliography = nullptr;
  std::vector<CslLocale> locales;  // the style's own overrides
  u128 hash = 0;                   // identity of the style
  std::string title;
};

// Parses an independent style; a dependent one is an error that names its parent.
std::expected<std::shared_ptr<const CslStyle>, std::string> parse_csl_style(std::string_view text);
std::expected<CslLocale, std::string> parse_csl_locale(std::string_view text);

// The built-in style of an archive index (built once, shared); never fails for 0..80.
std::shared_ptr<const CslStyle> csl_archive_style(std::uint8_t index);
// A style from CSL text, memoised by the text's hash: "failed to load CSL style (…)"
// or "file is not valid utf-8" on failure.
std::expected<std::shared_ptr<const CslStyle>, std::string> load_csl_style_text(std::string_view text);
// The archive's locale for a code ("en", "de-AT"): exact, else the language's first
// dialect, else en-US; parsed once.
const CslLocale& csl_archive_locale(std::string_view code);

}  // namespace setmark
