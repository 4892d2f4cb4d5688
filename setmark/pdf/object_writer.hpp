// The PDF object writer: numbers, names, strings, dictionaries and streams in their byte
// forms, per-stage object chunks numbered from a temporary range, and the document they
// are joined into.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace setmark::pdf {

using ObjectRef = std::int32_t;
inline constexpr ObjectRef kTemporaryRefBase = 1000000000;

// Real numbers as 32-bit values: integral ones within 32 bits without fraction, others in
// the shortest positional form that reads back as the same float, with ".0" on integral
// ones of magnitude from 2^31 up to 1e12.
void put_real(std::string& out, float v);
std::string real_text(float v);
void put_int(std::string& out, std::int64_t v);
void put_name(std::string& out, std::string_view name);
// Literal when all bytes are below 0x80, else hexadecimal.
void put_byte_string(std::string& out, std::string_view bytes);
// The byte string of 16-bit codes, each big-endian, as `put_byte_string` writes it.
void put_code_string(std::string& out, std::span<const std::uint16_t> codes);

// The same forms written into room made beforehand: each writes at `p` and returns the end.
inline constexpr std::size_t kIntRoom = 20;
char* write_int(char* p, std::int64_t v);
inline constexpr std::size_t kRealRoom = 64;
char* write_real(char* p, float v);
constexpr std::size_t byte_string_room(std::size_t bytes) { return 4 * bytes + 2; }
char* write_byte_string(char* p, std::string_view bytes);
constexpr std::size_t code_string_room(std::size_t codes) { return 8 * codes + 2; }
char* write_code_string(char* p, std::span<const std::uint16_t> codes);
// Literal when all bytes are printable ASCII, else UTF-16BE with a byte-order mark.
void put_text_string(std::string& out, std::string_view utf8);
// Cuts UTF-8 text to at most n bytes without splitting a character.
std::string_view cut_utf8(std::string_view s, std::size_t n);
// zlib-wrapped deflate at level 6.
std::string deflate_bytes(std::string_view data);

// One stage's objects. References at or above the temporary base are recorded so that
// the join can renumber them.
class ObjectChunk {
 public:
  ObjectChunk() { bytes_.reserve(1024); }
  ObjectRef alloc();
  ObjectRef counter() const { return counter_; }
  void set_counter(ObjectRef c) { counter_ = c; }

  // Low-level writing of one object's text.
  void begin_object(ObjectRef id);
  void end_object();
  void put_ref(ObjectRef r);
  std::string& out() { return bytes_; }
  // Puts text into the bytes at `at`, keeping the recorded numbers after it.
  void insert(std::size_t at, std::string_view text);
  // Bytes that stand at the end of the text without being copied into it: they are copied
  // once, when the chunk is joined, and must live until then.
  void put_outside(std::string_view data);

  bool empty() const { return index_.empty(); }
  // The bytes the chunk stands for, those outside it included.
  std::size_t size() const { return bytes_.size() + outside_bytes_; }
  std::size_t object_count() const { return index_.size(); }

 private:
  friend class DocumentWriter;
  std::string bytes_;
  std::vector<std::pair<ObjectRef, std::size_t>> index_;
  std::vector<std::size_t> refs_;  // offsets of temporary numbers in bytes_
  std::vector<std::pair<std::size_t, std::string_view>> outside_;  // offsets in bytes_, what stands there
  std::size_t outside_bytes_ = 0;
  ObjectRef counter_ = kTemporaryRefBase;
};

// A dictionary or array being written into a chunk: one entry per line, nested ones
// indented.
class Dict {
 public:
  Dict(ObjectChunk& c, int indent = 0);
  Dict& key(std::string_view k);  // then a value writer below
  Dict& name(std::string_view k, std::string_view v);
  Dict& integer(std::string_view k, std::int64_t v);
  Dict& real(std::string_view k, float v);
  Dict& ref(std::string_view k, ObjectRef r);
  Dict& boolean(std::string_view k, bool v);
  Dict& bytes(std::string_view k, std::string_view v);
  Dict& text(std::string_view k, std::string_view v);
  Dict& raw(std::string_view k, std::string_view v);
  Dict& refs(std::string_view k, const std::vector<ObjectRef>& v);
  Dict& reals(std::string_view k, const std::vector<float>& v);
  Dict sub(std::string_view k);
  void close();
  ObjectChunk& chunk() { return c_; }
  int indent() const { return indent_; }
  // Where the entries begin, after "<<".
  std::size_t start() const { return start_; }

 private:
  void line(std::string_view k);
  ObjectChunk& c_;
  int indent_;
  std::size_t start_ = 0;
  bool closed_ = false;
};

// Writes `id 0 obj` with a dictionary; returns it for entries, `end` closes the object.
Dict begin_dict_object(ObjectChunk& c, ObjectRef id);
void end_dict_object(Dict& d);
// A stream object: Length, the dictionary entries of `d`, then the data; with
// `kept_outside`, the data stays outside the chunk until it is joined (`put_outside`).
void end_stream_object(Dict& d, std::string_view data, bool kept_outside = false);

class DocumentWriter {
 public:
  DocumentWriter();
  // Appends the chunk, shifting its temporary numbers onto next_free; returns the offset
  // for shifting the stage's outputs.
  ObjectRef join(ObjectChunk&& chunk);
  // Room for `more` bytes after those written, so that the document is not copied as it grows.
  void reserve(std::size_t more) { bytes_.reserve(bytes_.size() + more); }
  ObjectRef shift(ObjectRef r) const { return shift_with(r, last_offset_); }
  static ObjectRef shift_with(ObjectRef r, ObjectRef next_free_before);
  ObjectRef next_free() const { return next_free_; }
  const std::string& bytes() const { return bytes_; }
  std::size_t object_count() const { return index_.size(); }

  std::optional<ObjectRef> catalog, info;
  std::optional<std::pair<std::string, std::string>> file_id;

  std::string finish() &&;

 private:
  std::string bytes_;
  std::vector<std::pair<ObjectRef, std::size_t>> index_;
  ObjectRef next_free_ = 1;
  ObjectRef last_offset_ = 1;
};

}  // namespace setmark::pdf
