// Property tests: for any input, the leaves reproduce it exactly and nothing crashes.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>

#include "helpers.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

// Whole constructs sit beside lone openers and closers. The pieces are joined without separators,
// so a neighbour changes how one reads: "#" before "text with words" puts the hash directly
// against a word.
const std::vector<std::string> kFragments = {
    "= Heading\n", "== Sub <lbl>\n", "- item\n", "  - nested\n", "+ enum\n", "1. one\n", "/ Term: desc\n",
    "*strong*", "_emph_", "`raw`", "```rust\nfn x() {}\n```", "$x^2 + y_1$", "$ sum_(i=0)^n i $",
    "#f(a, b: 2)[body]", "#let x = (1, 2, ..y)", "#set text(size: 12pt) if x > 1",
    "#show heading: it => [#it.body]", "#import \"@ns/pkg:1.0.0\": a, b as c", "#{ let y = 1; y }",
    "#if a { b } else [c]", "#for (k, v) in d { k }", "#while false {}", "@ref[supp]", "<label>",
    "https://example.org/(a)", "\\#", "\\u{1F600}", "--- ", "...", "~", "\"quoted\"", "'s",
    "// comment\n", "/* block /* nested */ */", "\n\n", " ", "text with words", "日本語", "é",
    "#(a) => a", "#(x, y) = (y, x)", "$mat(1, 2; 3, 4)$", "$f(x)/g(y)'$", "$[|x|]$", "#context x",
    "#return", "]", ")", "}", "*/", "#", "$", "`", "\"", "<", "@", "\\", "#x.y.z()", "#f()()",
};

// Each text goes through all three entry points, whichever it suits. A failed ASSERT returns from
// this function only, so the remaining entry points are skipped for that text while the calling
// loop goes on.
void check_lossless(std::string_view text) {
  for (int entry = 0; entry < 3; ++entry) {
    SyntaxNode root = entry == 0 ? parse_markup(text) : entry == 1 ? parse_code(text) : parse_math(text);
    ASSERT_EQ(root.len(), text.size());
    ASSERT_EQ(root.into_text().view(), text);
    (void)root.errors();
    // Every error node carries a message.
    for (const auto& e : root.errors()) ASSERT_FALSE(e.message.empty());
  }
}

// Draws with replacement. The distribution includes both ends, hence the size minus one.
std::string generate(std::mt19937& rng, int pieces) {
  std::uniform_int_distribution<std::size_t> pick(0, kFragments.size() - 1);
  std::string out;
  for (int i = 0; i < pieces; ++i) out += kFragments[pick(rng)];
  return out;
}

// Applies one to four edits to its own copy of the text. Offsets count bytes, so an edit can land
// inside a multi-byte character.
std::string mutate(std::mt19937& rng, std::string s) {
  std::uniform_int_distribution<int> op(0, 4);
  std::uniform_int_distribution<int> byte(0, 255);
  int n = 1 + int(rng() % 4);
  // A resize to 0 or the erasure of the last byte can empty the text. The loop must then stop,
  // because the modulo by the size would divide by zero.
  for (int k = 0; k < n && !s.empty(); ++k) {
    std::size_t at = rng() % s.size();
    switch (op(rng)) {
      case 0: s.erase(at, 1); break;
      case 1: s.insert(s.begin() + std::ptrdiff_t(at), char(byte(rng))); break;
      case 2: s[at] = char(byte(rng)); break;
      case 3: s.resize(at); break;  // may cut a UTF-8 sequence
      case 4: s.insert(at, kFragments[rng() % kFragments.size()]); break;
    }
  }
  return s;
}

TEST(Property, GeneratedSources) {
  std::mt19937 rng(12345);
  for (int i = 0; i < 400; ++i) check_lossless(generate(rng, 1 + int(rng() % 12)));
}

