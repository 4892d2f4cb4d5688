// Read-only table of the web front end's files, compressed with brotli and
// addressed through a perfect-hash index. The table is a view over one blob
// (static data of the executable, or any buffer that outlives the table).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace proselane {

class AssetTable {
 public:
  struct StoredEntry {
    std::string_view key;               // e.g. "/index.html"
    std::span<const std::uint8_t> data;  // the compressed bytes as stored
  };

  // An empty table: every lookup misses.
  AssetTable() = default;

  // Checks the blob's layout (no allocation); the blob must outlive the table.
  static std::expected<AssetTable, std::string> open(std::span<const std::uint8_t> blob);

  std::size_t size() const { return entry_count_; }

  // Exact, case-sensitive lookup. On a hit the entry is decompressed into a new
  // buffer; a missing key or data that fails to decompress gives nothing.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

  // Every entry in table order.
  std::vector<StoredEntry> enumerate() const;

  // The hashes for every page followed by those of this page, each a CSP hash
  // source ("'sha256-…'").
  std::vector<std::string> policy_hashes(std::string_view page_key) const;

 private:
  std::optional<std::size_t> find(std::string_view key) const;
  StoredEntry entry_at(std::size_t index) const;

  std::span<const std::uint8_t> blob_;
  std::uint64_t hash_key_ = 0;
  std::size_t entry_count_ = 0;
  std::size_t bucket_count_ = 0;
  std::size_t entries_offset_ = 0;
  std::size_t displacements_offset_ = 0;
  std::size_t policy_offset_ = 0;
  std::size_t policy_size_ = 0;
};

}  // namespace proselane
