// The later passes of compiles with notes and states: a reading of a note's number, or of a
// state's value, is kept while the changes before it stay, whatever the changes after it do,
// and what is printed is what the changes in document order give.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/conservation_check.hpp"
#include "fuzz/doc_gen.hpp"
#include "layout/pages/pages.hpp"
#include "library/introspection/first_pass.hpp"
#include "library/foundations/aged_cache.hpp"
#include "realize/memo.hpp"
#include "realize/report.hpp"
#include "tools/fs_environment.hpp"

namespace setmark::fuzz {
namespace {

std::vector<std::uint64_t> g_pass_misses;

// The page layout, counting the memo's misses of each pass.
Result<LaidOutDocument> counted_layout(EngineContext& engine, const Content& content, const StyleCascade& styles) {
  const std::uint64_t before = memo_stats().misses;
  auto out = layout_document(engine, content, styles);
  g_pass_misses.push_back(memo_stats().misses - before);
  return out;
}

struct PassCounts {
  std::size_t passes = 0;
  std::vector<std::uint64_t> misses;  // of each pass
  std::string text;
};

// Compiled from nothing stored; with `content_order` off, the first pass's counters read as
// in an empty document.
PassCounts compile_counted(const std::string& markup, bool content_order = true) {
  memo_evict(0);
  aged_caches_evict(0);
  g_pass_misses.clear();
  CompileSettings settings;
  settings.layouter = &counted_layout;
  const bool before = set_first_pass_content_order(content_order);
  const CompileResult r = compile_markup(markup, settings);
  set_first_pass_content_order(before);
  return {r.passes, g_pass_misses, r.document ? document_plain_text(*r.document) : ""};
}

// Paragraphs with a note each on pages of a few lines, with `before` and `after` around them.
std::string noted_paragraphs(std::string_view before, std::string_view after) {
  std::string out = "#set page(width: 200pt, height: 160pt, margin: 20pt)\n";
  out += before;
  out += "\n\n";
  for (int i = 1; i <= 24; ++i)
    out += "Paragraph " + std::to_string(i) + " of the text#footnote[note " + std::to_string(i) + "]\n\n";
  out += after;
  out += "\n";
  return out;
}

// A stress document of noted lists five deep and noted tables: a first pass that numbers every
// note 0 (its counters read as in an empty document), the wider numbers of the second move a
// few notes to other pages, so that a third pass runs. It lays out again what read a number
// whose notes before it changed, not every layout that read one.
TEST(NotePasses, TheLastPassLaysOutOnlyWhatReadANumberThatChanged) {
  const std::string markup = write_document(generate_document(3080013, full_mix())).markup;
  const PassCounts c = compile_counted(markup, false);
  ASSERT_EQ(c.passes, 3u);
  ASSERT_EQ(c.misses.size(), 3u);
  // The misses of the passes, a number read through the whole list of the notes: 51,155 /
  // 33,553 / 17,150; through the notes up to it: 51,137 / 33,551 / 6,957.
  EXPECT_GT(c.misses[2], 0u);
  EXPECT_LE(double(c.misses[2]), 0.3 * double(c.misses[1])) << c.misses[0] << " / " << c.misses[1] << " / " << c.misses[2];
  // Laid out again from nothing stored, the pages are the same.
  memo_evict(0);
  aged_caches_evict(0);
  const CompileResult again = compile_markup(markup);
  ASSERT_TRUE(again.document);
  EXPECT_EQ(document_plain_text(*again.document), c.text);
}

// The last note's text is the page count (in context, so a pass sees the count of the pass
// before): it differs in the second pass's pages from the first's, but no number read
// before or at it does, so the notes before it come from the memo in any pass after the
// second, and the second is the last when the numbers are read as numbers.
TEST(NotePasses, ANoteWhoseTextChangesAfterTheReadingKeepsItsLayout) {
  const PassCounts c = compile_counted(noted_paragraphs("", "#context footnote[of #counter(page).final().first() pages]"));
  ASSERT_GE(c.passes, 2u);
  ASSERT_LE(c.passes, 3u);
  ASSERT_EQ(c.misses.size(), c.passes);
  // Read through the whole list of the notes: 164 / 122 / 54; through the notes up to it:
  // 3 passes, the third a few; as the numbers read: 2 passes.
  const std::uint64_t later = c.passes == 3 ? c.misses[2] : 0;
  EXPECT_LE(double(later), 0.3 * double(c.misses[1])) << fmt::format("{}", fmt::join(c.misses, " / "));
  EXPECT_NE(c.text.find("²⁵of"), std::string::npos) << c.text;
}

// A note before the paragraphs that is there only once the pages are more than one: every
// number after it moves up by one, so each layout that read one is made again.
TEST(NotePasses, ANoteThatComesBeforeTheReadingRefusesItsLayout) {
  const PassCounts c =
      compile_counted(noted_paragraphs("#context if counter(page).final().first() > 1 [Start#footnote[first]]", ""));
  ASSERT_EQ(c.passes, 3u);
  ASSERT_EQ(c.misses.size(), 3u);
  EXPECT_GE(double(c.misses[2]), 0.5 * double(c.misses[1])) << c.misses[0] << " / " << c.misses[1] << " / " << c.misses[2];
  EXPECT_NE(c.text.find("Start¹ Paragraph 1 of the text² "), std::string::npos) << c.text;
  EXPECT_NE(c.text.find("Paragraph 24 of the text²⁵"), std::string::npos) << c.text;
  EXPECT_EQ(c.text.find("text¹ "), std::string::npos) << c.text;
}

// A first pass reads a counter at its counted elements in the content's order (a note in a
// note or in a float comes right after the element it stands in, in both orders): where that is
// the document's order the compile ends after it, which read as an empty document takes a second
// pass laying out again every noted paragraph; where it is not (a note made in context, which
// the content does not hold yet, or a function among the changes) the next pass reads again.
// Either way the text is that of the first pass read as an empty document.
TEST(NotePasses, AFirstPassReadsTheNumbersInTheContentsOrder) {
  auto with = [](std::string_view from, std::string_view to) {
    std::string out = noted_paragraphs("", "");
    out.replace(out.find(from), from.size(), to);
    return out;
  };
  struct Case {
    const char* what;
    std::string markup;
    std::size_t passes;
  };
  const Case cases[] = {
      {"noted paragraphs", noted_paragraphs("", ""), 1},
      {"a note in a note", with("text#footnote[note 5]", "text#footnote[note 5, with#footnote[its own]]"), 1},
      {"a note in a float", with("text#footnote[note 9]", "text#footnote[note 9] #figure(placement: top, [A float#footnote[in it]])"), 1},
      {"headings and notes, a number set",
       "#set heading(numbering: \"1.1\")\n= A\nx#footnote[a]\n== B\ny#footnote[b] #counter(footnote).update(6) "
       "z#footnote[c]\n= C\n#counter(heading).update((4, 2))\n== D\n",
       1},
      {"figures with captions",
       with("text#footnote[note 9]",
            "text#footnote[note 9] #figure([A body], caption: [A caption]) "
            "#figure(table([a], [b]), caption: [A table]) #figure([More], caption: figure.caption(position: top, [Atop]))"),
       1},
      {"a note made in context", noted_paragraphs("#context [Start#footnote[first]]", ""), 2},
      {"a function among the changes", noted_paragraphs("#counter(footnote).update(n => n + 1)", ""), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PassCounts empty_first = compile_counted(c.markup, false);
    const PassCounts ordered = compile_counted(c.markup);
    ASSERT_EQ(empty_first.passes, 2u);
    EXPECT_EQ(ordered.passes, c.passes) << fmt::format("{}", fmt::join(ordered.misses, " / "));
    EXPECT_EQ(ordered.text, empty_first.text);
  }
  EXPECT_NE(compile_counted(with("text#footnote[note 5]", "text#footnote[note 5, with#footnote[its own]]"))
                .text.find("Paragraph 6 of the text⁷"),
            std::string::npos);
}

// A caption reads its figure's number at the figure, yet what fails in it points where it did
// before: at the caption's text, or at a caption made on its own, never at the figure.
TEST(NotePasses, AnErrorInACaptionPointsWhereItDidBefore) {
  struct Case {
    const char* what;
    const char* markup;
    const char* diagnostic;
  };
  const Case cases[] = {
      {"in the caption's text", "a#footnote[x]\n#figure([A body], caption: [A caption #context (1 + \"a\")])\n",
       "error: 2:49: cannot add integer and string\n"},
      {"in a show rule of captions",
       "#show figure.caption: it => panic(\"no\")\na#footnote[x]\n#figure([A body], caption: [A caption])\n",
       "error: 1:29: panicked with: \"no\"\n"},
      {"in a show rule of a caption made on its own",
       "#show figure.caption: it => panic(\"no\")\na#footnote[x]\n"
       "#figure([A body], caption: figure.caption([A caption]))\n",
       "error: 1:29: panicked with: \"no\"\n  trace: 3:28: in this show rule of `caption`\n"},
      {"in the numbering", "a#footnote[x]\n#figure([A body], numbering: n => 1 + \"a\", caption: [A caption])\n",
       "error: 2:35: cannot add integer and string\n"},
  };
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("setmark-captions-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir / "main.smk", std::ios::binary | std::ios::trunc) << c.markup;
    memo_evict(0);
    FsEnvironment env(dir, dir / "main.smk");
    const CompileResult r = compile(env);
    std::string text;
    for (const SourceDiagnostic& d : r.errors) text += diagnostic_text(env, d);
    EXPECT_EQ(text, c.diagnostic);
  }
  fs::remove_all(dir);
}

struct NumberCase {
  const char* what;
  const char* markup;
  const char* text;  // the pages' text, runs apart joined by spaces
};

// Notes numbered by steps alone, by numbers set, by a function of the numbers before and by
// reference to another note; a note's number read before its notes came to be laid out in
// another order.
TEST(NotePasses, NoteNumbersFollowTheChangesOfTheirCounter) {
  const NumberCase cases[] = {
      {"steps", "a#footnote[x] b#footnote[y]", "a¹ b² ¹x ²y"},
      {"set to a number", "a#footnote[x] #counter(footnote).update(6) b#footnote[y]", "a¹ b⁷ ¹x ⁷y"},
      {"set to numbers, then stepped", "#counter(footnote).update((3, 4)) a#footnote[x] b#footnote[y]",
       "a⁴ b⁵ ⁴x ⁵y"},
      {"a function", "a#footnote[x] #counter(footnote).update(n => n * 10) b#footnote[y]", "a¹ b¹¹ ¹x ¹¹y"},
      {"a function after the notes", "a#footnote[x] b#footnote[y] #counter(footnote).update(n => n * 10)",
       "a¹ b² ¹x ²y"},
      {"by reference", "a#footnote[x] <n> b#footnote(<n>) c#footnote[y]", "a¹ b¹ c² ¹x ²y"},
      {"read in context", "a#footnote[x] #context counter(footnote).get().first() b#footnote[y]",
       "a¹ 1 b² ¹x ²y"},
      {"read in context after a function",
       "#counter(footnote).update(n => n + 2) a#footnote[x] #context counter(footnote).get().first()", "a³ 3 ³x"},
  };
  for (const NumberCase& c : cases) {
    memo_evict(0);
    CompileResult r = compile_markup(c.markup);
    std::string errors;
    for (const auto& e : r.errors) errors += std::string(e.message.view()) + "\n";
    EXPECT_EQ(errors, "") << c.what;
    EXPECT_EQ(r.document ? document_plain_text(*r.document) : "", c.text) << c.what;
  }
}

// Paragraphs reading a state on pages of a few lines, with `before` and `after` around them.
std::string state_paragraphs(std::string_view before, std::string_view after) {
  std::string out = "#set page(width: 200pt, height: 160pt, margin: 20pt)\n#let s = state(\"s\", \"start\")\n";
  out += before;
  out += "\n\n";
  for (int i = 1; i <= 24; ++i) out += "Paragraph " + std::to_string(i) + " reads #context s.get()\n\n";
  out += after;
  out += "\n";
  return out;
}

std::size_t occurrences(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// An update after the readings whose value is the page count: it differs in the second pass's
// pages from the first's and a third pass runs, in which the readings before it read alike,
// so their paragraphs come from the memo.
TEST(StatePasses, AnUpdateThatChangesAfterTheReadingKeepsItsLayout) {
  const PassCounts c = compile_counted(state_paragraphs(
      "#s.update(\"set\")", "#context s.update(str(counter(page).final().first()) + \" pages\") End #context s.get()"));
  ASSERT_EQ(c.passes, 3u);
  ASSERT_EQ(c.misses.size(), 3u);
  // Read through the whole list of the updates, the last pass lays every paragraph out again.
  EXPECT_LE(double(c.misses[2]), 0.3 * double(c.misses[1])) << c.misses[0] << " / " << c.misses[1] << " / " << c.misses[2];
  EXPECT_EQ(occurrences(c.text, "reads set"), 24u) << c.text;
  EXPECT_EQ(c.text.find("start"), std::string::npos) << c.text;
  EXPECT_NE(c.text.find("End 5 pages"), std::string::npos) << c.text;
}

// An update before the readings that is there only once the pages are more than one: every
// reading after it reads otherwise, so each layout that read one is made again.
TEST(StatePasses, AnUpdateThatComesBeforeTheReadingRefusesItsLayout) {
  const PassCounts c =
      compile_counted(state_paragraphs("#s.update(\"set\") #context if counter(page).final().first() > 1 { s.update(v => v + \" twice\") }", ""));
  ASSERT_GE(c.passes, 3u);
  ASSERT_EQ(c.misses.size(), c.passes);
  EXPECT_GE(double(c.misses[2]), 0.5 * double(c.misses[1])) << c.misses[0] << " / " << c.misses[1] << " / " << c.misses[2];
  EXPECT_EQ(occurrences(c.text, "reads set twice"), 24u) << c.text;
}

// A compile after another whose updates before the readings differ: nothing stored from the
// first is taken for a reading of the second.
TEST(StatePasses, ACompileWithOtherUpdatesBeforeTheReadingReadsItsOwn) {
  memo_evict(0);
  aged_caches_evict(0);
  for (const char* value : {"one", "two", "one"}) {
    const std::string markup = state_paragraphs(std::string("#s.update(\"") + value + "\")", "#s.update(\"after\")");
    const CompileResult r = compile_markup(markup);
    ASSERT_TRUE(r.document) << value;
    EXPECT_EQ(occurrences(document_plain_text(*r.document), std::string("reads ") + value), 24u) << value;
  }
}

// A function before the reading that reads another state at a place: the reading holds only
// while that other state's value there does, in a compile after one where it differed.
TEST(StatePasses, AFunctionThatReadsTheDocumentIsReadAgainWhenWhatItReadDiffers) {
  memo_evict(0);
  aged_caches_evict(0);
  for (const char* value : {"4", "7", "4"}) {
    const std::string markup = std::string("#let t = state(\"t\", 3)\n#let s = state(\"s\", 1)\n#t.update(") + value +
                               ") #[#metadata(none) <m>] #context { let l = locate(<m>); s.update(n => n + t.at(l)) } "
                               "#context s.get()";
    const CompileResult r = compile_markup(markup);
    ASSERT_TRUE(r.document) << value;
    EXPECT_EQ(document_plain_text(*r.document), std::to_string(1 + std::stoi(value))) << value;
  }
}

// A state set, changed by functions before and after its readings, read at an update's own
// place, by two initial values, by a function that reads another state, and by one that fails.
TEST(StatePasses, StateValuesFollowTheirUpdates) {
  const NumberCase cases[] = {
      {"values set", "#let s = state(\"s\", 0)\n#context s.get() #s.update(1) #context s.get() #s.update(2) #context s.get()",
       "0 1 2"},
      {"a function", "#let s = state(\"s\", 1)\n#s.update(n => n + 5) #context s.get() #s.update(n => n * 2) #context s.get()",
       "6 12"},
      {"a function after the readings",
       "#let s = state(\"s\", 1)\n#context s.get() #s.update(2) #context s.get() #s.update(n => n * 10)", "1 2"},
      {"at an update's place", "#let s = state(\"s\", 1)\n#[#s.update(7) <u>] #context s.at(<u>) #s.update(8)", "7"},
      {"two initial values",
       "#let a = state(\"k\", 1)\n#let b = state(\"k\", 2)\n#context [#a.get() #b.get()] #a.update(5) #context [#a.get() #b.get()]",
       "1 2 5 5"},
      {"a function reading another state",
       "#let t = state(\"t\", 3)\n#let s = state(\"s\", 1)\n#[#metadata(none) <m>] #t.update(4) "
       "#context { let l = locate(<m>); s.update(n => n + t.at(l)) } #context s.get() #t.update(9) #context s.get()",
       "4 4"},
      {"a function that fails", "#let s = state(\"s\", 1)\n#s.update(n => n.nothing) #context s.get()", ""},
  };
  for (const NumberCase& c : cases) {
    memo_evict(0);
    aged_caches_evict(0);
    CompileResult r = compile_markup(c.markup);
    std::string errors;
    for (const auto& e : r.errors) errors += std::string(e.message.view()) + "\n";
    if (std::string_view(c.what) == "a function that fails")
      EXPECT_NE(errors, "") << c.what;
    else
      EXPECT_EQ(errors, "") << c.what;
    if (r.document) {
      EXPECT_EQ(document_plain_text(*r.document), c.text) << c.what;
    }
  }
}

struct ChangedNoteCase {
  const char* what;
  const char* before;  // ahead of the noted paragraphs
  bool again;          // the noted paragraphs laid out again in the last pass
  const char* text;    // a run of the pages' text
};

// A note ahead of the noted paragraphs whose text is the page count: its text differs
// between the first pass's pages and the second's, but not the numbers after it, so the
// last pass keeps what read them (a third pass runs, the note being another element once
// its text differs). A counter set to the page count there changes every number after it,
// and what read them is laid out again.
TEST(NotePasses, ANoteWhoseTextChangesBeforeTheReadingKeepsItsLayout) {
  const ChangedNoteCase cases[] = {
      {"a note's text", "Start#context footnote[of #counter(page).final().first() pages]", false,
       "Start¹ Paragraph 1 of the text² "},
      {"the counter set", "Start#context counter(footnote).update(counter(page).final().first())", true,
       "Paragraph 1 of the text¹⁰ "},
  };
  for (const ChangedNoteCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PassCounts counted = compile_counted(noted_paragraphs(c.before, ""));
    ASSERT_EQ(counted.passes, 3u);
    ASSERT_EQ(counted.misses.size(), 3u);
    // The note's text read with the numbers after it: 115 / 120 / 56 layouts; as the numbers: 114 / 109 / 8.
    const double last = double(counted.misses[2]), second = double(counted.misses[1]);
    if (c.again)
      EXPECT_GE(last, 0.5 * second) << fmt::format("{}", fmt::join(counted.misses, " / "));
    else
      EXPECT_LE(last, 0.3 * second) << fmt::format("{}", fmt::join(counted.misses, " / "));
    EXPECT_NE(counted.text.find(c.text), std::string::npos) << counted.text;
  }
}

}  // namespace
}  // namespace setmark::fuzz
