/*
 * Checks how picture data gets into a book, from base64 text up to a finished PDF. The first tests
 * cover strict decoding, the choice of an extension from the leading bytes, and the step that
 * applies both to an ornament library. The later ones share PictureProject, which writes usable
 * and unusable pictures into a temporary folder and deletes it when the test ends. They read the
 * pictures one at a time through read_content_image, then let generate_pdf meet some of them in a
 * chapter, where a refusal becomes a warning and the book is still made.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "pdf/generate.h"
#include "pdf/image_files.h"

namespace proselane::pdf {
namespace {

ByteVec bytes(std::initializer_list<int> b) {
  ByteVec v;
  for (int x : b) v.push_back(std::uint8_t(x));
  return v;
}
ByteVec text_bytes(std::string_view s) { return ByteVec(s.begin(), s.end()); }

TEST(Base64, StrictDecoding) {
  EXPECT_EQ(decode_base64_strict("").value(), ByteVec{});
  EXPECT_EQ(decode_base64_strict("TWFu").value(), text_bytes("Man"));
  EXPECT_EQ(decode_base64_strict("TWE=").value(), text_bytes("Ma"));
  EXPECT_EQ(decode_base64_strict("TQ==").value(), text_bytes("M"));
  // The characters + and / stand for 62 and 63, so the groups 111110 111111 111110 111111 join
  // into FB FF BF. This pins the standard alphabet; the - and _ spelling is among the refusals
  // below.
  EXPECT_EQ(decode_base64_strict("+/+/").value(), bytes({0xFB, 0xFF, 0xBF}));
  // Refused are wrong padding, whitespace, data after the padding, another alphabet and a data URL
  // prefix left in place. TR== and TWF= have the right length but set bits that no byte uses: Q is
  // 010000, so TQ== leaves four zero bits over, while R is 010001 and leaves 0001.
  const char* bad[] = {"TQ",        "TWE",      "TW\nFu",  " TWFu", "TQ=",   "T===", "TQ==TWFu", "TWFu====",
                       "-_-_",      "TR==",     "TWF=",    "data:image/png;base64,TWFu", "TW=u"};
  for (const char* b : bad) EXPECT_FALSE(decode_base64_strict(b)) << b;
}

TEST(Base64, SniffTable) {
  struct Case {
    ByteVec data;
    std::string_view ext;
  };
  // The literal becomes a string_view through its terminator, so it ends at the first NUL and only
  // RIFF arrives. The resize pads it with zeros to 12 bytes, and WEBP is then set at offsets 8 to
  // 11.
  ByteVec riff12 = text_bytes("RIFF\0\0\0\0WEBP");
  riff12.resize(12);
  riff12[8] = 'W', riff12[9] = 'E', riff12[10] = 'B', riff12[11] = 'P';
  ByteVec riff13 = riff12;
  riff13.push_back(0);
  // The extension png answers both for PNG's own signature and for whatever is not recognised. Two
  // of the three JPEG bytes, or a space, byte order mark or comment ahead of <svg, therefore give
  // png. A bare 12-byte WebP header does too; it takes a 13th byte to get webp.
  const Case cases[] = {
      {bytes({}), "png"},
      {bytes({0xFF, 0xD8}), "png"},
      {bytes({0xFF, 0xD8, 0xFF}), "jpg"},
      {bytes({0x89, 0x50, 0x4E, 0x47}), "png"},
      {text_bytes("GIF89a"), "gif"},
      {riff12, "png"},
      {riff13, "webp"},
      {text_bytes("<svg xmlns=\"\"/>"), "svg"},
      {text_bytes("<?xml version"), "svg"},
      {text_bytes(" <svg/>"), "png"},
      {text_bytes("\xEF\xBB\xBF<svg/>"), "png"},
      {text_bytes("<!-- c --><svg/>"), "png"},
  };
  for (const auto& c : cases) EXPECT_EQ(sniff_image_extension(c.data), c.ext);
}

TEST(Base64, OrnamentImagesTakeTheSniffedExtension) {
  OrnamentLibrary lib;
  lib["png"] = OrnamentData{"image", "a.jpeg", "", std::nullopt, "iVBORw==", "jpeg"};  // 89 50 4E 47
  lib["svg"] = OrnamentData{"svg", "", "*", std::nullopt, "PHN2Zz48L3N2Zz4=", std::nullopt};
  // The same data as the entry above without its closing =, so 15 characters, which strict
  // decoding refuses. It yields no file, and the extension given here stays as it was.
  lib["bad"] = OrnamentData{"svg", "", "*", std::nullopt, "PHN2Zz48L3N2Zz4", "svg"};
  lib["empty"] = OrnamentData{"image", "", "", std::nullopt, "", std::nullopt};
  lib["text"] = OrnamentData{"unicode", "x", "x", std::nullopt, std::nullopt, std::nullopt};
  // Besides returning the files, the call updates lib: the sniffed png replaces the declared jpeg.
  // Image data that is present but empty still gives an empty file with the fallback extension,
  // while an entry without image data gets neither.
  auto files = prepare_ornament_images(lib);
  EXPECT_EQ(lib["png"].imageExt, "png");
  EXPECT_EQ(lib["svg"].imageExt, "svg");
  EXPECT_EQ(lib["bad"].imageExt, "svg");
  EXPECT_EQ(lib["empty"].imageExt, "png");
  EXPECT_FALSE(lib["text"].imageExt);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files.at("ornament-png.png"), bytes({0x89, 0x50, 0x4E, 0x47}));
  EXPECT_EQ(files.at("ornament-svg.svg"), text_bytes("<svg></svg>"));
  EXPECT_TRUE(files.at("ornament-empty.png").empty());
}

namespace fs = std::filesystem;

// A well-formed PNG whose header claims 100000 × 100000 RGB pixels (30 GB decoded).
constexpr std::string_view kBombPng = "iVBORw0KGgoAAAANSUhEUgABhqAAAYagCAIAAAAnMJyfAAAABklEQVR4AQAAAAGd4I9KAAAAAElFTkSuQmCC";
// A 4 × 4 red PNG.
constexpr std::string_view kRedPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR42mP4z8AARwzEcQCukw/xOF6MEQAAAABJRU5ErkJggg==";
constexpr std::string_view kXxeSvg =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n  <!ENTITY xxe SYSTEM \"file:///etc/passwd\">\n]>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"40\"><text x=\"4\" y=\"24\">&xxe;</text></svg>\n";
// The outside reference sits in a parameter entity, which is expanded within the DOCTYPE, so it
// counts even though the drawing itself uses no entity.
constexpr std::string_view kParameterSvg =
    "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY % p SYSTEM \"http://example.org/p\"> %p;]><svg xmlns=\"http://www.w3.org/2000/svg\"/>";
// This entity carries its replacement text in the document, so nothing outside is needed. The
// drawing must be accepted: a DOCTYPE alone is no ground for refusal.
constexpr std::string_view kDrawingSvg =
    "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY ns_svg \"http://www.w3.org/2000/svg\">]>"
    "<svg xmlns=\"&ns_svg;\" width=\"40\" height=\"40\"><circle cx=\"20\" cy=\"20\" r=\"16\"/></svg>";

// A project folder with pictures a book can and cannot use.
struct PictureProject {
  static inline int serial = 0;
  // The process id keeps parallel test runs apart, and the counter separates projects within one
  // process. base must stay declared before root, whose initialiser reads it.
  fs::path base = fs::temp_directory_path() / ("picture-checks-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
  fs::path root = base / "Novel";
  PictureProject() {
    write("assets/bomb.png", *decode_base64_strict(kBombPng));
    write("assets/red.png", *decode_base64_strict(kRedPng));
    write("assets/passwd.svg", text_bytes(kXxeSvg));
    write("assets/parameter.svg", text_bytes(kParameterSvg));
    write("assets/drawing.svg", text_bytes(kDrawingSvg));
    write("assets/broken.svg", text_bytes("<svg xmlns=\"http://www.w3.org/2000/svg\"><g></svg>"));
    ByteVec red = *decode_base64_strict(kRedPng);
    // Twenty bytes hold the 8-byte PNG signature, the length and name of the header chunk, and the
    // width. The file still looks like a PNG from its start, but its header breaks off before the
    // height.
    red.resize(20);
    write("assets/cut.png", red);
  }
  // Removing base and not just root also clears the book.pdf that a test writes beside the project
  // folder.
  ~PictureProject() { fs::remove_all(base); }
  void write(const std::string& relative, const ByteVec& data) const {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  }
};

TEST(ContentPictures, OnlyPicturesTheTypesetterCanUseAreTaken) {
  PictureProject p;
  const std::pair<const char*, const char*> cases[] = {
      {"assets/red.png", ""},
      {"assets/drawing.svg", ""},
      {"assets/bomb.png", "too many pixels"},
      {"assets/passwd.svg", "refers to other files"},
      {"assets/parameter.svg", "refers to other files"},
      {"assets/broken.svg", "damaged"},
      {"assets/cut.png", "damaged"},
  };
  for (const auto& [src, why] : cases) {
    SCOPED_TRACE(src);
    auto r = read_content_image(p.root.string(), src);
    EXPECT_EQ(r.shown, src);
    // An empty reason means the picture must be taken. Otherwise success is turned into the word
    // "taken", so error() is read only when there is an error and a mismatch prints legibly.
    if (*why) EXPECT_EQ(r.bytes ? std::string("taken") : r.bytes.error(), why);
    else EXPECT_TRUE(r.bytes) << r.bytes.error();
  }
  // Written into the text, the same checks.
  auto inline_bomb = read_content_image(std::nullopt, "data:image/png;base64," + std::string(kBombPng));
  EXPECT_EQ(inline_bomb.bytes ? std::string("taken") : inline_bomb.bytes.error(), "too many pixels");
}

// One picture that cannot be used leaves the book to be made, with one warning naming it.
TEST(ContentPictures, AnUnusablePictureIsLeftOutOfTheBookWithOneWarning) {
  PictureProject p;
  BookData b;
  b.title = "Pictures";
  b.projectPath = p.root.string();
  ChapterData c;
  c.id = "c1";
  c.title = "One";
  c.content =
      "<p>Before the pictures.</p><p><img src=\"assets/bomb.png\"></p><p><img src=\"assets/passwd.svg\"></p>"
      "<p><img src=\"assets/red.png\"></p><p><img src=\"assets/bomb.png\" alt=\"again\"></p><p>After the pictures.</p>";
  b.chapters.push_back(std::move(c));
  auto r = generate_pdf(std::move(b), (p.base / "book.pdf").string());
  ASSERT_TRUE(r) << r.error();
  std::vector<std::string> pictures;
  // Generation may warn about other matters too, so only the picture warnings are compared.
  for (const auto& w : r->warnings)
    if (w.starts_with("image ")) pictures.push_back(w);
  // The bomb appears twice in the chapter but is reported once, and the warnings follow the order
  // of first appearance.
  EXPECT_EQ(pictures, (std::vector<std::string>{"image \"assets/bomb.png\" is left out: too many pixels",
                                                "image \"assets/passwd.svg\" is left out: refers to other files"}));
  EXPECT_GT(fs::file_size(p.base / "book.pdf"), 0u);
}

}  // namespace
}  // namespace proselane::pdf
