// The raster side of image records: decoded pixels, shared by every record of the same
// data, format and profile, decoded on first use (the PDF writer asks from its workers).
#include <shared_mutex>
#include <unordered_map>

#include "layout/shapes/image.hpp"
#include "library/visualize/raster_decode.hpp"

namespace setmark {

namespace {

using PixelsResult = std::expected<RasterPixels, std::string>;

u128 raster_key(const Bytes& data, const RasterFormat& format, const std::optional<Bytes>& icc) {
  Hasher128 h;
  h.write_u128(data.content_hash());
  h.write_u8(std::uint8_t(format.index()));
  if (const auto* px = std::get_if<PixelFormat>(&format)) {
    h.write_u8(std::uint8_t(px->encoding));
    h.write_u32(px->width);
    h.write_u32(px->height);
  } else {
    h.write_u8(std::uint8_t(std::get<ExchangeFormat>(format)));
  }
  h.write_presence(icc.has_value());
  if (icc) h.write_u128(icc->content_hash());
  return h.finish();
}

// Whether an ICC profile describes pixels of this many channels: its colour space is gray
// for gray pixels and RGB for colour ones.
bool profile_fits(std::string_view profile, std::uint8_t channels) {
  if (profile.size() < 20) return false;
  std::string_view space = profile.substr(16, 4);
  return channels <= 2 ? space == "GRAY" : space == "RGB ";
}

PixelsResult decode(const Bytes& data, const RasterFormat& format, const std::optional<Bytes>& icc) {
  std::string_view raw = data.view();
  std::optional<std::string_view> profile;
  if (icc) profile = icc->view();
  auto decoded = decode_raster({reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()}, format, profile);
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  RasterPixels px;
  px.width = decoded->width, px.height = decoded->height, px.channels = decoded->channels;
  px.data = std::move(decoded->samples);
  // A profile of another colour model would give the PDF an unusable colour space.
  if (decoded->icc && profile_fits(*decoded->icc, decoded->channels)) px.icc_profile = std::move(decoded->icc);
  px.jpg = std::holds_alternative<ExchangeFormat>(format) && std::get<ExchangeFormat>(format) == ExchangeFormat::Jpg;
  return px;
}

}  // namespace

std::shared_ptr<const PixelsResult> decoded_raster_pixels(const Bytes& data, const RasterFormat& format,
                                                          const std::optional<Bytes>& icc) {
  // Entries live while a record holds them; expired ones are dropped as new ones come.
  static std::shared_mutex lock;
  static std::unordered_map<u128, std::weak_ptr<const PixelsResult>, U128Hash> cache;
  u128 key = raster_key(data, format, icc);
  {
    std::shared_lock guard(lock);
    auto it = cache.find(key);
    if (it != cache.end())
      if (auto hit = it->second.lock()) return hit;
  }
  auto fresh = std::make_shared<const PixelsResult>(decode(data, format, icc));
  std::unique_lock guard(lock);
  std::erase_if(cache, [](const auto& entry) { return entry.second.expired(); });
  cache[key] = fresh;
  return fresh;
}

const std::expected<RasterPixels, std::string>* LayoutImage::decoded() const {
  if (kind != Kind::Raster) return nullptr;
  std::call_once(lazy_.once, [&] { lazy_.result = decoded_raster_pixels(data, std::get<RasterFormat>(format), icc); });
  return lazy_.result.get();
}

const RasterPixels* LayoutImage::raster() const {
  const auto* r = decoded();
  return r && *r ? &**r : nullptr;
}

std::optional<std::string> LayoutImage::decode_error() const {
  const auto* r = decoded();
  if (!r || *r) return std::nullopt;
  return r->error();
}

}  // namespace setmark
