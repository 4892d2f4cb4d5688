// The object writer's chunks joined into a document: stream data kept outside a chunk gives
// the bytes and cross-reference offsets of the same data written into it.
#include <gtest/gtest.h>

#include <charconv>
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
