/*
 * Reads a folder of files and packs them into the single blob that AssetTable opens, and can also
 * write the assembly text that embeds such a blob in a program. Packing shares identical contents,
 * compresses the distinct blocks in parallel, searches for a perfect-hash index over the keys,
 * collects the hashes of inline scripts, and then lays out the sections. Offsets are patched in
 * last, once the positions are known. Hashing and slot arithmetic come from asset_format.h and
 * must agree with the reader, or lookups miss.
 */
#include "proselane/asset_pack.h"

#include <brotli/encode.h>
#include <fmt/format.h>
#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>

#include "asset_format.h"

namespace proselane {
namespace af = asset_format;
namespace fs = std::filesystem;

namespace {

// Appends the lowest byte first, independent of the host's byte order: 0x01020304 is stored as 04
// 03 02 01, which load_u32 reverses.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void put_u64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
// Overwrites eight bytes that must already exist; it never grows the buffer.
void set_u64(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out[at + i] = std::uint8_t(v >> (8 * i));
}
void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
  put_u32(out, std::uint32_t(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

std::expected<std::vector<std::uint8_t>, std::string> compress(
    const std::vector<std::uint8_t>& data, const PackOptions& options) {
  bool large = data.size() > options.large_threshold;
  // Large files can only lower the quality, never raise it: the smaller of the two settings wins.
  int quality = large ? std::min(options.quality, options.large_quality) : options.quality;
  // A window no larger than the file: big windows make small files slow to pack.
  const int max_window = large ? BROTLI_MAX_WINDOW_BITS : BROTLI_DEFAULT_WINDOW;
  // Grows the window until it covers the data or reaches the cap; a brotli window of w bits spans
  // 2^w - 16 bytes. For 5000 bytes, 12 bits give 4080, which is too small, so the loop stops at 13
  // (8176).
  int window = BROTLI_MIN_WINDOW_BITS;
  while (window < max_window && (std::size_t{1} << window) - 16 < data.size()) ++window;
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()) + 16);
  // In and out: the encoder takes the capacity here and leaves the number of bytes written, to
  // which the buffer is then cut.
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(quality, window, BROTLI_MODE_GENERIC, data.size(), data.data(), &size,
                             out.data())) {
    return std::unexpected(std::string("brotli compression failed"));
  }
  out.resize(size);
  return out;
}

// Displacement pairs per bucket and the key placed in each slot.
struct Index {
  std::uint64_t hash_key = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> displacements;
  // Slot number to position in the key list; after a successful search each slot holds exactly one
  // key.
  std::vector<std::size_t> slot_to_key;
};

// Makes one attempt at a perfect hash with the given hash key. Keys are grouped into buckets, and
// each bucket gets a pair (d1, d2) that sends its members to free, distinct slots. There are as
// many slots as keys, so success fills the table completely. Gives nothing if two hashes are equal
// or some bucket finds no pair.
std::optional<Index> try_index(const std::vector<std::string_view>& keys, std::uint64_t hash_key) {
  const std::size_t n = keys.size();
  // About five keys per bucket, rounded up: 12 keys give (12 + 4) / 5 = 3 buckets. One or more
  // keys always give at least one bucket, which the modulo below needs.
  const std::size_t buckets = (n + 4) / 5;
  std::vector<af::SlotHashes> hashes;
  hashes.reserve(n);
  std::set<std::uint64_t> seen;
  for (auto key : keys) {
    std::uint64_t h = af::hash_key(key, hash_key);
    if (!seen.insert(h).second) return std::nullopt;  // equal hashes never separate
    hashes.push_back(af::split(h));
  }
  std::vector<std::vector<std::size_t>> members(buckets);
  for (std::size_t i = 0; i < n; ++i) members[hashes[i].g % buckets].push_back(i);
  std::vector<std::size_t> order(buckets);
  std::iota(order.begin(), order.end(), 0);
  // The fullest buckets go first, while many slots are free; buckets of one key can fill the gaps
  // left at the end. The stable sort keeps ties in bucket order, so equal input gives equal
  // output.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return members[a].size() > members[b].size(); });

  Index index;
  index.hash_key = hash_key;
  index.displacements.assign(buckets, {0, 0});
  constexpr std::size_t kFree = SIZE_MAX;
  index.slot_to_key.assign(n, kFree);
  // try_mark[slot] == generation marks slots taken by the attempt under way.
  std::vector<std::uint64_t> try_mark(n, 0);
  // Raised before each attempt, so the initial zeros in try_mark never match, and marks of an
  // abandoned attempt expire without clearing the array.
  std::uint64_t generation = 0;
  std::vector<std::size_t> slots;
  for (std::size_t bucket : order) {
    const auto& keys_here = members[bucket];
    if (keys_here.empty()) continue;
    bool placed = false;
    // d2 moves the whole bucket, while d1 changes the distances between its members. With n = 7
    // and two keys (f1, f2) = (3, 1) and (5, 1), d1 = 0 puts both in the same slot for every d2;
    // d1 = 1, d2 = 0 gives slots 4 and 6.
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        ++generation;
        slots.clear();
        bool ok = true;
        for (std::size_t k : keys_here) {
          // Must be the same calculation as in AssetTable::find, including the 32-bit wrap before
          // the modulo.
          std::size_t slot = af::displace(hashes[k].f1, hashes[k].f2, d1, d2) % n;
          // Refuses a slot owned by an earlier bucket as well as one just taken by another key of
          // this bucket.
          if (index.slot_to_key[slot] != kFree || try_mark[slot] == generation) {
            ok = false;
            break;
          }
          try_mark[slot] = generation;
          slots.push_back(slot);
        }
        if (!ok) continue;
        // Slots are recorded only once the whole bucket fits, so a failed attempt leaves
        // slot_to_key unchanged.
        for (std::size_t i = 0; i < keys_here.size(); ++i) index.slot_to_key[slots[i]] = keys_here[i];
        index.displacements[bucket] = {d1, d2};
        placed = true;
      }
    }
    if (!placed) return std::nullopt;
  }
  return index;
}

