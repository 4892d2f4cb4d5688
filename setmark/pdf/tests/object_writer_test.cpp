// The object writer's chunks joined into a document: stream data kept outside a chunk gives
// the bytes and cross-reference offsets of the same data written into it.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "pdf/object_writer.hpp"

namespace setmark::pdf {
namespace {

struct StreamCase {
  const char* name;
  std::vector<std::string> streams;  // one stream object each, between referring objects
};

// A document of a small first chunk, then a chunk whose objects refer to each other by
// temporary numbers around stream objects holding `streams`.
std::string chunk_document(const std::vector<std::string>& streams, bool outside) {
  DocumentWriter w;
  ObjectChunk first;
  ObjectRef a = first.alloc();
  {
    Dict d = begin_dict_object(first, a);
    d.name("Type", "Test");
    end_dict_object(d);
  }
  w.join(std::move(first));
  ObjectChunk c;
  ObjectRef root = c.alloc();
  std::vector<ObjectRef> kids;
  for (const std::string& data : streams) {
    ObjectRef holder = c.alloc(), stream = c.alloc();
    kids.push_back(holder);
    Dict h = begin_dict_object(c, holder);
    h.ref("Parent", root).ref("Contents", stream);
    end_dict_object(h);
    Dict s = begin_dict_object(c, stream);
    s.name("Filter", "FlateDecode").ref("Next", holder);
    end_stream_object(s, data, outside);
  }
  Dict d = begin_dict_object(c, root);
  d.refs("Kids", kids);
  end_dict_object(d);
  ObjectRef base = w.join(std::move(c));
  w.catalog = DocumentWriter::shift_with(root, base);
  return std::move(w).finish();
}

// The offsets of the cross-reference table's objects in use.
std::vector<std::pair<int, std::size_t>> xref_entries(const std::string& pdf) {
  std::vector<std::pair<int, std::size_t>> out;
  std::size_t at = pdf.rfind("xref\n0 ");
  if (at == std::string::npos) return out;
  at = pdf.find('\n', at + 5) + 1;
  for (int n = 0; pdf.compare(at, 7, "trailer") != 0; ++n, at += 20) {
    std::size_t offset = 0;
    std::from_chars(pdf.data() + at, pdf.data() + at + 10, offset);
    if (pdf[at + 17] == 'n') out.emplace_back(n, offset);
  }
  return out;
}

TEST(PdfObjectWriter, StreamsKeptOutsideGiveTheBytesWrittenInside) {
  const std::vector<StreamCase> cases = {
      {"one stream", {"BT /F0 12 Tf (Hi) Tj ET"}},
      {"several streams", {"q 1 0 0 1 0 0 cm Q", "0 0 m 10 10 l S", "BT ET"}},
      {"empty streams", {"", "x", ""}},
      {"binary bytes", {std::string("\x00\xFF\n\r endstream", 15), std::string(70000, '\x9C')}},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string inside = chunk_document(c.streams, false), outside = chunk_document(c.streams, true);
    EXPECT_EQ(outside, inside);
    auto entries = xref_entries(outside);
    ASSERT_EQ(entries.size(), 2 + 2 * c.streams.size());
    for (auto [n, offset] : entries) {
      std::string head = std::to_string(n) + " 0 obj\n";
      EXPECT_EQ(outside.compare(offset, head.size(), head), 0) << "object " << n;
    }
  }
}

// The form of a real as to_chars gives it: integral ones as integers, others in the
// shortest fixed form that reads back, with ".0" when it has no point.
std::string real_by_to_chars(float v) {
  double d = double(v);
  if (d > -2147483648.0 && d < 2147483647.0 && double(std::int32_t(d)) == d) return std::to_string(std::int32_t(d));
  char buf[128];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string t(buf, r.ptr);
  if (t.find('.') == std::string::npos && std::fabs(d) < 1e12) t += ".0";
  return t;
}

float float_of_bits(std::uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

TEST(PdfNumbers, RealsHaveTheShortestFormThatReadsBack) {
  std::vector<float> values = {0.1f, 0.25f, 0.75f, 12.25f, 95.75f, 171.9798f, 285.40228f, 20.353535f, 7.15f,
                               0.001953125f, 1.0f / 1024, 1.0f / 3, 2097152.25f, 4194303.5f, 8388607.5f, 1e-3f,
                               1e-5f, 1e-9f, 123456.79f, -0.1f, -84.97403f, std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::denorm_min()};
  // Powers of two and their neighbours, where the spacing below is half that above, and
  // every float of a few stretches.
  for (int e = -40; e < 24; ++e) {
    float p = std::ldexp(1.0f, e);
    values.insert(values.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, 1e30f)});
  }
  for (std::uint32_t start : {0x3F800000u, 0x42C80000u, 0x3C23D70Au, 0x4B000000u - 4096})
    for (std::uint32_t b = start; b < start + 4096; ++b) values.push_back(float_of_bits(b));
  std::mt19937 random(7);
  for (int i = 0; i < 200000; ++i) values.push_back(float_of_bits(random() & 0x7FFFFFFFu));
  for (int i = 0; i < 100000; ++i) values.push_back(float(std::uniform_int_distribution<int>(-200000, 200000)(random)) / 1000.0f);
  std::size_t wrong = 0;
  for (float v : values) {
    if (!std::isfinite(v)) continue;
    for (float x : {v, -v}) {
      std::string ours = real_text(x), theirs = real_by_to_chars(x);
      if (ours != theirs && wrong++ < 10) ADD_FAILURE() << theirs << " written " << ours;
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// Codes written as strings give the string of their big-endian bytes, in each form.
TEST(PdfStrings, CodeStringsAreTheirBytesStrings) {
  std::vector<std::vector<std::uint16_t>> cases = {
      {},
      {1, 2, 3, 0x27, 0x5C, 0x7F},
      {0x28, 0x29},                 // balanced parentheses stay as they are
      {0x29, 0x28},                 // unbalanced ones are escaped
      {0x2800, 0x29, 0x0A0D, 0x5C5C},  // parentheses and escapes in the high bytes
      {0x41, 0x80},                 // a high low byte: hexadecimal
      {0x8000, 0x41},               // a high high byte: hexadecimal
      {0, 0, 0x100, 0x7F7F},
  };
  std::mt19937 random(3);
  for (int i = 0; i < 300; ++i) {
    std::vector<std::uint16_t> codes(random() % 40);
    for (auto& c : codes) c = std::uint16_t(random() % 7 == 0 ? 0x28 + random() % 2 : random() % (i % 2 ? 0x80 : 0x8100));
    cases.push_back(codes);
  }
  for (const auto& codes : cases) {
    std::string bytes;
    for (std::uint16_t c : codes) {
      bytes += char(c >> 8);
      bytes += char(c & 0xFF);
    }
    std::string expected = "[", written = "[";
    put_byte_string(expected, bytes);
    put_code_string(written, codes);
    EXPECT_EQ(written, expected);
  }
}

TEST(PdfObjectWriter, ChunkSizeCountsTheBytesOutside) {
  std::string data(1000, 'z');
  ObjectChunk c;
  Dict s = begin_dict_object(c, c.alloc());
  end_stream_object(s, data, true);
  std::size_t written = c.out().size();
  EXPECT_EQ(written + data.size(), c.size());
  EXPECT_EQ(c.out().find(data), std::string::npos);
  EXPECT_EQ(c.object_count(), 1u);
}

}  // namespace
}  // namespace setmark::pdf
