/*
 * Opens a packed blob in place and serves lookups from it. open() checks the header, the section
 * ranges, each entry and the policy section once; entry_at, find and policy_hashes then read
 * without checking again, so the bytes must not change afterwards. A lookup hashes the key, takes
 * its bucket's displacements to reach one slot, and compares the key stored there. Only get()
 * unpacks data; enumerate() hands out views into the blob.
 */
#include "proselane/asset_table.h"

#include <brotli/decode.h>
#include <fmt/format.h>

#include <memory>

#include "asset_format.h"

namespace proselane {
namespace af = asset_format;

namespace {

// Subtracts instead of adding, because offset + length could wrap. With offset 10, length 2^64 - 5
// and size 100 the sum would be 5 and seem fine, whereas here the length exceeds 90 and is
// refused.
bool in_range(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

// Walks the policy section; used both to check it and to read it.
class PolicyReader {
 public:
  PolicyReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::optional<std::uint32_t> count() {
    // pos_ never passes the end, since each read checks what is left first, so this subtraction
    // cannot wrap.
    if (bytes_.size() - pos_ < 4) return std::nullopt;
    std::uint32_t v = af::load_u32(bytes_.data() + pos_);
    pos_ += 4;
    return v;
  }
  std::optional<std::string_view> text() {
    auto length = count();
    if (!length || bytes_.size() - pos_ < *length) return std::nullopt;
    std::string_view v(reinterpret_cast<const char*>(bytes_.data() + pos_), *length);
    pos_ += *length;
    return v;
  }
  bool at_end() const { return pos_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// Reads the whole policy section; calls on_hash(page_key, hash) for each hash,
// with an empty page key for the hashes of every page. False when malformed.
template <typename OnHash>
bool read_policy(std::span<const std::uint8_t> bytes, OnHash on_hash) {
  PolicyReader reader(bytes);
  auto global = reader.count();
  if (!global) return false;
  for (std::uint32_t i = 0; i < *global; ++i) {
    auto hash = reader.text();
    if (!hash) return false;
    on_hash(std::string_view{}, *hash);
  }
  auto pages = reader.count();
  if (!pages) return false;
  for (std::uint32_t p = 0; p < *pages; ++p) {
    // The key and the count are read in stored order before either is checked.
    auto page = reader.text();
    auto n = reader.count();
    if (!page || !n) return false;
    for (std::uint32_t i = 0; i < *n; ++i) {
      auto hash = reader.text();
      if (!hash) return false;
      on_hash(*page, *hash);
    }
  }
  // Bytes left over after the last page also make the section malformed.
  return reader.at_end();
}

struct DecoderDeleter {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};

// Unpacks one complete brotli stream. The unpacked size is not stored, so the buffer starts at a
// guess and doubles whenever the decoder runs out of room.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> data) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  // The minimum of 64 keeps the size above zero, without which doubling would never make room.
  std::vector<std::uint8_t> out(std::max<std::size_t>(data.size(), 64));
  std::size_t available_in = data.size();
  const std::uint8_t* next_in = data.data();
  std::size_t produced = 0;
  for (;;) {
    std::size_t available_out = out.size() - produced;
    // Recomputed each round, since growing the vector may have moved its storage.
    std::uint8_t* next_out = out.data() + produced;
    BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    produced = out.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0) return std::nullopt;  // bytes after the stream
        out.resize(produced);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        out.resize(out.size() * 2);
        break;
      // The whole input was supplied at once, so a request for more means that the stream is cut
      // short.
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

}  // namespace

std::expected<AssetTable, std::string> AssetTable::open(std::span<const std::uint8_t> blob) {
  auto fail = [](std::string_view what) {
    return std::unexpected(fmt::format("damaged asset table: {}", what));
  };
  // Must come before any header field is read.
  if (blob.size() < af::kHeaderSize) return fail("shorter than its header");
  if (std::memcmp(blob.data(), af::kMagic.data(), af::kMagic.size()) != 0) {
    return fail("unknown format");
  }
  const std::uint8_t* h = blob.data() + 8;
  AssetTable table;
  table.blob_ = blob;
  table.hash_key_ = af::load_u64(h);
  table.entry_count_ = af::load_u32(h + 8);
  table.bucket_count_ = af::load_u32(h + 12);
  std::uint64_t entries = af::load_u64(h + 16);
  std::uint64_t displacements = af::load_u64(h + 24);
  std::uint64_t policy = af::load_u64(h + 32);
  std::uint64_t policy_size = af::load_u64(h + 40);
  std::uint64_t size = af::load_u64(h + 48);
  if (size != blob.size()) return fail("size differs from its header");
  // A 32-bit count times 32 cannot overflow 64 bits, so the product is exact.
  if (!in_range(entries, std::uint64_t(table.entry_count_) * af::kEntrySize, size)) {
    return fail("entries out of range");
  }
  if (!in_range(displacements, std::uint64_t(table.bucket_count_) * af::kDisplacementSize,
                size)) {
    return fail("displacements out of range");
  }
  // Entries without buckets would make find() divide by zero.
  if ((table.entry_count_ == 0) != (table.bucket_count_ == 0)) return fail("empty index");
  if (!in_range(policy, policy_size, size)) return fail("policy hashes out of range");
  table.entries_offset_ = entries;
  table.displacements_offset_ = displacements;
  table.policy_offset_ = policy;
  table.policy_size_ = policy_size;
  for (std::size_t i = 0; i < table.entry_count_; ++i) {
    const std::uint8_t* e = blob.data() + entries + i * af::kEntrySize;
    if (!in_range(af::load_u64(e), af::load_u64(e + 8), size) ||
        !in_range(af::load_u64(e + 16), af::load_u64(e + 24), size)) {
      return fail("entry out of range");
    }
  }
  // A trial run with a callback that does nothing; it proves that every count and length stays
  // inside the section.
  if (!read_policy(blob.subspan(policy, policy_size), [](auto, auto) {})) {
    return fail("policy hashes malformed");
  }
  return table;
}

// The index must be below entry_count_. Both members of the result point into the blob and stay
// valid as long as it does.
AssetTable::StoredEntry AssetTable::entry_at(std::size_t index) const {
  const std::uint8_t* e = blob_.data() + entries_offset_ + index * af::kEntrySize;
  return {
      std::string_view(reinterpret_cast<const char*>(blob_.data() + af::load_u64(e)),
                       af::load_u64(e + 8)),
      blob_.subspan(af::load_u64(e + 16), af::load_u64(e + 24)),
  };
}

std::optional<std::size_t> AssetTable::find(std::string_view key) const {
  if (entry_count_ == 0) return std::nullopt;
  af::SlotHashes hashes = af::split(af::hash_key(key, hash_key_));
  const std::uint8_t* d =
      blob_.data() + displacements_offset_ + (hashes.g % bucket_count_) * af::kDisplacementSize;
  std::size_t slot =
      af::displace(hashes.f1, hashes.f2, af::load_u32(d), af::load_u32(d + 4)) % entry_count_;
  // An unknown key also lands on some slot, so only this comparison tells a hit from a miss.
  if (entry_at(slot).key != key) return std::nullopt;
  return slot;
}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view key) const {
  auto slot = find(key);
  if (!slot) return std::nullopt;
  return decompress(entry_at(*slot).data);
}

std::vector<AssetTable::StoredEntry> AssetTable::enumerate() const {
  std::vector<StoredEntry> out;
  out.reserve(entry_count_);
  for (std::size_t i = 0; i < entry_count_; ++i) out.push_back(entry_at(i));
  return out;
}

std::vector<std::string> AssetTable::policy_hashes(std::string_view page_key) const {
  std::vector<std::string> global;
  std::vector<std::string> page;
  // Holds for a default-constructed table only: open() insists on both counts, so an opened table
  // has at least eight bytes here.
  if (policy_size_ == 0) return global;
  // The result can be ignored, because open() has already walked this same section successfully.
  read_policy(blob_.subspan(policy_offset_, policy_size_),
              [&](std::string_view for_page, std::string_view hash) {
                if (for_page.empty()) {
                  global.emplace_back(hash);
                } else if (for_page == page_key) {
                  page.emplace_back(hash);
                }
              });
  global.insert(global.end(), page.begin(), page.end());
  return global;
}

}  // namespace proselane
