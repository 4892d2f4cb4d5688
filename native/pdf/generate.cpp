#include "pdf/generate.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <unicode/utf8.h>

#include "files/atomic_write.h"
#include "layout/inline/shaping.hpp"
#include "library/layout/frame.hpp"
#include "library/layout/glyph_run.hpp"
#include "library/model/laid_out_document.hpp"
#include "pdf/engine_environment.h"
#include "pdf/image_files.h"
#include "pdf/pdf.hpp"
#include "realize/compile.hpp"
#include "pdf/markup.h"
#include "syntax/source.hpp"
#include "utils/fatal.hpp"
#include "utils/timing.hpp"

namespace proselane::pdf {
namespace {

std::string debug_text(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

std::string debug_diagnostic(const setmark::SourceDiagnostic& d) {
  std::string trace = "[";
  for (std::size_t i = 0; i < d.trace.size(); ++i) {
    const auto& t = d.trace[i];
    if (i) trace += ", ";
    std::string_view kind = t.kind == setmark::Tracepoint::Kind::Call ? "Call" : t.kind == setmark::Tracepoint::Kind::Show ? "Show" : "Import";
    trace += fmt::format("Tracepoint {{ kind: {}, name: {}, span: Span({}) }}", kind, debug_text(t.name.view()),
                         t.span.raw());
  }
  trace += "]";
  std::string hints = "[";
  for (std::size_t i = 0; i < d.hints.size(); ++i) {
    if (i) hints += ", ";
    hints += debug_text(d.hints[i].view());
  }
  hints += "]";
  return fmt::format("SourceDiagnostic {{ severity: {}, span: Span({}), message: {}, trace: {}, hints: {} }}",
                     d.severity == setmark::Severity::Error ? "Error" : "Warning", d.span.raw(),
                     debug_text(d.message.view()), trace, hints);
}

std::string os_error(int code) { return fmt::format("{} (os error {})", std::strerror(code), code); }

}  // namespace

std::string format_engine_diagnostic(const setmark::SourceDiagnostic& d, const setmark::Source& main) {
  std::string line(d.message.view());
  auto file = d.span.id();
  if (file && *file == main.id()) {
    // A span carries its byte range itself, or names a node of the tree.
    std::optional<std::pair<std::size_t, std::size_t>> range;
    if (auto r = d.span.range())
      range = std::pair<std::size_t, std::size_t>(r->first, r->second);
    else
      range = setmark::source_span_range(main, d.span);
    if (range) {
      std::string_view text = main.text();
      std::size_t start = std::min(range->first, text.size());
      std::string_view before = text.substr(0, start);
      std::size_t ln = 1 + std::size_t(std::count(before.begin(), before.end(), '\n'));
      std::size_t last = before.rfind('\n');
      std::size_t col = last == std::string_view::npos ? start + 1 : start - last;
      line += fmt::format(" at line {}:{}", ln, col);
    }
  }
  if (!d.hints.empty()) line += fmt::format(" (hint: {})", d.hints[0].view());
  return line;
}

std::string format_engine_diagnostic(const setmark::SourceDiagnostic& d, const BookEnvironment& env) {
  return format_engine_diagnostic(d, env.main_source());
}

void GenerateReport::add(std::string warning) {
  if (std::find(warnings.begin(), warnings.end(), warning) == warnings.end()) warnings.push_back(std::move(warning));
}

namespace {

std::string join_places(const std::vector<std::string>& places) {
  std::string out;
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (i) out += i + 1 == places.size() ? " and " : ", ";
    out += places[i];
  }
  return out;
}

bool same_family(std::string_view a, std::string_view b) { return to_lower(a) == to_lower(b); }

}  // namespace

std::string font_substitution_warning(std::string_view family, std::string_view face,
                                      const std::vector<std::string>& places) {
  std::string w = fmt::format("font \"{}\" is set in \"{}\"", family, face);
  if (!places.empty()) w += " in " + join_places(places);
  return w;
}

std::vector<std::vector<std::string>> markup_font_lists(std::string_view markup) {
  std::vector<std::vector<std::string>> out;
  for (std::size_t at = markup.find("font: "); at != std::string_view::npos; at = markup.find("font: ", at + 1)) {
    std::vector<std::string> names = font_stack_names(markup.substr(at + 6));
    if (!names.empty() && std::find(out.begin(), out.end(), names) == out.end()) out.push_back(std::move(names));
  }
  return out;
}

std::vector<std::string> font_substitution_warnings(const BookEnvironment& env, const std::vector<FontUse>& uses,
                                                    std::set<std::string>* settled) {
  const FontCatalog& catalog = env.catalog();
  // The lists the styles set, then those of the text itself (a passage marked in a font).
  std::vector<FontUse> lists = uses;
  for (std::vector<std::string>& names : markup_font_lists(env.main_source().text())) {
    if (std::any_of(uses.begin(), uses.end(), [&](const FontUse& u) { return u.written == names; })) continue;
    FontUse text{"the text marked in that font", {}, names};
    for (const std::string& n : names)
      if (!is_generic_family(n)) text.named.push_back(n);
    lists.push_back(std::move(text));
  }
  struct StandIn {
    std::string family, face;
    std::vector<std::string> places;
  };
  std::vector<StandIn> stand_ins;
  auto note = [&](const std::string& family, const std::string& face, const std::string& place) {
    auto it = std::find_if(stand_ins.begin(), stand_ins.end(),
                           [&](const StandIn& s) { return same_family(s.family, family) && s.face == face; });
    if (it == stand_ins.end()) it = stand_ins.insert(stand_ins.end(), StandIn{family, face, {}});
    if (std::find(it->places.begin(), it->places.end(), place) == it->places.end()) it->places.push_back(place);
  };
  for (const FontUse& u : lists) {
    // The compile sets the list in its first family that the catalog has; the ones after it
    // are never reached.
    auto used = std::find_if(u.written.begin(), u.written.end(),
                             [&](const std::string& f) { return catalog.families.contains(to_lower(f)); });
    if (used == u.written.end()) continue;  // the engine says so itself
    if (settled)
      for (const std::string& f : u.written) settled->insert(to_lower(f));
    const std::string key = to_lower(*used);
    std::optional<std::string> stand_in = stand_in_face(catalog, env.fonts(), key);
    const std::size_t first = catalog.families.at(key).front();
    const std::string face = stand_in                                               ? *stand_in
                             : first < env.fonts().size() && env.fonts()[first] ? env.fonts()[first]->entry.family
                                                                                 : *used;
    auto named = [&](const std::string& f) {
      return std::any_of(u.named.begin(), u.named.end(), [&](const std::string& n) { return same_family(n, f); });
    };
    // Only the families the book names: a generic family or the generator's own choice set in
    // a face the machine has is what was asked for.
    for (auto f = u.written.begin(); f != used; ++f)
      if (named(*f)) note(*f, face, u.place);
    if (stand_in && named(*used)) note(*used, *stand_in, u.place);
  }
  std::vector<std::string> out;
  for (const StandIn& s : stand_ins) out.push_back(font_substitution_warning(s.family, s.face, s.places));
  return out;
}

bool is_note_on_the_book(const setmark::SourceDiagnostic& d) {
  // What the fonts, the pictures and the length of the author's text do on the pages. The
  // engine's other notes are about the generator's own markup: the author's text reaches it
  // only as text.
  static constexpr std::string_view kOnTheBook[] = {
      "unknown font family: ",
      "layout did not converge",
      "no font on this machine has ",
      "the character \"",
      "the characters \"",
      "a line is wider than the space available",
      "block that cannot break is taller than the page",
      "block broken across pages overflows",
      "text lies outside the page",
      "image contains foreign object",
  };
  std::string_view m = d.message.view();
  return std::any_of(std::begin(kOnTheBook), std::end(kOnTheBook), [&](std::string_view p) { return m.starts_with(p); });
}

std::string engine_warning_text(const setmark::SourceDiagnostic& d) {
  std::string line(d.message.view());
  if (!d.hints.empty()) line += fmt::format(" (hint: {})", d.hints[0].view());
  return line;
}

std::string join_export_errors(const setmark::DiagnosticList& errors) {
  std::string out = "[";
  for (std::size_t i = 0; i < errors.size(); ++i) {
    if (i) out += ", ";
    out += debug_diagnostic(errors[i]);
  }
  return out + "]";
}

namespace {

// At most 40 characters of `chars`, cut at a whole character; true when some were left out.
std::pair<std::string_view, bool> first_characters(std::string_view chars) {
  for (std::size_t i = 0, n = 0; i < chars.size(); ++n) {
    if (n == 40) return {chars.substr(0, i), true};
    std::size_t len = 1;
    while (i + len < chars.size() && (std::uint8_t(chars[i + len]) & 0xC0) == 0x80) ++len;
    i += len;
  }
  return {chars, false};
}

// White space shows nothing, in whatever face.
bool shows_nothing(std::string_view t) { return t.find_first_not_of(" \t\n\r\u00A0") == std::string_view::npos; }

// What the pages set their text in: the characters drawn with glyph 0, the empty box a font
// shows for what it lacks (no face of the machine has them), and the characters set in each
// face that no font list of the book puts first. Distinct characters, in the order they come.
struct FaceUse {
  std::string boxed;
  std::set<std::string_view> boxed_seen;
  std::size_t boxed_count = 0;
  std::vector<std::string> first_faces;  // the families no note is needed for
  struct Stand {
    std::string face, chars;
    std::set<std::string_view> seen;
  };
  std::vector<Stand> stands;
  bool any_boxed = setmark::tofu_texts_shaped() != 0;

