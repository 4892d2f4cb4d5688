// The CMYK profile the program carries, and CMYK colours through its ICC transform.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "library/visualize/cmyk_profile.hpp"
#include "library/visualize/color.hpp"

namespace setmark {
namespace {

// Reads fields straight out of the embedded profile's bytes, then checks the colours its transform
// gives. be32 and sig take absolute offsets and read big-endian, as ICC stores its numbers, so the
// caller must know that a field lies inside the data. The header test walks from header to tag
// table to the A2B0 table, each step using an offset found by the one before. The colour tests
// leave the bytes alone and call the conversions, first with loose bounds, then with exact values,
// and last from several threads at once.
std::uint32_t be32(std::span<const unsigned char> b, std::size_t at) {
  return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}
std::string sig(std::span<const unsigned char> b, std::size_t at) { return std::string(reinterpret_cast<const char*>(&b[at]), 4); }

TEST(CmykProfile, HeaderAndTableHaveTheShapeOfAnInputProfile) {
  auto p = embedded_cmyk_profile();
  ASSERT_GT(p.size(), 128u);
  EXPECT_EQ(be32(p, 0), p.size());
  EXPECT_EQ(p[8], 2);     // version 2.1
  EXPECT_EQ(p[9], 0x10);
  EXPECT_EQ(sig(p, 12), "scnr");
  EXPECT_EQ(sig(p, 16), "CMYK");
  EXPECT_EQ(sig(p, 20), "Lab ");
  EXPECT_EQ(be32(p, 64), 0u);  // perceptual
  std::uint32_t tags = be32(p, 128);
  std::vector<std::string> names;
  std::size_t a2b0 = 0;
  for (std::uint32_t i = 0; i < tags; ++i) {
    // A tag record is 12 bytes (signature, offset, size) and the records follow the count at 128,
    // so record 1 starts at 144 and its offset field is at 148.
    names.push_back(sig(p, 132 + 12 * i));
    if (names.back() == "A2B0") a2b0 = be32(p, 132 + 12 * i + 4);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"desc", "cprt", "wtpt", "A2B0"}));
  // Zero means the tag was not found; the reads below would then land in the header.
  ASSERT_NE(a2b0, 0u);
  EXPECT_EQ(sig(p, a2b0), "mft2");
  EXPECT_EQ(p[a2b0 + 8], 4);   // inputs
  EXPECT_EQ(p[a2b0 + 9], 3);   // outputs
  EXPECT_EQ(p[a2b0 + 10], 6);  // grid points per input
  EXPECT_EQ(be32(p, a2b0 + 12), 0x10000u);  // the matrix is the identity
  EXPECT_EQ(be32(p, a2b0 + 16), 0u);
  // The fixed part of the table is 12 bytes and a matrix of nine 4-byte numbers, 12 + 36 = 48, so
  // the curve sizes follow here.
  std::size_t entries = a2b0 + 48;
  EXPECT_EQ(p[entries] << 8 | p[entries + 1], 48);     // input curve entries
  EXPECT_EQ(p[entries + 2] << 8 | p[entries + 3], 2);  // output curve entries
}

std::array<int, 3> bytes_of(const Color& c) {
  Color rgb = color_to_rgb(c);
  return {int(std::lround(rgb.c[0] * 255)), int(std::lround(rgb.c[1] * 255)), int(std::lround(rgb.c[2] * 255))};
}

TEST(CmykProfile, InksLookLikeInksOnPaper) {
  auto paper = bytes_of(make_color(color_tag::Cmyk, 0, 0, 0, 0));
  for (int v : paper) EXPECT_GT(v, 225);
  for (int v : bytes_of(make_color(color_tag::Cmyk, 0, 0, 0, 1))) EXPECT_LT(v, 70);
  auto cyan = bytes_of(make_color(color_tag::Cmyk, 1, 0, 0, 0));
  EXPECT_LT(cyan[0], 60);
  EXPECT_GT(cyan[2], cyan[1]);
  auto red = bytes_of(make_color(color_tag::Cmyk, 0, 1, 1, 0));
  EXPECT_GT(red[0], 180);
  EXPECT_LT(red[1], 90);
  EXPECT_LT(red[2], 90);
  // Not the naive inverse: a full cyan is not pure green-blue.
  EXPECT_NE(cyan, (std::array<int, 3>{0, 255, 255}));
}

TEST(CmykProfile, PinnedConversions) {
  // What the profile gives; a new profile changes these.
  EXPECT_EQ(color_to_hex(make_color(color_tag::Cmyk, 0, 1, 1, 0)), "#d61b23");
  EXPECT_EQ(color_to_hex(make_color(color_tag::Cmyk, 1, 0, 0, 0)), "#0097da");
  EXPECT_EQ(color_to_hex(make_color(color_tag::Cmyk, 0, 0, 0, 1)), "#262728");
  EXPECT_EQ(color_to_hex(make_color(color_tag::Cmyk, 0.2f, 0.3f, 0.4f, 0.1f)), "#bea189");
}

TEST(CmykProfile, ResultsAreBytesAndOpaqueAndTheSameInEveryThread) {
  Color c = make_color(color_tag::Cmyk, 0.3f, 0.6f, 0.1f, 0.2f);
  Color rgb = color_to_rgb(c);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(rgb.c[i] * 255, std::round(rgb.c[i] * 255));
  EXPECT_EQ(rgb.c[3], 1.0f);
  std::vector<std::array<std::uint8_t, 3>> seen(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // These are the bytes of the colour above: 0.3 * 255 = 76.5 goes to 77, and 0.6, 0.1 and 0.2
      // give 153, 26 and 51. Each thread writes only its own slot of a vector already at full
      // size, so no lock is needed.
      for (int i = 0; i < 200; ++i) seen[t] = cmyk_bytes_to_srgb({77, 153, 26, 51});
    });
  for (auto& t : threads) t.join();
  for (auto& s : seen) EXPECT_EQ(s, seen[0]);
}

}  // namespace
}  // namespace setmark
