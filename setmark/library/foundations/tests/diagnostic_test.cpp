// Diagnostics: conversions of messages at spans, hints on results, file and package
// error texts, list appends and warning reporters.
#include "library/foundations/diagnostic.hpp"

#include <gtest/gtest.h>

namespace setmark {
namespace {

// Copies the hints into plain strings so that a whole list can be compared at once, order
// included.
std::vector<std::string> texts(const CowVec<Str>& v) {
  std::vector<std::string> out;
  for (const auto& s : v) out.push_back(s.str());
  return out;
}

// The message becomes a single error at the given span, with its hints in their order and an empty
// trace.
TEST(DiagnosticConvert, HintedMessageAtSpan) {
  HintedMessage m{Str("m"), {Str("h1"), Str("h2")}};
  Span at = Span::from_number(3, 17);
  DiagnosticList list = hinted_message_to_error(at, m);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].severity, Severity::Error);
  EXPECT_EQ(list[0].span, at);
  EXPECT_EQ(list[0].message.view(), "m");
  EXPECT_EQ(texts(list[0].hints), (std::vector<std::string>{"h1", "h2"}));
  EXPECT_TRUE(list[0].trace.empty());

  // On success the added hint has no effect and the value comes through both steps.
  std::expected<int, HintedMessage> ok = 5;
  auto passed = hinted_result_at_span(add_result_hint(ok, "extra"), at);
  ASSERT_TRUE(passed);
  EXPECT_EQ(*passed, 5);
  // On failure the hint is added to the message first, and the conversion at the span then carries
  // it into the diagnostic.
  std::expected<int, HintedMessage> bad = std::unexpected(HintedMessage{Str("boom"), {}});
  auto failed = hinted_result_at_span(add_result_hint(bad, "try this"), at);
  ASSERT_FALSE(failed);
  EXPECT_EQ(texts(failed.error()[0].hints), (std::vector<std::string>{"try this"}));
}

// Converting a bare string error at a span also adds the project root hints when the text says
// access was denied. A file that was not found gets none, because moving the root is only
// suggested for the denied case.
TEST(DiagnosticConvert, ProjectRootHints) {
  Span at = Span::from_number(1, 2);
  auto denied = bare_result_at_span(std::expected<int, Str>(std::unexpected(Str("failed to load file (access denied)"))), at);
  ASSERT_FALSE(denied);
  EXPECT_EQ(texts(denied.error()[0].hints),
            (std::vector<std::string>{"cannot read file outside of project root",
                                      "you can adjust the project root with the --root argument"}));
  auto missing = bare_result_at_span(std::expected<int, Str>(std::unexpected(Str("file not found (searched at a.smk)"))), at);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error()[0].hints.empty());
  EXPECT_EQ(attach_root_hints_message("x (access denied)").hints.size(), 2u);
}