  void walk(const setmark::Frame& f) {
    // Each run is looked at with the runs before and after it in its frame.
    const setmark::GlyphRun* before = nullptr;
    const setmark::GlyphRun* run = nullptr;
    for (const setmark::FrameEntry& e : setmark::frame_entries(f)) {
      if (const auto* g = setmark::frame_node_if<setmark::FrameGroup>(&e.node)) {
        walk(g->frame);
      } else if (const auto* next = setmark::frame_node_if<setmark::GlyphRun>(&e.node)) {
        if (run) look_at(*run, before, next);
        before = std::exchange(run, next);
      }
    }
    if (run) look_at(*run, before, nullptr);
  }

  // Whether `run` stands in for a neighbour of another family that lacks its first character.
  static bool stands_in_for(const setmark::GlyphRun& run, const setmark::GlyphRun* other) {
    if (!other || other->font.info().family == run.font.info().family || run.glyphs.empty()) return false;
    for (const setmark::TextGlyph& glyph : run.glyphs) {
      std::string_view t = setmark::glyph_text(run, glyph);
      if (shows_nothing(t)) continue;
      UChar32 c = 0;
      std::size_t i = 0;
      U8_NEXT(t.data(), i, t.size(), c);
      return c >= 0 && !setmark::coverage_contains(other->font.info().coverage, std::uint32_t(c));
    }
    return false;
  }

