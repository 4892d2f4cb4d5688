/*
 * Checks paths and file ids, package specs and versions, timing events, and sources with their
 * line index and span numbers. For source_new_beside the reference is source_new: however much it
 * takes over from the previous source, its tree must equal that of a whole parse and its spans
 * must still lead to the right bytes. same_tree compares the shape and ignores spans, while
 * expect_numbered checks the spans, so the edit tests need both. File ids and timing events are
 * kept outside the tests' own objects and outlast a single test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <thread>

#include "helpers.hpp"

using namespace setmark;
using namespace setmark::testing;

namespace {

TEST(RootedPath, Normalisation) {
  struct Case {
    const char* text;
    const char* path;
  };
  // A .. removes the component before it, and stays when there is none left: a/../../x becomes
  // /../x. Backslashes separate like slashes, but only the backslash form introduces a network
  // prefix, so //a/b keeps both its components.
  for (Case c : {Case{"a/b/../c", "/a/c"}, Case{"./a//b", "/a/b"}, Case{"/a", "/a"}, Case{"a", "/a"},
                 Case{"C:\\x", "/x"}, Case{"", "/"}, Case{"/", "/"}, Case{"../x", "/../x"},
                 Case{"a/../../x", "/../x"}, Case{"../../x", "/../../x"}, Case{"a\\b", "/a/b"},
                 // Network and verbatim prefixes count as one component and are dropped.
                 Case{"\\\\server\\share\\x\\y", "/x/y"}, Case{"\\\\server\\share", "/"},
                 Case{"\\\\?\\C:\\x", "/x"}, Case{"\\\\?\\UNC\\srv\\sh\\x", "/x"},
                 Case{"\\\\.\\pipe\\x", "/x"}, Case{"//a/b", "/a/b"}})
    EXPECT_EQ(rooted_path_new(c.text).as_str(), c.path) << c.text;
  EXPECT_EQ(rooted_path_rootless(rooted_path_new("a/b")), "a/b");
}

TEST(FileIds, TableJoinAndExtension) {
  FileId main = file_id_new(std::nullopt, rooted_path_new("chapters/one.smk"));
  EXPECT_GE(main, 1);
  // Paths are normalised before the lookup, so different spellings of one file share an id and ids
  // can be compared in place of paths.
  EXPECT_EQ(file_id_new(std::nullopt, rooted_path_new("/chapters/./one.smk")), main);
  PackageSpec v1{"ns", "pkg", {1, 0, 0}}, v2{"ns", "pkg", {1, 0, 1}};
  FileId p1 = file_id_new(v1, rooted_path_new("lib.smk"));
  // The package version is part of a file's identity: lib.smk in 1.0.0, in 1.0.1 and outside a
  // package are three files.
  FileId p2 = file_id_new(v2, rooted_path_new("lib.smk"));
  EXPECT_NE(p1, p2);
  EXPECT_NE(p1, file_id_new(std::nullopt, rooted_path_new("lib.smk")));

  // Joins start from the directory of the base file, so two.smk lands beside one.smk in /chapters.
  // A leading slash starts from the root instead.
  EXPECT_EQ(file_id_rooted_path(file_id_join(main, "two.smk")).as_str(), "/chapters/two.smk");
  EXPECT_EQ(file_id_rooted_path(file_id_join(main, "/assets/x.png")).as_str(), "/assets/x.png");
  EXPECT_EQ(file_id_rooted_path(file_id_join(main, "../x")).as_str(), "/x");
  // The joined file stays in the package of its base; losing it would turn a package's own file
  // into one of the project.
  FileId pkg_join = file_id_join(p1, "sub/y.smk");
  EXPECT_EQ(file_id_entry(pkg_join).package, v1);
  FileId top = file_id_new(std::nullopt, rooted_path_new("main.smk"));
  EXPECT_EQ(file_id_rooted_path(file_id_join(top, "a.smk")).as_str(), "/a.smk");

  FileId txt = file_id_new(std::nullopt, rooted_path_new("main.txt"));
  EXPECT_EQ(file_id_rooted_path(file_id_with_extension(txt, "smk")).as_str(), "/main.smk");
  // An empty extension removes the old one together with its dot.
  EXPECT_EQ(file_id_rooted_path(file_id_with_extension(txt, "")).as_str(), "/main");
  FileId bare = file_id_new(std::nullopt, rooted_path_new("main"));
  EXPECT_EQ(file_id_rooted_path(file_id_with_extension(bare, "smk")).as_str(), "/main.smk");

  auto detached = span_resolve_path(Span::detached(), "x.smk");
  ASSERT_FALSE(detached);
  EXPECT_EQ(detached.error(), "cannot access file system from here");
  // File id 0 has no entry, so even a span with a number can't be resolved when it carries that
  // id.
  EXPECT_FALSE(span_resolve_path(Span::from_number(0, 77), "x.smk"));
  auto ok = span_resolve_path(Span::from_number(main, 5), "x.smk");
  ASSERT_TRUE(ok);
  EXPECT_EQ(file_id_rooted_path(*ok).as_str(), "/chapters/x.smk");
  EXPECT_THROW(file_id_entry(0), FatalError);
}

TEST(Source, LineIndex) {
  struct Case {
    std::string text;
    std::vector<LineStart> lines;
  };
  // Each pair holds the byte offset and the UTF-16 offset of a line start. U+2028 takes three
  // bytes but one UTF-16 unit, so after x the next line starts at 4 and 2; the emoji takes four
  // bytes and two units, giving 5 and 3 after its newline. \r\n is one break but \n\r is two, and
  // a break at the end opens an empty last line.
  const std::vector<Case> cases = {
      {"", {{0, 0}}},
      {"a\nb", {{0, 0}, {2, 2}}},
      {"a\r\nb", {{0, 0}, {3, 3}}},
      {"a\rb", {{0, 0}, {2, 2}}},
      {"a\n", {{0, 0}, {2, 2}}},
      {"x\u2028y", {{0, 0}, {4, 2}}},
      {"\U0001F600\n", {{0, 0}, {5, 3}}},
      {"\r\r", {{0, 0}, {1, 1}, {2, 2}}},
      {"\n\r", {{0, 0}, {1, 1}, {2, 2}}},
      {"\r\n", {{0, 0}, {2, 2}}},
  };
  for (const Case& c : cases) EXPECT_EQ(build_line_index(c.text), c.lines) << c.text;
}

TEST(Source, SpanLookup) {
  FileId id = file_id_new(std::nullopt, rooted_path_new("span-test.smk"));
  Source s = source_new(id, "Hello *world*\n#f(x, y)");
  EXPECT_EQ(s.root().kind(), SyntaxKind::Markup);
  auto root_range = source_span_range(s, s.root().span());
  ASSERT_TRUE(root_range);
  EXPECT_EQ(*root_range, std::make_pair(std::size_t(0), s.text().size()));
  EXPECT_FALSE(source_span_range(s, Span::detached()));
  // A span number means something only together with its file: the right number under another id
  // finds nothing.
  EXPECT_FALSE(source_span_range(s, Span::from_number(FileId(id + 1), s.root().span().number())));
  // The span of "y" maps back to its bytes.
  NodeCursor c(s.root());
  std::optional<NodeCursor> leaf = c.leftmost_leaf();
  while (leaf && leaf->node().text() != "y") leaf = leaf->next_leaf();
  ASSERT_TRUE(leaf);
  auto r = source_span_range(s, leaf->node().span());
  ASSERT_TRUE(r);
  EXPECT_EQ(s.text().substr(r->first, r->second - r->first), "y");
  EXPECT_EQ(source_line_column(s, r->first), std::make_pair(std::size_t(1), std::size_t(6)));
  Source copy = s;
  // Copies share one record, so the root is the very same object. That makes copying a source
  // cheap and keeps node addresses valid across copies.
  EXPECT_EQ(&copy.root(), &s.root());
}

TEST(Package, Specs) {
  auto spec = package_spec_from_str("@ns/pkg:0.1.0");
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->namespace_, "ns");
  EXPECT_EQ(spec->name, "pkg");
  EXPECT_EQ(fmt_package_spec(*spec), "@ns/pkg:0.1.0");
  struct Case {
    const char* text;
    const char* error;
  };
  // Parts are checked from left to right and the first fault decides the message. @ns:1.0.0 has no
  // slash, so ns:1.0.0 as a whole is taken for the namespace and rejected, while @ns is a valid
  // namespace that lacks a name.
  for (Case c : {Case{"", "package specification must start with '@'"},
                 Case{"ns/pkg:0.1.0", "package specification must start with '@'"},
                 Case{"@", "package specification is missing namespace"},
                 Case{"@/pkg:0.1.0", "package specification is missing namespace"},
                 Case{"@ns", "package specification is missing name"},
                 Case{"@ns/", "package specification is missing name"},
                 Case{"@ns/pkg", "package specification is missing version"},
                 Case{"@ns/pkg:", "package specification is missing version"},
                 Case{"@1ns/x:1.0.0", "`1ns` is not a valid package namespace"},
                 Case{"@ns:1.0.0", "`ns:1.0.0` is not a valid package namespace"},
                 Case{"@ns/-x:1.0.0", "`-x` is not a valid package name"},
                 Case{"@ns/pkg:1.x.0", "`x` is not a valid minor version"}}) {
    auto r = package_spec_from_str(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
  EXPECT_TRUE(package_spec_from_str("@ns/my-pkg:1.0.0"));
}

TEST(Package, Versions) {
  struct Case {
    const char* text;
    const char* error;  // nullptr: valid
  };
  // An empty component counts as missing, so 1..3 lacks its minor version. Components must fit 32
  // bits: 4294967296 is one more than the largest such number. A leading plus is accepted, a minus
  // is not.
  for (Case c : {Case{"", "version number is missing major version"},
                 Case{"1", "version number is missing minor version"},
                 Case{"1..3", "version number is missing minor version"},
                 Case{"1.2", "version number is missing patch version"},
                 Case{"1.2.", "version number is missing patch version"},
                 Case{"1.2.3.4", "version number has unexpected fourth component: `4`"},
                 Case{"1.x.3", "`x` is not a valid minor version"},
                 Case{"-1.2.3", "`-1` is not a valid major version"},
                 Case{"4294967296.0.0", "`4294967296` is not a valid major version"},
                 Case{"+1.2.3", nullptr}}) {
    auto r = package_version_from_str(c.text);
    if (c.error) {
      ASSERT_FALSE(r) << c.text;
      EXPECT_EQ(r.error(), c.error);
    } else {
      ASSERT_TRUE(r) << c.text;
      // The expected value can be fixed here because +1.2.3 is the one case in the table without
      // an error.
      EXPECT_EQ(*r, (PackageVersion{1, 2, 3}));
    }
  }
  // A bound may leave out its later components, but one that is begun must be filled: 0. is
  // invalid, and its message quotes the empty text. Valid bounds must print as they were written,
  // so 0.13 must not become 0.13.0.
  for (Case c : {Case{"0", nullptr}, Case{"0.13", nullptr}, Case{"0.13.1", nullptr},
                 Case{"0.13.1.2", "version bound has unexpected fourth component: `2`"},
                 Case{"0.", "`` is not a valid minor version bound"},
                 Case{"", "`` is not a valid major version bound"},
                 Case{"+", "`+` is not a valid major version bound"}}) {
    auto r = version_bound_from_str(c.text);
    if (c.error) {
      ASSERT_FALSE(r) << c.text;
      EXPECT_EQ(r.error(), c.error);
    } else {
      EXPECT_TRUE(r) << c.text;
      EXPECT_EQ(fmt_version_bound(*r), c.text);
    }
  }
}

TEST(Package, Manifest) {
  PackageSpec spec{"ns", "pkg", {1, 0, 0}};
  // The engine version compared against is 0.13.1. Components a bound leaves out don't count, so
  // 0.13 passes, and 0.12.9 passes because the minor version decides before the patch does.
  for (const char* ok : {"0", "0.12", "0.12.9", "0.13", "0.13.0", "0.13.1"}) {
    PackageManifest m{"pkg", {1, 0, 0}, *version_bound_from_str(ok)};
    EXPECT_TRUE(package_manifest_validate(m, spec)) << ok;
  }
  for (const char* bad : {"0.13.2", "0.14", "1"}) {
    PackageManifest m{"pkg", {1, 0, 0}, *version_bound_from_str(bad)};
    auto r = package_manifest_validate(m, spec);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), fmt::format("package requires setmark {} or newer (current version is 0.13.1)", bad));
  }
  auto name = package_manifest_validate(PackageManifest{"Pkg", {1, 0, 0}, {}}, spec);
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error(), "package manifest contains mismatched name `Pkg`");
  auto ver = package_manifest_validate(PackageManifest{"pkg", {1, 0, 1}, {}}, spec);
  ASSERT_FALSE(ver);
  EXPECT_EQ(ver.error(), "package manifest contains mismatched version 1.0.1");
}

}  // namespace

namespace {

TEST(FileIds, ConcurrentRequestsShareOneId) {
  std::vector<FileId> got(8);
  std::vector<std::thread> threads;
  // The threads race to enter one new path, so lookup and insertion have to act as a single step,
  // or two of them could get different ids. Each thread writes its own element of a vector that no
  // longer grows, and the results are read after the joins.
  for (std::size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] { got[i] = file_id_new(std::nullopt, rooted_path_new("threads/shared.smk")); });
  for (auto& t : threads) t.join();
  for (FileId id : got) EXPECT_EQ(id, got[0]);
}

}  // namespace

#include "utils/timing.hpp"

namespace setmark {
namespace {

TEST(Timing, ScopesOnlyWhileSwitchedOn) {
  // Events may be left over from tests that ran earlier in the same process, and would break the
  // check for an empty list.
  timing_clear();
  set_timing_enabled(false);
  (void)source_new(FileId(0), "= Off");
  EXPECT_TRUE(timing_events().empty());

  set_timing_enabled(true);
  (void)source_new(FileId(0), "= On");
  (void)parse_code("1 + 2");
  set_timing_enabled(false);
  std::vector<std::pair<TimingEvent::Phase, std::string_view>> seen;
  for (const auto& e : timing_events()) seen.emplace_back(e.phase, e.name);
  using P = TimingEvent::Phase;
  // Events are listed in the order they happened, so nested scopes close from the inside: parse
  // ends before create source does.
  EXPECT_EQ(seen, (std::vector<std::pair<P, std::string_view>>{{P::Start, "create source"},
                                                                {P::Start, "parse"},
                                                                {P::End, "parse"},
                                                                {P::End, "create source"},
                                                                {P::Start, "parse code"},
                                                                {P::End, "parse code"}}));
  timing_clear();
}

// Every node of the tree is found by its span at its own bytes, and the numbers grow in
// the order of the text.
void expect_numbered(const Source& src) {
  // Starting at 0 with a strict comparison also rules out a root numbered 0. The walk visits a
  // node before its children, so a parent's number must be lower than theirs.
  std::uint64_t last = 0;
  // The lambda calls itself, which needs the named std::function. Because at is passed by value,
  // each level moves its own copy past its children. A failed ASSERT_TRUE leaves the visit of that
  // node, not the whole walk.
  std::function<void(const SyntaxNode&, std::size_t)> walk = [&](const SyntaxNode& n, std::size_t at) {
    EXPECT_GT(n.span().number(), last);
    last = n.span().number();
    auto range = source_span_range(src, n.span());
    ASSERT_TRUE(range) << n.text();
    EXPECT_EQ(range->first, at);
    EXPECT_EQ(range->second, at + n.len());
    for (const SyntaxNode& c : n.children()) {
      walk(c, at);
      at += c.len();
    }
  };
  walk(src.root(), 0);
}

TEST(SourceBeside, KeepsTheNumbersOfUnchangedPieces) {
  FileId id = file_id_new(std::nullopt, rooted_path_new("beside.smk"));
  std::string before;
  for (int i = 0; i < 40; ++i) before += "= Part " + std::to_string(i) + "\n#emph[word " + std::to_string(i) + "] text.\n\n";
  Source old = source_new(id, before);
  const std::pair<const char*, const char*> edits[] = {
      {"#emph[word 20]", "#emph[word 20, and #strong[more] words]"},  // more nodes in the middle
      {"= Part 31\n", ""},                                         // a piece removed
      {"= Part 0\n", "= Part zero\n"},                            // at the very start
      {"#emph[word 39] text.", "#emph[word 39] text. #box[end]"},   // at the end
  };
  for (auto [from, to] : edits) {
    std::string after = before;
    // The searched text must occur in before: otherwise find gives npos and replace throws
    // std::out_of_range. Each edit starts again from before and old, so the cases don't build on
    // one another.
    after.replace(after.find(from), std::string_view(from).size(), to);
    Source src = source_new_beside(id, after, old);
    EXPECT_EQ(src.text(), after);
    EXPECT_EQ(src.root().into_text().view(), after);
    expect_numbered(src);
    // The first and the last pieces that the edit left alone keep their numbers.
    auto a = src.root().children(), b = old.root().children();
    // The edit of Part 0 changes the first piece, so its last piece is compared instead.
    if (std::string_view(from).starts_with("= Part 0")) {
      EXPECT_EQ(a.back().span(), b.back().span());
    } else {
      EXPECT_EQ(a.front().span(), b.front().span());
    }
    if (!std::string_view(from).starts_with("#emph[word 39]")) {
      EXPECT_EQ(a.back().span(), b.back().span());
    }
  }
  // Another file, or nothing in common: numbered as a new source.
  Source other = source_new_beside(file_id_new(std::nullopt, rooted_path_new("other.smk")), before, old);
  expect_numbered(other);
  Source fresh = source_new_beside(id, "#nothing", old);
  EXPECT_EQ(fresh.root().span(), source_new(id, "#nothing").root().span());
  expect_numbered(fresh);
}

}  // namespace
}  // namespace setmark

namespace setmark {
namespace {

// Same kinds, lengths, leaf texts and errors, node by node.
::testing::AssertionResult same_tree(const SyntaxNode& a, const SyntaxNode& b, std::size_t at = 0) {
  // Comparing the child counts here lets the loop below index both lists together, and equal error
  // flags mean that both sides have a record when the messages are compared.
  if (a.kind() != b.kind() || a.len() != b.len() || a.is_inner() != b.is_inner() || a.is_error() != b.is_error() ||
      a.children().size() != b.children().size())
    return ::testing::AssertionFailure() << "trees differ at byte " << at << ": " << syntax_kind_name(a.kind()) << " "
                                         << a.len() << " against " << syntax_kind_name(b.kind()) << " " << b.len();
  // The text of an inner node is made up of its leaves, which the recursion compares one by one.
  if (!a.is_inner() && a.text() != b.text()) return ::testing::AssertionFailure() << "leaf differs at byte " << at;
  if (a.is_error() && a.error_record()->message.view() != b.error_record()->message.view())
    return ::testing::AssertionFailure() << "error differs at byte " << at;
  for (std::size_t i = 0; i < a.children().size(); ++i) {
    // The first difference found is passed up unchanged, so the message names the innermost node
    // that differs and its byte offset.
    if (auto r = same_tree(a.children()[i], b.children()[i], at); !r) return r;
    at += a.children()[i].len();
  }
  return ::testing::AssertionSuccess();
}

// Gives the same well-formed text on every call, which the tests rely on when they call it twice.
// The remainders spread headings, lists, comments and raw blocks over the 60 paragraphs in varying
// combinations.
std::string book_like_text() {
  std::string t = "#set text(size: 11pt)\n#let f(x) = [*#x*]\n\n";
  for (int i = 0; i < 60; ++i) {
    if (i % 12 == 0) t += "= Chapter " + std::to_string(i / 12) + "\n\n";
    t += "Paragraph " + std::to_string(i) + " has _some_ words, a \"quote\" and #f[call " + std::to_string(i) + "].";
    if (i % 7 == 3) t += "\n- an item\n  that goes on\n- another";
    if (i % 9 == 4) t += " `raw` and $x^2$ // a comment";
    // The blank line inside the fence looks like a paragraph break but doesn't end the block. The
    // leading newline matters in paragraph 49, where 49 % 9 is 4 and 49 % 11 is 5: without it the
    // fence would fall inside the line comment.
    if (i % 11 == 5) t += "\n```\nblock\n\nof raw\n```";
    t += "\n\n";
  }
  return t;
}

// Whatever is changed, a source made beside the last one has the tree of a source made anew,
// numbered so that every node is found by its span.
TEST(SourceBeside, GivesTheTreeOfAWholeParseForAnyEdit) {
  FileId id = file_id_new(std::nullopt, rooted_path_new("beside-edits.smk"));
  const std::vector<std::string> pieces = {"[", "]", "`", "```", "/*", "*/", "#f(", ")", "\n\n", "\n\n  ", "- ", "= ",
                                           ".x", "else", "*", "_", "$", "\\", "#", "{", "}", "word ", "\n", "\"", "<l>",
                                           "@r", "+ ", "/ t: ", "#let g = 1", "#if true [a]\n\nelse [b]"};
  // The seed is fixed, so the same build repeats the same edits and a failing round can be
  // reproduced.
  std::mt19937 rng(61);
  std::string text = book_like_text();
  Source last = source_new(id, text);
  for (int round = 0; round < 400; ++round) {
    // The extra 1 allows an edit at the very end and avoids a remainder by zero when the text is
    // empty. Edits go by byte, which splits no character because the text and the pieces are
    // ASCII.
    std::size_t at = rng() % (text.size() + 1);
    switch (rng() % 3) {
      case 0: text.insert(at, pieces[rng() % pieces.size()]); break;
      case 1: text.erase(at, std::min<std::size_t>(rng() % 40, text.size() - at)); break;
      default: text.replace(at, std::min<std::size_t>(rng() % 8, text.size() - at), pieces[rng() % pieces.size()]);
    }
    // Now and then the text is made whole again, so that most rounds edit a well-formed text.
    if (round % 25 == 24) text = book_like_text();
    Source src = source_new_beside(id, text, last);
    ASSERT_EQ(src.text(), text);
    ASSERT_TRUE(same_tree(src.root(), source_new(id, text).root())) << "round " << round;
    expect_numbered(src);
    // The next round builds on a source that was itself made by reuse, so numbers placed in the
    // gaps add up over many rounds instead of starting from a fresh numbering.
    last = src;
  }
}

