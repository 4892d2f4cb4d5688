// Gzip data inflated under a size cap, so that a small file cannot expand without bound.
#pragma once
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace setmark {

enum class GunzipError : std::uint8_t {
  Corrupt,   // not gzip, broken or truncated
  TooLarge,  // would inflate past the cap
};

// Whether the data starts with the gzip magic bytes 1F 8B.
bool is_gzip(std::string_view data);

// The inflated bytes of one gzip member, at most `limit` of them.
std::expected<std::string, GunzipError> gunzip_bounded(std::string_view data, std::size_t limit);

}  // namespace setmark
