// Loading: gzip data inflated under a cap, the text checked and read as XML, the tree
// simplified to a drawing.
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "layout/inline/text_settings.hpp"
#include "layout/svg/svg.hpp"
#include "layout/svg/svg_build.hpp"
#include "library/loading/gunzip.hpp"
#include "utils/siphash.hpp"
#include "utils/timing.hpp"

namespace setmark {

std::expected<svg::Drawing, std::string> svg_parse(std::string_view data) {
  TimedScope timing("load svg");
  std::string inflated;
  if (is_gzip(data)) {
    auto r = gunzip_bounded(data, kSvgMaxBytes);
    if (!r && r.error() == GunzipError::TooLarge)
      return std::unexpected(fmt::format("file is too large (decompressed SVG data exceeds {} MiB)", kSvgMaxBytes >> 20));
    if (!r) return std::unexpected(std::string("file is not compressed correctly"));
    inflated = std::move(*r);
    // `data` now views `inflated`, which is declared outside this block so that the bytes outlive
    // the checks and the parse below.
    data = inflated;
  }
  // Plain input meets the cap only here; a size of exactly kSvgMaxBytes still passes.
  if (data.size() > kSvgMaxBytes)
    return std::unexpected(fmt::format("file is too large (SVG data exceeds {} MiB)", kSvgMaxBytes >> 20));
  if (!utf8_valid(data)) return std::unexpected(std::string("file is not valid utf-8"));
  auto xml = parse_xml(data);
  if (!xml) return std::unexpected(std::string(format_data_load_error("SVG", xml.error()).view()));
  return svg::build_drawing(*xml);
}

// Results are kept for the life of the process under a 128-bit hash of the raw bytes, so a gzipped
// file and its plain text get separate entries. Errors are kept too: a broken file is parsed once
// and then fails from the cache.
std::expected<std::shared_ptr<const svg::Drawing>, std::string> svg_parse_shared(std::string_view data) {
  using Entry = std::expected<std::shared_ptr<const svg::Drawing>, std::string>;
  static std::shared_mutex lock;
  static std::unordered_map<u128, Entry, U128Hash> cache;
  Hasher128 h;
  h.write_bytes(data.data(), data.size());
  u128 key = h.finish();
  {
    std::shared_lock read(lock);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
  }
  // Parsed with no lock held, so a slow file doesn't block other readers. Two threads may both
  // miss and parse the same data; the later insert replaces the entry, and drawings already handed
  // out live on through their shared_ptr.
  auto parsed = svg_parse(data);
  Entry entry = parsed ? Entry(std::make_shared<const svg::Drawing>(std::move(*parsed))) : Entry(std::unexpected(parsed.error()));
  std::unique_lock write(lock);
  // The returned copy is made before `write` unlocks.
  return cache.insert_or_assign(key, std::move(entry)).first->second;
}

std::optional<std::array<double, 4>> svg_drawing_bounds(const svg::Drawing& drawing) {
  // The root holds the document's content in one group, whose transform is the view box's.
  if (drawing.root.children.size() != 1) return svg::group_bounds(drawing.root, svg::Matrix{}, true);
  // Starting from the group's children with an identity matrix leaves its transform out, so the
  // bounds are in view box units.
  return svg::nodes_bounds(drawing.root.children.front().group.children, svg::Matrix{}, true);
}

std::optional<std::array<double, 4>> svg_text_drawing_bounds(std::string_view data) {
  auto drawing = svg_parse_shared(data);
  if (!drawing) return std::nullopt;
  // The first star opens the expected, the second the shared pointer.
  return svg_drawing_bounds(**drawing);
}

}  // namespace setmark
