#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "utils/siphash.hpp"

using namespace setmark;

namespace {

// A plain one-shot SipHash-c-d with 128-bit output, written from the algorithm's
// description, to check the streaming hasher against.
template <int C, int D>
u128 reference_siphash128(const std::vector<unsigned char>& msg, std::uint64_t k0 = 0, std::uint64_t k1 = 0) {
  auto rotl = [](std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
  std::uint64_t v0 = 0x736f6d6570736575ULL ^ k0, v1 = 0x646f72616e646f6dULL ^ k1;
  std::uint64_t v2 = 0x6c7967656e657261ULL ^ k0, v3 = 0x7465646279746573ULL ^ k1;
  v1 ^= 0xee;
  auto round = [&] {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  };
  auto absorb = [&](std::uint64_t m) {
    v3 ^= m;
    for (int i = 0; i < C; ++i) round();
    v0 ^= m;
  };
  const std::size_t n = msg.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t m = 0;
    for (int j = 0; j < 8; ++j) m |= std::uint64_t(msg[i + j]) << (8 * j);
    absorb(m);
  }
  std::uint64_t last = std::uint64_t(n & 0xFF) << 56;
  for (int j = 0; i + j < n; ++j) last |= std::uint64_t(msg[i + j]) << (8 * j);
  absorb(last);
  v2 ^= 0xee;
  for (int r = 0; r < D; ++r) round();
  std::uint64_t lo = v0 ^ v1 ^ v2 ^ v3;
  v1 ^= 0xdd;
  for (int r = 0; r < D; ++r) round();
  std::uint64_t hi = v0 ^ v1 ^ v2 ^ v3;
  return (u128(hi) << 64) | lo;
}

std::string digest_hex(u128 v) {
  // Little-endian byte order, as the reference vectors are written.
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) {
    unsigned b = unsigned(v >> (8 * i)) & 0xFF;
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::vector<unsigned char> counting_bytes(std::size_t n) {
  std::vector<unsigned char> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(i);
  return out;
}

struct DigestVector {
  std::size_t length;  // the message is the bytes 00, 01, .. length-1
  const char* digest;
};

// Feeds `msg` in pieces of the given sizes (the last piece takes what is left), each
// through the write that its size selects, from a buffer placed `offset` bytes past a
// word boundary.
u128 stream_in_pieces(const std::vector<unsigned char>& msg, const std::vector<std::size_t>& pieces, std::size_t offset,
                      bool typed) {
  std::vector<std::uint64_t> words(msg.size() / 8 + 3);
  auto* base = reinterpret_cast<unsigned char*>(words.data()) + offset;
  std::copy(msg.begin(), msg.end(), base);
  Hasher128 h;
  std::size_t at = 0;
  for (std::size_t k = 0; at < msg.size(); ++k) {
    std::size_t size = k < pieces.size() ? std::min(pieces[k], msg.size() - at) : msg.size() - at;
    const unsigned char* p = base + at;
    auto load = [&](auto v) {
      std::memcpy(&v, p, sizeof v);
      return v;
    };
    if (typed && size == 1) h.write_u8(load(std::uint8_t()));
    else if (typed && size == 2) h.write_u16(load(std::uint16_t()));
    else if (typed && size == 4) h.write_u32(load(std::uint32_t()));
    else if (typed && size == 8) h.write_u64(load(std::uint64_t()));
    else if (typed && size == 16) h.write_u128(load(u128()));
    else h.write_bytes(p, size);
    at += size;
  }
  return h.finish();
}

}  // namespace

TEST(SipHash, ReferenceMatchesPublishedVectors) {
  // SipHash-2-4-128 with key 00..0f, from the algorithm's published test vectors.
  const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
  const DigestVector published[] = {
      {0, "a3817f04ba25a8e66df67214c7550293"},
      {1, "da87c1d86b99af44347659119b22fc45"},
      {2, "8177228da4a45dc7fca38bdef60affe4"},
      {15, "5493e99933b0a8117e08ec0f97cfc3d9"},
  };
  for (const DigestVector& v : published) {
    std::vector<unsigned char> msg = counting_bytes(v.length);
    EXPECT_EQ(digest_hex(reference_siphash128<2, 4>(msg, k0, k1)), v.digest) << v.length;
    SipHasher128<2, 4> h(k0, k1);
    h.write(msg.data(), msg.size());
    EXPECT_EQ(digest_hex(h.finish()), v.digest) << v.length;
  }
}

TEST(SipHash, EngineHasherDigestsAreFixed) {
  // SipHash-1-3-128 with key 0: the digests every memo key and cached hash rests on.
  const DigestVector fixed[] = {
      {0, "0db4d9615d9334210333fb31d05e1cb9"},  {1, "21cf0c0a17387913fea6d89d01420938"},
      {2, "9e596fe4498ea3fd78bf7e43a18c217b"},  {3, "2129230df71e7751cdfbb8cde3b7d3dd"},
      {4, "d972d6235dd27776e02f389341e59f89"},  {5, "f59cfcd1a09a21ad5c300c8369bc47d7"},
      {6, "abef1722a2a93b3f1241e46720676cf4"},  {7, "9833a8a69adca0f3bce80c0ddc478689"},
      {8, "cde7f15733199a8ac6501644cc07a507"},  {9, "b1c33248fda6d15dfb8b83d1c04c8de2"},
      {15, "51cbac5900447bd1f38740939dbd54f9"}, {16, "beb069d4deec35a80ba0bee51b3a4cc6"},
      {17, "9546a35f987e23cfc01289845bb280d7"}, {31, "1f4f7960ccd02aa0efbd772b515da705"},
      {32, "a3e106f4cf8da574e37d947a9964c1b9"}, {33, "e57a9077e6171e2dc28856467b50fe92"},
      {63, "dd800372a10b3dcbde4a27f9ca52d8d2"}, {64, "f3e7cfa7df7665498e98cc2abae4c11d"},
      {100, "b197294469a0e741f66963400bce1156"},
  };
  for (const DigestVector& v : fixed) {
    std::vector<unsigned char> msg = counting_bytes(v.length);
    EXPECT_EQ(digest_hex(reference_siphash128<1, 3>(msg)), v.digest) << v.length;
    EXPECT_EQ(digest_hex(hash128_bytes({reinterpret_cast<const char*>(msg.data()), msg.size()})), v.digest) << v.length;
    // One byte at a time, through the small-write path.
    Hasher128 h;
    for (unsigned char b : msg) h.write_u8(b);
    EXPECT_EQ(digest_hex(h.finish()), v.digest) << v.length;
  }
}

TEST(SipHash, SplitWritesMatchReference) {
  // Random messages cut into random pieces: whatever the cut, the buffer's alignment or the
  // write used, the digest is the reference digest of the whole message.
  std::mt19937_64 rng(20261229);
  for (int trial = 0; trial < 2000; ++trial) {
    std::vector<unsigned char> msg(rng() % (trial < 1000 ? 40 : 300));
    for (unsigned char& b : msg) b = static_cast<unsigned char>(rng());
    std::vector<std::size_t> pieces;
    const std::size_t sizes[] = {1, 2, 4, 8, 16};
    for (std::size_t total = 0; total < msg.size();) {
      std::size_t size = rng() % 3 == 0 ? sizes[rng() % 5] : rng() % (rng() % 4 == 0 ? 70 : 12);
      pieces.push_back(size);
      total += size;
    }
    const u128 want = reference_siphash128<1, 3>(msg);
    const std::size_t offset = rng() % 8;
    EXPECT_EQ(stream_in_pieces(msg, pieces, offset, false), want) << trial;
    EXPECT_EQ(stream_in_pieces(msg, pieces, offset, true), want) << trial;
  }
}

TEST(SipHash, FeedRulesWriteTheirBytes) {
  // Each typed write appends its value's little-endian bytes, floats as their bit pattern
  // and strings as their bytes and 0xFF, at any position of the buffered word.
  for (std::size_t lead = 0; lead < 8; ++lead) {
    std::vector<unsigned char> prefix = counting_bytes(lead);
    auto expect = [&](std::vector<unsigned char> bytes, auto feed) {
      Hasher128 h;
      h.write_bytes(prefix.data(), prefix.size());
      feed(h);
      bytes.insert(bytes.begin(), prefix.begin(), prefix.end());
      EXPECT_EQ(h.finish(), (reference_siphash128<1, 3>(bytes))) << lead;
    };
    expect({0xAB}, [](Hasher128& h) { h.write_u8(0xAB); });
    expect({0x34, 0x12}, [](Hasher128& h) { h.write_u16(0x1234); });
    expect({0x78, 0x56, 0x34, 0x12}, [](Hasher128& h) { h.write_u32(0x12345678); });
    expect({8, 7, 6, 5, 4, 3, 2, 1}, [](Hasher128& h) { h.write_u64(0x0102030405060708ULL); });
    expect({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, [](Hasher128& h) { h.write_i64(-1); });
    expect({0, 0, 0, 0, 0, 0, 0, 0x80}, [](Hasher128& h) { h.write_f64(-0.0); });
    expect({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},
           [](Hasher128& h) { h.write_u128((u128(0x02) << 120) | 1); });
    expect({'a', 'b', 'c', 0xFF}, [](Hasher128& h) { h.write_str("abc"); });
    expect({1, 0, 0, 0, 0, 0, 0, 0, 1}, [](Hasher128& h) {
      h.write_presence(true);
      h.write_bool(true);
    });
  }
}

TEST(SipHash, TakenTailWrittenAgainLosesNothing) {
  // The bytes taken back from the buffered word are the last ones written; writing them again
  // ahead of the rest gives the whole message's digest.
  const std::vector<unsigned char> msg = counting_bytes(40);
  for (std::size_t lead = 0; lead <= 20; ++lead) {
    Hasher128 h;
    h.write_bytes(msg.data(), lead);
    unsigned char block[64];
    const unsigned n = h.take_tail(block);
    ASSERT_EQ(n, lead % 8) << lead;
    EXPECT_TRUE(std::equal(block, block + n, msg.begin() + std::ptrdiff_t(lead - n))) << lead;
    std::copy(msg.begin() + std::ptrdiff_t(lead), msg.end(), block + n);
    h.write_bytes(block, n + msg.size() - lead);
    EXPECT_EQ(h.finish(), (reference_siphash128<1, 3>(msg))) << lead;
  }
}
