/*
 * Builds, grows and frees the storage behind CowString. A text starts inline or in a heap buffer
 * according to its length, and append moves it to a new buffer when it no longer fits or when the
 * buffer is shared. Text in a shared buffer is therefore not changed under its other owners.
 */
#include "utils/cow_string.hpp"

#include <new>

namespace setmark {

CowString::Header* CowString::allocate(std::size_t cap) {
  void* mem = ::operator new(sizeof(Header) + cap);
  Header* h = new (mem) Header{};
  h->refs.store(1, std::memory_order_relaxed);
  h->cap = cap;
  return h;
}

void CowString::init(std::string_view s) {
  std::memset(raw_, 0, sizeof raw_);
  if (s.size() <= kInlineCapacity) {
    if (!s.empty()) std::memcpy(raw_, s.data(), s.size());
    raw_[15] = static_cast<unsigned char>(s.size());
    return;
  }
  Header* h = allocate(s.size());
  std::memcpy(static_cast<void*>(h + 1), s.data(), s.size());
  set_heap(h, s.size());
}

void CowString::release() noexcept {
  if (!is_heap()) return;
  Header* h = heap_header();
  // fetch_sub returns the old count, so 1 means this was the last owner. The acquire-release order
  // makes the other owners' earlier accesses happen before the free.
  if (h->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    h->~Header();
    ::operator delete(h);
  }
  std::memset(raw_, 0, sizeof raw_);
}

void CowString::append(std::string_view s) {
  if (s.empty()) return;
  std::size_t len = size();
  std::size_t need = len + s.size();
  if (!is_heap() && need <= kInlineCapacity) {
    std::memcpy(raw_ + len, s.data(), s.size());
    raw_[15] = static_cast<unsigned char>(need);
    return;
  }
  if (is_heap()) {
    Header* h = heap_header();
    if (h->refs.load(std::memory_order_acquire) == 1 && need <= h->cap) {
      std::memcpy(reinterpret_cast<char*>(h + 1) + len, s.data(), s.size());
      set_heap(h, need);
      return;
    }
  }
  // At least doubles the length: 15 bytes plus 1 gives capacity 30, while 20 plus 50 gives 70.
  std::size_t cap = need < 2 * len ? 2 * len : need;
  Header* nh = allocate(cap);
  std::memcpy(static_cast<void*>(nh + 1), data(), len);
  std::memcpy(reinterpret_cast<char*>(nh + 1) + len, s.data(), s.size());
  // Must follow both copies, because `s` or data() may point into the buffer being released.
  release();
  set_heap(nh, need);
}

// Picks the length from the value: U+20AC is below 0x10000 and becomes the three bytes E2 82 AC.
void CowString::push_char(char32_t c) {
  char buf[4];
  std::size_t n;
  if (c < 0x80) {
    buf[0] = char(c);
    n = 1;
  } else if (c < 0x800) {
    buf[0] = char(0xC0 | (c >> 6));
    buf[1] = char(0x80 | (c & 0x3F));
    n = 2;
  } else if (c < 0x10000) {
    buf[0] = char(0xE0 | (c >> 12));
    buf[1] = char(0x80 | ((c >> 6) & 0x3F));
    buf[2] = char(0x80 | (c & 0x3F));
    n = 3;
  } else {
    buf[0] = char(0xF0 | (c >> 18));
    buf[1] = char(0x80 | ((c >> 12) & 0x3F));
    buf[2] = char(0x80 | ((c >> 6) & 0x3F));
    buf[3] = char(0x80 | (c & 0x3F));
    n = 4;
  }
  append(std::string_view(buf, n));
}

}  // namespace setmark
