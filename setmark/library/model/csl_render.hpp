// The citation processor: renders citation requests and the reference list of a style
// (CSL 1.0.2, in-text and note classes) into a tree of formatted runs and elements.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "library/model/bib_entry.hpp"
#include "library/model/csl_style.hpp"

namespace setmark {

struct CslFormatting {
  enum class Weight : std::uint8_t { Normal, Bold, Light };
  enum class VAlign : std::uint8_t { None, Baseline, Superscript, Subscript };
  bool italic = false;
  bool small_caps = false;
  Weight weight = Weight::Normal;
  bool underline = false;
  VAlign valign = VAlign::None;
  bool operator==(const CslFormatting&) const = default;
};

enum class CslDisplay : std::uint8_t { None, Block, LeftMargin, RightInline, Indent };

struct CslChild {
  enum class Kind : std::uint8_t { Text, Element, Markup, Link, Transparent };
  Kind kind = Kind::Text;
  std::string text;  // text, markup, a link's text
  CslFormatting format;
  std::vector<CslChild> children;  // element
  CslDisplay display = CslDisplay::None;
  std::optional<std::size_t> entry;  // element: the entry it renders
  std::string url;                   // link
  std::size_t cite_index = 0;        // transparent: the citation within its request
};

enum class CslPurpose : std::uint8_t { None, Prose, Full, AuthorOnly, YearOnly };

struct CslItem {
  std::size_t entry = 0;  // index into the entries
  bool locator = false;   // an opaque locator (a supplement) stands for the locator
  bool hidden = false;
  CslPurpose purpose = CslPurpose::None;
};

struct CslRequest {
  std::vector<CslItem> items;
  std::shared_ptr<const CslStyle> style;
  std::string locale;  // "en", "de-AT"
};

struct CslBibItem {
  std::string key;
  std::optional<CslChild> first_field;
  std::vector<CslChild> content;
};

struct CslBibliographyOutput {
  std::vector<CslBibItem> items;
  bool hanging_indent = false;
};

struct CslRendered {
  std::vector<std::vector<CslChild>> citations;  // one per request
  std::optional<CslBibliographyOutput> bibliography;
};

// Renders every request in order, then the reference list of `bib_style` over the
// entries that the requests cite (hidden ones included), in the style's order.
CslRendered csl_render(std::span<const BibEntry> entries, std::span<const CslRequest> requests,
                       const CslStyle& bib_style, std::string_view bib_locale);

// The text of rendered children (markup as written, transparent as "<i>").
std::string csl_plain_text(std::span<const CslChild> children);

// "en", "en-US": the language, then "-" and the region when given.
std::string citation_locale_code(std::string_view lang, std::optional<std::string_view> region);

}  // namespace setmark
