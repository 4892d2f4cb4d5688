// Characters a face maps to glyphs that draw nothing (EB Garamond's 08 cuts map Greek and
// Cyrillic so) fall back as missing ones do: compiled documents, each word's faces read from
// the page frames, and no inked character drawn with a blank glyph.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "layout/inline/text_settings.hpp"
#include "library/layout/frame.hpp"
#include "library/layout/glyph_run.hpp"
#include "library/text/hb_font.hpp"
#include "realize/compile.hpp"
#include "tools/fs_environment.hpp"

namespace setmark::test {
namespace {

bool have_eb_garamond() {
  return std::filesystem::exists("/usr/share/fonts/opentype/ebgaramond/EBGaramond08-Italic.otf") &&
         std::filesystem::exists("/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Italic.otf");
}

struct Drawn {
  // Per word of the page: the PostScript names of the faces its glyphs come from.
  std::map<std::string, std::set<std::string>> faces;
  // "U+XXXX in FACE" for each inked character drawn with a blank glyph or glyph 0.
  std::vector<std::string> blank;
  std::size_t glyphs = 0;
  std::vector<std::string> errors;
};

void collect(const Frame& f, Drawn& out, std::string& word, std::set<std::string>& faces) {
  for (const FrameEntry& e : frame_entries(f)) {
    if (const auto* g = frame_node_if<FrameGroup>(&e.node)) {
      collect(g->frame, out, word, faces);
      continue;
    }
    const auto* run = frame_node_if<GlyphRun>(&e.node);
    if (!run) continue;
    const std::string face = run->font.name(6).value_or("?");
    const std::string_view text = run->text.view();
    const GlyphInk& ink = hb_glyph_ink(run->font);
    for (const TextGlyph& g : run->glyphs) {
      ++out.glyphs;
      const std::string_view cluster = text.substr(g.range_start, g.range_end - g.range_start);
      for (std::size_t i = 0; i < cluster.size();) {
        std::size_t len = 0;
        const char32_t c = utf8_at(cluster, i, &len);
        i += len ? len : 1;
        if (is_inked_char(c) && (g.id == 0 || (cluster.size() == len && ink.blank(g.id)))) {
          char buf[64];
          std::snprintf(buf, sizeof buf, "U+%04X in ", unsigned(c));
          out.blank.push_back(buf + face);
        }
      }
    }
    // Words run across glyph runs: a space ends one.
    for (std::size_t i = 0; i < text.size();) {
      std::size_t len = 0;
      const char32_t c = utf8_at(text, i, &len);
      if (is_white_space(c)) {
        if (!word.empty()) out.faces[word].insert(faces.begin(), faces.end());
        word.clear();
        faces.clear();
      } else {
        word.append(text.substr(i, len));
        faces.insert(face);
      }
      i += len ? len : 1;
    }
  }
}

Drawn compile_drawn(const std::string& markup) {
  namespace fs = std::filesystem;
  static int counter = 0;
  const fs::path dir =
      fs::temp_directory_path() / ("setmark-blank-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::create_directories(dir);
  std::ofstream(dir / "main.smk", std::ios::binary) << markup;
  Drawn out;
  {
    FsEnvironment env(dir, dir / "main.smk");
    CompileResult r = compile(env);
    for (const auto& e : r.errors) out.errors.push_back(std::string(e.message.view()));
    if (r.document)
      for (const LaidOutPage& page : r.document->pages) {
        std::string word;
        std::set<std::string> faces;
        collect(page.frame, out, word, faces);
        if (!word.empty()) out.faces[word].insert(faces.begin(), faces.end());
      }
  }
  fs::remove_all(dir);
  return out;
}

std::string joined(const std::set<std::string>& s) {
  std::string out;
  for (const std::string& x : s) out += (out.empty() ? "" : ",") + x;
  return out;
}

// Latin stays in the cut drawn for the size; Greek and Cyrillic leave the 08 cuts that draw
// them blank, and no word keeps a blank glyph.
TEST(BlankGlyphs, InkedCharactersLeaveFacesThatDrawThemBlank) {
  if (!have_eb_garamond()) GTEST_SKIP() << "EB Garamond is not installed";
  struct Case {
    double size;
    bool italic;
    const char* latin_face;
    // Faces Greek and Cyrillic must not come from.
    const char* blank_face;
  } cases[] = {
      {6, true, "EBGaramond08-Italic", "EBGaramond08-Italic"},
      {9, true, "EBGaramond08-Italic", "EBGaramond08-Italic"},
      {11, true, "EBGaramond12-Italic", "EBGaramond08-Italic"},
      {6, false, "EBGaramond08-Regular", "EBGaramond08-Italic"},
      {9, false, "EBGaramond08-Regular", "EBGaramond08-Italic"},
      {11, false, "EBGaramond12-Regular", "EBGaramond08-Italic"},
  };
  for (const Case& c : cases) {
    const std::string body = "Ελληνικά κείμενα Кириллица текст Latin words";
    std::string markup = "#set text(font: \"EB Garamond\", size: " + std::to_string(c.size) + "pt)\n" +
                         (c.italic ? "_" + body + "_" : body) + "\n";
    const std::string at = std::to_string(int(c.size)) + "pt " + (c.italic ? "italic" : "upright");
    Drawn d = compile_drawn(markup);
    EXPECT_TRUE(d.errors.empty()) << at;
    EXPECT_TRUE(d.blank.empty()) << at << ": " << (d.blank.empty() ? "" : d.blank.front());
    for (const char* w : {"Ελληνικά", "κείμενα", "Кириллица", "текст", "Latin", "words"})
      ASSERT_EQ(d.faces.count(w), 1u) << at << ": " << w << " is not printed";
    for (const char* w : {"Latin", "words"}) EXPECT_EQ(joined(d.faces[w]), c.latin_face) << at << ": " << w;
    for (const char* w : {"Ελληνικά", "κείμενα", "Кириллица", "текст"})
      EXPECT_EQ(d.faces[w].count(c.blank_face), 0u) << at << ": " << w << " in " << joined(d.faces[w]);
    // Where the 12 cut is drawn for the size, it sets Greek and Cyrillic itself.
    if (c.size == 11) {
      for (const char* w : {"Ελληνικά", "κείμενα", "Кириллица", "текст"})
        EXPECT_EQ(joined(d.faces[w]), c.latin_face) << at << ": " << w;
    }
  }
}

// Spaces, no-break and thin spaces, zero-width characters and the blank Braille pattern
// have no ink in any face: they stay with the text's face and change nothing.
TEST(BlankGlyphs, SpacesAndZeroWidthCharactersStayInTheTextFace) {
  if (!have_eb_garamond()) GTEST_SKIP() << "EB Garamond is not installed";
  const std::string markup =
      "#set text(font: \"EB Garamond\", size: 6pt)\n"
      "_one\u00A0two\u2009three four\u200Bfive\u2060six\u00ADseven\u200Deight_\n";
  Drawn d = compile_drawn(markup);
  EXPECT_TRUE(d.errors.empty());
  EXPECT_TRUE(d.blank.empty()) << d.blank.front();
  std::set<std::string> faces;
  for (const auto& [word, f] : d.faces) faces.insert(f.begin(), f.end());
  EXPECT_EQ(joined(faces), "EBGaramond08-Italic");
  EXPECT_GT(d.glyphs, 0u);
}

// The same family's other cut is the fallback most like the first face: a mark the 08 cut
// draws blank, that the face after it lacks, comes from the 12 cut with its letter.
TEST(BlankGlyphs, TheFallbackTakesTheFamilysCutThatInksTheText) {
  if (!have_eb_garamond()) GTEST_SKIP() << "EB Garamond is not installed";
  Drawn d = compile_drawn("#set text(font: \"EB Garamond\", size: 6pt)\n_x\u0342y_\n");
  EXPECT_TRUE(d.errors.empty());
  EXPECT_TRUE(d.blank.empty()) << d.blank.front();
  ASSERT_EQ(d.faces.count("x\u0342y"), 1u);
  EXPECT_EQ(joined(d.faces["x\u0342y"]), "EBGaramond08-Italic,EBGaramond12-Italic");
}

// The ink table read from the faces themselves: which of these characters each cut draws blank.
TEST(BlankGlyphs, GlyphInkOfTheFaces) {
  if (!have_eb_garamond()) GTEST_SKIP() << "EB Garamond is not installed";
  auto load = [](const char* file) {
    std::ifstream in(std::string("/usr/share/fonts/opentype/ebgaramond/") + file, std::ios::binary);
    std::optional<Font> font =
        Font::load(Bytes(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())), 0);
    EXPECT_TRUE(font) << file;
    return *font;
  };
  struct Case {
    const char* file;
    char32_t c;
    bool blank;
  } cases[] = {
      {"EBGaramond08-Italic.otf", U'κ', true},  {"EBGaramond08-Italic.otf", U'\u0410', true},
      {"EBGaramond08-Italic.otf", U'a', false}, {"EBGaramond08-Italic.otf", U' ', true},
      {"EBGaramond12-Italic.otf", U'κ', false}, {"EBGaramond12-Italic.otf", U'\u0410', false},
      {"EBGaramond08-Regular.otf", U'κ', false},
  };
  for (const Case& c : cases) {
    const Font font = load(c.file);
    hb_codepoint_t glyph = 0;
    ASSERT_TRUE(hb_font_get_nominal_glyph(hb_font_of(font), c.c, &glyph)) << c.file << " U+" << std::hex << unsigned(c.c);
    EXPECT_EQ(hb_glyph_ink(font).blank(glyph), c.blank) << c.file << " U+" << std::hex << unsigned(c.c);
  }
  // Only characters that show ink count.
  for (char32_t c : {U' ', U'\u00A0', U'\u2009', U'\u200B', U'\u00AD', U'\u2800', U'\uFFFC', U'\t'})
    EXPECT_FALSE(is_inked_char(c)) << std::hex << unsigned(c);
  for (char32_t c : {U'a', U'κ', U'Ж', U'\u0342', U'\u2032', U'\uE000'}) EXPECT_TRUE(is_inked_char(c)) << std::hex << unsigned(c);
}

}  // namespace
}  // namespace setmark::test