TEST(DiagnosticFileErrors, Texts) {
  // Builds an error with just its kind set, so each row below shows the text without optional
  // details.
  auto file = [](FileError::Kind k) {
    FileError e;
    e.kind = k;
    return e;
  };
  // The path has to be set for this kind, as the message quotes the place that was searched.
  FileError not_found = file(FileError::Kind::NotFound);
  not_found.path = "/book/ch1.smk";
  FileError other = file(FileError::Kind::Other);
  FileError other_detail = other;
  // With a detail the general text gains it in parentheses; without one the parentheses are left
  // out as well.
  other_detail.detail = Str("disk on fire");
  struct Case {
    FileError e;
    std::string text;
  };
  std::vector<Case> cases = {
      {not_found, "file not found (searched at /book/ch1.smk)"},
      {file(FileError::Kind::AccessDenied), "failed to load file (access denied)"},
      {file(FileError::Kind::IsDirectory), "failed to load file (is a directory)"},
      {file(FileError::Kind::NotSource), "not a setmark source file"},
      {file(FileError::Kind::InvalidUtf8), "file is not valid utf-8"},
      {other, "failed to load file"},
      {other_detail, "failed to load file (disk on fire)"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_error_message(c.e).view(), c.text);
}

TEST(DiagnosticPackageErrors, Texts) {
  // The parsed spec is reused in each error below, so the assertion must hold before it is
  // dereferenced.
  auto spec = package_spec_from_str("@preview/tablex:0.2.0");
  ASSERT_TRUE(spec);
  PackageError nf{PackageError::Kind::NotFound, *spec, {}, {}};
  // Two versions meet in this message: the requested 0.2.0 comes from the spec, the latest 0.1.7
  // from the third field.
  PackageError vnf{PackageError::Kind::VersionNotFound, *spec, {0, 1, 7}, {}};
  PackageError net{PackageError::Kind::NetworkFailed, *spec, {}, {}};
  PackageError net_d{PackageError::Kind::NetworkFailed, *spec, {}, Str("timeout")};
  // Without a detail this kind falls back to the words archive malformed in the parentheses,
  // whereas a failed download drops them.
  PackageError arch{PackageError::Kind::MalformedArchive, *spec, {}, {}};
  PackageError arch_d{PackageError::Kind::MalformedArchive, *spec, {}, Str("bad header")};
  PackageError oth{PackageError::Kind::Other, *spec, {}, {}};
  EXPECT_EQ(package_error_message(nf), "package not found (searched for @preview/tablex:0.2.0)");
  EXPECT_EQ(package_error_message(vnf), "package found, but version 0.2.0 does not exist (latest is 0.1.7)");
  EXPECT_EQ(package_error_message(net), "failed to download package");
  EXPECT_EQ(package_error_message(net_d), "failed to download package (timeout)");
  EXPECT_EQ(package_error_message(arch), "failed to decompress package (archive malformed)");
  EXPECT_EQ(package_error_message(arch_d), "failed to decompress package (bad header)");
  EXPECT_EQ(package_error_message(oth), "failed to load package");
  // For a package error the loader's message is the package message itself, with no file wording
  // around it, so both the kind and the package have to be set.
  FileError pkg;
  pkg.kind = FileError::Kind::Package;
  pkg.package = vnf;
  EXPECT_EQ(load_error_message(pkg), package_error_message(vnf));
}

// Copies of a list may share storage, so appending must not show through to another holder. The
// second holder is taken after c was pushed, which is why it keeps two entries while the first
// keeps one.
TEST(DiagnosticLists, AppendLeavesSharedHoldersAlone) {
  DiagnosticList a = wrap_single_diagnostic(SourceDiagnostic::error(Span(), "a"));
  DiagnosticList a_holder = a;
  DiagnosticList b = wrap_single_diagnostic(SourceDiagnostic::error(Span(), "b"));
  b.push_back(SourceDiagnostic::error(Span(), "c"));
  DiagnosticList b_holder = b;
  // The list a held one entry and gains b and c in order, so index 2 is c.
  extend_diagnostic_list(a, b);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[2].message.view(), "c");
  EXPECT_EQ(a_holder.size(), 1u);
  EXPECT_EQ(b_holder.size(), 2u);
  EXPECT_EQ(b_holder[0].message.view(), "b");

  // Appending to an empty list must give a full copy of the source.
  DiagnosticList empty;
  extend_diagnostic_list(empty, a);
  EXPECT_EQ(empty.size(), 3u);
}

TEST(DiagnosticWarnings, CollectorKeepsDuplicates) {
  std::vector<SourceDiagnostic> out;
  Span at = Span::from_number(2, 5);
  // The collector writes straight into the vector it is given, so the vector must outlive it and
  // can be read as soon as a call returns.
  WarningCollector c(out, at);
  c.emit("same");
  c.emit("same");
  std::string_view hints[] = {"x", "y"};
  c.emit_with_hints("hinted", hints);
  // Two equal warnings and the hinted one make three: nothing is merged here.
  ASSERT_EQ(out.size(), 3u);
  for (const auto& d : out) {
    EXPECT_EQ(d.severity, Severity::Warning);
    EXPECT_EQ(d.span, at);
  }
  EXPECT_EQ(texts(out[2].hints), (std::vector<std::string>{"x", "y"}));

  // The sink reporter drops a repeated warning.
  WarningLog log;
  // Both warnings have the same text and the same span, and the log keeps one of them.
  SinkWarningReporter r(log, at);
  r.emit("same");
  r.emit("same");
  EXPECT_EQ(log.warnings().size(), 1u);
}

// The raw span number appears in the text, but the spans of the trace points do not. A call shows
// its name inside Some, while an import is the bare word.
TEST(DiagnosticDebug, Form) {
  SourceDiagnostic d = SourceDiagnostic::warning(Span::from_raw(7), "careful");
  d.trace.push_back(Tracepoint{Tracepoint::Kind::Call, Str("f"), Span()});
  d.trace.push_back(Tracepoint{Tracepoint::Kind::Import, Str(), Span()});
  // Adds to the diagnostic in place; the return value is not needed.
  d.with_hint("h");
  EXPECT_EQ(source_diagnostic_debug(d),
            "SourceDiagnostic { severity: Warning, span: Span(7), message: \"careful\", trace: [Call(Some(\"f\")), "
            "Import], hints: [\"h\"] }");
}

}  // namespace
}  // namespace setmark