std::expected<Index, std::string> build_index(const std::vector<std::string_view>& keys) {
  // No keys means no buckets either, the pairing that AssetTable::open demands. It also keeps
  // try_index away from a modulo by zero.
  if (keys.empty()) return Index{};
  // A fixed sequence of hash keys keeps the output reproducible.
  for (std::uint64_t attempt = 1; attempt <= 64; ++attempt) {
    // A new hash key redistributes all keys, so a collision or an unplaceable bucket under one key
    // need not recur under the next.
    if (auto index = try_index(keys, af::mix(attempt * af::kGolden))) return *std::move(index);
  }
  return std::unexpected(std::string("no perfect-hash index found for the asset keys"));
}

// Folds only A to Z and ignores the locale; bytes outside ASCII must match exactly.
bool ascii_iequal(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

bool starts_with_icase(std::string_view text, std::size_t at, std::string_view prefix) {
  // Checking the position first keeps the unsigned subtraction from wrapping.
  return at <= text.size() && text.size() - at >= prefix.size() &&
         ascii_iequal(text.substr(at, prefix.size()), prefix);
}

bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

std::expected<std::vector<AssetFile>, std::string> read_asset_folder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    return std::unexpected(fmt::format("not a folder: {}", folder.string()));
  }
  std::vector<AssetFile> files;
  // Linked folders are descended into as well. Failures land in ec instead of throwing; one that
  // ends the loop is reported after it.
  fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    if (!in) return std::unexpected(fmt::format("cannot read {}", it->path().string()));
    AssetFile file;
    // Keys are relative to the folder, with forward slashes on any platform: js/app.js inside it
    // becomes "/js/app.js".
    file.key = "/" + it->path().lexically_relative(folder).generic_string();
    file.contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return std::unexpected(fmt::format("cannot read {}", it->path().string()));
    files.push_back(std::move(file));
  }
  if (ec) return std::unexpected(fmt::format("cannot list {}: {}", folder.string(), ec.message()));
  // Directory order is unspecified. Sorting makes file positions, and with them the index and the
  // blob layout, independent of it.
  std::sort(files.begin(), files.end(),
            [](const AssetFile& a, const AssetFile& b) { return a.key < b.key; });
  return files;
}

