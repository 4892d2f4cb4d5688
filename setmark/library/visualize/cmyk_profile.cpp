/*
 * Turns single CMYK pixels into sRGB bytes through a Little CMS transform that is created on the
 * first conversion and then shared by later ones.
 */
#include "library/visualize/cmyk_profile.hpp"

#include <lcms2.h>

#include "utils/fatal.hpp"

namespace setmark {

extern const unsigned char kEmbeddedCmykProfile[];
extern const std::size_t kEmbeddedCmykProfileSize;

std::span<const unsigned char> embedded_cmyk_profile() { return {kEmbeddedCmykProfile, kEmbeddedCmykProfileSize}; }

namespace {

// Built once per process; without the transform's one-pixel cache, so threads share it freely.
cmsHTRANSFORM cmyk_to_srgb_transform() {
  // The initializer of a local static runs once even when several threads arrive first together;
  // if it throws, the next call tries again.
  static const cmsHTRANSFORM transform = [] {
    cmsHPROFILE cmyk = cmsOpenProfileFromMem(kEmbeddedCmykProfile, cmsUInt32Number(kEmbeddedCmykProfileSize));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    if (!cmyk || !srgb) throw FatalError("the CMYK profile cannot be read");
    cmsHTRANSFORM t = cmsCreateTransform(cmyk, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    // The finished transform no longer needs its profiles, so both handles are released here.
    cmsCloseProfile(cmyk);
    cmsCloseProfile(srgb);
    if (!t) throw FatalError("the CMYK transform cannot be made");
    return t;
  }();
  return transform;
}

}  // namespace

std::array<std::uint8_t, 3> cmyk_bytes_to_srgb(std::array<std::uint8_t, 4> cmyk) {
  std::array<std::uint8_t, 3> rgb{};
  cmsDoTransform(cmyk_to_srgb_transform(), cmyk.data(), rgb.data(), 1);
  return rgb;
}

}  // namespace setmark
