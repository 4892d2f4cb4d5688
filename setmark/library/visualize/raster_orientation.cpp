// The EXIF orientations: mirrors and quarter turns of decoded pixels.
#include <utility>

#include "library/visualize/raster_decode.hpp"

namespace setmark {

namespace {

// Pixel (x, y) of the result takes the source pixel that `from` names.
template <class From>
void remap(DecodedRaster& image, std::uint32_t width, std::uint32_t height, From from) {
  std::size_t ch = image.channels;
  std::string out(image.samples.size(), '\0');
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      auto [sx, sy] = from(x, y);
      const char* src = image.samples.data() + (std::size_t(sy) * image.width + sx) * ch;
      std::copy(src, src + ch, out.data() + (std::size_t(y) * width + x) * ch);
    }
  image.samples = std::move(out);
  image.width = width, image.height = height;
}

}  // namespace

void apply_exif_orientation(DecodedRaster& image, std::uint32_t orientation) {
  const std::uint32_t w = image.width, h = image.height;
  if (w == 0 || h == 0 || image.samples.size() < std::size_t(w) * h * image.channels) return;
  using P = std::pair<std::uint32_t, std::uint32_t>;
  switch (orientation) {
    case 2: remap(image, w, h, [&](std::uint32_t x, std::uint32_t y) { return P{w - 1 - x, y}; }); break;
    case 3: remap(image, w, h, [&](std::uint32_t x, std::uint32_t y) { return P{w - 1 - x, h - 1 - y}; }); break;
    case 4: remap(image, w, h, [&](std::uint32_t x, std::uint32_t y) { return P{x, h - 1 - y}; }); break;
    // Mirrored, then turned a quarter counter-clockwise: the transpose.
    case 5: remap(image, h, w, [&](std::uint32_t x, std::uint32_t y) { return P{y, x}; }); break;
    // A quarter turn clockwise: source (sx, sy) lands at (h - 1 - sy, sx).
    case 6: remap(image, h, w, [&](std::uint32_t x, std::uint32_t y) { return P{y, h - 1 - x}; }); break;
    // Mirrored, then turned a quarter clockwise: the anti-transpose.
    case 7: remap(image, h, w, [&](std::uint32_t x, std::uint32_t y) { return P{w - 1 - y, h - 1 - x}; }); break;
    // A quarter turn counter-clockwise: source (sx, sy) lands at (sy, w - 1 - sx).
    case 8: remap(image, h, w, [&](std::uint32_t x, std::uint32_t y) { return P{w - 1 - y, x}; }); break;
    default: break;
  }
}

}  // namespace setmark