// Two edits far apart leave every other top-level piece with its old span: between the
// edits too, not only before the first and after the last.
TEST(SourceBeside, PiecesBetweenTwoEditsKeepTheirSpans) {
  FileId id = file_id_new(std::nullopt, rooted_path_new("beside-two.smk"));
  std::string before = book_like_text();
  Source old = source_new(id, before);
  std::string after = before;
  // Both searched strings are 16 bytes long. The edits change words within running text, so the
  // number of top-level pieces stays the same, as the last check expects.
  after.replace(after.find("Paragraph 40 has"), 16, "Paragraph 40 now has");
  after.replace(after.find("Paragraph 10 has"), 16, "Paragraph 10 also has");
  Source src = source_new_beside(id, after, old);
  ASSERT_TRUE(same_tree(src.root(), source_new(id, after).root()));
  expect_numbered(src);
  // A piece counts as kept only when its span and its text both match, so an old number on changed
  // content is counted as renumbered.
  std::map<std::uint64_t, std::string> old_spans;
  auto old_kids = old.root().children();
  for (const SyntaxNode& c : old_kids) old_spans[c.span().raw()] = std::string(c.into_text().view());
  std::size_t renumbered = 0;
  for (const SyntaxNode& c : src.root().children()) {
    auto it = old_spans.find(c.span().raw());
    if (it == old_spans.end() || it->second != c.into_text().view()) ++renumbered;
  }
  // One text piece may change per edit. If the stretch between paragraphs 10 and 40 were numbered
  // afresh, the count would go far beyond 2.
  EXPECT_LE(renumbered, 2u);
  EXPECT_EQ(src.root().children().size(), old_kids.size());
}

// The same text again keeps the whole tree.
TEST(SourceBeside, TheSameTextKeepsTheTree) {
  FileId id = file_id_new(std::nullopt, rooted_path_new("beside-same.smk"));
  Source old = source_new(id, book_like_text());
  Source src = source_new_beside(id, book_like_text(), old);
  // The second call builds a separate string, so the match has to be by content. Sharing the
  // record asks for more than an equal tree: it shows that the old nodes themselves are kept.
  EXPECT_TRUE(src.root().shares_record_with(old.root()));
}

}  // namespace
}  // namespace setmark
