// A list that never moves what it holds, for records that others point into (realized
// content, style links, flow pieces). Unlike std::deque it allocates nothing while empty
// and starts with a small chunk, so the many short lists of a large document (one per table
// cell) stay small; chunks double up to a bound.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace setmark {

template <class T>
class StableList {
 public:
  StableList() = default;
  StableList(StableList&&) noexcept = default;
  StableList& operator=(StableList&&) noexcept = default;
  StableList(const StableList&) = delete;
  StableList& operator=(const StableList&) = delete;

  template <class... A>
  T& emplace_back(A&&... args) {
    if (chunks_.empty() || chunks_.back().size() == chunks_.back().capacity()) {
      std::size_t cap = chunks_.empty() ? kFirst : chunks_.back().capacity() * 2;
      chunks_.emplace_back().reserve(cap < kLargest ? cap : kLargest);
    }
    ++size_;
    // Within its reserved capacity a chunk never reallocates.
    return chunks_.back().emplace_back(std::forward<A>(args)...);
  }
  void push_back(T value) { emplace_back(std::move(value)); }

  T& back() { return chunks_.back().back(); }
  const T& back() const { return chunks_.back().back(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  template <class List, class Item>
  class Iter {
   public:
    Iter(List* chunks, std::size_t chunk, std::size_t at) : chunks_(chunks), chunk_(chunk), at_(at) {}
    Item& operator*() const { return (*chunks_)[chunk_][at_]; }
    Item* operator->() const { return &**this; }
    Iter& operator++() {
      if (++at_ == (*chunks_)[chunk_].size()) {
        ++chunk_;
        at_ = 0;
      }
      return *this;
    }
    bool operator==(const Iter& o) const { return chunk_ == o.chunk_ && at_ == o.at_; }

   private:
    List* chunks_;
    std::size_t chunk_, at_;
  };
  using iterator = Iter<std::vector<std::vector<T>>, T>;
  using const_iterator = Iter<const std::vector<std::vector<T>>, const T>;
  iterator begin() { return {&chunks_, 0, 0}; }
  iterator end() { return {&chunks_, chunks_.size(), 0}; }
  const_iterator begin() const { return {&chunks_, 0, 0}; }
  const_iterator end() const { return {&chunks_, chunks_.size(), 0}; }

 private:
  static constexpr std::size_t kFirst = 2, kLargest = 256;
  std::vector<std::vector<T>> chunks_;  // every chunk but the last is full
  std::size_t size_ = 0;
};

}  // namespace setmark
