// pack_assets: packs a front-end build folder into one asset table blob and
// writes the assembler source that embeds it.
//
//   pack_assets --dist DIR --blob FILE --asm FILE --symbol NAME
//               [--quality N] [--threads N] [--global-hash 'sha256-…']...
#include <fmt/format.h>

#include <chrono>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "proselane/asset_pack.h"

namespace fs = std::filesystem;

namespace {

// Writes beside the target and renames, so a failed run leaves no half file.
bool write_file(const fs::path& path, std::string_view bytes) {
  fs::path tmp = path;
  // The suffix is added to the file name itself, so "out.bin" becomes "out.bin.tmp" in the same
  // folder. Staying in that folder lets the rename replace the target without crossing file
  // systems.
  tmp += ".tmp";
  {
    // The enclosing block ends the stream's life, which flushes and closes the file before the
    // rename below moves it.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out.write(bytes.data(), std::streamsize(bytes.size()))) return false;
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  return !ec;
}

std::optional<int> parse_int(std::string_view text) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character it can't use, so "10x" yields 10 with end at the "x".
  // Comparing end with the end of the text refuses that. Empty text, a leading "+" and values
  // beyond int come back as errors.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// Returns 2 so that callers can tell a wrong command line from work that failed, which exits with
// 1.
int usage(std::string_view problem) {
  fmt::print(stderr, "pack_assets: {}\n", problem);
  fmt::print(stderr,
             "usage: pack_assets --dist DIR --blob FILE --asm FILE --symbol NAME "
             "[--quality N] [--threads N] [--global-hash HASH]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dist, blob, assembly;
  std::string symbol;
  proselane::PackOptions options;  // quality 10 unless --quality says otherwise
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Each option takes exactly one value, so a lone last argument is refused here before its name
    // is looked at.
    if (i + 1 >= argc) return usage(fmt::format("{} needs a value", arg));
    std::string_view value = argv[++i];
    if (arg == "--dist") {
      dist = value;
    } else if (arg == "--blob") {
      blob = value;
    } else if (arg == "--asm") {
      assembly = value;
    } else if (arg == "--symbol") {
      symbol = value;
    } else if (arg == "--quality") {
      auto q = parse_int(value);
      if (!q || *q < 0 || *q > 11) return usage("--quality takes 0 to 11");
      options.quality = *q;
    } else if (arg == "--threads") {
      auto t = parse_int(value);
      if (!t || *t < 0) return usage("--threads takes a count");
      options.threads = unsigned(*t);
    } else if (arg == "--global-hash") {
      // Repeats add up in the order given, whereas a repeat of another option replaces its earlier
      // value.
      options.global_hashes.emplace_back(value);
    } else {
      return usage(fmt::format("unknown option {}", arg));
    }
  }
  if (dist.empty() || blob.empty() || assembly.empty() || symbol.empty()) {
    return usage("--dist, --blob, --asm and --symbol are required");
  }

  auto started = std::chrono::steady_clock::now();
  auto files = proselane::read_asset_folder(dist);
  if (!files) {
    fmt::print(stderr, "pack_assets: {}\n", files.error());
    return 1;
  }
  proselane::PackStats stats;
  auto packed = proselane::pack_asset_table(*files, options, &stats);
  if (!packed) {
    fmt::print(stderr, "pack_assets: {}\n", packed.error());
    return 1;
  }
  // The assembler text is made before anything is written, so a refused symbol leaves both output
  // files as they were.
  auto source = proselane::incbin_assembly(symbol, blob);
  if (!source) {
    fmt::print(stderr, "pack_assets: {}\n", source.error());
    return 1;
  }
  // The blob goes first, and a failure there skips the assembler source through the short circuit.
  if (!write_file(blob, std::string_view(reinterpret_cast<const char*>(packed->data()),
                                         packed->size())) ||
      !write_file(assembly, *source)) {
    fmt::print(stderr, "pack_assets: cannot write {} or {}\n", blob.string(), assembly.string());
    return 1;
  }
  double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  fmt::print("pack_assets: {} files ({} distinct), {:.1f} MB into {:.1f} MB in {:.1f} s\n",
             stats.files, stats.distinct, stats.bytes_in / 1e6, stats.bytes_stored / 1e6, seconds);
  return 0;
}
