// Loading: gzip data inflated under a cap, the text checked and read as XML, the tree
// simplified to a drawing.
#include <zlib.h>

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "layout/inline/text_settings.hpp"
#include "layout/svg/svg.hpp"
#include "layout/svg/svg_build.hpp"
#include "utils/siphash.hpp"

namespace setmark {

namespace {

std::expected<std::string, std::string> gunzip(std::string_view data) {
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::unexpected(std::string("file is not compressed correctly"));
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = uInt(data.size());
  int rc = Z_OK;
  char buf[1 << 16];
  while (rc != Z_STREAM_END) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(buf, sizeof buf - z.avail_out);
    if (out.size() > kSvgMaxBytes) {
      inflateEnd(&z);
      return std::unexpected(fmt::format("file is too large (decompressed SVG data exceeds {} MiB)", kSvgMaxBytes >> 20));
    }
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) break;  // truncated
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return std::unexpected(std::string("file is not compressed correctly"));
  return out;
}

}  // namespace

std::expected<svg::Drawing, std::string> svg_parse(std::string_view data) {
  std::string inflated;
  if (data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x1f && static_cast<unsigned char>(data[1]) == 0x8b) {
    auto r = gunzip(data);
    if (!r) return std::unexpected(r.error());
    inflated = std::move(*r);
    data = inflated;
  }
  if (data.size() > kSvgMaxBytes)
    return std::unexpected(fmt::format("file is too large (SVG data exceeds {} MiB)", kSvgMaxBytes >> 20));
  if (!utf8_valid(data)) return std::unexpected(std::string("file is not valid utf-8"));
  auto xml = parse_xml(data);
  if (!xml) return std::unexpected(std::string(format_data_load_error("SVG", xml.error()).view()));
  return svg::build_drawing(*xml);
}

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
  auto parsed = svg_parse(data);
  Entry entry = parsed ? Entry(std::make_shared<const svg::Drawing>(std::move(*parsed))) : Entry(std::unexpected(parsed.error()));
  std::unique_lock write(lock);
  return cache.insert_or_assign(key, std::move(entry)).first->second;
}

}  // namespace setmark
