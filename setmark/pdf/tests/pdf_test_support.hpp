// Frames built by hand for the PDF tests, and the PDF tools that check the files.
#pragma once
#include <gtest/gtest.h>
#include <hb.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "library/foundations/font.hpp"
#include "library/layout/frame.hpp"
#include "library/visualize/color.hpp"
#include "pdf/pdf.hpp"

namespace setmark::pdf::testing {

// A file that cannot be opened gives an empty string, not an error; load_font and render_page test
// the bytes they get back.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::optional<Font> load_font(const std::string& path) {
  std::string bytes = read_file(path);
  if (bytes.empty()) return std::nullopt;
  return Font::load(Bytes(std::move(bytes)), 0);
}

// The font is loaded on the first call and kept until the process ends, so the reference stays
// valid for runs built from it. A failed load is kept too: each later call throws without trying
// again.
inline const Font& garamond() {
  static std::optional<Font> f = load_font("/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Regular.otf");
  if (!f) throw std::runtime_error("EB Garamond is not installed");
  return *f;
}

inline const Font& dejavu() {
  static std::optional<Font> f = load_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (!f) throw std::runtime_error("DejaVu Sans is not installed");
  return *f;
}

// The text shaped with HarfBuzz (standard ligatures on) into one run.
inline GlyphRun shaped_run(const Font& font, std::string_view text, double size_pt, Paint fill = make_luma(0)) {
  // The blob borrows the font's bytes without copying them, so the font must outlive it; it does,
  // as the blob is destroyed before the return.
  hb_blob_t* blob = hb_blob_create(font.data().view().data(), unsigned(font.data().size()), HB_MEMORY_MODE_READONLY,
                                   nullptr, nullptr);
  hb_face_t* face = hb_face_create(blob, font.index());
  hb_font_t* hf = hb_font_create(face);
  // No scale is set on the HarfBuzz font, so positions come in font units. Dividing by the units
  // per em gives ems: an advance of 500 at 1000 units per em becomes 0.5.
  unsigned upem = hb_face_get_upem(face);
  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, text.data(), int(text.size()), 0, int(text.size()));
  hb_buffer_guess_segment_properties(buf);
  hb_shape(hf, buf, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  GlyphRun run{font, abs_pt(size_pt), Str("en"), std::nullopt, fill, nullptr, Str(text), {}};
  for (unsigned i = 0; i < n; ++i) {
    TextGlyph g;
    // After shaping, codepoint holds the glyph's index in the font, no longer a Unicode value.
    g.id = std::uint16_t(info[i].codepoint);
    g.x_advance = double(pos[i].x_advance) / upem;
    g.x_offset = double(pos[i].x_offset) / upem;
    g.range_start = std::uint16_t(info[i].cluster);
    // Clusters are byte offsets into the UTF-8 text, so a glyph's range ends where the next
    // cluster starts. If "office" is shaped with an ffi ligature, the ranges are 0-1, 1-4, 4-5 and
    // 5-6. This needs clusters in rising order, as in left-to-right text.
    g.range_end = std::uint16_t(i + 1 < n ? info[i + 1].cluster : text.size());
    run.glyphs.push_back(g);
  }
  // The info and pos arrays belong to the buffer, so it can go only after the loop has read them.
  hb_buffer_destroy(buf);
  hb_font_destroy(hf);
  hb_face_destroy(face);
  hb_blob_destroy(blob);
  return run;
}

// A raster image given as its pixels.
class TestImage : public FrameImage {
 public:
  explicit TestImage(RasterPixels px, std::optional<std::string> alt = std::nullopt)
      : px_(std::move(px)), alt_(std::move(alt)) {}
  std::string debug_text() const override { return "TestImage"; }
  u128 hash128() const override {
    Hasher128 h;
    // The size is hashed with the data because the same bytes can form a 2 by 8 or a 4 by 4 image.
    h.write_str(px_.data);
    h.write_u32(px_.width);
    h.write_u32(px_.height);
    return h.finish();
  }
  const RasterPixels* raster() const override { return &px_; }
  std::optional<std::string> alt_text() const override { return alt_; }

 private:
  RasterPixels px_;
  std::optional<std::string> alt_;
};

struct ToolResult {
  // Stays -1 when the tool is missing, so a caller comparing it with 0 sees a failure.
  int status = -1;
  std::string out;
};

// Runs a command line of an installed tool; a missing tool fails the test by name.
inline ToolResult run_tool(const std::string& tool, const std::string& args) {
  std::string check = "command -v " + tool + " > /dev/null 2>&1";
  if (std::system(check.c_str()) != 0) {
    ADD_FAILURE() << "the tool " << tool << " is not installed";
    return {};
  }
  // Error output is merged into the result, so callers can print it as the failure message.
  std::string cmd = tool + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ToolResult r;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // This is a wait status, not the plain exit code: on Linux an exit code of 3 reads as 768. Only
  // the comparison with 0 is simple.
  r.status = pclose(p);
  return r;
}

// Each test runs in a process of its own, several at once: its files go to a folder named
// after the process, removed when the process ends.
inline std::string temp_path(const std::string& name) {
  struct Folder {
    std::filesystem::path path =
        std::filesystem::path(::testing::TempDir()) / ("setmark_pdf_" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(path); }
    ~Folder() {
      // The error code overload keeps a failed removal from throwing out of the destructor.
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder;
  return (folder.path / name).string();
}

inline std::string write_temp(const std::string& name, const std::string& bytes) {
  std::string path = temp_path(name);
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // a tool opens the path.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// A page rendered by pdftoppm as RGB pixels.
struct Rendering {
  int width = 0, height = 0;
  std::string rgb;
  // Rows run from the top, three bytes a pixel: at width 100, pixel (2, 1) starts at byte 306. The
  // caller keeps x and y inside the page.
  const unsigned char* at(int x, int y) const {
    return reinterpret_cast<const unsigned char*>(rgb.data()) + (std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3;
  }
};

inline Rendering render_page(const std::string& pdf, int page, int dpi) {
  std::string prefix = temp_path("render" + std::to_string(page));
  // With -singlefile the output is named prefix.ppm, with no page number added, which is the name
  // read below.
  auto r = run_tool("pdftoppm", "-r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
                                    std::to_string(page) + " -singlefile " + pdf + " " + prefix);
  Rendering out;
  if (r.status != 0) {
    ADD_FAILURE() << r.out;
    return out;
  }
  std::string ppm = read_file(prefix + ".ppm");
  std::istringstream in(ppm);
  std::string magic;
  int maxval = 0;
  in >> magic >> out.width >> out.height >> maxval;
  // Exactly one whitespace byte separates the header from the pixels. Skipping more would lose
  // leading pixel bytes that happen to equal 10 or 32.
  in.get();
  out.rgb = ppm.substr(std::size_t(in.tellg()));
  if (magic != "P6" || out.rgb.size() < std::size_t(out.width) * std::size_t(out.height) * 3) {
    ADD_FAILURE() << "pdftoppm wrote no RGB page";
    out = Rendering{};
  }
  return out;
}

}  // namespace setmark::pdf::testing
