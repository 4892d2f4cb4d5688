/*
 * Checks citation processing from bibliography data to finished text: the data is parsed into
 * entries, requests name entries by index and carry a style, and one render call returns a
 * citation for each request plus an optional reference list. Requests are rendered together
 * because numbers, ibid forms, year suffixes and expanded names depend on the other requests, so
 * their order is part of a case. Small styles built from strings vary one attribute at a time,
 * while built-in styles show whole formats. Later tests cover style loading, parser messages, the
 * choice of format and the shared caches, which must be emptied before their entries are counted.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "bib_fixture.hpp"
#include "library/foundations/aged_cache.hpp"
#include "library/model/bib_database.hpp"
#include "library/model/bib_entry.hpp"
#include "library/model/citation_style.hpp"
#include "library/model/csl_render.hpp"

namespace setmark {
namespace {

std::string fixture(const char* name) { return read_model_fixture(name); }

// Tests refer to these works by position, so the order in the fixture matters: 0 is knuth1984, 1
// is lamport1978, 2 is dean2004 and 3 is gamma1994. A file that fails to parse fails the test and
// gives an empty list.
std::vector<BibEntry> four_works() {
  auto e = read_biblatex(fixture("four_works.bib"));
  EXPECT_TRUE(e.has_value());
  return e ? *e : std::vector<BibEntry>{};
}

// An unknown name is reported but does not stop the test: index 0 is used instead, so the call
// still has an index to work with.
std::shared_ptr<const CslStyle> builtin(std::string_view name) {
  auto i = find_builtin_citation_style(name);
  EXPECT_TRUE(i.has_value()) << name;
  return csl_archive_style(i.value_or(0));
}

CslRequest cite(std::shared_ptr<const CslStyle> style, std::vector<CslItem> items) {
  return CslRequest{std::move(items), std::move(style), "en"};
}
// The two flags are the locator and the hidden flag, both off here. Tests that need either of them
// build the CslItem directly.
CslItem item(std::size_t entry, CslPurpose purpose = CslPurpose::None) { return CslItem{entry, false, false, purpose}; }

// Flattening drops formatting, links and nesting. A hidden citation stays in the list as an empty
// string, so indexes still match the requests.
std::vector<std::string> texts(const CslRendered& out) {
  std::vector<std::string> t;
  for (const auto& c : out.citations) t.push_back(csl_plain_text(c));
  return t;
}

// Finds the first text run holding `needle`, into elements.
const CslChild* find_run(std::span<const CslChild> runs, std::string_view needle) {
  // The search goes depth first, and an element without a match does not end it. The needle must
  // lie inside a single run, since text split over two runs is not joined. The pointer returned
  // leads into the caller's data and is valid only as long as that lives.
  for (const CslChild& c : runs) {
    if (c.kind == CslChild::Kind::Element) {
      if (const CslChild* f = find_run(c.children, needle)) return f;
    } else if (c.text.find(needle) != std::string::npos) {
      return &c;
    }
  }
  return nullptr;
}

TEST(CslRender, WorksAlikeInTextGetYearSuffixes) {
  auto entries = read_biblatex(
                     "@book{a, author = {Knuth, Donald}, title = {One}, year = 1984}\n"
                     "@book{b, author = {Knuth, Donald}, title = {Two}, year = 1984}\n"
                     "@book{c, author = {Knuth, Donald}, title = {Three}, year = 1990}\n")
                     .value();
  auto apa = builtin("apa");
  // Entry 1 is cited first on purpose. It still gets the suffix b, because "One" sorts before
  // "Two" in the reference list. Entry 2 has a year of its own and gets none.
  std::vector<CslRequest> reqs = {cite(apa, {item(1)}), cite(apa, {item(0)}), cite(apa, {item(2)})};
  auto out = csl_render(entries, reqs, *apa, "en");
  // Suffixes follow the reference list's order (title within author and year).
  EXPECT_EQ(texts(out), (std::vector<std::string>{"(Knuth, 1984b)", "(Knuth, 1984a)", "(Knuth, 1990)"}));
  ASSERT_TRUE(out.bibliography.has_value());
  EXPECT_EQ(csl_plain_text(out.bibliography->items[0].content), "Knuth, D. (1984a). One.");
  EXPECT_TRUE(out.bibliography->hanging_indent);
}

TEST(CslRender, NumbersFollowFirstCitationAndHiddenWorksAreListed) {
  auto entries = four_works();
  auto ieee = builtin("ieee");
  // Entry 3 takes number 1, the hidden entry 1 takes 2 and entry 0 takes 3. The last request names
  // entry 0 first but is sorted to "[1, <1>], [3]", where <1> is the place entry 3 had in the
  // request before sorting.
  std::vector<CslRequest> reqs = {cite(ieee, {item(3)}), cite(ieee, {CslItem{1, false, true, CslPurpose::None}}),
                                  cite(ieee, {item(0), CslItem{3, true, false, CslPurpose::None}})};
  auto out = csl_render(entries, reqs, *ieee, "en");
  // The hidden citation renders nothing but takes number 2; the locator is the
  // citation's own supplement (its index within the request); items sort by number.
  EXPECT_EQ(texts(out), (std::vector<std::string>{"[1]", "", "[1, <1>], [3]"}));
  ASSERT_TRUE(out.bibliography.has_value());
  std::vector<std::string> keys;
  for (const auto& b : out.bibliography->items) {
    keys.push_back(b.key);
    // The first field is the number column. It has to exist before the check below dereferences
    // it.
    ASSERT_TRUE(b.first_field.has_value());
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"gamma1994", "lamport1978", "knuth1984"}));
  // The plain text function takes a list of runs, so the single field is passed as a span of one.
  EXPECT_EQ(csl_plain_text(std::span(&*out.bibliography->items[1].first_field, 1)), "[2]");
  EXPECT_FALSE(out.bibliography->hanging_indent);
}

TEST(CslRender, NotesShortenLaterCitations) {
  auto entries = four_works();
  auto notes = builtin("chicago-fullnotes");
  // The third request repeats the first with another work in between, so it is a later citation
  // but not an ibid. It gets the short form that still carries the title.
  std::vector<CslRequest> reqs = {cite(notes, {item(0)}), cite(notes, {item(1)}), cite(notes, {item(0)})};
  auto out = csl_render(entries, reqs, *notes, "en");
  EXPECT_EQ(texts(out)[0], "Donald E. Knuth, The TeXbook (Reading, MA: Addison-Wesley, 1984).");
  EXPECT_EQ(texts(out)[2], "Knuth, The TeXbook.");
}

// A small style of our own: the class, the root attributes, the citation's attributes and
// layout, the bibliography's attributes and layout, and terms of its own locale.
std::shared_ptr<const CslStyle> own_style(std::string_view cls, std::string_view root, std::string_view citation,
                                          std::string_view cite_layout, std::string_view bib, std::string_view bib_layout,
                                          std::string_view terms = "") {
  // The pieces are pasted in as they are: attributes need their own quotes, and layouts must be
  // well-formed XML. The delimiter of the citation layout is fixed at ", ", which is what joins
  // the items in expected texts unless another delimiter takes over.
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"" +
                     std::string(cls) + "\" version=\"1.0\" " + std::string(root) +
                     "><info><title>Own</title><id>own</id><updated>2024-01-01T00:00:00+00:00</updated></info>" +
                     (terms.empty() ? std::string() : "<locale><terms>" + std::string(terms) + "</terms></locale>") +
                     "<citation " + std::string(citation) + "><layout delimiter=\", \">" + std::string(cite_layout) +
                     "</layout></citation><bibliography " + std::string(bib) + "><layout>" + std::string(bib_layout) +
                     "</layout></bibliography></style>";
  // A style that does not parse fails with its message and comes back as null, so callers assert
  // the pointer before they dereference it.
  auto style = parse_csl_style(text);
  EXPECT_TRUE(style.has_value()) << (style ? "" : style.error());
  return style ? *style : nullptr;
}

// Works whose citations read alike show more names, then initials, before year suffixes.
TEST(CslRender, NamesDisambiguateBeforeYearSuffixes) {
  auto entries = read_biblatex("@book{a, author = {Smith, John}, title = {One}, year = 2000}\n"
                               "@book{b, author = {Smith, Adam}, title = {Two}, year = 2000}\n"
                               "@book{c, author = {Doe, Ann and Roe, Bea and Poe, Cy}, title = {Three}, year = 2001}\n"
                               "@book{d, author = {Doe, Ann and Moe, Dan and Xu, Yi}, title = {Four}, year = 2001}\n"
                               "@book{e, author = {Lee, Kim}, title = {Five}, year = 2002}\n"
                               "@book{f, author = {Lee, Kim}, title = {Six}, year = 2002}\n")
                     .value();
  auto apa = builtin("apa");
  std::vector<CslRequest> reqs;
  // One request for each entry keeps the positions of the expected texts equal to those of the
  // entries.
  for (std::size_t i = 0; i < entries.size(); ++i) reqs.push_back(cite(apa, {item(i)}));
  // Entries a and b differ in the given name, so initials settle them. Entries c and d share the
  // first author and the year, so a second name is shown before "et al.". Entries e and f have the
  // same single author and year, which leaves only the suffixes 2002a and 2002b.
  EXPECT_EQ(texts(csl_render(entries, reqs, *apa, "en")),
            (std::vector<std::string>{"(J. Smith, 2000)", "(A. Smith, 2000)", "(Doe, Roe, et al., 2001)",
                                      "(Doe, Moe, et al., 2001)", "(Lee, 2002a)", "(Lee, 2002b)"}));
  // One author's works cited together show the names once.
  reqs.push_back(cite(apa, {item(4), item(5), item(0)}));
  // Entries e and f are merged under one name, with the years listed after it. Entry a keeps its
  // initial even here, because ambiguity is judged over all the requests and not within this one.
  EXPECT_EQ(texts(csl_render(entries, reqs, *apa, "en")).back(), "(Lee, 2002a, 2002b; J. Smith, 2000)");
}

TEST(CslRender, PageRangeFormats) {
  // The inputs mix double and single hyphens, a range whose end is already shortened (11564-68)
  // and one with letters before the digits (e12-e15).
  auto entries = read_biblatex("@article{a, title = {A}, pages = {321--328}}\n@article{b, title = {B}, pages = {42-45}}\n"
                               "@article{c, title = {C}, pages = {101-108}}\n@article{d, title = {D}, pages = {1496-1504}}\n"
                               "@article{e, title = {E}, pages = {11564-68}}\n@article{f, title = {F}, pages = {e12-e15}}\n")
                     .value();
  struct Case {
    const char* format;
    std::vector<std::string> pages;
  };
  // Take 321-328: minimal keeps only the digit that changes and gives 321–8, minimal-two keeps two
  // and gives 321–28. For 11564-68, expanded restores the end to 11568. The chicago format gives
  // 101–8 but leaves 1496–1504 whole. Without a format only the hyphens change to a dash, and the
  // range with letters keeps both ends in full throughout.
  const Case cases[] = {
      {"", {"321–328", "42–45", "101–108", "1496–1504", "11564–68", "e12–e15"}},
      {"page-range-format=\"expanded\"", {"321–328", "42–45", "101–108", "1496–1504", "11564–11568", "e12–e15"}},
      {"page-range-format=\"minimal\"", {"321–8", "42–5", "101–8", "1496–504", "11564–8", "e12–e15"}},
      {"page-range-format=\"minimal-two\"", {"321–28", "42–45", "101–08", "1496–504", "11564–68", "e12–e15"}},
      {"page-range-format=\"chicago\"", {"321–28", "42–45", "101–8", "1496–1504", "11564–68", "e12–e15"}},
  };
  for (const Case& c : cases) {
    auto style = own_style("in-text", c.format, "", "<text variable=\"page\"/>", "", "<text variable=\"title\"/>");
    ASSERT_TRUE(style);
    std::vector<CslRequest> reqs;
    for (std::size_t i = 0; i < entries.size(); ++i) reqs.push_back(cite(style, {item(i)}));
    EXPECT_EQ(texts(csl_render(entries, reqs, *style, "en")), c.pages) << c.format;
  }
}

TEST(CslRender, ConsecutiveNumbersCollapse) {
  auto entries = read_biblatex("@book{a, title = {A}}\n@book{b, title = {B}}\n@book{c, title = {C}}\n"
                               "@book{d, title = {D}}\n@book{e, title = {E}}\n")
                     .value();
  auto ieee = builtin("ieee");
  // The first five requests exist to hand out numbers 1 to 5 in entry order; the last three are
  // the ones checked.
  std::vector<CslRequest> reqs = {cite(ieee, {item(0)}), cite(ieee, {item(1)}), cite(ieee, {item(2)}), cite(ieee, {item(3)}),
                                  cite(ieee, {item(4)}),
                                  cite(ieee, {item(2), item(0), item(1), item(4)}),
                                  cite(ieee, {item(0), item(1)}),
                                  cite(ieee, {item(0), CslItem{1, true, false, CslPurpose::None}, item(2)})};
  auto out = texts(csl_render(entries, reqs, *ieee, "en"));
  // Entries 2, 0, 1 and 4 carry the numbers 3, 1, 2 and 5. Sorting comes first, which makes 1, 2
  // and 3 a run that can collapse, and 5 stands alone.
  EXPECT_EQ(out[5], "[1]–[3], [5]");
  // Two neighbouring numbers are too few for a range.
  EXPECT_EQ(out[6], "[1], [2]");
  // A locator keeps its citation apart.
  EXPECT_EQ(out[7], "[1], [2, <1>], [3]");
}

std::vector<std::string> reference_texts(const CslRendered& out) {
  // Only the content of each item is read, not its first field, so a number column would not show
  // in these texts. A style without a bibliography gives an empty list.
  std::vector<std::string> refs;
  if (out.bibliography)
    for (const auto& b : out.bibliography->items) refs.push_back(csl_plain_text(b.content));
  return refs;
}

TEST(CslRender, SubsequentAuthorSubstituteRules) {
  auto entries = read_biblatex("@book{a, author = {Knuth, Donald and Lamport, Leslie}, title = {One}}\n"
                               "@book{b, author = {Knuth, Donald and Lamport, Leslie}, title = {Two}}\n"
                               "@book{c, author = {Knuth, Donald and Gamma, Erich}, title = {Three}}\n"
                               "@book{d, author = {Lamport, Leslie}, title = {Four}}\n")
                     .value();
  struct Case {
    const char* rule;
    std::vector<std::string> refs;
  };
  // Each reference is compared with the one before it: b repeats both names of a, c repeats only
  // the first name, and d starts with another name. complete-all puts one mark for the whole list,
  // complete-each one mark for each name, and both need all names to match. partial-each replaces
  // the leading names that match, and partial-first at most the first, so only these two touch c.
  // The empty rule gives the same texts as complete-all.
  const Case cases[] = {
      {"", {"Donald Knuth and Leslie Lamport. One", "---. Two", "Donald Knuth and Erich Gamma. Three", "Leslie Lamport. Four"}},
      {"complete-all",
       {"Donald Knuth and Leslie Lamport. One", "---. Two", "Donald Knuth and Erich Gamma. Three", "Leslie Lamport. Four"}},
      {"complete-each",
       {"Donald Knuth and Leslie Lamport. One", "--- and ---. Two", "Donald Knuth and Erich Gamma. Three",
        "Leslie Lamport. Four"}},
      {"partial-each",
       {"Donald Knuth and Leslie Lamport. One", "--- and ---. Two", "--- and Erich Gamma. Three", "Leslie Lamport. Four"}},
      {"partial-first",
       {"Donald Knuth and Leslie Lamport. One", "--- and Leslie Lamport. Two", "--- and Erich Gamma. Three",
        "Leslie Lamport. Four"}},
  };
  for (const Case& c : cases) {
    std::string bib = "subsequent-author-substitute=\"---\"";
    // The condition looks at the first character, so an empty rule leaves the attribute out
    // altogether and the default is what gets tested.
    if (*c.rule) bib += std::string(" subsequent-author-substitute-rule=\"") + c.rule + "\"";
    auto style = own_style("in-text", "", "", "<text variable=\"title\"/>", bib,
                           "<names variable=\"author\" suffix=\". \"><name and=\"text\"/></names><text variable=\"title\"/>");
    ASSERT_TRUE(style);
    // One request cites all four works. The style has no sort, so the references keep this order
    // and the comparison with the previous one is predictable.
    auto out = csl_render(entries, std::vector<CslRequest>{cite(style, {item(0), item(1), item(2), item(3)})}, *style, "en");
    EXPECT_EQ(reference_texts(out), c.refs) << c.rule;
  }
}

// Cite grouping and the year collapsing modes, with their delimiters.
TEST(CslRender, YearAndYearSuffixCollapsing) {
  auto entries = read_biblatex("@book{a, author = {Doe, Ann}, title = {A}, year = 2000}\n"
                               "@book{b, author = {Doe, Ann}, title = {B}, year = 2000}\n"
                               "@book{c, author = {Doe, Ann}, title = {C}, year = 2000}\n"
                               "@book{d, author = {Doe, Ann}, title = {D}, year = 2000}\n"
                               "@book{e, author = {Doe, Ann}, title = {E}, year = 2000}\n"
                               "@book{f, author = {Doe, Ann}, title = {F}, year = 2001}\n"
                               "@book{g, author = {Smith, Bo}, title = {G}, year = 2002}\n")
                     .value();
  struct Case {
    const char* citation;
    const char* text;
  };
  // The second request names a, b, c, e, g and f. Without grouping that order stays, with the 2001
  // work last; a group delimiter or a collapse mode moves it next to the other works of its
  // author. In the ranged mode a, b and c form the range a–c, while e stands apart because d is
  // not cited there.
  const Case cases[] = {
      {"", "(Doe 2000a, Doe 2000b, Doe 2000c, Doe 2000e, Smith 2002, Doe 2001)"},
      {"cite-group-delimiter=\"; \"", "(Doe 2000a; Doe 2000b; Doe 2000c; Doe 2000e; Doe 2001, Smith 2002)"},
      {"collapse=\"year\"", "(Doe 2000a, 2000b, 2000c, 2000e, 2001, Smith 2002)"},
      {"collapse=\"year\" after-collapse-delimiter=\"; \"", "(Doe 2000a, 2000b, 2000c, 2000e, 2001; Smith 2002)"},
      {"collapse=\"year-suffix\" after-collapse-delimiter=\"; \"", "(Doe 2000a, b, c, e, 2001; Smith 2002)"},
      {"collapse=\"year-suffix\" year-suffix-delimiter=\",\" after-collapse-delimiter=\"; \"",
       "(Doe 2000a,b,c,e, 2001; Smith 2002)"},
      {"collapse=\"year-suffix-ranged\" year-suffix-delimiter=\",\" after-collapse-delimiter=\"; \"",
       "(Doe 2000a–c,e, 2001; Smith 2002)"},
      {"collapse=\"year-suffix-ranged\" cite-group-delimiter=\" / \"", "(Doe 2000a–c, e / 2001, Smith 2002)"},
  };
  for (const Case& c : cases) {
    // Year suffixes are switched on in each case, as without them the five works of 2000 would
    // read alike and there would be nothing to collapse.
    auto style = own_style("in-text", "", std::string("disambiguate-add-year-suffix=\"true\" ") + c.citation,
                           "<group delimiter=\" \"><names variable=\"author\"><name form=\"short\"/></names>"
                           "<date variable=\"issued\"><date-part name=\"year\"/></date></group>",
                           "", "<text variable=\"title\"/>");
    ASSERT_TRUE(style);
    // The first citation names every work of 2000, so the second skips suffix d.
    std::vector<CslRequest> reqs = {cite(style, {item(0), item(1), item(2), item(3), item(4)}),
                                    cite(style, {item(0), item(1), item(2), item(4), item(6), item(5)})};
    auto texts_of = texts(csl_render(entries, reqs, *style, "en"));
    // The style writes no brackets itself. They are added here so that the rendered text matches
    // the form used in the table.
    EXPECT_EQ("(" + texts_of[1] + ")", c.text) << c.citation;
  }
  // A citation with a locator keeps its year.
  auto style = own_style("in-text", "", "disambiguate-add-year-suffix=\"true\" collapse=\"year-suffix\"",
                         "<group delimiter=\" \"><names variable=\"author\"><name form=\"short\"/></names>"
                         "<date variable=\"issued\"><date-part name=\"year\"/></date><text variable=\"locator\"/></group>",
                         "", "<text variable=\"title\"/>");
  // The locator on entry 1 forces "2000b <1>" to be written in full, and it also breaks the run:
  // entry 2 after it shows "2000c" and not a bare "c".
  std::vector<CslRequest> reqs = {cite(style, {item(0), item(1), item(2), item(3), item(4)}),
                                  cite(style, {item(0), CslItem{1, true, false, CslPurpose::None}, item(2)})};
  EXPECT_EQ(texts(csl_render(entries, reqs, *style, "en"))[1], "Doe 2000a, 2000b <1>, 2000c");
}

TEST(CslRender, CollapsedNumberRangesTakeTheStylesDelimiter) {
  auto entries = read_biblatex("@book{a, title = {A}}\n@book{b, title = {B}}\n@book{c, title = {C}}\n"
                               "@book{d, title = {D}}\n@book{e, title = {E}, pages = {10-12}}\n")
                     .value();
  struct Case {
    const char* citation;
    const char* terms;
    const char* text;
  };
  // The numbers checked are 1, 2, 3 and 5. The first three collapse to a range, and the
  // after-collapse delimiter then stands before 5. The term from the style's own locale replaces
  // the dash inside the range. Without a collapse attribute the list stays whole.
  const Case cases[] = {
      {"collapse=\"citation-number\"", "", "1–3, 5"},
      {"collapse=\"citation-number\" after-collapse-delimiter=\"; \"", "", "1–3; 5"},
      {"collapse=\"citation-number\"", "<term name=\"citation-range-delimiter\">-</term>", "1-3, 5"},
      {"", "", "1, 2, 3, 5"},
  };
  for (const Case& c : cases) {
    auto style = own_style("in-text", "", c.citation, "<text variable=\"citation-number\"/>", "",
                           "<text variable=\"title\"/>", c.terms);
    ASSERT_TRUE(style);
    // The first request only assigns the numbers 1 to 5. The second one leaves out entry 3, which
    // makes the gap.
    std::vector<CslRequest> reqs = {cite(style, {item(0), item(1), item(2), item(3), item(4)}),
                                    cite(style, {item(0), item(1), item(2), item(4)})};
    EXPECT_EQ(texts(csl_render(entries, reqs, *style, "en"))[1], c.text) << c.citation << c.terms;
  }
  // Page ranges take the locale's page range delimiter.
  auto style = own_style("in-text", "", "", "<text variable=\"page\"/>", "", "<text variable=\"title\"/>",
                         "<term name=\"page-range-delimiter\">-</term>");
  // Only entry e has pages. The style's own term turns the dash of the range into a plain hyphen.
  EXPECT_EQ(texts(csl_render(entries, std::vector<CslRequest>{cite(style, {item(4)})}, *style, "en"))[0], "10-12");
}

// The given-name rules: which names are expanded (every one, or the first of each
// citation; all ambiguous ones, or only in citations that read alike) and how far.
TEST(CslRender, GivenNameDisambiguationRules) {
  auto entries = read_biblatex("@book{a, author = {Doe, John}, title = {A}, year = 2000}\n"
                               "@book{b, author = {Doe, Jane}, title = {B}, year = 2000}\n"
                               "@book{c, author = {Doe, Adam}, title = {C}, year = 2005}\n"
                               "@book{d, author = {Roe, Bo and Doe, John}, title = {D}, year = 2010}\n")
                     .value();
  struct Case {
    const char* citation;
    std::vector<std::string> texts;
  };
  // Entries a and b both read "Doe 2000", while c has a year of its own. The default and by-cite
  // therefore leave c and d alone. The all-names rules also expand c and the second name of d, and
  // the primary-name rules only the first name of a citation. Initials tell Adam apart but not
  // John from Jane, so those two go on to full names, except under the with-initials rules, which
  // stop at "J. Doe" although both still read alike.
  const Case cases[] = {
      {"", {"Doe 2000", "Doe 2000", "Doe 2005", "Roe and Doe 2010"}},
      {"disambiguate-add-givenname=\"true\"", {"John Doe 2000", "Jane Doe 2000", "Doe 2005", "Roe and Doe 2010"}},
      {"disambiguate-add-givenname=\"true\" givenname-disambiguation-rule=\"by-cite\"",
       {"John Doe 2000", "Jane Doe 2000", "Doe 2005", "Roe and Doe 2010"}},
      {"disambiguate-add-givenname=\"true\" givenname-disambiguation-rule=\"all-names\"",
       {"John Doe 2000", "Jane Doe 2000", "A. Doe 2005", "Roe and John Doe 2010"}},
      {"disambiguate-add-givenname=\"true\" givenname-disambiguation-rule=\"all-names-with-initials\"",
       {"J. Doe 2000", "J. Doe 2000", "A. Doe 2005", "Roe and J. Doe 2010"}},
      {"disambiguate-add-givenname=\"true\" givenname-disambiguation-rule=\"primary-name\"",
       {"John Doe 2000", "Jane Doe 2000", "A. Doe 2005", "Roe and Doe 2010"}},
      {"disambiguate-add-givenname=\"true\" givenname-disambiguation-rule=\"primary-name-with-initials\"",
       {"J. Doe 2000", "J. Doe 2000", "A. Doe 2005", "Roe and Doe 2010"}},
  };
  for (const Case& c : cases) {
    auto style = own_style("in-text", "", c.citation,
                           "<group delimiter=\" \"><names variable=\"author\"><name form=\"short\" and=\"text\" "
                           "initialize-with=\". \"/></names><date variable=\"issued\"><date-part name=\"year\"/></date></group>",
                           "", "<text variable=\"title\"/>");
    ASSERT_TRUE(style);
    std::vector<CslRequest> reqs;
    for (std::size_t i = 0; i < entries.size(); ++i) reqs.push_back(cite(style, {item(i)}));
    EXPECT_EQ(texts(csl_render(entries, reqs, *style, "en")), c.texts) << c.citation;
  }
  // Without initials, the first step is the whole given name; a long name that is
  // initialized has only that step.
  auto plain = own_style("in-text", "", "disambiguate-add-givenname=\"true\" givenname-disambiguation-rule=\"all-names\"",
                         "<names variable=\"author\"><name form=\"short\"/></names>", "", "<text variable=\"title\"/>");
  auto initialized = own_style("in-text", "", "disambiguate-add-givenname=\"true\" givenname-disambiguation-rule=\"all-names\"",
                               "<names variable=\"author\"><name initialize-with=\". \"/></names>", "", "<text variable=\"title\"/>");
  std::vector<CslRequest> reqs = {cite(plain, {item(0)}), cite(plain, {item(2)})};
  EXPECT_EQ(texts(csl_render(entries, reqs, *plain, "en")), (std::vector<std::string>{"John Doe", "Adam Doe"}));
  // The requests are built anew because each one carries its style. Here names are long but
  // initialized: "A. Doe" is already distinct, while the two that would both read "J. Doe" get
  // their given names in full.
  reqs = {cite(initialized, {item(0)}), cite(initialized, {item(1)}), cite(initialized, {item(2)})};
  EXPECT_EQ(texts(csl_render(entries, reqs, *initialized, "en")),
            (std::vector<std::string>{"John Doe", "Jane Doe", "A. Doe"}));
}

// Styles of the distribution's collection, built in or read from their files.
std::shared_ptr<const CslStyle> distributed(std::string_view name) {
  // A style that is not built in has to be installed in the system's style folder for this test to
  // pass. If the file cannot be opened the text is empty; a failed load is reported with the
  // style's name and returns null, which the caller asserts on.
  if (auto i = find_builtin_citation_style(name)) return csl_archive_style(*i);
  std::ifstream in("/usr/share/citation-style-language/styles/" + std::string(name) + ".csl", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto style = load_csl_style_text(text);
  EXPECT_TRUE(style.has_value()) << name;
  return style ? *style : nullptr;
}

TEST(CslRender, RealStylesCollapseSubstituteAndExpandNames) {
  auto entries = read_biblatex("@book{a, author = {Doe, Ann}, title = {Alpha}, publisher = {P}, year = 2000}\n"
                               "@book{b, author = {Doe, Ann}, title = {Beta}, publisher = {P}, year = 2000}\n"
                               "@book{c, author = {Doe, Ann}, title = {Gamma}, publisher = {P}, year = 2000}\n"
                               "@book{d, author = {Doe, Ann and Roe, Bo}, title = {Delta}, publisher = {P}, year = 2001}\n"
                               "@book{e, author = {Doe, John}, title = {Epsilon}, publisher = {P}, year = 2003}\n")
                     .value();
  struct Case {
    const char* style;
    std::vector<std::string> citations;
    std::vector<std::string> references;
  };
  // Ranged suffixes; suffixes after "," and the partial-each substitute; names expanded
  // to initials for the first name of a citation, and complete substitutes; every name
  // (all-names).
  const Case cases[] = {
      {"annual-reviews-author-date", {"(Doe 2000a–c)", "(Doe 2003)", "(Doe & Roe 2001)"}, {}},
      {"american-meteorological-society",
       {"(Doe 2000a,b,c)", "(Doe 2003)", "(Doe and Roe 2001)"},
       {"Doe, A., 2000a: Alpha. P,.", "——, 2000b: Beta. P,.", "——, 2000c: Gamma. P,.", "——, and B. Roe, 2001: Delta. P,.",
        "Doe, J., 2003: Epsilon. P,."}},
      {"chicago-author-date",
       {"(A. Doe 2000a, 2000b, 2000c)", "(J. Doe 2003)", "(A. Doe and Roe 2001)"},
       {"Doe, Ann. 2000a. Alpha. P.", "———. 2000b. Beta. P.", "———. 2000c. Gamma. P.", "Doe, Ann, and Bo Roe. 2001. Delta. P.",
        "Doe, John. 2003. Epsilon. P."}},
      {"journal-of-wildlife-diseases",
       {},
       {"Doe A. 2000a. Alpha. P.", "———. 2000b. Beta. P.", "———. 2000c. Gamma. P.", "Doe A, Roe B. 2001. Delta. P.",
        "Doe J. 2003. Epsilon. P."}},
      {"institut-francais-darcheologie-orientale-en",
       {"A. Doe\u00A02000a\u00A0; A. Doe\u00A02000b\u00A0; A. Doe\u00A02000c.", "J. Doe\u00A02003.", "A. Doe, Roe\u00A02001."},
       {}},
  };
  for (const Case& c : cases) {
    auto style = distributed(c.style);
    ASSERT_TRUE(style) << c.style;
    // The 2003 work is cited before the 2001 one, so the citations are expected in that order
    // while the reference lists follow their own sorting.
    std::vector<CslRequest> reqs = {cite(style, {item(0), item(1), item(2)}), cite(style, {item(4)}), cite(style, {item(3)})};
    auto out = csl_render(entries, reqs, *style, "en");
    if (!c.citations.empty()) EXPECT_EQ(texts(out), c.citations) << c.style;
    if (!c.references.empty()) EXPECT_EQ(reference_texts(out), c.references) << c.style;
  }
}

TEST(CslRender, MixedFormsInOneCitation) {
  auto entries = four_works();
  struct Case {
    const char* style;
    std::vector<CslItem> items;
    const char* text;
  };
  // Items of different forms in one request are split into parts joined with "; ", each with
  // brackets of its own where its form has them. The two ieee cases show the contrast: two plain
  // items give "[1], [2]", but a prose item after a plain one is set off by the semicolon.
  const Case cases[] = {
      {"apa", {item(2), item(3, CslPurpose::Prose)}, "(Dean & Ghemawat, 2004); Gamma et al. (1994)"},
      {"apa", {item(0, CslPurpose::AuthorOnly), item(1)}, "Knuth; (Lamport, 1978)"},
      {"ieee", {item(0), item(1, CslPurpose::Prose)}, "[1]; Lamport [2]"},
      {"ieee", {item(0), item(1)}, "[1], [2]"},
  };
  for (const Case& c : cases) {
    auto style = builtin(c.style);
    auto out = csl_render(entries, std::vector<CslRequest>{cite(style, c.items)}, *style, "en");
    EXPECT_EQ(texts(out), std::vector<std::string>{c.text}) << c.style;
  }
}

TEST(CslRender, UncertainDatesAndRanges) {
  struct Case {
    const char* date;
    const char* style;
    const char* text;  // the citation, else the reference
  };
  // The marks ~, ? and % are treated alike as uncertain: apa writes "ca." before the year, and
  // chicago-notes puts the year and its question mark in square brackets. The month of "1850-03%"
  // is not shown, since these citations print only years. A date that cannot be read as one, such
  // as "forthcoming", is shown as text.
  const Case cases[] = {
      {"1850~", "apa", "(Roe, ca. 1850)"},
      {"1850?", "apa", "(Roe, ca. 1850)"},
      {"1850-03%", "apa", "(Roe, ca. 1850)"},
      {"1850", "apa", "(Roe, 1850)"},
      {"forthcoming", "apa", "(Roe, forthcoming)"},
      {"2001/2003", "apa", "(Roe, 2001–2003)"},
      {"2001-03-01/2001-03-05", "apa", "(Roe, 2001)"},  // the shown parts alike: one date
      {"1850~/1852", "apa", "(Roe, ca. 1850–1852)"},
      {"2001/", "apa", "(Roe, 2001/)"},  // open ranges stay as written
      {"2001/2003", "chicago-notes", "Roe, Ann. Circa. P, 2001–2003."},
      {"1850?", "chicago-notes", "Roe, Ann. Circa. P, [1850?]."},
      {"1850", "chicago-notes", "Roe, Ann. Circa. P, 1850."},
  };
  for (const Case& c : cases) {
    auto entries =
        read_biblatex(std::string("@book{b, author = {Roe, Ann}, title = {Circa}, date = {") + c.date + "}, publisher = {P}}")
            .value();
    auto style = builtin(c.style);
    auto out = csl_render(entries, std::vector<CslRequest>{cite(style, {item(0)})}, *style, "en");
    // The checked access throws on an empty list, so a missing citation fails this test and does
    // not read past the end.
    std::string got = texts(out).at(0);
    // For the notes style it is the reference that shows the date form under test, so the citation
    // text is replaced before the comparison.
    if (std::string(c.style) == "chicago-notes") got = csl_plain_text(out.bibliography.value().items.at(0).content);
    EXPECT_EQ(got, c.text) << c.date;
  }
}

TEST(CslRender, TitleCaseOnlyForEnglishWorks) {
  struct Case {
    const char* language;  // the langid field, empty for none
    const char* text;
  };
  // A work without a language counts as English and gets title case, as do both the language name
  // "british" and the code "en-US". The German one keeps its title as typed.
  const Case cases[] = {
      {"", "Doe, “The Rise of the Novel.”"},
      {"british", "Doe, “The Rise of the Novel.”"},
      {"en-US", "Doe, “The Rise of the Novel.”"},
      {"german", "Doe, “the rise of the novel.”"},
  };
  auto style = builtin("chicago-notes");
  for (const Case& c : cases) {
    // The field is left out when the language is empty, so the first case tests an absent field
    // and not one with an empty value.
    std::string lang = *c.language ? std::string(", langid = {") + c.language + "}" : "";
    auto entries = read_biblatex("@article{a, author = {Doe, Jane}, title = {the rise of the novel}, journal = "
                                 "{journal of the modern novel}, year = 2001" + lang + "}")
                       .value();
    auto out = csl_render(entries, std::vector<CslRequest>{cite(style, {item(0)})}, *style, "en");
    EXPECT_EQ(texts(out).at(0), c.text) << c.language;
  }
}

TEST(CslRender, NearNotesWithinTheDistance) {
  auto entries = four_works();
  // The near-note branch has to come first: a near note is also a subsequent one, and the first
  // condition that holds decides.
  auto style = own_style("note", "", "near-note-distance=\"2\"",
                         "<choose><if position=\"near-note\"><text value=\"near\"/></if>"
                         "<else-if position=\"subsequent\"><text value=\"far\"/></else-if><else><text value=\"first\"/></else></choose>",
                         "", "<text variable=\"title\"/>");
  ASSERT_TRUE(style);
  // Counting notes from 1, entry 0 appears in notes 1, 3 and 7. Note 3 is two after note 1, which
  // is within the distance; note 7 is four after note 3, which is not. Entry 1 in notes 2 and 4 is
  // near again.
  std::vector<CslRequest> reqs = {cite(style, {item(0)}), cite(style, {item(1)}), cite(style, {item(0)}), cite(style, {item(1)}),
                                  cite(style, {item(2)}), cite(style, {item(3)}), cite(style, {item(0)})};
  EXPECT_EQ(texts(csl_render(entries, reqs, *style, "en")),
            (std::vector<std::string>{"first", "first", "near", "near", "first", "first", "far"}));
}

// A sort key's macro sorts names family first, within the key's own name limits.
TEST(CslRender, SortKeysWriteNamesFamilyFirst) {
  auto entries = read_biblatex("@book{a, author = {Zed, Adam}, title = {A}}\n"
                               "@book{b, author = {Abe, Zoe and Xu, Bo}, title = {B}}\n"
                               "@book{c, author = {Abe, Zoe and Lu, Cy}, title = {C}}\n")
                     .value();
  auto style_with = [](std::string_view key) {
    // The macro holds a bare name element and the layouts print only titles, so the family-first
    // order can come only from the use as a sort key.
    return parse_csl_style(
               "<style xmlns=\"http://purl.org/net/xbiblio/csl\" class=\"in-text\" version=\"1.0\">"
               "<info><title>Sorted</title><id>sorted</id></info>"
               "<macro name=\"names\"><names variable=\"author\"><name/></names></macro>"
               "<citation><layout><text variable=\"title\"/></layout></citation>"
               "<bibliography><sort>" + std::string(key) + "</sort><layout><text variable=\"title\"/></layout></bibliography></style>")
        .value();
  };
  auto keys = [&](std::string_view key) {
    auto style = style_with(key);
    auto out = csl_render(entries, std::vector<CslRequest>{cite(style, {item(0), item(1), item(2)})}, *style, "en");
    std::vector<std::string> k;
    for (const auto& b : out.bibliography->items) k.push_back(b.key);
    return k;
  };
  // Family first, the keys of b and c start with the same author and the second names decide, Lu
  // before Xu, with Zed last. Written given name first, "Adam" would have put a at the front.
  EXPECT_EQ(keys("<key macro=\"names\"/>"), (std::vector<std::string>{"c", "b", "a"}));
  // Only the first name counts: b and c tie and keep their order.
  EXPECT_EQ(keys("<key macro=\"names\" names-min=\"1\" names-use-first=\"1\"/>"), (std::vector<std::string>{"b", "c", "a"}));
}

TEST(CslRender, IbidPositions) {
  auto entries = four_works();
  // The conditions go from narrow to wide. A repeat with a locator is also an ibid and also a
  // subsequent citation, so the reverse order would give "sub" for all repeats.
  auto style = own_style("note", "", "",
                         "<choose><if position=\"ibid-with-locator\"><text value=\"ibid-loc\"/></if>"
                         "<else-if position=\"ibid\"><text value=\"ibid\"/></else-if>"
                         "<else-if position=\"subsequent\"><text value=\"sub\"/></else-if><else><text value=\"first\"/></else></choose>",
                         "", "<text variable=\"title\"/>");
  ASSERT_TRUE(style);
  CslItem with_locator{0, true, false, CslPurpose::None};
  // The fourth request repeats the work directly before it but drops the locator that one had, so
  // it is only a subsequent citation. The sixth follows another work and is no ibid either. In the
  // last request the second item is an ibid of the first, so the position also counts inside one
  // citation.
  std::vector<CslRequest> reqs = {cite(style, {item(0)}), cite(style, {item(0)}), cite(style, {with_locator}),
                                  cite(style, {item(0)}), cite(style, {item(1)}), cite(style, {item(0)}),
                                  cite(style, {item(1), item(1)})};
  EXPECT_EQ(texts(csl_render(entries, reqs, *style, "en")),
            (std::vector<std::string>{"first", "ibid", "ibid-loc", "sub", "first", "sub", "sub, ibid"}));
}

TEST(CslRender, FormattingAndLinksComeAsRuns) {
  auto entries = four_works();
  auto apa = builtin("apa");
  auto out = csl_render(entries, std::vector<CslRequest>{cite(apa, {item(0)}), cite(apa, {item(1)})}, *apa, "en");
  ASSERT_TRUE(out.bibliography.has_value());
  // The count is asserted because the items are indexed below: item 0 is the book and item 1 the
  // article with a DOI.
  ASSERT_EQ(out.bibliography->items.size(), 2u);
  const CslChild* title = find_run(out.bibliography->items[0].content, "The TeXbook");
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(title->format.italic);
  // The search text is the bare identifier, which the shown text of the link contains. The url
  // field holds the full address.
  const CslChild* doi = find_run(out.bibliography->items[1].content, "10.1145/359545.359563");
  ASSERT_NE(doi, nullptr);
  EXPECT_EQ(doi->kind, CslChild::Kind::Link);
  EXPECT_EQ(doi->url, "https://doi.org/10.1145/359545.359563");
  // The citation of each work is an element that names its entry.
  ASSERT_FALSE(out.citations[1].empty());
  // Only the top-level runs are looked at, and the last element among them is kept. If there is
  // none, the pointer stays null and the assertion stops the test before it is read.
  const CslChild* marked = nullptr;
  for (const CslChild& c : out.citations[1])
    if (c.kind == CslChild::Kind::Element) marked = &c;
  ASSERT_NE(marked, nullptr);
  EXPECT_EQ(marked->entry, std::optional<std::size_t>(1));

  auto sup = builtin("vancouver-superscript");
  auto raised = csl_render(entries, std::vector<CslRequest>{cite(sup, {item(2)})}, *sup, "en");
  // Entry 2 is the only work cited, so it gets number 1. The number follows citation and not the
  // position in the data.
  const CslChild* mark = find_run(raised.citations[0], "1");
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->format.valign, CslFormatting::VAlign::Superscript);
}

TEST(CslRender, MathInDataBecomesMarkup) {
  auto entries = read_biblatex("@book{m, author = {Euler, L.}, title = {On $e^{i pi}$ and more}, year = 1748}").value();
  auto ieee = builtin("ieee");
  auto out = csl_render(entries, std::vector<CslRequest>{cite(ieee, {item(0)})}, *ieee, "en");
  ASSERT_TRUE(out.bibliography.has_value());
  // The formula arrives as a run of its own, split from the title text around it. Its dollar signs
  // and inner braces are kept, since the markup step needs the formula as written.
  const CslChild* math = find_run(out.bibliography->items[0].content, "$e^");
  ASSERT_NE(math, nullptr);
  EXPECT_EQ(math->kind, CslChild::Kind::Markup);
  EXPECT_EQ(math->text, "$e^{i pi}$");
}

TEST(CslArchive, EveryBuiltinNameLoadsAnIndependentStyle) {
  auto styles = builtin_citation_styles();
  // The count is fixed, so adding or removing a built-in style means changing it here as well.
  ASSERT_EQ(styles.size(), 81u);
  for (std::size_t i = 0; i < styles.size(); ++i) {
    auto index = find_builtin_citation_style(styles[i].name);
    // The lookup by name must lead back to the same position. Two styles sharing a name would fail
    // here, as one name can give only one index. Indexes are a std::uint8_t, which limits the list
    // to 256 styles.
    ASSERT_EQ(index, std::optional<std::uint8_t>(std::uint8_t(i))) << styles[i].name;
    auto style = csl_archive_style(*index);
    ASSERT_NE(style, nullptr) << styles[i].name;
    EXPECT_NE(style->citation, nullptr) << styles[i].name;
    // The pointers are compared and not the contents: a second request has to return the same
    // object, not a fresh parse.
    EXPECT_EQ(csl_archive_style(*index), style) << "loaded once";
  }
  EXPECT_TRUE(builtin("chicago-notes")->note);
  EXPECT_FALSE(builtin("apa")->note);
  EXPECT_NE(builtin("apa")->hash, builtin("ieee")->hash);
}

TEST(CslArchive, LocalesByCode) {
  // A bare language resolves to one region, "en" to en-US and "de" to de-DE, while a full code
  // keeps its own. An unknown code falls back to en-US and does not fail.
  EXPECT_EQ(csl_archive_locale("en").lang, "en-US");
  EXPECT_EQ(csl_archive_locale("en-GB").lang, "en-GB");
  EXPECT_EQ(csl_archive_locale("de").lang, "de-DE");
  EXPECT_EQ(csl_archive_locale("de-AT").lang, "de-AT");
  EXPECT_EQ(csl_archive_locale("xx").lang, "en-US");
}

TEST(CslStyleText, FailuresAreMessages) {
  // The byte 0xff cannot occur in UTF-8. The encoding is reported with its own message, separate
  // from the XML failures in the next check.
  EXPECT_EQ(load_csl_style_text("\xff").error(), "file is not valid utf-8");
  EXPECT_TRUE(load_csl_style_text("<style").error().starts_with("failed to load CSL style ("));
  // A dependent style only points to its parent and has no layout of its own, so the loader
  // refuses it and names the parent in the message.
  auto dependent = load_csl_style_text(
      "<style xmlns=\"http://purl.org/net/xbiblio/csl\" version=\"1.0\"><info><link rel=\"independent-parent\" "
      "href=\"http://www.zotero.org/styles/apa\"/></info></style>");
  EXPECT_EQ(dependent.error(),
            "failed to load CSL style (dependent styles are not supported (the parent is http://www.zotero.org/styles/apa))");
  // Equal bytes give equal identities; a built-in style has another salt.
  std::string own = fixture("../../csl_styles/alphanumeric.csl");
  ASSERT_TRUE(load_csl_style_text(own).has_value());
  EXPECT_EQ(load_csl_style_text(own).value()->hash, parse_csl_style(own).value()->hash);
  // The separate identity keeps a style loaded from text apart from the built-in one of the same
  // name.
  EXPECT_NE(load_csl_style_text(own).value()->hash, builtin("alphanumeric")->hash);
}

struct LineCase {
  const char* text;
  const char* error;
};

TEST(Biblatex, ErrorsNameTheLine) {
  const LineCase cases[] = {
      {"@book{", "failed to parse BibLaTeX (1: expected an entry key)"},
      {"@", "failed to parse BibLaTeX (0: expected an entry type)"},
      {"@book{a,\n title = {x},\n  year = {1\n", "failed to parse BibLaTeX (3: unclosed brace)"},
      {"@book{a,\n title = {x},\n@", "failed to parse BibLaTeX (2: expected a field name)"},
      {"@book{a,\n title {x}}", "failed to parse BibLaTeX (2: expected an equals sign)"},
      {"@book{a, title = undefinedmacro}", "failed to parse BibLaTeX (1: undefined string undefinedmacro)"},
  };
  for (const LineCase& c : cases) {
    auto r = read_biblatex(c.text);
    ASSERT_FALSE(r.has_value()) << c.text;
    // The text is passed again because the error stores only an offset. The line number is worked
    // out while the message is formatted.
    EXPECT_EQ(format_biblatex_error(c.text, std::nullopt, r.error()), c.error) << c.text;
  }
  // With no error to point at, the message names the file alone, without a line or a reason.
  EXPECT_EQ(format_biblatex_error("x", "refs.bib", {}), "failed to parse BibLaTeX file (refs.bib)");
  // The line is the number of lines reached by the text before the offset. Before offset 4 that
  // text is "a\nb\n", which makes 2; in the next check the text before offset 5 is "a\nb\nc",
  // which makes 3.
  EXPECT_EQ(format_biblatex_error("a\nb\nc", "refs.bib", {{"oops", 4}}), "failed to parse BibLaTeX file (refs.bib:2: oops)");
  EXPECT_EQ(format_biblatex_error("a\nb\nccc", std::nullopt, {{"oops", 5}}), "failed to parse BibLaTeX (3: oops)");
}

TEST(Biblatex, FieldsNamesAndDates) {
  auto r = read_biblatex(
      "@string{acm = \"Comm. ACM\"}\n"
      "@comment{ignored {nested}}\n"
      "@article{k, author = {van der Berg, Jan and Ann Marie de Vries and {World Health Organization} and "
      "M{\\\"u}ller, J{\\\"o}rg and Smith, Jr, John}, journal = acm # { Letters}, title = {The {$x^2$} Law --- "
      "a \\& b}, month = mar, year = 1999, pages = {1--9}}\n");
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(r->size(), 1u);
  const BibEntry& e = (*r)[0];
  EXPECT_EQ(e.type, "article-journal");
  // The unquoted name acm is replaced by the string defined at the top, and # joins it to the
  // braced part, whose leading space is kept.
  EXPECT_EQ(*e.var("container-title"), "Comm. ACM Letters");
  // The braces around the formula go but its dollar signs stay, so it can still be recognised as
  // math. Three hyphens become a long dash and the escaped ampersand a plain one.
  EXPECT_EQ(*e.var("title"), "The $x^2$ Law \u2014 a & b");
  EXPECT_EQ(*e.var("page"), "1\u20139");
  EXPECT_EQ(e.dates.at("issued").year, 1999);
  // The month comes from mar, which the data does not define, so the reader knows the month names
  // itself.
  EXPECT_EQ(e.dates.at("issued").month, 3);
  const auto& a = e.names.at("author");
  ASSERT_EQ(a.size(), 5u);
  // Lower-case words before the family name become the particle, both in the comma form here and
  // in the plain order of the next name.
  EXPECT_EQ(a[0].particle, "van der");
  EXPECT_EQ(a[0].family, "Berg");
  EXPECT_EQ(a[0].given, "Jan");
  EXPECT_EQ(a[1].given, "Ann Marie");
  EXPECT_EQ(a[1].particle, "de");
  EXPECT_EQ(a[1].family, "Vries");
  // A name wrapped wholly in braces is not split into parts, so an organisation stays in one
  // piece.
  EXPECT_EQ(a[2].literal, "World Health Organization");
  EXPECT_EQ(a[3].family, "Müller");
  EXPECT_EQ(a[3].given, "Jörg");
  // With two commas the middle part is the suffix, and the given name comes last.
  EXPECT_EQ(a[4].suffix, "Jr");
  EXPECT_EQ(a[4].given, "John");
}

TEST(BibliographySource, FormatByExtensionOrGuess) {
  const std::string bib = "@book{a, title = {A}}";
  // The extension is compared without regard to case.
  EXPECT_TRUE(decode_bibliography_source("refs.BIB", bib).has_value());
  // The bytes are valid BibLaTeX and are still refused: once there is a path, its extension
  // decides. A path without an extension is refused in the same way, and only data with no path at
  // all is guessed.
  EXPECT_EQ(decode_bibliography_source("refs.json", bib).error(),
            "unknown bibliography format (must be .yml/.yaml or .bib)");
  EXPECT_EQ(decode_bibliography_source("refs", bib).error(), "unknown bibliography format (must be .yml/.yaml or .bib)");
  EXPECT_EQ(decode_bibliography_source(std::nullopt, "\xff\xfe").error(), "file is not valid utf-8");
  EXPECT_TRUE(decode_bibliography_source(std::nullopt, bib).has_value());
  auto yaml = decode_bibliography_source(
      "works.yml", "knuth:\n  type: Book\n  title: The TeXbook\n  author: Knuth, Donald E.\n  date: 1984\n"
                   "  publisher: Addison-Wesley\n");
  ASSERT_TRUE(yaml.has_value());
  EXPECT_EQ((*yaml)[0].key, "knuth");
  // The YAML reader maps to the same fields as the BibLaTeX one: "Book" becomes "book" and date
  // becomes the issued date, so rendering does not depend on the source format.
  EXPECT_EQ((*yaml)[0].type, "book");
  EXPECT_EQ((*yaml)[0].names.at("author")[0].family, "Knuth");
  EXPECT_EQ((*yaml)[0].dates.at("issued").year, 1984);
  // Neither reader takes them: more colons than braces reads as a YAML failure.
  EXPECT_TRUE(decode_bibliography_source(std::nullopt, "a: : : : : @{ [").error().starts_with("failed to parse YAML ("));
  // Two colons against two opening braces is a tie, and a tie is reported as a BibLaTeX failure.
  // The text above has five colons and one brace.
  EXPECT_TRUE(decode_bibliography_source(std::nullopt, "@x{a: {b:").error().starts_with("failed to parse BibLaTeX ("));
}

// Loaded bibliographies and styles stay while used, and age out of their caches after
// compiles that do not use them.
TEST(BibliographyDatabase, LoadsAgeOutOfTheirCaches) {
  std::vector<ScriptValue> sources = {ScriptValue(Str("aging.bib"))};
  std::vector<Bytes> data = {Bytes(std::string("@book{aging, title={A}}"))};
  std::string style = fixture("../../csl_styles/alphanumeric.csl");
  // Earlier tests leave their loads in the same caches. They have to be emptied first, or the
  // counts below would depend on the order of the tests.
  aged_caches_evict(0);
  ASSERT_EQ(aged_cache_entry_count(), 0u);
  auto first = load_bibliography_memoized(sources, data);
  ASSERT_TRUE(load_csl_style_text(style).has_value());
  // One entry is the bibliography and the other is the style text.
  EXPECT_EQ(aged_cache_entry_count(), 2u);
  aged_caches_evict(1);
  EXPECT_EQ(load_bibliography_memoized(sources, data).value(), first.value());  // a hit keeps it
  // The bibliography was used since the last eviction and starts again, while the style has now
  // gone unused twice and is dropped. One more eviction without use removes the bibliography as
  // well.
  aged_caches_evict(1);
  EXPECT_EQ(aged_cache_entry_count(), 1u);
  aged_caches_evict(1);
  EXPECT_EQ(aged_cache_entry_count(), 0u);
  // The first result still holds the old object, so a new load cannot land on the same address and
  // the inequality really shows a second parse.
  EXPECT_NE(load_bibliography_memoized(sources, data).value(), first.value());
}

TEST(BibliographyDatabase, KeysInOrderAndDuplicates) {
  auto bytes = [](const char* s) { return Bytes(std::string(s)); };
  // Sources and data are paired by position. The sources only identify each load, and the text to
  // parse comes from the data, so "1", "2" and "3" need not be bibliographies.
  std::vector<ScriptValue> sources = {ScriptValue(bytes("1")), ScriptValue(bytes("2")), ScriptValue(bytes("3"))};
  std::vector<Bytes> data = {bytes("@book{a, title={A}} @book{b, title={B}}"), bytes("@book{a, title={C}}"),
                             bytes("@book{a, title={D}} @book{b, title={E}}")};
  // The second source repeats a, and the third repeats a and b. Each clash is listed in the order
  // it is met, so a appears twice.
  EXPECT_EQ(load_bibliography_memoized(sources, data).error(), "duplicate bibliography keys: a, a, b");
  // Both spans are cut to the first source, which has no clash of its own.
  auto one = load_bibliography_memoized(std::span(sources).first(1), std::span(data).first(1));
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ((*one)->entries[1].key, "b");
  EXPECT_EQ(*(*one)->find("a")->var("title"), "A");
  // The same sources and data return the very same object, which shows a cache hit.
  EXPECT_EQ(load_bibliography_memoized(std::span(sources).first(1), std::span(data).first(1)).value(), *one);
  // The same bytes under another path: another load with the same identity.
  std::vector<ScriptValue> path = {ScriptValue(Str("x.bib"))};
  auto other = load_bibliography_memoized(path, std::span(data).first(1));
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(other->get(), one->get());
  // The source is part of what the cache looks up, hence the second object, but the hash depends
  // only on the data.
  EXPECT_EQ((*other)->hash, (*one)->hash);
  // A parse failure after a clash wins over the duplicates.
  std::vector<Bytes> broken = {data[0], data[1], bytes("@book{")};
  EXPECT_TRUE(load_bibliography_memoized(sources, broken).error().starts_with("failed to parse BibLaTeX"));
  // No sources at all give an empty bibliography and not an error.
  auto empty = load_bibliography_memoized({}, {});
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE((*empty)->entries.empty());
}

}  // namespace
}  // namespace setmark
