#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "pdf/object_writer.hpp"

namespace setmark::pdf {
namespace {

// A compressor made for this stream alone, at level 6: the bytes every stream must have,
// whatever the thread's compressor did before.
std::string reference_deflate(const std::string& data) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  EXPECT_NE(c, nullptr);
  std::string out(libdeflate_zlib_compress_bound(c, data.size()), '\0');
  out.resize(libdeflate_zlib_compress(c, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  EXPECT_FALSE(out.empty());
  return out;
}

std::string inflated(const std::string& z, std::size_t size) {
  std::string out(size, '\0');
  uLongf len = uLongf(size);
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(z.data()),
                       uLong(z.size())),
            Z_OK);
  out.resize(len);
  return out;
}

// Bytes that compress poorly, from a fixed seed.
std::string noise(std::size_t n, std::uint32_t seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 1664525u + 1013904223u;
    c = char(seed >> 24);
  }
  return s;
}

std::string content_like(std::size_t lines) {
  std::string s;
  for (std::size_t i = 0; i < lines; ++i)
    s += "BT /F1 11 Tf 1 0 0 -1 72 " + std::to_string(100 + i * 13) + " Tm [<0041004200430044>-20<0045>] TJ ET\n";
  return s;
}

// Streams of every kind in one thread's turn: each has a fresh compressor's bytes although the
// compressor is reused, also after a stream larger than the buffer kept between streams, and
// zlib reads every one back (the zlib wrapper and its checksum included).
TEST(PdfDeflate, ReusedCompressorGivesAFreshOnesBytes) {
  const std::vector<std::string> inputs = {
      "",
      "q",
      content_like(40),
      noise(70000, 7),
      std::string(300000, 'x'),
      content_like(3000),
      std::string(9u << 20, 'y'),
      content_like(5),
      noise(3, 5),
  };
  for (const std::string& in : inputs) {
    SCOPED_TRACE(in.size());
    const std::string z = deflate_bytes(in);
    EXPECT_EQ(z, reference_deflate(in));
    EXPECT_EQ(inflated(z, in.size()), in);
    // The zlib header of deflate with a 32 KB window at the default level.
    ASSERT_GE(z.size(), 2u);
    EXPECT_EQ(std::uint8_t(z[0]), 0x78);
    EXPECT_EQ(std::uint8_t(z[1]), 0x9C);
  }
}

// Threads compressing at once each get a fresh compressor's bytes for their own streams.
TEST(PdfDeflate, ThreadsKeepTheirOwnState) {
  std::vector<std::string> inputs;
  for (std::uint32_t i = 0; i < 8; ++i) inputs.push_back(content_like(200 + i * 97) + noise(1000 * i, i));
  std::vector<std::string> want;
  for (const std::string& in : inputs) want.push_back(reference_deflate(in));
  std::vector<std::vector<std::string>> got(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < got.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round)
        for (std::size_t k = 0; k < inputs.size(); ++k) got[t].push_back(deflate_bytes(inputs[(k + t) % inputs.size()]));
    });
  for (std::thread& th : threads) th.join();
  for (std::size_t t = 0; t < got.size(); ++t)
    for (std::size_t i = 0; i < got[t].size(); ++i)
      EXPECT_EQ(got[t][i], want[(i % inputs.size() + t) % inputs.size()]) << "thread " << t << " stream " << i;
}

}  // namespace
}  // namespace setmark::pdf