  void look_at(const setmark::GlyphRun& run, const setmark::GlyphRun* before, const setmark::GlyphRun* after) {
    const std::string_view face = run.font.info().family;
    // A list's own face, unless it sets what the text around it lacks.
    const bool first = std::find(first_faces.begin(), first_faces.end(), face) != first_faces.end() &&
                       !stands_in_for(run, before) && !stands_in_for(run, after);
    if (first && !any_boxed) return;
    Stand* stand = nullptr;
    for (const setmark::TextGlyph& glyph : run.glyphs) {
      if (glyph.id != 0 && first) continue;
      std::string_view t = setmark::glyph_text(run, glyph);
      if (shows_nothing(t)) continue;
      if (glyph.id == 0) {
        ++boxed_count;
        if (boxed_seen.insert(t).second) boxed += t;
        continue;
      }
      if (!stand) {
        auto it = std::find_if(stands.begin(), stands.end(), [&](const Stand& s) { return s.face == face; });
        stand = it != stands.end() ? &*it : &stands.emplace_back(Stand{std::string(face), {}, {}});
      }
      if (stand->seen.insert(t).second) stand->chars += t;
    }
  }
};

std::optional<std::string> boxed_warning(const FaceUse& use) {
  if (use.boxed.empty()) return std::nullopt;
  auto [named, more] = first_characters(use.boxed);
  return fmt::format("no font on this machine has {} \"{}\"{}: {}",
                     use.boxed_seen.size() == 1 ? "the character" : "the characters", named, more ? "…" : "",
                     use.boxed_count == 1 ? std::string("it is printed as an empty box")
                                          : fmt::format("{} of them are printed as empty boxes", use.boxed_count));
}

// The family of the face each font list of the markup is set in first: its first family
// that the catalogue has.
std::vector<std::string> first_faces(const setmark::CompileEnvironment& env, std::string_view markup) {
  std::vector<std::string> out;
  const setmark::FontCatalog* catalog = env.font_catalog();
  if (!catalog) return out;
  // The lists the markup sets, and the engine's own default for text that none sets.
  std::vector<std::vector<std::string>> lists = markup_font_lists(markup);
  lists.push_back({"Libertinus Serif"});
  for (const std::vector<std::string>& names : lists)
    for (const std::string& name : names) {
      auto it = catalog->families.find(setmark::font_family_key(name));
      if (it == catalog->families.end() || it->second.empty()) continue;
      for (std::size_t i : it->second)
        if (auto font = env.font_by_index(i))
          if (std::find(out.begin(), out.end(), font->info().family) == out.end()) out.push_back(font->info().family);
      break;
    }
  return out;
}

}  // namespace

std::optional<std::string> missing_glyphs_warning(const setmark::LaidOutDocument& doc) {
  // Text goes into the empty box only where the shaper found no font for it.
  if (setmark::tofu_texts_shaped() == 0) return std::nullopt;
  FaceUse use;
  for (const setmark::LaidOutPage& page : doc.pages) use.walk(page.frame);
  use.stands.clear();
  return boxed_warning(use);
}

std::vector<std::string> fallback_face_warnings(const setmark::LaidOutDocument& doc,
                                                const std::vector<std::string>& first_families,
                                                std::optional<std::string>* boxed) {
  FaceUse use;
  use.first_faces = first_families;
  for (const setmark::LaidOutPage& page : doc.pages) use.walk(page.frame);
  if (boxed) *boxed = boxed_warning(use);
  std::vector<std::string> out;
  for (const FaceUse::Stand& s : use.stands) {
    auto [named, more] = first_characters(s.chars);
    const bool one = s.seen.size() == 1;
    out.push_back(fmt::format("{} \"{}\"{} {} set in \"{}\"", one ? "the character" : "the characters", named,
                              more ? "…" : "", one ? "is" : "are", s.face));
  }
  return out;
}

CompileOutcome compile_book(const BookEnvironment& book) {
  std::optional<EngineBookEnvironment> engine_env;
  {
    setmark::TimedScope timing("engine environment");
    engine_env.emplace(book);
  }
  const EngineBookEnvironment& env = *engine_env;
  setmark::CompileResult result = setmark::compile(env);
  if (!result.document) return CompileOutcome{std::unexpected(std::move(result.errors)), std::move(result.warnings)};
  {
    // Which face sets which characters where a list's own face lacks them, and which no face has.
    std::optional<std::string> boxed;
    for (std::string& w : fallback_face_warnings(*result.document, first_faces(env, book.main_source().text()), &boxed))
      result.warnings.push_back(setmark::SourceDiagnostic::warning(setmark::Span::detached(), std::move(w)));
    if (boxed) result.warnings.push_back(setmark::SourceDiagnostic::warning(setmark::Span::detached(), *boxed));
  }
  // The book's initials carry the text of their word in the PDF's text layer.
  setmark::PdfExportSettings settings = setmark::default_pdf_settings();
  settings.replacement_text_label = std::string(kReplacementLabel);
  setmark::PdfExportResult pdf = setmark::export_pdf(*result.document, settings);
  if (!pdf) return CompileOutcome{{}, std::move(result.warnings), join_export_errors(pdf.error())};
  return CompileOutcome{std::move(*pdf), std::move(result.warnings)};
}

std::expected<void, std::string> write_pdf_file(const std::string& path, std::string_view bytes) {
  auto written = files::write_file_atomic(path, bytes, files::FileMode::masked(0644));
  if (!written) return std::unexpected("Failed to write PDF: " + os_error(written.error().code));
  return {};
}

std::expected<GenerateReport, std::string> generate_pdf(BookData book, const std::string& output_path) {
  return generate_pdf_with(std::move(book), output_path, compile_book);
}

std::expected<GenerateReport, std::string> generate_pdf_with(BookData book, const std::string& output_path,
                                                             CompileStep compile) {
  try {
    setmark::TimedScope timing("generate pdf");
    std::optional<BookMarkup> written;
    std::optional<BookEnvironment> book_env;
    {
      setmark::TimedScope step("book markup");
      auto images = prepare_ornament_images(book.ornamentLibrary);
      written = build_book_markup(book);
      written->text = resolve_content_images(std::move(written->text), book.projectPath, images, written->warnings);
      book_env.emplace(make_book_environment(std::move(written->text), std::move(images)));
    }
    BookMarkup& markup = *written;
    const BookEnvironment& env = *book_env;
    CompileOutcome outcome = compile(env);
    if (outcome.export_error) return std::unexpected("PDF generation error: " + *outcome.export_error);
    if (!outcome.pdf) {
      std::string lines;
      const auto& errors = outcome.pdf.error();
      for (std::size_t i = 0; i < errors.size(); ++i) {
        if (i) lines += ", ";
        lines += format_engine_diagnostic(errors[i], env);
      }
      return std::unexpected("Setmark compilation error: " + lines);
    }
    {
      setmark::TimedScope step("write pdf");
      if (auto w = write_pdf_file(output_path, *outcome.pdf); !w) return std::unexpected(w.error());
    }
    GenerateReport report;
    for (auto& w : markup.warnings) report.add(std::move(w));
    std::set<std::string> settled;
    for (auto& w : font_substitution_warnings(env, markup.font_uses, &settled)) report.add(std::move(w));
    for (const auto& d : outcome.warnings) {
      // A family of a list that is set in a face of the machine: said above, or never reached.
      std::string_view message = d.message.view();
      if (message.starts_with("unknown font family: ") && settled.contains(to_lower(message.substr(21)))) continue;
      // A note on the generator's own markup is nothing the author can act on.
      if (!is_note_on_the_book(d)) continue;
      report.add(engine_warning_text(d));
    }
    return report;
  } catch (const setmark::FatalError& e) {
    return std::unexpected(fmt::format("PDF generation error: internal error: {}", e.message()));
  } catch (const std::bad_alloc&) {
    // The engine's own budget failed to stop it: the book is refused, the program goes on.
    return std::unexpected(std::string("PDF generation error: the book needs more memory than is available"));
  } catch (const std::exception& e) {
    return std::unexpected(fmt::format("PDF generation error: internal error: {}", e.what()));
  } catch (...) {
    return std::unexpected(std::string("PDF generation error: internal error"));
  }
}

}  // namespace proselane::pdf
