// The document-wide ICC profiles, built from constants: ICC 4.2 display profiles (sRGB
// and a gray space with the sRGB tone curve), without a creation time, so that every
// export of the same document writes the same bytes.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pdf/big_endian.hpp"
#include "pdf/export_parts.hpp"

namespace setmark::pdf {

namespace {

void put_sig(std::string& s, std::string_view sig) { s.append(sig.substr(0, 4)); }

// A signed 16.16 fixed-point number.
void put_fixed(std::string& s, double v) { put_u32(s, std::uint32_t(std::int32_t(std::lround(v * 65536.0)))); }

void pad4(std::string& s) {
  while (s.size() % 4) s += '\0';
}

// A multi-localised text of one en-US record.
std::string mluc(std::string_view ascii) {
  std::string t;
  put_sig(t, "mluc");
  put_u32(t, 0);
  put_u32(t, 1);   // records
  put_u32(t, 12);  // record size
  put_sig(t, "enUS");
  put_u32(t, std::uint32_t(ascii.size() * 2));
  put_u32(t, 28);  // offset of the text in the tag
  for (char c : ascii) put_u16(t, std::uint16_t(static_cast<unsigned char>(c)));
  return t;
}

std::string xyz(double x, double y, double z) {
  std::string t;
  put_sig(t, "XYZ ");
  put_u32(t, 0);
  put_fixed(t, x);
  put_fixed(t, y);
  put_fixed(t, z);
  return t;
}

// The Bradford adaptation from D65 to D50.
std::string chad() {
  static constexpr std::int32_t m[9] = {0x00010C42, 0x000005DE, -0x00000CDB, 0x00000793, 0x0000FD90,
                                        -0x0000045F, -0x0000025E, 0x000003DC, 0x0000C06E};
  std::string t;
  put_sig(t, "sf32");
  put_u32(t, 0);
  for (std::int32_t v : m) put_u32(t, std::uint32_t(v));
  return t;
}

// The sRGB transfer curve as a parametric curve of type 3.
std::string srgb_curve() {
  std::string t;
  put_sig(t, "para");
  put_u32(t, 0);
  put_u16(t, 3);
  put_u16(t, 0);
  for (double v : {2.40004, 0.947861, 0.052139, 0.077393, 0.040451}) put_fixed(t, v);
  return t;
}

using ProfileTag = std::pair<std::string_view, int>;  // signature, index of its data

std::string profile(std::string_view space, const std::vector<ProfileTag>& tags, const std::vector<std::string>& data) {
  std::string body;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> places;  // offset, size
  std::uint32_t start = 128 + 4 + 12 * std::uint32_t(tags.size());
  for (const std::string& d : data) {
    places.emplace_back(start + std::uint32_t(body.size()), std::uint32_t(d.size()));
    body += d;
    pad4(body);
  }
  std::string p;
  put_u32(p, start + std::uint32_t(body.size()));
  put_u32(p, 0);  // preferred CMM
  put_u32(p, 0x04200000);
  put_sig(p, "mntr");
  put_sig(p, space);
  put_sig(p, "XYZ ");
  for (std::uint16_t v : {2000, 1, 1, 0, 0, 0}) put_u16(p, v);  // a fixed date
  put_sig(p, "acsp");
  p.append(4 + 4 + 4 + 4 + 8, '\0');  // platform, flags, manufacturer, model, attributes
  put_u32(p, 0);                      // perceptual
  put_fixed(p, 0.9642);
  put_fixed(p, 1.0);
  put_fixed(p, 0.8249);
  p.append(4 + 16 + 28, '\0');  // creator, profile id, reserved
  put_u32(p, std::uint32_t(tags.size()));
  for (const auto& [sig, index] : tags) {
    put_sig(p, sig);
    put_u32(p, places[std::size_t(index)].first);
    put_u32(p, places[std::size_t(index)].second);
  }
  return p + body;
}

constexpr std::string_view kCopyright = "No copyright, use freely";

}  // namespace

std::string_view srgb_icc_profile() {
  static const std::string p = profile(
      "RGB ",
      {{"desc", 0}, {"cprt", 1}, {"wtpt", 2}, {"chad", 3}, {"rXYZ", 4}, {"gXYZ", 5}, {"bXYZ", 6}, {"rTRC", 7},
       {"gTRC", 7}, {"bTRC", 7}},
      {mluc("sRGB"), mluc(kCopyright), xyz(0.9642, 1.0, 0.8249), chad(), xyz(0.436035, 0.222443, 0.013901),
       xyz(0.385101, 0.716934, 0.097076), xyz(0.143066, 0.060623, 0.713928), srgb_curve()});
  return p;
}

std::string_view gray_icc_profile() {
  static const std::string p =
      profile("GRAY", {{"desc", 0}, {"cprt", 1}, {"wtpt", 2}, {"chad", 3}, {"kTRC", 4}},
              {mluc("sGry"), mluc(kCopyright), xyz(0.9642, 1.0, 0.8249), chad(), srgb_curve()});
  return p;
}

}  // namespace setmark::pdf
