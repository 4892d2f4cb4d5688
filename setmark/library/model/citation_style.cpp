/*
 * Converts citation style values between their script form and a CitationStyleSource. A string
 * with a file extension is taken as a path, another string must name a built-in style, and bytes
 * are kept as given. A built-in style travels as an index into one constant table, which the
 * lookup, the value names and the accepted-input list all share. The field casts go from value to
 * source and back again, which both checks the value and settles it on one spelling.
 */
#include "library/model/citation_style.hpp"

#include "library/foundations/param_desc.hpp"

namespace setmark {

namespace {

// Each row holds name, alias and title, with an empty alias where there is none. The position of a
// row is its identity: "apa" is index 11, and a row inserted before it would shift it to 12, along
// with the row that kDefaultCitationStyle selects. Indices are stored in eight bits, so the table
// can't grow past 256 rows. A name or alias must not contain a dot after its first character, or
// the cast would read it as a path.
constexpr BuiltinCitationStyle kStyles[] = {
    {"alphanumeric", "", "Alphanumeric"},
    {"american-anthropological-association", "", "American Anthropological Association"},
    {"american-chemical-society", "", "American Chemical Society"},
    {"american-geophysical-union", "", "American Geophysical Union"},
    {"american-institute-of-aeronautics-and-astronautics", "", "American Institute of Aeronautics and Astronautics"},
    {"american-institute-of-physics", "", "American Institute of Physics 4th edition"},
    {"american-medical-association", "", "American Medical Association 11th edition"},
    {"american-meteorological-society", "", "American Meteorological Society"},
    {"american-physics-society", "", "American Physics Society"},
    {"american-physiological-society", "", "American Physiological Society"},
    {"american-political-science-association", "", "American Political Science Association"},
    {"american-psychological-association", "apa", "American Psychological Association 7th edition"},
    {"american-society-for-microbiology", "", "American Society for Microbiology"},
    {"american-society-of-civil-engineers", "", "American Society of Civil Engineers"},
    {"american-society-of-mechanical-engineers", "", "American Society of Mechanical Engineers"},
    {"american-sociological-association", "", "American Sociological Association 6th/7th edition"},
    {"angewandte-chemie", "", "Angewandte Chemie International Edition"},
    {"annual-reviews", "", "Annual Reviews (sorted by order of appearance)"},
    {"annual-reviews-author-date", "", "Annual Reviews (author-date)"},
    {"associacao-brasileira-de-normas-tecnicas", "", "Associação Brasileira de Normas Técnicas (Portuguese - Brazil)"},
    {"association-for-computing-machinery", "", "Association for Computing Machinery"},
    {"biomed-central", "", "BioMed Central"},
    {"bristol-university-press", "", "Bristol University Press"},
    {"british-medical-journal", "bmj", "BMJ"},
    {"cell", "", "Cell"},
    {"chicago-author-date", "", "Chicago Manual of Style 17th edition (author-date)"},
    {"chicago-fullnotes", "", "Chicago Manual of Style 17th edition (full note)"},
    {"chicago-notes", "", "Chicago Manual of Style 17th edition (note)"},
    {"copernicus", "", "Copernicus Publications"},
    {"council-of-science-editors", "", "Council of Science Editors, Citation-Sequence (numeric)"},
    {"council-of-science-editors-author-date", "", "Council of Science Editors, Name-Year (author-date)"},
    {"current-opinion", "", "Current Opinion journals"},
    {"deutsche-gesellschaft-für-psychologie", "", "Deutsche Gesellschaft für Psychologie 5. Auflage (German)"},
    {"deutsche-sprache", "", "Deutsche Sprache (German)"},
    {"elsevier-harvard", "", "Elsevier - Harvard (with titles)"},
    {"elsevier-vancouver", "", "Elsevier - Vancouver"},
    {"elsevier-with-titles", "", "Elsevier (numeric, with titles)"},
    {"frontiers", "", "Frontiers journals"},
    {"future-medicine", "", "Future Medicine journals"},
    {"future-science", "", "Future Science Group journals"},
    {"gb-7714-2005-numeric", "", "China National Standard GB/T 7714-2005 (numeric, Chinese)"},
    {"gb-7714-2015-author-date", "", "China National Standard GB/T 7714-2015 (author-date, Chinese)"},
    {"gb-7714-2015-note", "", "China National Standard GB/T 7714-2015 (note, Chinese)"},
    {"gb-7714-2015-numeric", "", "China National Standard GB/T 7714-2015 (numeric, Chinese)"},
    {"gost-r-705-2008-numeric", "", "Russian GOST R 7.0.5-2008 (numeric)"},
    {"harvard-cite-them-right", "", "Cite Them Right 12th edition - Harvard"},
    {"institute-of-electrical-and-electronics-engineers", "ieee", "IEEE"},
    {"institute-of-physics-numeric", "", "Institute of Physics (numeric)"},
    {"iso-690-author-date", "", "ISO-690 (author-date, English)"},
    {"iso-690-numeric", "", "ISO-690 (numeric, English)"},
    {"karger", "", "Karger journals"},
    {"mary-ann-liebert-vancouver", "", "Mary Ann Liebert - Vancouver"},
    {"modern-humanities-research-association", "",
     "Modern Humanities Research Association 4th edition (notes with bibliography)"},
    {"modern-language-association", "mla", "Modern Language Association 9th edition"},
    {"modern-language-association-8", "mla-8", "Modern Language Association 8th edition"},
    {"multidisciplinary-digital-publishing-institute", "", "Multidisciplinary Digital Publishing Institute"},
    {"nature", "", "Nature"},
    {"pensoft", "", "Pensoft Journals"},
    {"public-library-of-science", "plos", "Public Library of Science"},
    {"royal-society-of-chemistry", "", "Royal Society of Chemistry"},
    {"sage-vancouver", "", "SAGE - Vancouver"},
    {"sist02", "", "SIST02 (Japanese)"},
    {"spie", "", "SPIE journals"},
    {"springer-basic", "", "Springer - Basic (numeric, brackets)"},
    {"springer-basic-author-date", "", "Springer - Basic (author-date)"},
    {"springer-fachzeitschriften-medizin-psychologie", "", "Springer - Fachzeitschriften Medizin Psychologie (German)"},
    {"springer-humanities-author-date", "", "Springer - Humanities (author-date)"},
    {"springer-lecture-notes-in-computer-science", "", "Springer - Lecture Notes in Computer Science"},
    {"springer-mathphys", "", "Springer - MathPhys (numeric, brackets)"},
    {"springer-socpsych-author-date", "", "Springer - SocPsych (author-date)"},
    {"springer-vancouver", "", "Springer - Vancouver (brackets)"},
    {"taylor-and-francis-chicago-author-date", "", "Taylor & Francis - Chicago Manual of Style (author-date)"},
    {"taylor-and-francis-national-library-of-medicine", "", "Taylor & Francis - National Library of Medicine"},
    {"the-institution-of-engineering-and-technology", "", "The Institution of Engineering and Technology"},
    {"the-lancet", "", "The Lancet"},
    {"thieme", "", "Thieme-German (German)"},
    {"trends", "", "Trends journals"},
    {"turabian-author-date", "", "Turabian 9th edition (author-date)"},
    {"turabian-fullnote-8", "", "Turabian 8th edition (full note)"},
    {"vancouver", "", "Vancouver"},
    {"vancouver-superscript", "", "Vancouver (superscript)"},
};
// Stops the build when a row is added or removed without adjusting the declared count.
static_assert(std::size(kStyles) == kBuiltinCitationStyleCount);

// What a failed cast names: the styles' names are one kind of string.
AcceptedInput csl_style_cast_inputs() {
  return join_accepted_inputs(AcceptedInput::of_kind(ValueKind::Str), AcceptedInput::of_kind(ValueKind::Bytes));
}

}  // namespace

// The span views static storage, so it stays valid for the whole process, and a position in it is
// the index that the lookup returns.
std::span<const BuiltinCitationStyle> builtin_citation_styles() { return kStyles; }

std::optional<std::uint8_t> find_builtin_citation_style(std::string_view name) {
  // Rows without an alias store an empty one, so an empty name would otherwise match the very
  // first row.
  if (name.empty()) return std::nullopt;
  // The comparison is exact and case-sensitive: "ieee" is found through its alias, "IEEE" is not
  // found. The scan does not depend on the rows being sorted.
  for (std::size_t i = 0; i < std::size(kStyles); ++i)
    if (kStyles[i].name == name || kStyles[i].alias == name) return std::uint8_t(i);
  return std::nullopt;
}

// Prefers the alias: index 11 gives "apa", while index 0 has no alias and gives "alphanumeric".
std::string_view builtin_citation_style_value_name(std::uint8_t index) {
  // An index beyond the table falls back to the default style, so the array access stays in range.
  const auto& s = kStyles[index < std::size(kStyles) ? index : kDefaultCitationStyle];
  return s.alias.empty() ? s.name : s.alias;
}

// Appends to out without clearing it, and lists the full name even where an alias exists, with the
// title as its description.
void csl_builtin_style_inputs(std::span<const std::uint8_t> indices, std::vector<AcceptedInput>& out) {
  for (std::uint8_t i : indices) {
    // Indices outside the table are skipped silently, so out may grow by fewer entries than were
    // asked for.
    if (i >= std::size(kStyles)) continue;
    out.push_back(AcceptedInput::of_value(str_value_from_text(kStyles[i].name), kStyles[i].title));
  }
}

// Built once on first use: the general string and bytes kinds come first, then each built-in style
// is joined on in table order.
const AcceptedInput& csl_style_accepted_inputs() {
  static const AcceptedInput* inputs = [] {
    std::vector<std::uint8_t> all(std::size(kStyles));
    // The narrowing cast loses nothing as long as the table has no more than 256 rows.
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = std::uint8_t(i);
    std::vector<AcceptedInput> values;
    csl_builtin_style_inputs(all, values);
    AcceptedInput joined = csl_style_cast_inputs();
    for (auto& v : values) joined = join_accepted_inputs(std::move(joined), std::move(v));
    return new AcceptedInput(std::move(joined));  // kept for the life of the process
  }();
  return *inputs;
}

// Looks only at the part after the last slash: "styles/my.csl" gives "csl", while "v1.2/ieee"
// gives nothing because its dot belongs to a directory. The result is a view into path and must
// not outlive it.
std::optional<std::string_view> path_extension(std::string_view path) {
  std::size_t slash = path.find_last_of('/');
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = last.rfind('.');
  // A leading dot alone marks a hidden file, so ".csl" has no extension. A trailing dot does
  // count: "name." gives an empty extension, which is still a value and makes the cast treat the
  // text as a path.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return last.substr(dot + 1);
}

CastResult<CitationStyleSource> cast_citation_style_source(const ScriptValue& v) {
  CitationStyleSource out;
  // The bytes are not parsed here, so malformed style data passes this cast.
  if (v.is<Bytes>()) {
    out.kind = CitationStyleSource::Kind::Bytes;
    out.bytes = v.as<Bytes>();
    return out;
  }
  if (v.is<Str>() || v.is<Symbol>()) {
    auto text = cast_str(v);
    if (!text) return std::unexpected(text.error());
    // The extension test comes before the table lookup, so "ieee.csl" is a path and plain "ieee" a
    // built-in style. Whether the file exists is not checked here.
    if (path_extension(text->view())) {
      out.kind = CitationStyleSource::Kind::Path;
      out.path = std::move(*text);
      return out;
    }
    auto index = find_builtin_citation_style(text->view());
    // Text without an extension has to be a known name, so even "styles/mine" ends up here as an
    // unknown style.
    if (!index) return std::unexpected(HintedMessage{Str("unknown style: " + text->str()), {}});
    out.kind = CitationStyleSource::Kind::Builtin;
    out.builtin = *index;
    return out;
  }
  return std::unexpected(cast_mismatch_error(csl_style_cast_inputs(), v));
}

// Inverse of the cast: paths and bytes come back as they were stored, and a built-in index becomes
// its preferred name.
ScriptValue csl_style_to_value(const CitationStyleSource& source) {
  switch (source.kind) {
    case CitationStyleSource::Kind::Path:
      return ScriptValue(source.path);
    case CitationStyleSource::Kind::Bytes:
      return ScriptValue(source.bytes);
    case CitationStyleSource::Kind::Builtin:
      // Leaves the switch so that the final return serves built-in styles and the function returns
      // a value on each path.
      break;
  }
  return str_value_from_text(builtin_citation_style_value_name(source.builtin));
}

// Normalises a field by a round trip: "institute-of-electrical-and-electronics-engineers" and
// "ieee" both come out as "ieee", so equal styles hold equal values. Casting the result again
// changes nothing.
CastResult<ScriptValue> cast_citation_style_field(ScriptValue v) {
  auto source = cast_citation_style_source(v);
  if (!source) return std::unexpected(std::move(source.error()));
  return csl_style_to_value(*source);
}

CastResult<ScriptValue> cast_auto_or_citation_style_field(ScriptValue v) {
  if (v.is<AutoValue>()) return v;
  // The kind is checked here first so that the mismatch message also names auto; the inner cast
  // would list only strings and bytes. An unknown style name passes this test and is reported by
  // the inner cast.
  if (!v.is<Str>() && !v.is<Symbol>() && !v.is<Bytes>())
    return std::unexpected(cast_mismatch_error(or_auto(csl_style_cast_inputs()), v));
  return cast_citation_style_field(std::move(v));
}

}  // namespace setmark
