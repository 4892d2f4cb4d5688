// A map that its copies share while they add in turn, as the states a layout keeps to go on
// from (checkpoints, snapshots) copy it: each copy sees the entries added before it was made;
// a copy adds in place while what it sees is all the shared log holds, and copies its part
// first otherwise (after a state was put back), so a copy never copies the whole map.
#pragma once
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace setmark::flow {

template <class Key, class Value, class Hash = std::hash<Key>>
class SharedLog {
 public:
  // The value this copy sees under `key`, or null.
  const Value* find(const Key& key) const {
    if (!log_) return nullptr;
    auto it = log_->find(key);
    return it != log_->end() && it->second.first < seen_ ? &it->second.second : nullptr;
  }
  bool contains(const Key& key) const { return find(key) != nullptr; }
  // Adds `value` under `key` unless this copy sees one there already.
  void emplace(const Key& key, Value value) {
    if (contains(key)) return;
    if (!log_) {
      log_ = std::make_shared<Log>();
    } else if (log_->size() != seen_) {
      auto own = std::make_shared<Log>();
      own->reserve(seen_ + 1);
      for (const auto& [k, entry] : *log_)
        if (entry.first < seen_) own->emplace(k, entry);
      log_ = std::move(own);
    }
    log_->emplace(key, std::pair{seen_, std::move(value)});
    ++seen_;
  }
  void clear() {
    log_.reset();
    seen_ = 0;
  }

 private:
  // Each entry with its place in the log.
  using Log = std::unordered_map<Key, std::pair<std::size_t, Value>, Hash>;
  std::shared_ptr<Log> log_;
  std::size_t seen_ = 0;
};

// A list its copies share in the same way: each copy sees the items pushed before it was
// made, pushes in place while it sees all the list holds, and copies its part first otherwise.
template <class T>
class SharedList {
 public:
  std::size_t size() const { return seen_; }
  bool empty() const { return seen_ == 0; }
  const T* begin() const { return list_ ? list_->data() : nullptr; }
  const T* end() const { return begin() + seen_; }
  const T& back() const { return (*list_)[seen_ - 1]; }
  void push_back(T value) {
    if (!list_) {
      list_ = std::make_shared<std::vector<T>>();
    } else if (list_->size() != seen_) {
      list_ = std::make_shared<std::vector<T>>(begin(), end());
    }
    list_->push_back(std::move(value));
    ++seen_;
  }
  // Replaces the last item without touching what the other copies see.
  void replace_back(T value) {
    --seen_;
    push_back(std::move(value));
  }

 private:
  std::shared_ptr<std::vector<T>> list_;
  std::size_t seen_ = 0;
};

}  // namespace setmark::flow
