// CowVec<T>: a reference-counted, copy-on-write vector. Copies share one buffer;
// the first change through a shared copy clones it. An empty vector owns no buffer.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace setmark {

template <class T>
class CowVec {
  struct Header {
    std::atomic<std::size_t> refs;
    std::size_t len;
    union {
      std::size_t cap;
      Header* next_free;  // once the last reference is gone: the free queue's link
    };
  };
  static constexpr std::size_t kDataOffset =
      (sizeof(Header) + alignof(T) - 1) / alignof(T) * alignof(T);

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  CowVec() noexcept = default;
  CowVec(std::initializer_list<T> items) {
    reserve(items.size());
    for (const T& t : items) push_back(t);
  }
  CowVec(const CowVec& other) noexcept : h_(other.h_) {
    if (h_) h_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  CowVec(CowVec&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  CowVec& operator=(const CowVec& other) noexcept {
    if (this != &other) {
      CowVec tmp(other);
      swap(tmp);
    }
    return *this;
  }
  CowVec& operator=(CowVec&& other) noexcept {
    if (this != &other) {
      release();
      h_ = std::exchange(other.h_, nullptr);
    }
    return *this;
  }
  ~CowVec() { release(); }

  void swap(CowVec& other) noexcept { std::swap(h_, other.h_); }

  std::size_t size() const noexcept { return h_ ? h_->len : 0; }
  bool empty() const noexcept { return size() == 0; }
  std::size_t capacity() const noexcept { return h_ ? h_->cap : 0; }
  bool is_unique() const noexcept {
    return !h_ || h_->refs.load(std::memory_order_acquire) == 1;
  }
  // Whether two vectors share one buffer.
  bool shares_with(const CowVec& other) const noexcept { return h_ && h_ == other.h_; }

  const T* data() const noexcept { return h_ ? ptr() : nullptr; }
  const T* begin() const noexcept { return data(); }
  const T* end() const noexcept { return data() + size(); }
  const T& operator[](std::size_t i) const noexcept { return ptr()[i]; }
  const T& front() const noexcept { return ptr()[0]; }
  const T& back() const noexcept { return ptr()[size() - 1]; }
  std::span<const T> as_span() const noexcept { return {data(), size()}; }

  // Mutable access: makes the buffer exclusive first.
  T* make_mut() {
    if (!h_) return nullptr;
    unshare(h_->cap);
    return ptr();
  }
  std::span<T> as_mut_span() { return {make_mut(), size()}; }
  T& at_mut(std::size_t i) { return make_mut()[i]; }

  void reserve(std::size_t n) {
    if (n <= capacity() && is_unique()) return;
    unshare(n > capacity() ? n : capacity());
  }
  void push_back(T value) {
    grow_for(1);
    new (ptr() + h_->len) T(std::move(value));
    ++h_->len;
  }
  template <class... A>
  T& emplace_back(A&&... args) {
    grow_for(1);
    T* slot = new (ptr() + h_->len) T(std::forward<A>(args)...);
    ++h_->len;
    return *slot;
  }
  // Appends n items, the k-th made by `make(k)`, with room made once.
  template <class F>
  void append(std::size_t n, F&& make) {
    if (n == 0) return;
    grow_for(n);
    T* p = ptr();
    for (std::size_t k = 0; k < n; ++k) {
      new (p + h_->len) T(make(k));
      ++h_->len;
    }
  }
  void pop_back() {
    make_mut();
    --h_->len;
    ptr()[h_->len].~T();
  }
  void clear() {
    if (!h_) return;
    if (!is_unique()) {
      release();
      return;
    }
    destroy_range(ptr(), ptr() + h_->len);
    h_->len = 0;
  }
  void truncate(std::size_t n) {
    if (n >= size()) return;
    make_mut();
    destroy_range(ptr() + n, ptr() + h_->len);
    h_->len = n;
  }
  // Inserts at position i, shifting the rest back.
  void insert(std::size_t i, T value) {
    grow_for(1);
    T* p = ptr();
    std::size_t n = h_->len;
    if (i == n) {
      new (p + n) T(std::move(value));
    } else {
      new (p + n) T(std::move(p[n - 1]));
      for (std::size_t k = n - 1; k > i; --k) p[k] = std::move(p[k - 1]);
      p[i] = std::move(value);
    }
    ++h_->len;
  }
  void erase(std::size_t i) {
    make_mut();
    T* p = ptr();
    for (std::size_t k = i; k + 1 < h_->len; ++k) p[k] = std::move(p[k + 1]);
    --h_->len;
    p[h_->len].~T();
  }

  friend bool operator==(const CowVec& a, const CowVec& b) {
    if (a.size() != b.size()) return false;
    if (a.h_ == b.h_) return true;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }

 private:
  T* ptr() const noexcept {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(h_) + kDataOffset);
  }
  static Header* allocate(std::size_t cap) {
    void* mem = ::operator new(kDataOffset + cap * sizeof(T),
                               std::align_val_t(alignof(Header) > alignof(T) ? alignof(Header)
                                                                             : alignof(T)));
    Header* h = new (mem) Header{};
    h->refs.store(1, std::memory_order_relaxed);
    h->len = 0;
    h->cap = cap;
    return h;
  }
  static void deallocate(Header* h) {
    h->~Header();
    ::operator delete(h, std::align_val_t(alignof(Header) > alignof(T) ? alignof(Header)
                                                                       : alignof(T)));
  }
  static void destroy_range(T* a, T* b) {
    if constexpr (!std::is_trivially_destructible_v<T>)
      for (; a != b; ++a) a->~T();
  }
  void release() noexcept {
    if (!h_) return;
    if (h_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) free_buffer(h_);
    h_ = nullptr;
  }
  // Freeing a list whose items hold lists would recurse once per level of nesting; while
  // one buffer of this item type is being freed, inner ones are queued and freed after it.
  static void free_buffer(Header* h) noexcept {
    thread_local Header* queue = nullptr;
    thread_local bool freeing = false;
    if (freeing) {
      h->next_free = queue;
      queue = h;
      return;
    }
    freeing = true;
    while (h) {
      T* items = reinterpret_cast<T*>(reinterpret_cast<char*>(h) + kDataOffset);
      destroy_range(items, items + h->len);
      deallocate(h);
      h = queue;
      if (h) queue = h->next_free;
    }
    freeing = false;
  }
  // Ensures an exclusive buffer of at least cap elements.
  void unshare(std::size_t cap) {
    if (h_ && h_->refs.load(std::memory_order_acquire) == 1 && cap <= h_->cap) return;
    Header* nh = allocate(cap);
    if (h_) {
      T* src = ptr();
      T* dst = reinterpret_cast<T*>(reinterpret_cast<char*>(nh) + kDataOffset);
      std::size_t n = h_->len;
      if (h_->refs.load(std::memory_order_acquire) == 1) {
        for (std::size_t i = 0; i < n; ++i) {
          new (dst + i) T(std::move(src[i]));
          src[i].~T();
        }
        h_->len = 0;
      } else {
        for (std::size_t i = 0; i < n; ++i) new (dst + i) T(src[i]);
      }
      nh->len = n;
      release();
    }
    h_ = nh;
  }
  void grow_for(std::size_t extra) {
    std::size_t need = size() + extra;
    std::size_t next = need < 4 ? 4 : need;
    if (h_ && is_unique()) {
      if (need <= h_->cap) return;
      // Growing in place doubles; a shared list is copied at the size it needs, so a
      // copy-and-push in a loop never compounds the capacity.
      next = std::max(next, h_->cap * 2);
    }
    unshare(next);
  }

  Header* h_ = nullptr;
};

}  // namespace setmark
