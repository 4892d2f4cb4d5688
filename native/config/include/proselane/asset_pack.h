// Builds asset table blobs (the format read by AssetTable) from the files of
// a front-end build folder. Used at build time by the pack_assets tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace proselane {

struct AssetFile {
  std::string key;  // "/" + path inside the build folder, "/" separated
  std::vector<std::uint8_t> contents;
};

struct PackOptions {
  int quality = 10;                         // brotli quality for ordinary files
  int large_quality = 9;                    // at most this for large files
  std::size_t large_threshold = 1u << 20;   // bytes above which a file is large
  unsigned threads = 0;                     // 0: one per hardware thread
  std::vector<std::string> global_hashes;   // CSP hash sources for every page
};

struct PackStats {
  std::size_t files = 0;
  std::size_t distinct = 0;         // data blocks after sharing identical files
  std::uint64_t bytes_in = 0;       // all files, uncompressed
  std::uint64_t bytes_stored = 0;   // compressed blocks
};

// Every regular file below the folder, keyed and sorted by key bytes.
std::expected<std::vector<AssetFile>, std::string> read_asset_folder(
    const std::filesystem::path& folder);

// Compresses every file (identical files share one block), records the inline
// script hashes of every ".html" file and builds the perfect-hash index.
std::expected<std::vector<std::uint8_t>, std::string> pack_asset_table(
    const std::vector<AssetFile>& files, const PackOptions& options, PackStats* stats = nullptr);

// The CSP hash source of a script: "'sha256-" + base64(SHA-256) + "'".
std::string csp_hash_source(std::string_view script);

// Hash sources of the inline scripts (those without src) of an HTML text.
std::vector<std::string> inline_script_hashes(std::string_view html);

// GNU assembler source that embeds the blob file with .incbin and defines
// `<symbol>_data` (its first byte) and `<symbol>_size` (a u64 byte count).
std::expected<std::string, std::string> incbin_assembly(std::string_view symbol,
                                                        const std::filesystem::path& blob);

}  // namespace proselane