TEST(Property, MutatedSources) {
  std::mt19937 rng(777);
  // generate finishes its draws before the body of mutate starts, so a fixed seed gives the same
  // order of draws on each run.
  for (int i = 0; i < 1500; ++i) check_lossless(mutate(rng, generate(rng, 1 + int(rng() % 8))));
}

TEST(Property, RandomBytes) {
  std::mt19937 rng(4242);
  for (int i = 0; i < 600; ++i) {
    // Lengths run from 0 to 63, so the empty input can come up too.
    std::string s(rng() % 64, '\0');
    for (char& c : s) c = char(rng() & 0xFF);
    check_lossless(s);
    // Bytes drawn mostly from the language's own punctuation.
    static const char kPunct[] = "#$*_[](){}<>@`\\/=+-.:;,\"' \n\tab1";
    // sizeof counts the terminating NUL of the literal; subtracting one keeps it out of the draw.
    for (char& c : s) c = kPunct[rng() % (sizeof kPunct - 1)];
    check_lossless(s);
  }
}

TEST(Property, InvalidUtf8Boundaries) {
  const std::string doc = "= Tïtle\n*strông* $α_β$ #f(\"ü\") `rä` 日本 \U0001F600 <lé>";
  for (std::size_t cut = 0; cut <= doc.size(); ++cut) {
    check_lossless(doc.substr(0, cut));
    check_lossless(doc.substr(cut));
    // With cut = 4 the two bytes of "ï" are separated: the prefix ends in a lone C3, FF follows,
    // and the inserted C3 joins the leftover AF into a valid "ï" again.
    std::string spliced = doc.substr(0, cut) + "\xFF\xC3" + doc.substr(cut);
    check_lossless(spliced);
  }
  // Truncated sequences of two, three and four bytes come first, then an encoded surrogate, an
  // overlong slash and a five-byte form, then stray bytes inside syntax.
  for (const char* bad : {"\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xED\xA0\x80", "\xC0\xAF", "\xF8\x88\x80\x80\x80",
                          "#\xFF", "$\xE2$", "`\xC3`", "#\"\xFF\"", "#let \xC3 = 1"})
    check_lossless(bad);
}

TEST(Property, NumberedSourcesFindEveryNode) {
  std::mt19937 rng(99);
  for (int i = 0; i < 60; ++i) {
    std::string text = mutate(rng, generate(rng, 6));
    FileId id = file_id_new(std::nullopt, rooted_path_new("prop-" + std::to_string(i) + ".smk"));
    Source s = source_new(id, text);
    std::size_t offset = 0;
    // Only leaves advance the offset, so on entry to a node it equals the node's start: after a
    // first child of length 1, the second must start at 1.
    std::function<void(const SyntaxNode&)> walk = [&](const SyntaxNode& n) {
      auto r = source_span_range(s, n.span());
      // A failure here leaves only this call of walk, without advancing the offset, so mismatches
      // reported for later nodes may merely follow from it.
      ASSERT_TRUE(r) << text;
      EXPECT_EQ(r->first, offset);
      EXPECT_EQ(r->second, offset + n.len());
      if (n.is_inner())
        for (const SyntaxNode& c : n.children()) walk(c);
      else
        offset += n.len();
    };
    walk(s.root());
  }
}

}  // namespace

namespace {

TEST(Property, ParsesOnSeveralThreadsAgree) {
  std::mt19937 rng(5);
  std::string text = generate(rng, 200);
  std::string want = sexpr(parse_markup(text), false);
  // Sized before the threads start: each one writes only its own slot and nothing reallocates, so
  // no lock is needed.
  std::vector<std::string> got(6);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] {
      FileId id = file_id_new(std::nullopt, rooted_path_new("threaded-" + std::to_string(i) + ".smk"));
      Source s = source_new(id, text);
      got[i] = sexpr(s.root(), false);
    });
  // All threads must be joined before the slots are read and before the locals they capture by
  // reference go away.
  for (auto& t : threads) t.join();
  for (const std::string& g : got) EXPECT_EQ(g, want);
}

}  // namespace