// Hashes the exact bytes, so any change of whitespace or line ends in a script gives another
// source. The 32-byte digest becomes 44 base64 characters with padding; the buffer also has room
// for the terminating zero that the formatting relies on.
std::string csp_hash_source(std::string_view script) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(script.data()), script.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return fmt::format("'sha256-{}'", b64);
}

// A small scanner rather than a full HTML parser: it skips comments, finds script start tags, and
// hashes the text up to the closing tag for those without a src attribute. Hashes come in document
// order and repeats are kept. Markup that ends inside a comment, tag or script stops the scan, and
// the hashes found so far are returned.
std::vector<std::string> inline_script_hashes(std::string_view html) {
  std::vector<std::string> hashes;
  std::size_t pos = 0;
  while ((pos = html.find('<', pos)) != std::string_view::npos) {
    if (html.compare(pos, 4, "<!--") == 0) {
      std::size_t end = html.find("-->", pos + 4);
      if (end == std::string_view::npos) break;
      pos = end + 3;
      continue;
    }
    // The character after the name must end it, so "<scripted>" is not taken for a script; the
    // scan then moves on by one character.
    if (!starts_with_icase(html, pos, "<script") ||
        (pos + 7 < html.size() && !is_html_space(html[pos + 7]) && html[pos + 7] != '>' &&
         html[pos + 7] != '/')) {
      ++pos;
      continue;
    }
    // Attributes up to the tag's end, minding quoted values.
    std::size_t i = pos + 7;
    bool has_src = false;
    while (i < html.size() && html[i] != '>') {
      if (is_html_space(html[i]) || html[i] == '/') {
        ++i;
        continue;
      }
      std::size_t name_start = i;
      while (i < html.size() && !is_html_space(html[i]) && html[i] != '=' && html[i] != '>' &&
             html[i] != '/') {
        ++i;
      }
      // Compares the whole attribute name, so "data-src" does not count, while "SRC" does, with or
      // without a value.
      if (ascii_iequal(html.substr(name_start, i - name_start), "src")) has_src = true;
      while (i < html.size() && is_html_space(html[i])) ++i;
      if (i < html.size() && html[i] == '=') {
        ++i;
        while (i < html.size() && is_html_space(html[i])) ++i;
        // A quoted value is jumped over as a whole, since a ">" inside it, as in title="a>b", does
        // not end the tag. A missing closing quote moves i to the end of the text.
        if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
          char quote = html[i];
          std::size_t close = html.find(quote, i + 1);
          i = close == std::string_view::npos ? html.size() : close + 1;
        } else {
          while (i < html.size() && !is_html_space(html[i]) && html[i] != '>') ++i;
        }
      }
    }
    if (i >= html.size()) break;
    std::size_t body = i + 1;
    std::size_t end = body;
    // Other "<" characters, as in "a < b", belong to the script and are stepped over.
    while ((end = html.find('<', end)) != std::string_view::npos &&
           !starts_with_icase(html, end, "</script")) {
      ++end;
    }
    if (end == std::string_view::npos) break;
    // A script with src is loaded from elsewhere, so its body gets no hash, but it has still been
    // skipped as script text. The type attribute plays no part.
    if (!has_src) hashes.push_back(csp_hash_source(html.substr(body, end - body)));
    // Continues after the eight characters of "</script".
    pos = end + 8;
  }
  return hashes;
}

