// Every word of the source is printed, or the compile says why: documents whose settings
// leave no room for their text, or move it off the page, or have no font to set it in,
// compiled by the developer driver and read back with pdftotext.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "layout/flow/tests/compiled_document.hpp"

namespace setmark {
namespace {

using compiled_test::compile_markup;
using compiled_test::CompiledDocument;

// Sets an environment variable while alive.
class EnvScope {
 public:
  EnvScope(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvScope() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

const std::vector<std::string> kWords = {"Alpha", "Bravo", "Charlie", "Delta"};

// Each case's words are printed in order, or the driver warns with the case's message.
void expect_printed_or_told(const std::string& what, const CompiledDocument& doc, const std::string& message) {
  ASSERT_EQ(doc.status, 0) << what << ": " << doc.err;
  ASSERT_FALSE(doc.pages.empty()) << what << ": no PDF read back (is pdftotext installed?) " << doc.err;
  std::string lost = doc.lost(kWords);
  if (message.empty()) {
    EXPECT_EQ(lost, "") << what << ": " << doc.err;
    EXPECT_EQ(doc.err.find("warning"), std::string::npos) << what << ": " << doc.err;
  } else {
    EXPECT_NE(lost, "") << what << ": the text is printed after all, the case tests nothing";
    EXPECT_NE(doc.err.find("warning: " ), std::string::npos) << what << ": " << lost;
    EXPECT_NE(doc.err.find(message), std::string::npos) << what << " (" << lost << "): " << doc.err;
  }
}

TEST(LostText, TextOutsideThePageIsWarned) {
  const std::string text = "Alpha Bravo\n\nCharlie Delta\n";
  const std::string off = "text lies outside the page and is not printed";
  struct Case {
    const char* what;
    std::string markup;
    std::string message;  // empty: everything is printed
  };
  const Case cases[] = {
      {"an ordinary page", text, ""},
      {"a page 1pt high", "#set page(height: 1pt)\n" + text, off},
      {"a leading of -1e9pt", "#set par(leading: -1e9pt)\n#lorem(200) " + text, off},
      {"margins of 1e9pt", "#set page(margin: 1e9pt)\n" + text, off},
      {"a spacing of -1e300pt", "#h(-1e300pt) " + text, off},
      {"a scale of 1e300%", "#scale(1e300%)[" + text + "]", off},
      {"a scale of 1e300% that reflows", "#scale(1e300%, reflow: true)[" + text + "]", off},
      {"text moved off the page", "#move(dx: 2000pt)[" + text + "]", off},
      {"text moved out of a clip, on purpose", "Alpha Bravo Charlie Delta #box(clip: true, width: 30pt)[#move(dx: 2000pt)[Echo]]",
       ""},
  };
  for (const Case& c : cases) expect_printed_or_told(c.what, compile_markup(c.markup), c.message);
}

TEST(LostText, TextWithoutAFontIsWarned) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("setmark-broken-fonts-" + std::to_string(::getpid()));
  fs::create_directories(dir / "fonts");
  std::ofstream(dir / "fonts" / "Broken.ttf", std::ios::binary) << std::string("\0\1\0\0\0\x10garbage", 13);
  std::ofstream(dir / "fonts" / "Broken.otf", std::ios::binary) << "OTTO and nothing else";
  std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                       "<fontconfig><dir>"
                                    << (dir / "fonts").string() << "</dir><cachedir>" << (dir / "cache").string()
                                    << "</cachedir></fontconfig>\n";
  {
    EnvScope only_broken("FONTCONFIG_FILE", (dir / "fonts.conf").string());
    expect_printed_or_told("only broken fonts", compile_markup("Alpha Bravo\n\nCharlie Delta\n"),
                           "no font can show this text, so it is not printed");
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace setmark
