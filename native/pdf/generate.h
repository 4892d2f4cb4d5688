// The book PDF generator behind the generate_pdf command.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "pdf/book_data.h"
#include "pdf/book_environment.h"
#include "pdf/markup.h"
#include "utils/diag.hpp"

namespace setmark {
struct LaidOutDocument;
}

namespace proselane::pdf {

// A finished export: the PDF is written; the warnings (style values that were replaced,
// warnings of the compile) are for the export dialog to show.
struct GenerateReport {
  std::vector<std::string> warnings;
  // Adds a warning unless the list holds it already.
  void add(std::string warning);
};

// The warning for a family that the book names and that is set in another face, with the
// places of the book it sets: «font "Georgia" is set in "TeX Gyre Schola" in the drop cap».
std::string font_substitution_warning(std::string_view family, std::string_view face,
                                      const std::vector<std::string>& places = {});
// The font lists of the markup, each once, in order of first use.
std::vector<std::vector<std::string>> markup_font_lists(std::string_view markup);
// One warning for each family that the book's styles (or its text) name and that is set in
// another face, with the places it sets. `settled` gets the families (lower-cased) of every
// list that is set in a face the machine has.
std::vector<std::string> font_substitution_warnings(const BookEnvironment& env, const std::vector<FontUse>& uses,
                                                    std::set<std::string>* settled = nullptr);
// Whether a compile warning concerns the book as the author wrote it (its fonts, its pictures,
// its text on the pages) rather than the generated markup that sets it.
bool is_note_on_the_book(const setmark::SourceDiagnostic& d);
// A compile warning as the report carries it: the message and its first hint. Places in the
// generated source mean nothing to the author and would make one fault of every chapter many.
std::string engine_warning_text(const setmark::SourceDiagnostic& d);

// Typesets the book and writes the PDF to output_path. Errors are one text:
// "Setmark compilation error: …", "PDF generation error: …" or "Failed to write PDF: …".
// A broken invariant inside the engine becomes an error text as well.
std::expected<GenerateReport, std::string> generate_pdf(BookData book, const std::string& output_path);


// What a compile gives back: the PDF bytes (as the exporter wrote them), or the errors;
// warnings in both cases. When the export itself failed, `export_error` holds its errors in
// their debug form.
struct CompileOutcome {
  std::expected<std::string, setmark::DiagnosticList> pdf;
  setmark::DiagnosticList warnings;
  std::optional<std::string> export_error = std::nullopt;
};

// Compiles the environment's main source and exports the document as PDF; characters that
// no font has are a warning of the compile (`missing_glyphs_warning`).
CompileOutcome compile_book(const BookEnvironment& env);

// The warning for the characters that a laid-out document draws as empty boxes, no font of
// the machine having them; nothing when there are none.
std::optional<std::string> missing_glyphs_warning(const setmark::LaidOutDocument& doc);

// For each face that sets characters although no font list of the book puts it first (the
// faces of `first_families` are those the lists start with), the warning that names it and the
// characters it sets; with `boxed`, also the warning of `missing_glyphs_warning`, from the same
// walk over the pages.
std::vector<std::string> fallback_face_warnings(const setmark::LaidOutDocument& doc,
                                                const std::vector<std::string>& first_families,
                                                std::optional<std::string>* boxed = nullptr);

// generate_pdf with the compile step given, for tests of the steps around it.
using CompileStep = CompileOutcome (*)(const BookEnvironment&);
std::expected<GenerateReport, std::string> generate_pdf_with(BookData book, const std::string& output_path,
                                                             CompileStep compile);

// One line of a compile error: the message, " at line L:C" for a span in the main source,
// " (hint: …)" with the first hint.
std::string format_engine_diagnostic(const setmark::SourceDiagnostic& d, const BookEnvironment& env);
std::string format_engine_diagnostic(const setmark::SourceDiagnostic& d, const setmark::Source& main);
// The exporter's errors in their debug form: "[SourceDiagnostic { … }, …]".
std::string join_export_errors(const setmark::DiagnosticList& errors);

// Replaces `path` atomically by the bytes (a temporary sibling, synced, then renamed);
// "Failed to write PDF: {message} (os error {code})" on failure.
std::expected<void, std::string> write_pdf_file(const std::string& path, std::string_view bytes);

}  // namespace proselane::pdf
