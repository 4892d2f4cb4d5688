#include <gtest/gtest.h>

#include <algorithm>

#include "markup_check.h"
#include "pdf_reading.h"
#include "pdf/markup.h"
#include "syntax/kind.hpp"

namespace proselane::pdf {
namespace {

using testing::nested;
using testing::parse_errors;
using testing::printed_text;

using setmark::SyntaxKind;

void shown_text(const setmark::SyntaxNode& n, std::string& out) {
  switch (n.kind()) {
    case SyntaxKind::Text:
    case SyntaxKind::SmartQuote: out += n.text(); return;
    case SyntaxKind::Space: out += " "; return;
    case SyntaxKind::Escape: out += n.text().substr(1); return;
    case SyntaxKind::Linebreak: out += "\n"; return;
    case SyntaxKind::Parbreak: out += "\n\n"; return;
    // Code around the calls' content.
    case SyntaxKind::Hash: case SyntaxKind::Ident: case SyntaxKind::Str: case SyntaxKind::Int:
    case SyntaxKind::Float: case SyntaxKind::LeftParen: case SyntaxKind::RightParen: case SyntaxKind::Comma:
    case SyntaxKind::LeftBracket: case SyntaxKind::RightBracket: case SyntaxKind::Named:
    case SyntaxKind::FieldAccess: return;
    case SyntaxKind::Markup: case SyntaxKind::ContentBlock: case SyntaxKind::FuncCall:
      for (const auto& c : n.children()) shown_text(c, out);
      return;
    // Of the arguments only content counts.
    case SyntaxKind::Args: case SyntaxKind::Array:
      for (const auto& c : n.children())
        if (c.kind() == SyntaxKind::ContentBlock || c.kind() == SyntaxKind::Array) shown_text(c, out);
      return;
    default: out += "<" + std::string(setmark::syntax_kind_name(n.kind())) + ">";
  }
}

// What a reader gets from markup made of text and calls: the text of the calls' content
// blocks in order, white space as one space; "<kind>" for any other syntax.
std::string shown_text(std::string_view markup) {
  setmark::SyntaxNode root = setmark::parse_markup(markup);
  if (!root.errors().empty()) return "<error: " + parse_errors(markup) + ">";
  std::string out;
  shown_text(root, out);
  std::string squeezed;
  for (char c : out)
    if (c != ' ' || (!squeezed.empty() && squeezed.back() != ' ')) squeezed += c;
  while (squeezed.ends_with(' ') || squeezed.ends_with('\n')) squeezed.pop_back();
  return squeezed;
}

// The deepest nesting of brackets of the markup.
std::size_t bracket_depth(std::string_view markup) {
  std::size_t depth = 0, deepest = 0;
  for (std::size_t i = 0; i < markup.size(); ++i) {
    if (markup[i] == '\\') {
      ++i;
    } else if (markup[i] == '[') {
      deepest = std::max(deepest, ++depth);
    } else if (markup[i] == ']' && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// Prose prints exactly as written, whatever markup would make of it unescaped.
TEST(RichText, ProsePrintsAsWritten) {
  const char* prose[] = {"- a list?",        "1. Not a list",   "see /usr/bin",    "a // b",
                         "= Not a heading",  "+ not enum",      "/ term: no",      "http://example.org/a",
                         "#let x = 1",       "$x^2$",           "*not bold*",      "_nor_ this",
                         "<label> and @ref", "[brackets]",      "a~b",             "`raw`",
                         "a -- b --- c",     "wait...",         "-1 and 2-?",      "C:\\path\\x",
                         "10. Ten",          "/* c */",         "1...2",           "say \"hi\" it's"};
  for (const char* p : prose) {
    std::string escaped = escape_markup_text(p);
    EXPECT_EQ(printed_text(escaped), p) << escaped;
    // The same through the HTML converter, inside a paragraph.
    std::string html;
    for (const char* c = p; *c; ++c) html += *c == '<' ? "&lt;" : *c == '>' ? "&gt;" : *c == '&' ? "&amp;" : std::string(1, *c);
    std::string converted = convert_rich_text("<p>" + html + "</p>", false);
    EXPECT_EQ(printed_text(trim_white(converted)), p) << converted;
  }
}

// Every character of the text prints, in order, whatever markup would read in it: after a
// call (";", "(", "[", "."), at the start of a line, in references and stray "<".
TEST(RichText, EveryCharacterPrints) {
  const std::pair<const char*, const char*> cases[] = {
      {"She said <em>dusk</em>; then <strong>tide</strong>; and <a href=\"https://x.org/\">link</a>; end.",
       "She said dusk; then tide; and link; end."},
      {"<em>a</em>(b) <em>c</em>[d] <em>e</em>.f <em>g</em>.5 <em>h</em>;i <b>j</b>;", "a(b) c[d] e.f g.5 h;i j;"},
      {"<a href=\"javascript:x\">k</a>;(l)", "k;(l)"},
      {"<span data-font-family=\"Garamond\">m</span>;n", "m;n"},
      {"o<span class=\"ornament-inline\" data-ornament-id=\"x\"></span>;(p).q", "o;(p).q"},
      {"r<img src=\"a.png\">;(s).t", "r;(s).t"},
      {"= not a heading", "= not a heading"},
      {"- not a list", "- not a list"},
      {"+ not an item", "+ not an item"},
      {"/ not a term: no", "/ not a term: no"},
      {"12. Not an item, 3.14", "12. Not an item, 3.14"},
      {"Wait... a -- b --- c -? -1", "Wait... a -- b --- c -? -1"},
      {"a // b /* c */ d */", "a // b /* c */ d */"},
      {"~ ` $ # * _ @ref \\u{41} \\", "~ ` $ # * _ @ref \\u{41} \\"},
      {"&lt;label&gt; <3 < x", "<label> <3 < x"},
      {"see http://example.org/a_(b and https://x.y", "see http://example.org/a_(b and https://x.y"},
      {"Chapter 1: The Start; or (not)", "Chapter 1: The Start; or (not)"},
      {"AT&T & Co; &foo bar &amp", "AT&T & Co; &foo bar &"},
      {"1 < 2 and 3 > 2, a<-b", "1 < 2 and 3 > 2, a<-b"},
      {"a<!-- a > b -->b", "ab"},
      {"line\nbreaks\n\nstay\r\nin the paragraph", "line breaks stay in the paragraph"},
      // A straight quote that ends the paragraph after a letter or a sign closes.
      {"\"quoted\" and 'single'", "\"quoted\" and 'single\u2019"},
      {"\"quoted\" and \"double.\" ", "\"quoted\" and \"double.\u201D"},
      {"line<br>\"", "line\n \""},
      {"<em>dusk</em>'s and <em>x</em>\"y\" and <em>z</em>-w", "dusk's and x\"y\" and z-w"},
  };
  for (const auto& [in, shown] : cases) {
    std::string m = convert_rich_text(std::string("<p>") + in + "</p>", false);
    EXPECT_EQ(shown_text(m), shown) << in << "\n" << m;
  }
  // Plain text of titles and names, as placed after a call or at the start of a line.
  for (const char* t : {"; (a) [b] .c", "= A", "1. One", "a\nb", "x: y"}) {
    std::string m = "#emph[x]" + escape_markup_text(t);
    EXPECT_EQ(shown_text(m), "x" + std::string(t == std::string("a\nb") ? "a b" : t)) << m;
    EXPECT_EQ(shown_text("\n" + escape_markup_text(t)), t == std::string("a\nb") ? "a b" : t);
  }
}

// The escapes are the few that keep the text: ";" and "(" only after a call, ":" and ">"
// never ("/" is escaped, so no web address becomes a link).
TEST(RichText, EscapesOnlyWhatMarkupWouldRead) {
  const std::pair<const char*, const char*> cases[] = {
      {"Noon; then (later): a > b.", "Noon; then (later): a > b."},
      {"<em>a</em>; (b)", "#emph[a]\\; (b)"},
      {"<em>a</em>(b).", "#emph[a]\\(b)."},
      {"<em>a</em>.b", "#emph[a]\\.b"},
      {"http://x", "http:\\/\\/x"},
      {"a\\]; b", "a\\\\\\]; b"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(convert_rich_text(in, false), out) << in;
}

// A block inside a paragraph ends it, as an HTML reader has it: the opening paragraph
// keeps only its own words.
TEST(RichText, BlocksEndTheParagraph) {
  EXPECT_EQ(convert_rich_text("<p>a<blockquote><p>b</p></blockquote>c</p><p>d<p>e</p>", false),
            "a\n\n#quote[\nb\n\n]\n\nc\n\nd\n\ne\n\n");
  OpeningPlan p;
  p.on = true;
  p.initial = OpeningPlan::Initial::drop_cap;
  EXPECT_EQ(convert_rich_text("<p>Whole <b>a<blockquote>deep</blockquote>; b</b></p>", p),
            "#opening-para(replaced-text(\"\", \"W\"), ([#replaced-text(\"Whole\")[hole] ], [#strong[a]],))\n\n#quote[\ndeep]\n\n; b");
  EXPECT_EQ(convert_rich_text("<blockquote><p class=\"x\" style=\"text-align: right\">a</blockquote>b", false),
            "#quote[\n#align(right)[#set par(justify: false, first-line-indent: 0pt)\na]\n\n]\n\nb");
}

TEST(RichText, HeadingsStartTheirLine) {
  EXPECT_EQ(convert_rich_text("a<h2>B</h2>", false), "a\n== B\n");
  EXPECT_EQ(convert_rich_text("<p>a</p><h2>B\nC</h2>", false), "a\n\n== B C\n");
}

// An escaped backslash is text: the paragraph holding it is no blank paragraph.
TEST(RichText, ABackslashIsText) {
  EXPECT_EQ(convert_rich_text("<p style=\"text-align: center\">\\</p>", false),
            "#align(center)[#set par(justify: false, first-line-indent: 0pt)\n\\\\]\n\n");
  EXPECT_EQ(convert_rich_text("<p>\\</p>", false), "\\\\\n\n");
}

// A drop-cap paragraph of one word still hands over an array; its initial alone is set as
// the paragraph's text, with nothing beside a cap.
TEST(RichText, DropCapWordsAreAlwaysAnArray) {
  using I = OpeningPlan::Initial;
  OpeningPlan p;
  p.on = true;
  p.initial = I::drop_cap;
  EXPECT_EQ(convert_rich_text("<p>Darkness.</p>", p), "#opening-para(replaced-text(\"\", \"D\"), ([#replaced-text(\"Darkness.\")[arkness.]],))\n\n");
  EXPECT_EQ(convert_rich_text("<p>D</p>", p), "#opening-para(\"\", ([D],))\n\n");
  EXPECT_EQ(convert_rich_text("<p><em>Dark</em></p>", p), "#opening-para(replaced-text(\"\", \"D\"), ([#emph[#replaced-text(\"Dark\")[ark]]],))\n\n");
}

// The plain paragraphs right after a drop cap's go with it as words of their own, as many as
// the plan says, so that its lines hold them when its paragraph is short; anything else
// between them ends the run.
TEST(RichText, ParagraphsAfterADropCapGoWithIt) {
  OpeningPlan p;
  p.on = true;
  p.initial = OpeningPlan::Initial::drop_cap;
  p.beside_paragraphs = 2;
  const std::string rain = "#opening-para(replaced-text(\"\", \"R\"), ([#replaced-text(\"Rain.\")[ain.]],)";
  const std::pair<const char*, std::string> cases[] = {
      {"<p>Rain.</p>\n<p>It <em>fell all</em> day.</p>", rain + ", ([It ], [#emph[fell ]], [#emph[all] ], [day.],))\n\n"},
      {"<p>Rain.</p><p>Wind.</p><p>Snow.</p><p>Sun.</p>", rain + ", ([Wind.],), ([Snow.],))\n\nSun.\n\n"},
      {"<p>Rain.</p><p style=\"text-align: center\">Wind.</p>",
       rain + ")\n\n#align(center)[#set par(justify: false, first-line-indent: 0pt)\nWind.]\n\n"},
      {"<p>Rain.</p><p></p><p>Wind.</p>", rain + ")\n\n#v(1em)\n\nWind.\n\n"},
      {"<p>Rain.</p><hr><p>Wind.</p>", rain + ")\n\n\n#scene-break()\n\n#scene-opening-para[Wind.]\n\n"},
      {"<p>Rain.</p><h2>Wind</h2><p>Snow.</p>", rain + ")\n\n== Wind\nSnow.\n\n"},
      {"<p>Rain.</p><blockquote><p>Wind.</p></blockquote>", rain + ")\n\n#quote[\nWind.\n\n]\n\n"},
      {"<p>Rain.</p><p>Wind <img src=\"a.png\"> now.</p>", rain + ")\n\nWind #__content_image(\"a.png\", none) now.\n\n"},
      // An initial alone has no words beside it.
      {"<p>R</p><p>Wind.</p>", "#opening-para(\"\", ([R],))\n\nWind.\n\n"},
  };
  for (const auto& [in, out] : cases) {
    std::string m = convert_rich_text(in, p);
    EXPECT_EQ(m, out) << in;
    EXPECT_EQ(parse_errors(m), "") << m;
  }
  // Without the plan's word, none goes with it.
  p.beside_paragraphs = 0;
  EXPECT_EQ(convert_rich_text("<p>Rain.</p><p>Wind.</p>", p), rain + ")\n\nWind.\n\n");
}

// The lead-in keeps the delimiter that ends it; a word count of 0 takes three words.
TEST(RichText, LeadInKeepsWhatFollows) {
  OpeningPlan p;
  p.on = true;
  p.lead_in_scope = "firstPhrase";
  std::string m = convert_rich_text("<p>By noon the rain had stopped; the ferry left.</p>", p);
  EXPECT_EQ(m, "#opening-para[#lead-in[By noon the rain had stopped]\\; the ferry left.]\n\n");
  EXPECT_EQ(shown_text(m), "By noon the rain had stopped; the ferry left.");
  p.lead_in_scope = "firstNWords";
  p.word_count = 0;
  EXPECT_EQ(convert_rich_text("<p>By noon the rain</p>", p), "#opening-para[#lead-in[By noon the] rain]\n\n");
  p.lead_in_scope = "firstSentence";
  EXPECT_EQ(convert_rich_text("<p>By noon, rain</p>", p), "#opening-para[#lead-in[By noon], rain]\n\n");
}

// However deep the marks of the text nest, the markup nests only as deep as the look needs
// and stays well under the engine's depth; every word stays.
TEST(RichText, DeepMarksNestShallowly) {
  const std::pair<const char*, const char*> em{"<em>", "</em>"}, strong{"<strong>", "</strong>"},
      quote{"<blockquote>", "</blockquote>"}, link{"<a href=\"https://x.org\">", "</a>"},
      garamond{"<span data-font-family=\"Garamond\">", "</span>"}, georgia{"<span data-font-family=\"Georgia\">", "</span>"};
  for (std::size_t depth : {100u, 10000u}) {
    for (auto tags : {std::initializer_list<std::pair<const char*, const char*>>{em},
                      {strong}, {em, strong}, {em, strong, link, garamond, georgia}, {garamond, georgia}, {quote}}) {
      std::string html = "<p>a" + nested(depth, {tags.begin(), tags.end()}, "deep") + "; b.</p>";
      std::string m = convert_rich_text(html, false);
      EXPECT_LE(bracket_depth(m), 12u) << depth << " " << tags.begin()->first;
      std::string shown = shown_text(m);
      std::erase_if(shown, [](char c) { return c == ' ' || c == '\n'; });
      EXPECT_EQ(shown, "adeep;b.") << depth << " " << tags.begin()->first;
    }
    // In the opening paragraph cut into words, too.
    OpeningPlan p;
    p.on = true;
    p.initial = OpeningPlan::Initial::drop_cap;
    std::string m = convert_rich_text("<p>" + nested(depth, {em, strong}, "Deep down") + " here.</p>", p);
    EXPECT_LE(bracket_depth(m), 14u);
    EXPECT_EQ(parse_errors(m), "");
  }
  // Marks that would add nothing are left out: emphasis in emphasis, a link in a link,
  // strong beyond the heaviest weight.
  EXPECT_EQ(convert_rich_text(nested(3, {em}, "x"), false), "#emph[x]");
  EXPECT_EQ(convert_rich_text(nested(5, {strong}, "x"), false), "#strong[#strong[#strong[x]]]");
  EXPECT_EQ(convert_rich_text(nested(2, {link}, "x"), false), "#link(\"https://x.org\")[x]");
  EXPECT_EQ(convert_rich_text(nested(3, {garamond}, "x"), false),
            "#text(font: (\"Garamond\", \"EB Garamond\", \"Georgia\", \"serif\"))[x]");
  EXPECT_EQ(convert_rich_text("<em>a<strong>b<em>c</em>d</strong>e</em>", false), "#emph[a#strong[bcd]e]");
}

TEST(RichText, TextAfterAnEmbeddedCallStaysText) {
  EXPECT_EQ(convert_rich_text("<em>Mr</em>.Smith <b>a</b>(b) <span class=\"ornament-inline\" data-ornament-id=\"o\"></span>(c)", false),
            "#emph[Mr]\\.Smith #strong[a]\\(b) #__content_ornament(\"o\", 1)\\(c)");
  EXPECT_EQ(parse_errors(convert_rich_text("<p><em>Mr</em>.Smith</p>", false)), "");
}

TEST(RichText, EscapeSetOfTheSpecTexts) {
  EXPECT_EQ(convert_rich_text("Price: $5 #1", false), "Price: \\$5 \\#1");
  EXPECT_EQ(convert_rich_text("", false), "");
}

TEST(RichText, Conversions) {
  const std::pair<const char*, const char*> cases[] = {
      {"Fish &amp; chips", "Fish & chips"},
      {"&lt;b&gt;", "\\<b>"},
      {"&#64;", "\\@"},
      {"&#x263A;", "\u263A"},
      {"&LT;", "&LT;"},
      {"&foo;", "&foo;"},
      {"&#xD800;", "&\\#xD800;"},
      {"&abcdefghijklmno", "&abcdefghijklmno"},
      {"<p></p>", "#v(1em)\n\n"},
      {"<p>A</p><p>B</p>", "A\n\nB\n\n"},
      {"<p><br></p>", "\\ \n#v(1em)\n\n"},
      {"<P>A<BR>b</P>", "A\\ \nb\n\n"},
      {"<p style=\"text-align: center\">Fin</p>", "#align(center)[#set par(justify: false, first-line-indent: 0pt)\nFin]\n\n"},
      {"<p style=\"text-align: center\"></p>", "#v(1em)\n\n"},
      {"<p style=\"text-align: Center\">Fin</p>", "Fin\n\n"},
      {"<p><em>a</em> <strong>b</strong></p>", "#emph[a] #strong[b]\n\n"},
      {"<h2>Sub</h2>", "== Sub\n"},
      {"<ul><li>one</li></ul>", "one"},
      {"<a href=\"https://x.org/a?b=\\&quot;\">x</a>", "#link(\"https://x.org/a?b=\\\\&quot;\")[x]"},
      {"<a href=\"javascript:alert(1)\">x</a>", "#[x]"},
      {"<a href=\"file:///etc/passwd\">x</a>", "#[x]"},
      {"<a href=\"MAILTO:a@b.c\">x</a>", "#link(\"MAILTO:a@b.c\")[x]"},
      {"<div class=\"ornament-block\" data-ornament-id=\"dividers-046\" data-ornament-size=\"1.5\"></div>",
       "\n#align(center)[#__content_ornament(\"dividers-046\", 1.5)]\n\n"},
      {"<div class=\"ornament-block\" data-ornament-id=\"d\" data-ornament-size=\"big\"></div>",
       "\n#align(center)[#__content_ornament(\"d\", 1)]\n\n"},
      {"<span class=\"ornament-inline\" data-ornament-id='a\"b'></span>", ""},
      // A family of the font catalogue with its chain's stand-ins.
      {"<span data-font-family=\"Garamond\">x</span>", "#text(font: (\"Garamond\", \"EB Garamond\", \"Georgia\", \"serif\"))[x]"},
      {"<span data-font-family=\"G\">a<span class=\"ornament-inline\" data-ornament-id=\"o\"></span>b</span>",
       "#text(font: \"G\")[a#__content_ornament(\"o\", 1)]b"},
      // Stray closers would unbalance the markup; they are dropped, and open ones closed.
      {"a</em></strong></blockquote></span>b", "ab"},
      {"<p><strong>open", "#strong[open\n\n]"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(convert_rich_text(in, false), out) << in;
}

TEST(RichText, OpeningParagraphs) {
  // The opening treatment goes to the first paragraph with text.
  EXPECT_EQ(convert_rich_text("<p style=\"text-align: right\"></p><p>b</p>", true), "#v(1em)\n\n#opening-para[b]\n\n");
  EXPECT_EQ(convert_rich_text("<p> &nbsp;<br></p><p>b</p>", true), " \u00A0\\ \n#v(1em)\n\n#opening-para[b]\n\n");
  // A first scene without text has no chapter opening; the next scene still has its own.
  EXPECT_EQ(convert_rich_text("<p></p><hr><p>b</p>", true), "#v(1em)\n\n\n#scene-break()\n\n#scene-opening-para[b]\n\n");
  EXPECT_EQ(convert_rich_text("<p>a</p><hr><p>b</p><p>c</p>", true),
            "#opening-para[a]\n\n\n#scene-break()\n\n#scene-opening-para[b]\n\nc\n\n");
  EXPECT_EQ(convert_rich_text("<p>a</p><hr><p>b</p>", false), "a\n\n\n#scene-break()\n\nb\n\n");
}

OpeningPlan plan(OpeningPlan::Initial initial, std::optional<std::string> scope = std::nullopt) {
  OpeningPlan p;
  p.on = true;
  p.initial = initial;
  p.lead_in_scope = std::move(scope);
  return p;
}

// The opening paragraph keeps its marks: the initial is taken out of the text (the rest of
// its word reads as the whole word), the lead-in wraps the text within each mark, and a
// drop-cap paragraph is cut into words.
TEST(RichText, OpeningMarkupKeepsTheParagraphsMarks) {
  using I = OpeningPlan::Initial;
  const std::tuple<const char*, OpeningPlan, const char*> cases[] = {
      {"<p><em>Whole</em> world</p>", plan(I::raised), "#opening-para(replaced-text(\"\", \"W\"))[#emph[#replaced-text(\"Whole\")[hole]] world]\n\n"},
      {"<p>&ldquo;Whole,&rdquo; she</p>", plan(I::raised), "#opening-para(replaced-text(\"\", \"\u201CW\"))[#replaced-text(\"\u201CWhole,\u201D\")[hole,\u201D] she]\n\n"},
      {"<p> \"E\u0301te\"</p>", plan(I::raised), "#opening-para(replaced-text(\"\", \"\\\"E\u0301\"))[#replaced-text(\"\\\"E\u0301te\u201D\")[te\u201D]]\n\n"},
      {"<p>&mdash;Who? (No one.)</p>", plan(I::raised), "#opening-para(replaced-text(\"\", \"\u2014W\"))[#replaced-text(\"\u2014Who?\")[ho?] (No one.)]\n\n"},
      {"<p><em>Whole</em> wide <b>world</b></p>", plan(I::drop_cap),
       "#opening-para(replaced-text(\"\", \"W\"), ([#emph[#replaced-text(\"Whole\")[hole]] ], [wide ], [#strong[world]],))\n\n"},
      {"<p>A man</p>", plan(I::raised), "#opening-para(replaced-text(\"\", \"A\"))[ #replaced-text(\"A man\")[man]]\n\n"},
      // Emphasis right after the space: the word inside it carries the initial.
      {"<p>A <em>man</em></p>", plan(I::raised), "#opening-para(replaced-text(\"\", \"A\"))[ #emph[#replaced-text(\"A man\")[man]]]\n\n"},
      {"<p>A</p>", plan(I::raised), "#opening-para(\"A\")[]\n\n"},
      {"<p>A <em>very long</em> night</p>", plan(I::drop_cap),
       "#opening-para(replaced-text(\"\", \"A\"), ([ #emph[#replaced-text(\"A very\")[very] ]], [#emph[long] ], [night],))\n\n"},
      {"<p>It rained, and then</p>", plan(I::none, "firstPhrase"),
       "#opening-para[#lead-in[It rained], and then]\n\n"},
      {"<p><em>Hello</em> there, friend</p>", plan(I::none, "firstPhrase"),
       "#opening-para[#emph[#lead-in[Hello]]#lead-in[ there], friend]\n\n"},
      {"<p><em>It was late, she said</em></p>", plan(I::none, "firstPhrase"),
       "#opening-para[#emph[#lead-in[It was late], she said]]\n\n"},
      {"<p>Salt &amp; pepper came first, then</p>", plan(I::none, "firstPhrase"),
       "#opening-para[#lead-in[Salt & pepper came first], then]\n\n"},
      {"<p>Run. Now, go</p>", plan(I::none, "firstPhrase"), "#opening-para[#lead-in[Run.] Now, go]\n\n"},
      {"<p>One two three four</p>", plan(I::none, "firstNWords"), "#opening-para[#lead-in[One two three] four]\n\n"},
      {"<p>, then</p>", plan(I::none, "firstPhrase"), "#opening-para[, then]\n\n"},
      // A drop cap leaves the lead-in to the scenes; a small letter is said to be one.
      {"<p>a, b</p><hr><p>c, d</p>", plan(I::drop_cap, "firstPhrase"),
       "#opening-para(replaced-text(\"\", \"a\"), small: true, ([#replaced-text(\"a,\")[,] ], [b],))\n\n\n#scene-break()\n\n#scene-opening-para[#lead-in[c], d]\n\n"},
      // Marks left open close with the paragraph.
      {"<p><em>open</p><p>next</p>", plan(I::raised), "#opening-para(replaced-text(\"\", \"o\"))[#emph[#replaced-text(\"open\")[pen]]]\n\nnext\n\n"},
  };
  for (const auto& [in, p, out] : cases) {
    std::string m = convert_rich_text(in, p);
    EXPECT_EQ(m, out) << in;
    EXPECT_EQ(parse_errors(m), "") << m;
  }
}

// Each printable ASCII character prints as itself wherever it stands in a run of text: inside
// a word, after a digit, repeated, after a call, in a lead-in and in the words beside a drop cap.
TEST(RichText, EveryAsciiCharacterPrintsInEveryPlace) {
  using I = OpeningPlan::Initial;
  const std::pair<std::optional<OpeningPlan>, std::size_t> paragraphs[] = {
      {std::nullopt, 0}, {plan(I::none, "firstWord"), 0}, {plan(I::drop_cap), 1}, {plan(I::raised), 1}};
  for (char c = '!'; c <= '~'; ++c) {
    const std::string html = c == '<' ? "&lt;" : c == '&' ? "&amp;" : std::string(1, c), text(1, c);
    const std::pair<std::string, std::string> places[] = {
        {"Wab" + html + "cd", "Wab" + text + "cd"},
        {"W12" + html + "3 x", "W12" + text + "3 x"},
        {"Wa " + html + html + html + "x", "Wa " + text + text + text + "x"},
        {"Wa <em>x</em>" + html + "y", "Wa x" + text + "y"},
        {"Word, word" + html + " and on", "Word, word" + text + " and on"},
    };
    for (const auto& [inner, shown] : places)
      for (const auto& [opening, initial] : paragraphs) {
        const std::string in = "<p>" + inner + "</p><p>next</p>";
        const std::string m = opening ? convert_rich_text(in, *opening) : convert_rich_text(in, false);
        EXPECT_EQ(shown_text(m), shown.substr(initial) + "\n\nnext") << in << "\n" << m;
      }
  }
}

TEST(RichText, LeadInLengths) {
  const std::tuple<const char*, const char*, std::uint32_t, std::size_t> cases[] = {
      {"Hello, world.", "firstPhrase", 3, 5},  {"Run. Now, go", "firstPhrase", 3, 4},
      {"No delimiter here", "firstPhrase", 3, 17}, {"\"Run.\" she said", "firstPhrase", 3, 15},
      {"Wait! No", "firstPhrase", 3, 5},       {"One two", "firstNWords", 3, 7},
      {"One two three four", "firstNWords", 3, 13}, {"One  two", "firstNWords", 0, 8},
      {"One two three four", "firstNWords", 0, 13},
      {" lead", "firstWord", 3, 0},            {"It was", "firstWord", 3, 2},
      {"It was", "firstSentence", 3, 6},   {"Hello, world.", "firstSentence", 3, 5},
  };
  for (const auto& [text, scope, n, want] : cases) {
    std::u32string t;
    for (const char* c = text; *c; ++c) t += char32_t(*c);
    EXPECT_EQ(lead_in_length(t, scope, n), want) << text << " " << scope;
  }
}

// A scene header, after a break or not, is its own block: the first paragraph of its scene
// stays outside it, free to break across pages (the header's block sticks to it).
TEST(RichText, SceneHeaderLeavesItsParagraphFree) {
  std::string html =
      "<div class=\"scene-header\"><p class=\"scene-header-title\">Dawn</p></div><p>a</p><hr>"
      "<div class=\"scene-header\"><p class=\"scene-header-title\">The Inn</p>"
      "<p class=\"scene-header-number\">2</p></div><p>b</p><hr><p>c</p>";
  std::string out = convert_rich_text(html, true);
  EXPECT_EQ(out,
            "#scene-header-block[\n#sh-title-line[Dawn]\\\n]\n#opening-para[a]\n\n"
            "\n#scene-break()\n\n#scene-header-block[\n#sh-title-line[The Inn]\\\n"
            "#scene-opening-para[2]\n\n]\nb\n\n\n#scene-break()\n\n#scene-opening-para[c]\n\n");
  EXPECT_EQ(out.find("breakable"), std::string::npos) << out;
  EXPECT_EQ(parse_errors(out), "");
}

TEST(RichText, HeadersAreClosedAtTheEndAndAtTheNextBreak) {
  std::string tail = "<p>a</p><hr><div class=\"scene-header\"><p class=\"scene-header-date\">May</p></div>";
  std::string out = convert_rich_text(tail, false);
  EXPECT_EQ(out, "a\n\n\n#scene-break()\n\n#scene-header-block[\n#sh-date-line[May]\\\n]\n");
  EXPECT_EQ(parse_errors(out), "");
  std::string twice = tail + "<hr><p>b</p>";
  std::string out2 = convert_rich_text(twice, false);
  EXPECT_EQ(parse_errors(out2), "");
  EXPECT_NE(out2.find("#sh-date-line[May]\\\n]\n\n#scene-break()\n\nb"), std::string::npos) << out2;
  // A header whose division is never closed is closed at the next break.
  std::string unclosed = convert_rich_text("<hr><div class=\"scene-header\"><p class=\"scene-header-title\">X</p><hr><p>b</p>", false);
  EXPECT_EQ(unclosed, "\n#scene-break()\n\n#scene-header-block[\n#sh-title-line[X]\\\n]\n\n#scene-break()\n\nb\n\n");
  // A header left open at the end of the text is closed too.
  EXPECT_EQ(convert_rich_text("<div class=\"scene-header\"><p class=\"scene-header-title\">X</p>", false),
            "#scene-header-block[\n#sh-title-line[X]\\\n]\n");
}

TEST(RichText, BlockquoteAttribution) {
  std::string q = "<blockquote><p>Words.</p><p>\u2014 Old proverb</p></blockquote>";
  std::string marked = render_blockquote_markup(q);
  EXPECT_EQ(marked, "<blockquote><p>Words.</p><p data-attribution=\"true\">\u2014 Old proverb</p></blockquote>");
  // The paragraph before the attribution is kept with it.
  EXPECT_EQ(convert_rich_text(marked, false), "#quote[\n#bq-kept[Words.]\n\n#bq-attribution[\u2014 Old proverb]\n\n]\n\n");
  // Only a paragraph whose marks close inside it, right before the attribution.
  EXPECT_EQ(convert_rich_text("<blockquote><p>A <em>b</em> c.</p><p>D.</p><p data-attribution=\"true\">E</p></blockquote>", false),
            "#quote[\nA #emph[b] c.\n\n#bq-kept[D.]\n\n#bq-attribution[E]\n\n]\n\n");
  // A paragraph that a mark opened before it closes inside stays as it is.
  EXPECT_EQ(convert_rich_text("<blockquote><p><em>A</p><p>B</em></p><p data-attribution=\"true\">E</p></blockquote>", false)
                .find("bq-kept"),
            std::string::npos);
  // Tags in capitals or mixed case are tags all the same.
  EXPECT_EQ(render_blockquote_markup("a<BlockQuote><P>Words.</P><P>\u2013<EM>Her</EM></p></BLOCKQUOTE><blockquote><p>x</P></blockquote>"),
            "a<BlockQuote><P>Words.</P><p data-attribution=\"true\">\u2013<EM>Her</EM></p></BLOCKQUOTE><blockquote><p>x</P></blockquote>");
  const char* plain[] = {"<blockquote><p>\u2014 Only</p></blockquote>",
                         "<blockquote><p>a</p><p>- hyphen</p></blockquote>",
                         "<blockquote><p>a</p><p>&mdash; ref</p></blockquote>", "no quote"};
  for (const char* p : plain) EXPECT_EQ(render_blockquote_markup(p), p);
}

TEST(RichText, TagAttributes) {
  EXPECT_EQ(parse_tag_attributes("span data-font-family=\"Garamond\"", "data-font-family"), "Garamond");
  EXPECT_EQ(parse_tag_attributes("a HREF='x y'", "href"), "x y");
  EXPECT_EQ(parse_tag_attributes("a href=x>", "href"), "x");
  EXPECT_EQ(parse_tag_attributes("a href=\"x", "href"), std::nullopt);
  EXPECT_EQ(parse_tag_attributes("a data-href=\"x\"", "href"), "x");
  EXPECT_EQ(parse_tag_attributes("a", "href"), std::nullopt);
}

TEST(RichText, StringLiterals) {
  EXPECT_EQ(escape_string_literal("a\\b\"c"), "a\\\\b\\\"c");
  EXPECT_EQ(escape_string_literal("x\ny"), "x\\ny");
}

}  // namespace
}  // namespace proselane::pdf