std::expected<std::vector<std::uint8_t>, std::string> pack_asset_table(
    const std::vector<AssetFile>& files, const PackOptions& options, PackStats* stats) {
  // sodium_init returns 1 when the library is already running, so only a negative result is a
  // failure.
  if (sodium_init() < 0) return std::unexpected(std::string("libsodium failed to start"));
  if (files.size() > UINT32_MAX) return std::unexpected(std::string("too many files"));

  // Share identical files, then compress each distinct block once.
  std::vector<std::size_t> block_of(files.size());
  std::vector<std::size_t> block_file;  // block → first file with those bytes
  {
    // Both containers hold views into files, which stays unchanged throughout, so no content is
    // copied to compare it.
    std::unordered_map<std::string_view, std::size_t> by_content;
    std::set<std::string_view> keys;
    for (std::size_t i = 0; i < files.size(); ++i) {
      // Equal keys have equal hashes under every hash key, so no index could separate them;
      // stopping here lets the message name the key.
      if (!keys.insert(files[i].key).second) {
        return std::unexpected(fmt::format("duplicate asset key {}", files[i].key));
      }
      std::string_view content(reinterpret_cast<const char*>(files[i].contents.data()),
                               files[i].contents.size());
      // The proposed block number is used only if the content is new. Contents A, B, A give
      // block_file {0, 1} and block_of {0, 1, 0}.
      auto [it, inserted] = by_content.emplace(content, block_file.size());
      if (inserted) block_file.push_back(i);
      block_of[i] = it->second;
    }
  }
  std::vector<std::vector<std::uint8_t>> blocks(block_file.size());
  {
    std::vector<std::size_t> order(blocks.size());
    std::iota(order.begin(), order.end(), 0);
    // Starting with the largest blocks avoids one long compression running alone at the end. The
    // order affects only the timing, because results are stored by block number.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return files[block_file[a]].contents.size() > files[block_file[b]].contents.size();
    });
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    // Zero threads means one per hardware thread; hardware_concurrency may itself return 0, hence
    // the minimum of one.
    unsigned workers = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    workers = unsigned(std::min<std::size_t>(workers, std::max<std::size_t>(1, order.size())));
    {
      // Leaving this scope destroys the jthreads, which joins them, so failed and blocks are read
      // below only after all work has ended.
      std::vector<std::jthread> pool;
      for (unsigned w = 0; w < workers; ++w) {
        pool.emplace_back([&] {
          // fetch_add hands each position to exactly one worker. The writes into blocks need no
          // lock, as they go to different elements of a vector that is not resized.
          for (std::size_t i; (i = next.fetch_add(1)) < order.size();) {
            auto compressed = compress(files[block_file[order[i]]].contents, options);
            if (!compressed) {
              failed = true;
              return;
            }
            blocks[order[i]] = std::move(*compressed);
          }
        });
      }
    }
    if (failed) return std::unexpected(std::string("brotli compression failed"));
  }

  std::vector<std::string_view> keys;
  keys.reserve(files.size());
  // Keys keep the order of files, so a key number in the index is also a file number.
  for (const auto& f : files) keys.push_back(f.key);
  auto index = build_index(keys);
  if (!index) return std::unexpected(index.error());

  // Policy section.
  std::vector<std::uint8_t> policy;
  put_u32(policy, std::uint32_t(options.global_hashes.size()));
  for (const auto& h : options.global_hashes) put_text(policy, h);
  std::vector<std::pair<std::string_view, std::vector<std::string>>> pages;
  for (const auto& f : files) {
    if (!f.key.ends_with(".html")) continue;
    auto hashes = inline_script_hashes(
        std::string_view(reinterpret_cast<const char*>(f.contents.data()), f.contents.size()));
    // A page without inline scripts gets no record; looking it up later yields just the global
    // hashes.
    if (!hashes.empty()) pages.emplace_back(f.key, std::move(hashes));
  }
  put_u32(policy, std::uint32_t(pages.size()));
  for (const auto& [page, hashes] : pages) {
    put_text(policy, page);
    put_u32(policy, std::uint32_t(hashes.size()));
    for (const auto& h : hashes) put_text(policy, h);
  }

  const std::size_t n = files.size();
  const std::size_t buckets = index->displacements.size();
  std::vector<std::uint8_t> out;
  out.insert(out.end(), af::kMagic.begin(), af::kMagic.end());
  put_u64(out, index->hash_key);
  put_u32(out, std::uint32_t(n));
  put_u32(out, std::uint32_t(buckets));
  // Remembers where the five 64-bit fields start; their values depend on sections not yet written.
  const std::size_t fields = out.size();
  for (int i = 0; i < 5; ++i) put_u64(out, 0);  // filled in below
  const std::size_t entries_at = out.size();
  // Reserves the entries, which stay zero until the key and data positions are known.
  out.resize(out.size() + n * af::kEntrySize);
  const std::size_t displacements_at = out.size();
  for (auto [d1, d2] : index->displacements) {
    put_u32(out, d1);
    put_u32(out, d2);
  }
  const std::size_t policy_at = out.size();
  out.insert(out.end(), policy.begin(), policy.end());

  std::vector<std::size_t> key_at(n);
  for (std::size_t i = 0; i < n; ++i) {
    key_at[i] = out.size();
    out.insert(out.end(), files[i].key.begin(), files[i].key.end());
  }
  std::vector<std::size_t> block_at(blocks.size());
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    block_at[b] = out.size();
    out.insert(out.end(), blocks[b].begin(), blocks[b].end());
  }
  // Entries are written in slot order, not file order, because the reader goes straight from a
  // hash to a slot. Files with the same content point to the same stored block.
  for (std::size_t slot = 0; slot < n; ++slot) {
    std::size_t file = index->slot_to_key[slot];
    std::size_t at = entries_at + slot * af::kEntrySize;
    set_u64(out, at, key_at[file]);
    set_u64(out, at + 8, files[file].key.size());
    set_u64(out, at + 16, block_at[block_of[file]]);
    set_u64(out, at + 24, blocks[block_of[file]].size());
  }
  // For three files the header takes 64 bytes, the entries 64 to 159, and the single bucket's
  // displacements 160 to 167, so the policy starts at 168. The last field is the total size, which
  // open() compares with the blob it is given.
  set_u64(out, fields, entries_at);
  set_u64(out, fields + 8, displacements_at);
  set_u64(out, fields + 16, policy_at);
  set_u64(out, fields + 24, policy.size());
  set_u64(out, fields + 32, out.size());

  if (stats) {
    stats->files = n;
    stats->distinct = blocks.size();
    stats->bytes_in = 0;
    // Counts duplicates each time, while bytes_stored counts a shared block once, so the two
    // together show the gain from both sharing and compression.
    for (const auto& f : files) stats->bytes_in += f.contents.size();
    stats->bytes_stored = 0;
    for (const auto& b : blocks) stats->bytes_stored += b.size();
  }
  return out;
}

