// CowString: the engine's shared string. Up to 15 bytes live inline; longer texts
// live in a reference-counted buffer shared by copies. The empty string allocates nothing.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <fmt/format.h>

namespace setmark {

// The 16 bytes have two layouts. Inline, the text starts at byte 0 and byte 15 holds its length;
// on the heap, bytes 0 to 7 hold the Header pointer and bytes 8 to 15 the length with kHeapBit
// set.
class CowString {
 public:
  static constexpr std::size_t kInlineCapacity = 15;

  // All zero bytes are the empty inline string, which is also the state left by a move or a
  // release.
  CowString() noexcept { std::memset(raw_, 0, sizeof raw_); }
  CowString(std::string_view s) { init(s); }  // NOLINT: implicit by design
  CowString(const char* s) : CowString(std::string_view(s)) {}
  CowString(const std::string& s) : CowString(std::string_view(s)) {}
  CowString(const CowString& o) noexcept {
    std::memcpy(raw_, o.raw_, sizeof raw_);
    // Relaxed order is enough, since the source already holds a reference that keeps the buffer
    // alive.
    if (is_heap()) heap_header()->refs.fetch_add(1, std::memory_order_relaxed);
  }
  CowString(CowString&& o) noexcept {
    std::memcpy(raw_, o.raw_, sizeof raw_);
    // Ownership passes without touching the count, so the source must forget the pointer or its
    // destructor would drop a reference it no longer has.
    std::memset(o.raw_, 0, sizeof o.raw_);
  }
  CowString& operator=(const CowString& o) noexcept {
    if (this != &o) {
      // The copy takes its reference first; after the swap, tmp's destructor drops the old one.
      CowString tmp(o);
      swap(tmp);
    }
    return *this;
  }
  CowString& operator=(CowString&& o) noexcept {
    if (this != &o) {
      release();
      std::memcpy(raw_, o.raw_, sizeof raw_);
      std::memset(o.raw_, 0, sizeof o.raw_);
    }
    return *this;
  }
  ~CowString() { release(); }

  void swap(CowString& o) noexcept {
    unsigned char t[16];
    std::memcpy(t, raw_, 16);
    std::memcpy(raw_, o.raw_, 16);
    std::memcpy(o.raw_, t, 16);
  }

  bool is_inline() const noexcept { return !is_heap(); }
  std::size_t size() const noexcept {
    if (is_heap()) return heap_len() & ~kHeapBit;
    return raw_[15];
  }
  bool empty() const noexcept { return size() == 0; }
  // The text is not NUL-terminated, so use it together with size(). The pointer may become invalid
  // when the string is changed, moved or destroyed.
  const char* data() const noexcept {
    return is_heap() ? reinterpret_cast<const char*>(heap_header() + 1)
                     : reinterpret_cast<const char*>(raw_);
  }
  std::string_view view() const noexcept { return {data(), size()}; }
  operator std::string_view() const noexcept { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  // Whether two strings share one heap buffer.
  bool shares_with(const CowString& o) const noexcept {
    return is_heap() && o.is_heap() && heap_header() == o.heap_header();
  }

  void append(std::string_view s);
  // A string of `n` bytes that `write(char* data)` fills in place (it must not throw).
  template <class F>
  static CowString with_bytes(std::size_t n, F&& write) {
    // The length is recorded only after `write` has run, and `write` must fill all `n` bytes,
    // since heap bytes start uninitialized.
    CowString s;
    if (n <= kInlineCapacity) {
      write(reinterpret_cast<char*>(s.raw_));
      s.raw_[15] = static_cast<unsigned char>(n);
      return s;
    }
    Header* h = allocate(n);
    write(reinterpret_cast<char*>(h + 1));
    s.set_heap(h, n);
    return s;
  }
  void push_back(char c) { append(std::string_view(&c, 1)); }
  CowString& operator+=(std::string_view s) {
    append(s);
    return *this;
  }
  // Appends a Unicode scalar value as UTF-8.
  void push_char(char32_t c);

  friend bool operator==(const CowString& a, const CowString& b) noexcept {
    return a.view() == b.view();
  }
  friend bool operator==(const CowString& a, std::string_view b) noexcept {
    return a.view() == b;
  }
  friend auto operator<=>(const CowString& a, const CowString& b) noexcept {
    return a.view() <=> b.view();
  }

 private:
  // Sits directly before the text in one allocation, so h + 1 is the first character. `cap` counts
  // text bytes only, and the length is kept in each CowString.
  struct Header {
    std::atomic<std::size_t> refs;
    std::size_t cap;
  };
  static constexpr std::uint64_t kHeapBit = std::uint64_t(1) << 63;

  // An inline length is at most 15, so it never sets this bit. On a little-endian machine byte 15
  // is the top byte of the heap length word, where kHeapBit lands.
  bool is_heap() const noexcept { return (raw_[15] & 0x80) != 0; }
  std::uint64_t heap_len() const noexcept {
    std::uint64_t v;
    std::memcpy(&v, raw_ + 8, 8);
    return v;
  }
  Header* heap_header() const noexcept {
    Header* h;
    std::memcpy(&h, raw_, sizeof h);
    return h;
  }
  // Overwrites the 16 bytes without releasing a previous buffer; the caller must have done that
  // and hands over one reference.
  void set_heap(Header* h, std::size_t len) noexcept {
    std::memcpy(raw_, &h, sizeof h);
    std::uint64_t v = std::uint64_t(len) | kHeapBit;
    std::memcpy(raw_ + 8, &v, 8);
  }
  static Header* allocate(std::size_t cap);
  void init(std::string_view s);
  void release() noexcept;

  alignas(8) unsigned char raw_[16];
};

// swap and the copy and move operations work on exactly these 16 bytes.
static_assert(sizeof(CowString) == 16);

}  // namespace setmark

template <>
struct fmt::formatter<setmark::CowString> : fmt::formatter<std::string_view> {
  // Passing the view on to the base formatter lets width, fill and precision work as for any
  // string view.
  auto format(const setmark::CowString& s, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(s.view(), ctx);
  }
};
