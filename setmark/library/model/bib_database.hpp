// The works of a bibliography element: every source decoded and merged into one keyed,
// shared collection, memoised on the sources and their bytes.
#pragma once
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "library/foundations/value.hpp"
#include "library/model/bib_entry.hpp"

namespace setmark {

struct BibDatabase {
  u128 hash = 0;  // of the loaded bytes of all sources, whatever their paths
  std::vector<BibEntry> entries;  // sources in order, each in file order
  std::unordered_map<std::string, std::size_t> by_key;

  const BibEntry* find(std::string_view key) const {
    auto it = by_key.find(std::string(key));
    return it == by_key.end() ? nullptr : &entries[it->second];
  }
  std::optional<std::size_t> index_of(std::string_view key) const {
    auto it = by_key.find(std::string(key));
    if (it == by_key.end()) return std::nullopt;
    return it->second;
  }
};

// `sources` are str paths or bytes; `data` the bytes of each. The first failing source
// gives its message; then "duplicate bibliography keys: A, B" (first entry wins).
std::expected<std::shared_ptr<const BibDatabase>, std::string> load_bibliography_memoized(
    std::span<const ScriptValue> sources, std::span<const Bytes> data);

}  // namespace setmark