// Only builds text: the blob is not opened here, but read by the assembler through .incbin. The
// result defines <symbol>_data and the 64-bit <symbol>_size.
std::expected<std::string, std::string> incbin_assembly(std::string_view symbol,
                                                        const fs::path& blob) {
  auto ident = [](char c, bool first) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (!first && c >= '0' && c <= '9');
  };
  // The symbol goes into the directives unquoted, so it is limited to letters, digits and
  // underscores, with no digit first.
  if (symbol.empty()) return std::unexpected(std::string("empty symbol name"));
  for (std::size_t i = 0; i < symbol.size(); ++i) {
    if (!ident(symbol[i], i == 0)) {
      return std::unexpected(fmt::format("not a symbol name: {}", symbol));
    }
  }
  std::string path;
  // The path is made absolute because the assembler may run in another directory. Quotes and
  // backslashes are escaped, as the path ends up in a quoted string.
  for (char c : fs::absolute(blob).string()) {
    if (c == '"' || c == '\\') path.push_back('\\');
    if (c == '\n') return std::unexpected(std::string("blob path holds a line break"));
    path.push_back(c);
  }
  // The size is the distance between two labels, so the assembler works it out from the bytes
  // actually included. The hidden symbols can be linked to within the same executable or library
  // but are not exported, and the last section states that no executable stack is needed.
  return fmt::format(
      "/* Generated by pack_assets. */\n"
      "  .section .rodata.{0},\"a\",@progbits\n"
      "  .balign 16\n"
      "  .globl {0}_data\n"
      "  .hidden {0}_data\n"
      "  .type {0}_data, @object\n"
      "{0}_data:\n"
      "  .incbin \"{1}\"\n"
      "{0}_end:\n"
      "  .size {0}_data, {0}_end - {0}_data\n"
      "  .balign 8\n"
      "  .globl {0}_size\n"
      "  .hidden {0}_size\n"
      "  .type {0}_size, @object\n"
      "{0}_size:\n"
      "  .quad {0}_end - {0}_data\n"
      "  .size {0}_size, 8\n"
      "  .section .note.GNU-stack,\"\",@progbits\n",
      symbol, path);
}

}  // namespace proselane
