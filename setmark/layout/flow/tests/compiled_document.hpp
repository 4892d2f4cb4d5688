// A document compiled by the developer driver into a PDF, read back with pdftotext: the
// text of each page, the diagnostics and the PDF's bytes.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace setmark::compiled_test {

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct CompiledDocument {
  int status = -1;
  std::string err;               // the driver's diagnostics
  std::string pdf;               // the PDF's bytes
  std::vector<std::string> pages;  // pdftotext of each page

  // The text of all pages, pages joined by a form feed.
  std::string text() const {
    std::string out;
    for (const std::string& p : pages) out += p + "\f";
    return out;
  }
  // The 1-based page holding `word` first, 0 when none does.
  std::size_t page_of(std::string_view word) const {
    for (std::size_t i = 0; i < pages.size(); ++i)
      if (pages[i].find(word) != std::string::npos) return i + 1;
    return 0;
  }
  // How often `word` is printed.
  std::size_t count(std::string_view word) const {
    std::string all = text();
    std::size_t n = 0;
    for (std::size_t at = all.find(word); at != std::string::npos; at = all.find(word, at + word.size())) ++n;
    return n;
  }
  // The words of `expected` missing from the text or out of their order.
  std::string lost(const std::vector<std::string>& expected) const {
    std::string all = text(), out;
    std::size_t from = 0;
    for (const std::string& w : expected) {
      std::size_t at = all.find(w, from);
      if (at == std::string::npos) {
        out += (all.find(w) == std::string::npos ? "missing " : "out of order ") + w + "\n";
        continue;
      }
      from = at + w.size();
    }
    return out;
  }
};

inline int run_shell(const std::string& cmd) {
  int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Compiles `markup` with `setmark-dev compile` and extracts each page's text.
inline CompiledDocument compile_markup(std::string_view markup, std::string_view extract_flags = "") {
  namespace fs = std::filesystem;
  static int counter = 0;
  fs::path dir = fs::temp_directory_path() /
                 ("setmark-compiled-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  fs::create_directories(dir);
  std::ofstream(dir / "main.smk", std::ios::binary) << markup;
  CompiledDocument doc;
  // SETMARK_DEV in the environment runs another build of the driver on the same cases.
  const char* driver = std::getenv("SETMARK_DEV");
  doc.status = run_shell(std::string(driver && *driver ? driver : SETMARK_DEV) + " compile " + (dir / "main.smk").string() + " " +
                         (dir / "out.pdf").string() + " 2>" + (dir / "err").string());
  doc.err = slurp(dir / "err");
  doc.pdf = slurp(dir / "out.pdf");
  if (!doc.pdf.empty()) {
    run_shell("pdftotext " + std::string(extract_flags) + " " + (dir / "out.pdf").string() + " " +
              (dir / "all.txt").string());
    std::string all = slurp(dir / "all.txt");
    std::size_t start = 0;
    for (std::size_t ff = all.find('\f'); ff != std::string::npos; ff = all.find('\f', start)) {
      doc.pages.push_back(all.substr(start, ff - start));
      start = ff + 1;
    }
  }
  fs::remove_all(dir);
  return doc;
}

// Tokens "w00000" .. "w{n-1}" with five digits.
inline std::string token(std::size_t i) {
  std::string n = std::to_string(i);
  return "w" + std::string(5 - std::min<std::size_t>(5, n.size()), '0') + n;
}

}  // namespace setmark::compiled_test
