// CMYK colours through an ICC transform: the engine's CMYK input profile (made at build time,
// carried in the program) into the standard sRGB profile, 8 bits a channel, perceptual intent.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace setmark {

/** The embedded CMYK profile's bytes. */
std::span<const unsigned char> embedded_cmyk_profile();

/** One CMYK colour, as four bytes c, m, y, k, to sRGB-encoded red, green and blue bytes. Thread-safe. */
std::array<std::uint8_t, 3> cmyk_bytes_to_srgb(std::array<std::uint8_t, 4> cmyk);

}  // namespace setmark
